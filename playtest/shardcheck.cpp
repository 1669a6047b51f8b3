/*
 * Decides whether a shard's settings and rows are ones a run could have produced. The state in
 * ShardRows carries the check: startShard fills it from the settings, checkShardRow tests each row
 * against it and against the row before, and shardComplete compares the number of rows accepted
 * with the number due. They have to be called in that order, and the first failure ends the check
 * with its reason; checkShard does this for results already held in memory.
 */
#include "shardcheck.h"

#include <cctype>

#include "board.h"
#include "personas.h"

namespace
{

bool within(int64_t a_value, int64_t a_min, int64_t a_max)
{
    return a_value >= a_min && a_value <= a_max;
}

bool isDigest(const std::string& a_text)
{
    // 64 hex digits are the 256 bits of a SHA-256. Only lower case passes, so one digest has a
    // single spelling.
    if (a_text.size() != 64)
        return false;
    for (char c : a_text)
        if (!isxdigit((unsigned char)c) || isupper((unsigned char)c))
            return false;
    return true;
}

std::string rowName(const GameRecord& a_record)
{
    // Database and persona are counted from 1 for the reader, while the game keeps its own number,
    // which starts at 0.
    return "the row of game " + std::to_string(a_record.m_game) + " (database " +
           std::to_string(a_record.m_ruleSet + 1) + ", persona " + std::to_string(a_record.m_persona + 1) + ")";
}

}  // namespace

bool startShard(const Results& a_results, ShardRows& a_rows, std::string& a_error)
{
    // a_error must come in empty: the steps below take any text in it as a failure already found.
    const PlaytestSettings& s = a_results.m_settings;
    a_rows = ShardRows();
    a_rows.m_settings = s;
    if (!within(s.m_width, 1, c_maxBoardDimension) || !within(s.m_height, 1, c_maxBoardDimension))
        a_error = "a board size beyond " + std::to_string(c_maxBoardDimension);
    else if (s.m_games < 1 || s.m_maxMoves < 1 || !within(s.m_budget, 1, c_maxBudget))
        a_error = "a game count, move cap or budget below 1 or beyond its limit";
    else if (!within(s.m_tileTypes, c_minTileTypes, c_maxTileTypes))
        a_error = "a tile type count outside " + std::to_string(c_minTileTypes) + " to " +
                  std::to_string(c_maxTileTypes);
    else if (s.m_shards < 1 || !within(s.m_shard, 1, s.m_shards))
        a_error = "a shard that is not K/N with 1 <= K <= N";
    else if (s.m_personas.empty())
        a_error = "no persona";
    else if (a_results.m_ruleSets.empty() || a_results.m_ruleSets.size() > 2)
        a_error = "not one or two databases";
    // Each name is compared with those before it, so the second of two equal names is the one
    // refused. The comparison is of the text as written.
    for (size_t p = 0; a_error.empty() && p < s.m_personas.size(); ++p)
    {
        PersonaKind kind;
        int budget = 0;
        if (!parsePersona(s.m_personas[p], kind, budget))
            a_error = "an unknown persona";
        for (size_t q = 0; a_error.empty() && q < p; ++q)
            if (s.m_personas[q] == s.m_personas[p])
                a_error = "a persona twice";
    }
    for (const RuleSet& ruleSet : a_results.m_ruleSets)
    {
        if (!a_error.empty())
            break;
        if (!isDigest(ruleSet.m_sha256))
            a_error = "a database without its SHA-256";
        else if (ruleSet.m_gameDB.m_patterns.size() > size_t(c_maxPatterns))
            a_error = "a database of more than " + std::to_string(c_maxPatterns) + " patterns";
        // checkShardRow looks up the expected length of a row's pattern counts here, by rule set.
        a_rows.m_patterns.push_back(ruleSet.m_gameDB.m_patterns.size());
    }
    if (!a_error.empty())
    {
        a_error = "settings no run has: " + a_error;
        return false;
    }
    a_rows.m_ruleSets = a_results.m_ruleSets.size();
    // Games s.m_shard - 1, + N, + 2N, ... below the game count.
    const int64_t first = s.m_shard - 1;
    // The division rounds up. With 10 games and shard 3/4, first is 2 and (10 - 2 + 3) / 4 gives
    // 2: games 2 and 6. A shard number above the game count has no games, and then no rows is the
    // complete answer.
    a_rows.m_gamesInShard = first < s.m_games ? (int64_t(s.m_games) - first + s.m_shards - 1) / s.m_shards : 0;
    return true;
}

bool checkShardRow(ShardRows& a_rows, const GameRecord& a_record, std::string& a_error)
{
    const PlaytestSettings& s = a_rows.m_settings;
    const GameRecord& r = a_record;
    std::string problem;
    // The order of these tests matters: the rule set's range is settled here before it indexes
    // m_patterns in the last one, and m_fired and m_points are known to be equally long before the
    // loop below reads them side by side.
    if (!within(r.m_ruleSet, 0, int64_t(a_rows.m_ruleSets) - 1) ||
        !within(r.m_persona, 0, int64_t(s.m_personas.size()) - 1))
        problem = "names no database or persona of the run";
    else if (!within(r.m_game, 0, s.m_games - 1) || !inShard(r.m_game, s.m_shard, s.m_shards))
        problem = "is no game of shard " + std::to_string(s.m_shard) + "/" + std::to_string(s.m_shards);
    else if (r.m_seed != gameSeed(s.m_seed, r.m_game))
        problem = "has another seed than its game";
    else if (!within(r.m_moves, 0, s.m_maxMoves) || !within(r.m_score, 0, c_maxRowValue) || r.m_steps < 0 ||
             !within(r.m_maxDepth, 0, r.m_steps) || !within(r.m_tilesRemoved, 0, c_maxRowValue))
        problem = "holds a count out of range";
    else if (r.m_fired.size() != a_rows.m_patterns[size_t(r.m_ruleSet)] || r.m_points.size() != r.m_fired.size())
        problem = "has not one count per pattern";
    if (problem.empty())
    {
        int64_t depths = 0, fired = 0, points = 0;
        for (int d = 0; d < c_depthBuckets && problem.empty(); ++d)
        {
            depths += r.m_depths[d];
            if (r.m_depths[d] < 0)
                problem = "holds a negative depth count";
        }
        for (size_t i = 0; i < r.m_fired.size() && problem.empty(); ++i)
        {
            if (r.m_fired[i] < 0 || !within(r.m_points[i], 0, c_maxRowValue))
                problem = "holds a pattern count out of range";
            fired += r.m_fired[i];
            points += r.m_points[i];
        }
        // Depths may fall short of the moves, because a move that matched nothing is in no depth
        // bucket. Fires and points have to agree exactly: a row with fires 2 and 1 needs 3 steps.
        if (problem.empty() && (depths > r.m_moves || fired != r.m_steps || points != r.m_score))
            problem = "does not add up (depths beyond the moves, fires other than the steps or points other than "
                      "the score)";
    }
    if (problem.empty() && a_rows.m_rows > 0)
    {
        // The order is -1, 0 or 1 by the first key that differs. Demanding a strict rise finds a
        // duplicate without remembering more than one row.
        const GameRecord& last = a_rows.m_last;
        const int order = r.m_ruleSet != last.m_ruleSet ? (r.m_ruleSet < last.m_ruleSet ? -1 : 1)
                          : r.m_persona != last.m_persona ? (r.m_persona < last.m_persona ? -1 : 1)
                          : r.m_game != last.m_game       ? (r.m_game < last.m_game ? -1 : 1)
                                                          : 0;
        if (order == 0)
            problem = "comes twice";
        else if (order < 0)
            problem = "comes out of order, after " + rowName(last) + " (rows go by database, persona and game)";
    }
    if (!problem.empty())
    {
        a_error = rowName(r) + " " + problem;
        return false;
    }
    ++a_rows.m_rows;
    // Only the three keys that order the rows are kept, which spares copying the count vectors;
    // the other fields of m_last are not filled. A refused row does not get this far, so the state
    // stays at the last good one.
    a_rows.m_last.m_ruleSet = r.m_ruleSet;
    a_rows.m_last.m_persona = r.m_persona;
    a_rows.m_last.m_game = r.m_game;
    return true;
}

bool shardComplete(const ShardRows& a_rows, std::string& a_error)
{
    // The accepted rows are all of this shard and strictly rising, hence distinct, so the right
    // number of them means none is missing. Two games on 2 databases with 3 personas make 12 rows.
    const int64_t rows = a_rows.m_gamesInShard * int64_t(a_rows.m_ruleSets) * int64_t(a_rows.m_settings.m_personas.size());
    if (a_rows.m_rows == rows)
        return true;
    a_error = "holds " + std::to_string(a_rows.m_rows) + " of the " + std::to_string(rows) +
              " rows of its games: it is cut short";
    return false;
}

bool checkShard(const Results& a_results, std::string& a_error)
{
    ShardRows rows;
    if (!startShard(a_results, rows, a_error))
        return false;
    for (const GameRecord& record : a_results.m_records)
        if (!checkShardRow(rows, record, a_error))
            return false;
    return shardComplete(rows, a_error);
}
