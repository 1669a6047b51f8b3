// What merge accepts of one shard's results: settings a run could have had (sizes, counts,
// personas and databases within playtest's own limits), and rows that are exactly the
// shard's own games, each once (for --shard K/N, every game g below the game count with
// g % N == K - 1, for every database and persona), in the order a run writes them (by
// database, persona and game), with the seed its number gives and every count within range
// and consistent (points add up to the score, fires to the steps, depths to no more than
// the moves). So a merged report can only say what a single run would have. The rows are
// checked one by one, in constant memory, so a reader may stream them: in order, each is
// once when each follows the one before.
//
// Limits: a score, a point count or a tile count above c_maxRowValue is refused, which keeps
// every sum over any number of games within 64 bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "playtest.h"
#include "results.h"

const int64_t c_maxRowValue = INT32_MAX;

struct ShardRows
{
    PlaytestSettings m_settings;
    size_t m_ruleSets = 0;
    std::vector<size_t> m_patterns;  // per rule set
    int64_t m_gamesInShard = 0;
    int64_t m_rows = 0;
    GameRecord m_last;  // the row before, while m_rows > 0
};

// Checks the settings and databases of a shard and makes a_rows ready for its rows; false
// with a one-line reason.
bool startShard(const Results& a_results, ShardRows& a_rows, std::string& a_error);
// Checks one row; false with a reason naming it.
bool checkShardRow(ShardRows& a_rows, const GameRecord& a_record, std::string& a_error);
// Whether every game of the shard came; false with the count missing.
bool shardComplete(const ShardRows& a_rows, std::string& a_error);

// The whole check of a shard read at once.
bool checkShard(const Results& a_results, std::string& a_error);
