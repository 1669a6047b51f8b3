// A game that playtest wrote out (playtest --replay PERSONA:GAME --moves FILE) played again in
// the window, move by move: its board size, tile count and seed deal the same first board, and
// before each swap the game's draws get the seed they had then, so the cascades, refills and
// score are playtest's own: like playtest's games, the script's game draws from the rules'
// own generator (Game::m_ownDraws), so a moves file plays the same on every system. The swap
// goes through requestSwap as a player's would once the board is at rest; the idle sparkle
// draws nothing meanwhile. While it plays, the player's swaps, picks and hints wait; New ends
// it. The replayed game is playtest's, not the player's: until the next new game it raises no
// record and is not kept.
//
// The file (one item a line): "swapgrid-moves 1", "size WxH", "tiles N", "seed S", then one
// "move x1 y1 x2 y2 seed" per move, then "end REASON MOVES SCORE". Limits: the window has
// pictures for 12 tile types; the size must be one the game plays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScriptedMove
{
    int m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    uint32_t m_seed = 0;
};

struct MoveScript
{
    int m_width = 0;
    int m_height = 0;
    int m_tiles = 0;
    uint32_t m_seed = 0;
    std::vector<ScriptedMove> m_moves;
    int64_t m_endScore = 0;  // what playtest's game ended with
    // Playing it: the next move, and the frames the board has been at rest since the last one.
    bool m_running = false;
    bool m_starting = false;  // the next game dealt is the script's
    bool m_dealt = false;     // the window's game is the script's (until the next new game)
    size_t m_next = 0;
    int m_restFrames = 0;
};

// False with the reason (naming the file and line) when a_path is no moves file the window
// can play.
bool readMoveScript(const std::string& a_path, MoveScript& a_script, std::string& a_error);

class MyWindow;
// Deals the script's first board and starts it on the play screen.
void startMoveScript(MyWindow& a_window, const MoveScript& a_script);
// The running game's score as the player's record counts it: none for a replayed game.
int recordedScore(const MyWindow& a_window);
// A new game was dealt: it is the script's when the script is starting; any other ends the
// script's game, and a replay still playing says where it stopped.
void dealtForMoveScript(MyWindow& a_window);
// One play-screen frame: the next swap once the board has rested; says when the last has
// played out and how its score compares with playtest's.
void stepMoveScript(MyWindow& a_window);
