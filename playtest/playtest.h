// playtest's shared records: the settings of a run, the rule databases it plays, and what
// one game leaves behind (its row). Personas, the game runner, the statistics and the
// reports all speak in these terms.
//
// A game is named by its persona and its number; its seed follows from the run's seed and
// its number alone, so every persona, and both databases of a comparison, are dealt the
// same boards, and a game plays the same whichever process, shard or job order plays it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gameDB.h"
#include "game_limits.h"

// Cascade depths (pattern steps after one swap) are counted up to this, deeper ones with it.
const int c_depthBuckets = 12;
// Tile types a run may deal: three make a board without a run possible, and the rules'
// bit masks hold up to 64.
const int c_minTileTypes = 3;
const int c_maxTileTypes = 64;

struct RuleSet
{
    std::string m_path;
    std::string m_sha256;
    GameDB m_gameDB;
    std::vector<std::string> m_names;  // per pattern the sheet's name; empty when the database has none
};

// A run's options (named apart from the game's Settings, which tests link beside it).
struct PlaytestSettings
{
    int m_width = 10;
    int m_height = 10;
    int m_games = 1000;
    std::vector<std::string> m_personas;
    uint64_t m_seed = 1;
    int m_maxMoves = 500;
    int m_budget = 64;
    int m_tileTypes = c_numTileTypes;  // the rules deal any number; the game itself plays 12
    double m_untilCi = 0.0;  // stop each persona once its score interval is narrower; 0: play every game
    int m_shard = 1;  // 1 ... m_shards
    int m_shards = 1;
};

// One game's row. m_fired and m_points hold one entry per pattern of its database, in
// table order.
struct GameRecord
{
    int m_ruleSet = 0;  // 0 the database played, 1 the one compared against
    int m_persona = 0;  // index into PlaytestSettings::m_personas
    int m_game = 0;
    uint32_t m_seed = 0;
    int64_t m_score = 0;
    int m_moves = 0;
    bool m_cap = false;  // ended by the move cap, else because no move was left
    int m_steps = 0;     // cascade steps that found a pattern
    int m_maxDepth = 0;
    int64_t m_tilesRemoved = 0;
    int m_depths[c_depthBuckets] = {};  // moves by cascade depth, 1 ... c_depthBuckets
    std::vector<int> m_fired;
    std::vector<int64_t> m_points;
};

// Whether game a_game belongs to shard a_shard of a_shards.
inline bool inShard(int a_game, int a_shard, int a_shards)
{
    return a_game % a_shards == a_shard - 1;
}

// The seed the game's own random sequence starts from, and the seed of its sequence from
// move a_move on (each move reseeds, so a persona's lookahead may draw freely in between).
uint32_t gameSeed(uint64_t a_runSeed, int a_game);
uint32_t moveSeed(uint32_t a_gameSeed, int a_move);
// The seed of a persona's own sequence in one game.
uint64_t personaSeed(uint32_t a_gameSeed, const std::string& a_persona);
