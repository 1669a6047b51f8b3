/*
 * Reads a recorded game from a text file and plays it back in the window, one swap at a time. The
 * parsed script is copied into the window with m_starting set, and the deal that follows turns
 * that flag into m_running and m_dealt. Until then the per-frame step does nothing. Each step
 * waits for a quiet board, reseeds the game's draws and hands one move to requestSwap. m_running
 * ends with the last move, while m_dealt lasts until another game is dealt.
 */
#include "swapgrid_replay.h"

#include <cstdio>

#include "board.h"
#include "files.h"
#include "game_limits.h"
#include "swapgrid.h"
#include "words.h"

namespace
{

// Frames the board rests between moves, so that each can be followed.
const int c_restFrames = 30;
// Far more than the moves of any game playtest plays.
const size_t c_movesFileLimit = 64 * 1024 * 1024;

}  // namespace

bool readMoveScript(const std::string& a_path, MoveScript& a_script, std::string& a_error)
{
    std::string bytes, reason;
    if (!readRegularFile(a_path.c_str(), c_movesFileLimit, bytes, reason))
    {
        a_error = "cannot read the moves file " + a_path;
        return false;
    }
    // Filled apart from a_script, which is assigned only once the whole file has passed, so a
    // failed read leaves the caller's script as it was.
    MoveScript script;
    std::string line;
    int number = 0;
    bool header = false, ended = false, seeded = false;
    auto bad = [&](const std::string& a_what) {
        a_error = a_path + ":" + std::to_string(number) + ": " + a_what;
        return false;
    };
    Words file = wordsOf(bytes);
    while (readLine(file, line))
    {
        ++number;
        Words words = wordsOf(line);
        std::string key, rest;
        readWord(words, key);
        if (number == 1)
        {
            int version = 0;
            if (key != "swapgrid-moves" || !readInt(words, version) || version != 1)
                return bad("not a moves file of playtest (swapgrid-moves 1)");
            header = true;
            continue;
        }
        if (ended)
            return bad("a line after the end");
        char x = 0;
        long long seed = -1, endScore = 0;
        // A key whose values do not parse falls through the chain to the "unexpected line" error.
        // "size 8x6" reads 8, then the x, then 6.
        if (key == "size" && readInt(words, script.m_width) && readChar(words, x) &&
            readInt(words, script.m_height) && x == 'x')
        {
            if (script.m_width < 1 || script.m_width > c_maxBoardDimension || script.m_height < 1 ||
                script.m_height > c_maxBoardDimension || !isPlayableSize(script.m_width, script.m_height))
                return bad("a board size the game does not play");
        }
        else if (key == "tiles" && readInt(words, script.m_tiles))
        {
            if (script.m_tiles < 3 || script.m_tiles > c_numTileTypes)
                return bad("the window has pictures for 3 to " + std::to_string(c_numTileTypes) + " tile types");
        }
        else if (key == "seed" && readLongLong(words, seed) && seed >= 0 && seed <= UINT32_MAX)
        {
            script.m_seed = uint32_t(seed);
            seeded = true;
        }
        else if (key == "move")
        {
            ScriptedMove move;
            if (!(readInt(words, move.m_x1) && readInt(words, move.m_y1) && readInt(words, move.m_x2) &&
                  readInt(words, move.m_y2) && readLongLong(words, seed)) ||
                seed < 0 || seed > UINT32_MAX)
                return bad("a move is x1 y1 x2 y2 seed");
            move.m_seed = uint32_t(seed);
            script.m_moves.push_back(move);
        }
        else if (key == "end" && readWord(words, rest) && readLongLong(words, seed) &&
                 readLongLong(words, endScore))
        {
            script.m_endScore = endScore;
            ended = true;
        }
        else
            return bad("unexpected line '" + line + "'");
        if (readWord(words, rest))
            return bad("more than the line holds: '" + line + "'");
    }
    // Width and tiles still at 0 mean their lines never came, since accepted values start at 1 and
    // 3. Seed 0 is valid, so it needs its own flag. A script without moves passes.
    if (!header || !seeded || script.m_width == 0 || script.m_tiles == 0 || !ended)
        return bad("the file ends before its size, tiles, seed and end are all given");
    a_script = script;
    return true;
}

void startMoveScript(MyWindow& a_window, const MoveScript& a_script)
{
    a_window.m_script = a_script;
    a_window.m_script.m_next = 0;
    a_window.m_script.m_restFrames = 0;
    // Must be set before setBoardDimensions below, as must the tile count and the seed: the deal
    // uses them, and dealtForMoveScript reads this flag to know the game is the script's.
    a_window.m_script.m_starting = true;
    a_window.m_numTileTypes = a_script.m_tiles;
    // The first board is dealt from the game's seed on the rules' own draws, as playtest dealt it.
    a_window.m_game.m_ownDraws = true;
    seedGameDraws(a_window.m_game, a_script.m_seed);
    a_window.setBoardDimensions(a_script.m_width, a_script.m_height);
    // Straight to the play screen: the board slides in, then the moves begin.
    a_window.m_introFrame = -1;
    a_window.m_boardSlideFrame = 0;
    printf("replay: %zu moves of a %ix%i game, seed %u\n", a_script.m_moves.size(), a_script.m_width,
           a_script.m_height, a_script.m_seed);
}

void stepMoveScript(MyWindow& a_window)
{
    MoveScript& script = a_window.m_script;
    // Any slide or pending event restarts the count, so the rest frames must be consecutive.
    if (!script.m_running || a_window.m_boardSlideFrame >= 0 || !a_window.m_game.m_events.empty())
    {
        script.m_restFrames = 0;
        return;
    }
    if (++script.m_restFrames < c_restFrames)
        return;
    script.m_restFrames = 0;
    // Checked only after a full rest, so the last move's events have played out before the score
    // is printed.
    if (script.m_next == script.m_moves.size())
    {
        script.m_running = false;
        a_window.m_game.m_ownDraws = false;
        printf("replay: all %zu moves played, score %i (playtest: %lld)\n", script.m_moves.size(),
               a_window.m_game.m_score, (long long)script.m_endScore);
        printBoard(a_window.m_game.m_board);
        return;
    }
    const ScriptedMove& move = script.m_moves[script.m_next++];
    const int width = a_window.m_game.width();
    // Reseeded right before the swap, so that what it draws does not depend on earlier draws.
    seedGameDraws(a_window.m_game, move.m_seed);
    printf("replay: move %zu of %zu\n", script.m_next, script.m_moves.size());
    // Cells become board indices row by row: x 3, y 2 on a board 8 wide is 19. A refused swap
    // queues spring-back events, which the next move waits out.
    requestSwap(a_window, move.m_y1 * width + move.m_x1, move.m_y2 * width + move.m_x2);
}

int recordedScore(const MyWindow& a_window)
{
    // Tests m_dealt, not m_running, so a replay that has played out still counts as 0.
    return a_window.m_script.m_dealt ? 0 : a_window.m_game.m_score;
}

void dealtForMoveScript(MyWindow& a_window)
{
    MoveScript& script = a_window.m_script;
    if (script.m_running)
        printf("replay: stopped before move %zu of %zu\n", script.m_next + 1, script.m_moves.size());
    // m_starting serves for one deal: the next deal finds it false and clears both flags, which
    // ends the script's game.
    script.m_dealt = script.m_running = script.m_starting;
    // Only the script's game draws as playtest's do; any other from rand(), as the window's.
    a_window.m_game.m_ownDraws = script.m_starting;
    script.m_starting = false;
}
