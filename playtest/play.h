// One move of a simulated player through the rules' own driver (playMove), counting its
// cascade into the game's row; and the copy of a position into a scratch game for lookahead.
#pragma once

#include <cstdint>
#include <vector>

#include "game.h"
#include "personas.h"
#include "playtest.h"

struct SwapOutcome
{
    bool m_accepted = false;
    bool m_ended = false;  // the rules reported that no move is left
    bool m_cut = false;    // the cascade did not end (a rule set that refills into matches forever)
};

// Plays a_swap on a_game; when a_record is given, adds the move's steps to it, and when
// a_steps is given, puts there every step that found a pattern.
SwapOutcome playSwap(Game& a_game, const Swap& a_swap, GameRecord* a_record,
                     std::vector<CascadeStep>* a_steps = nullptr);
// Makes a_to hold a_from's board, score and tile count, with no events; keeps its rule data.
void copyPosition(Game& a_to, const Game& a_from);
