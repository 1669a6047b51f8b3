// merge's reading of a shard's JSON results on arbitrary text: the reader, the shard check,
// and for a shard the check accepts, every form merge would print or write from it (the
// summary, CSV, JSON and HTML with their statistics), so no accepted value reaches an
// overflow or a bad index there; and for a whole run (shard 1/1) the streamed merge, which
// must accept it too and write the same JSON as the rows read whole.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "merge.h"
#include "results.h"
#include "shardcheck.h"

namespace
{

// The JSON the streamed merge of the one file writes.
std::string mergedJson(const std::string& a_path)
{
    Merge merge;
    std::string error;
    if (!tallyShards(merge, {a_path}, error) || !openMergedRows(merge, error))
        abort();
    std::string json = jsonHead(merge.m_run, computeFigures(merge.m_run, merge.m_tally));
    GameRecord record;
    bool first = true, got = true;
    while (true)
    {
        if (!nextMergedRow(merge, record, got, error))
            abort();
        if (!got)
            break;
        json += jsonRow(merge.m_run, record, first);
        first = false;
    }
    return json + jsonTail(!first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size)
{
    if (a_size > 256 * 1024)
        return -1;
    static const std::string s_path = fuzzScratchPath("shard.json");
    if (!writeFuzzInput(s_path, a_data, a_size))
        return 0;
    Results results;
    std::string error;
    if (!readResults(s_path, results, error) || !checkShard(results, error))
        return 0;
    const bool whole = results.m_settings.m_shards == 1;
    results.m_settings.m_shard = 1;
    results.m_settings.m_shards = 1;
    formatSummary(results);
    formatCsv(results);
    const std::string json = formatJson(results);
    formatHtml(results);
    if (whole && mergedJson(s_path) != json)
        abort();
    return 0;
}
