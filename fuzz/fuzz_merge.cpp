// merge's reading of a shard's JSON results on arbitrary text: the reader, the shard check,
// and for a shard the check accepts, every form merge would print or write from it (the
// summary, CSV, JSON and HTML with their statistics), so no accepted value reaches an
// overflow or a bad index there.
#include <string>

#include "fuzz_support.h"
#include "results.h"
#include "shardcheck.h"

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
    results.m_settings.m_shard = 1;
    results.m_settings.m_shards = 1;
    formatSummary(results);
    formatCsv(results);
    formatJson(results);
    formatHtml(results);
    return 0;
}
