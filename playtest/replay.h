// A replay as a designer reads it, and what the game's window needs to play it again
// (swapgrid --replay, swapgrid_replay.h). The text shows
// the board with one code per tile type (letters A-Z, beyond 26 types two digits) between
// separators, and per move the swap, each cascade step's pattern (name and id) and points,
// and the score; two games (the same seed on two databases) go side by side in columns.
// The moves file holds what it takes to deal and play the same game: size, tile types, the
// game's seed, and per move the swap and the seed the game's draws get before it.
//
//   swapgrid-moves 1
//   size 10x10
//   tiles 12
//   seed 1949917470
//   move 3 4 4 4 2316541091       (x1 y1 x2 y2 seed, one line per move)
//   end no_moves 21 1050          (how it ended, moves, score)
#pragma once

#include <string>
#include <vector>

#include "runner.h"

struct ReplayedGame
{
    std::string m_title;  // the database and persona
    const RuleSet* m_ruleSet = nullptr;
    const GameRecord* m_record = nullptr;
    const Replay* m_replay = nullptr;
};

// The games' text, side by side when there are two; the last line is the first game's end.
std::string formatReplay(const PlaytestSettings& a_settings, const std::vector<ReplayedGame>& a_games);
std::string formatMovesFile(const PlaytestSettings& a_settings, const GameRecord& a_record, const Replay& a_replay);
