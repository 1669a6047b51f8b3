/*
 * Merges the result files of a run's shards in two passes. tallyShards goes first: it opens each
 * file, compares it with the first one given, checks and tallies its rows, and records the file in
 * the slot of its shard number. openMergedRows then reopens the files in shard order, and
 * nextMergedRow picks the reader that holds the next game. All of them work on one Merge, so the
 * second pass relies on the slots and settings the first left there. A false return carries its
 * reason in a_error and ends the merge.
 */
#include "merge.h"

#include "shardcheck.h"
#include "text.h"
#include "workers.h"

namespace
{

// Whether two shards list the same patterns, so each row's counts mean the same ones.
bool samePatterns(const Results& a_a, const Results& a_b)
{
    // Only the rule sets that both shards have are compared, so a different number of them passes
    // here and the caller goes on to sameRun.
    for (size_t r = 0; r < a_a.m_ruleSets.size() && r < a_b.m_ruleSets.size(); ++r)
    {
        const RuleSet& a = a_a.m_ruleSets[r];
        const RuleSet& b = a_b.m_ruleSets[r];
        if (a.m_names != b.m_names || a.m_gameDB.m_patterns.size() != b.m_gameDB.m_patterns.size())
            return false;
        for (size_t i = 0; i < a.m_gameDB.m_patterns.size(); ++i)
        {
            const Pattern& p = a.m_gameDB.m_patterns[i];
            const Pattern& q = b.m_gameDB.m_patterns[i];
            if (p.m_id != q.m_id || p.m_tiles != q.m_tiles || p.m_score != q.m_score || p.m_offsets != q.m_offsets ||
                p.m_lengths != q.m_lengths)
                return false;
        }
    }
    return true;
}

// The next row of the base (rule set 1) from a second reader of a shard, past the edit's.
bool nextBaseRow(ResultsReader& a_reader, const Results& a_shard, GameRecord& a_record, std::string& a_error)
{
    // The reader keeps its place between calls: the first call reads past the edit's rows, and
    // later ones carry on from the base row returned last.
    bool got = true;
    do
        if (!nextRow(a_reader, a_shard, a_record, got, a_error))
            return false;
    while (got && a_record.m_ruleSet != 1);
    if (got)
        return true;
    // The file ran out while an edit row still waited for its partner.
    a_error = a_reader.m_path + ": the base's rows end before the edit's";
    return false;
}

// Checks and tallies the rows of a_file, one of a_files.
bool tallyShard(Merge& a_merge, const std::string& a_file, const std::vector<std::string>& a_files,
                std::string& a_error)
{
    ResultsReader reader;
    Results shard;
    ShardRows rows;
    if (!openResults(reader, a_file, shard, a_error))
        return false;
    if (!startShard(shard, rows, a_error))
    {
        a_error = a_file + ": " + a_error;
        return false;
    }
    Results& run = a_merge.m_run;
    if (a_merge.m_shards.empty())
    {
        // The first file given fixes how many shards there are. With a run of 4 shards and 3 files
        // the merge stops here, before any row is read.
        if (shard.m_settings.m_shards > int64_t(a_files.size()))
        {
            a_error = "shards missing: the run has " + std::to_string(shard.m_settings.m_shards) + " shards, " +
                      std::to_string(a_files.size()) + " given";
            return false;
        }
        run = shard;
        a_merge.m_shards.resize(size_t(shard.m_settings.m_shards));
        std::vector<const GameDB*> gameDBs;
        // The pointers are taken from the merge's own copy, since the local shard is gone when
        // this call returns.
        for (const RuleSet& ruleSet : run.m_ruleSets)
            gameDBs.push_back(&ruleSet.m_gameDB);
        startTally(a_merge.m_tally, run.m_settings.m_personas.size(), gameDBs);
    }
    else if (!samePatterns(run, shard))
    {
        a_error = "cannot merge " + a_file + " with " + a_merge.m_shards.front() + ": the databases' pattern lists differ";
        return false;
    }
    else if (!sameRun(run, shard, a_error))
    {
        a_error = "cannot merge " + a_file + " with " + a_merge.m_shards.front() + ": " + a_error;
        return false;
    }
    // Shard numbers count from 1 and slots from 0. An empty slot means that no file has claimed
    // that shard yet.
    std::string& slot = a_merge.m_shards[size_t(shard.m_settings.m_shard - 1)];
    if (!slot.empty())
    {
        a_error = "shard " + std::to_string(shard.m_settings.m_shard) + "/" + std::to_string(shard.m_settings.m_shards) +
                  " given twice";
        return false;
    }
    slot = a_file;

    ResultsReader baseReader;
    Results baseShard;
    // A second reader is opened only when the tally has pairs to fill, because the two rows of a
    // pair lie apart in the file.
    const bool paired = !a_merge.m_tally.m_pairs.empty();
    if (paired && !openResults(baseReader, a_file, baseShard, a_error))
        return false;
    GameRecord record, base;
    for (bool got = true; got;)
    {
        if (!nextRow(reader, shard, record, got, a_error))
            return false;
        if (!got)
            break;
        if (!checkShardRow(rows, record, a_error))
        {
            a_error = a_file + ": " + a_error;
            return false;
        }
        tallyGame(a_merge.m_tally, record);
        // Rows of both rule sets are tallied singly above, but only an edit row (rule set 0) goes
        // on to look for its partner.
        if (!paired || record.m_ruleSet != 0)
            continue;
        // The base's rows, in the same order, are the edit's games once the shard is whole.
        if (!nextBaseRow(baseReader, baseShard, base, a_error))
            return false;
        // The two readers advance independently, so persona and game must agree before the two
        // rows count as one pair.
        if (base.m_persona != record.m_persona || base.m_game != record.m_game)
        {
            a_error = a_file + ": the base's rows are not the edit's games";
            return false;
        }
        tallyPair(a_merge.m_tally, record, base);
    }
    // Rows absent from the end of a file can't be seen while checking row by row, so completeness
    // is asked once the reader is exhausted.
    if (shardComplete(rows, a_error))
        return true;
    a_error = a_file + ": " + a_error;
    return false;
}

}  // namespace

bool tallyShards(Merge& a_merge, const std::vector<std::string>& a_files, std::string& a_error)
{
    // The second pass keeps every shard open to the end, beside the outputs being written,
    // the standard streams and what the C library keeps open itself.
    const size_t c_filesBesideShards = 16;
    // Three shards, for example, need 3 + 16 = 19 open files.
    const size_t needed = a_files.size() + c_filesBesideShards;
    const size_t allowed = allowOpenFiles(needed);
    if (allowed < needed)
    {
        a_error = format("%zu shards need %zu open files at once, and this process may open %zu (ulimit -n)",
                         a_files.size(), needed, allowed);
        return false;
    }
    for (const std::string& file : a_files)
        if (!tallyShard(a_merge, file, a_files, a_error))
            return false;
    // The total comes from the slots, sized by the first file's shard count, so the message names
    // the lowest shard nobody supplied.
    const int total = int(a_merge.m_shards.size());
    for (int k = 1; k <= total; ++k)
        if (a_merge.m_shards[size_t(k - 1)].empty())
        {
            a_error = "shard " + std::to_string(k) + "/" + std::to_string(total) + " is missing";
            return false;
        }
    // This waits until every file is read, because tallyShard compares each later file with these
    // settings.
    a_merge.m_run.m_settings.m_shard = 1;
    a_merge.m_run.m_settings.m_shards = 1;
    return true;
}

bool openMergedRows(Merge& a_merge, std::string& a_error)
{
    a_merge.m_readers.clear();
    for (const std::string& file : a_merge.m_shards)
    {
        // Readers are added in slot order, so reader k serves shard k + 1, which nextMergedRow
        // counts on.
        a_merge.m_readers.emplace_back(new ResultsReader);
        Results shard;
        if (!openResults(*a_merge.m_readers.back(), file, shard, a_error))
            return false;
    }
    a_merge.m_ruleSet = a_merge.m_persona = a_merge.m_game = 0;
    return true;
}

bool nextMergedRow(Merge& a_merge, GameRecord& a_record, bool& a_got, std::string& a_error)
{
    const PlaytestSettings& s = a_merge.m_run.m_settings;
    a_got = a_merge.m_ruleSet < int(a_merge.m_run.m_ruleSets.size());
    if (!a_got)
        return true;
    // Game g is the next row of shard g % N + 1: every shard holds its games in order.
    const size_t shard = size_t(a_merge.m_game) % a_merge.m_readers.size();
    // With 3 shards, game 4 comes from reader 4 % 3 = 1, which is shard 2. That reader already
    // stands at the right row, as its earlier games were handed out before.
    ResultsReader& reader = *a_merge.m_readers[shard];
    bool got = false;
    if (!nextRow(reader, a_merge.m_run, a_record, got, a_error))
        return false;
    // The row must be exactly the one the position calls for; a file that ends early or holds
    // another row here is no longer what the first pass tallied.
    if (!got || a_record.m_ruleSet != a_merge.m_ruleSet || a_record.m_persona != a_merge.m_persona ||
        a_record.m_game != a_merge.m_game)
    {
        a_error = reader.m_path + " changed while it was merged";
        return false;
    }
    // The position counts like an odometer, with the game turning fastest, then the persona, then
    // the rule set. With 5 games and 2 personas, persona 0's game 4 is followed by persona 1's
    // game 0, and persona 1's game 4 by the next rule set.
    if (++a_merge.m_game == s.m_games)
    {
        a_merge.m_game = 0;
        if (++a_merge.m_persona == int(s.m_personas.size()))
        {
            a_merge.m_persona = 0;
            ++a_merge.m_ruleSet;
        }
    }
    return true;
}
