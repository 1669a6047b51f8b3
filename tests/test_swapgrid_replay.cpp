// A game playtest wrote out, played in the window: the player's input waits while it plays,
// New ends it, and its score is playtest's, never the player's record or kept game.
#include <gtest/gtest.h>

#include <string>

#include "window_fixture.h"

namespace
{

MoveScript twoMoveScript()
{
    MoveScript script;
    script.m_width = 10;
    script.m_height = 10;
    script.m_tiles = 12;
    script.m_seed = 7;
    script.m_moves = {{0, 0, 1, 0, 5}, {0, 1, 1, 1, 6}};
    return script;
}

// A pointer position over the tile of the cell (column, row).
int cellX(int a_column)
{
    return cellLeft(a_column) + 19;
}

int cellY(int a_row)
{
    return cellTop(a_row) + 26;
}

}  // namespace

TEST(Replay, PlayerInputWaitsUntilItEnds)
{
    GameWindow g;
    MyWindow& w = g.m_window;
    captureStdout([&] { startMoveScript(w, twoMoveScript()); });
    w.m_boardSlideFrame = -1;
    struct Case
    {
        const char* what;
        void (*input)(MyWindow&);
    };
    const Case cases[] = {
        {"a press on a tile", [](MyWindow& a_w) { a_w.onMouseEvent(cellX(2), cellY(3), 1); }},
        {"a tap on a tile", [](MyWindow& a_w) { a_w.onMouseEvent(cellX(2), cellY(3), 0); }},
        {"an arrow key", [](MyWindow& a_w) { a_w.onKeyEvent(KeyRight, 0); }},
        {"the pick key", [](MyWindow& a_w) { a_w.onKeyEvent(' ', 0); }},
        {"the hint key", [](MyWindow& a_w) { a_w.onKeyEvent('h', 0); }},
    };
    for (const Case& c : cases)
    {
        captureStdout([&] { c.input(w); });
        EXPECT_EQ(w.m_selectedItem, -1) << c.what;
        EXPECT_FALSE(w.m_keys.m_cursorShown) << c.what;
        EXPECT_FALSE(w.m_keys.m_picked) << c.what;
        EXPECT_EQ(w.m_hint.m_framesLeft, 0) << c.what;
        EXPECT_TRUE(w.m_game.m_events.empty()) << c.what;
        EXPECT_TRUE(w.m_script.m_running) << c.what;
    }
    const std::string said = captureStdout([&] { w.onKeyEvent('n', 0); });
    EXPECT_NE(said.find("replay: stopped before move 1 of 2\n"), std::string::npos) << said;
    EXPECT_FALSE(w.m_script.m_running);
    // The new game is the player's again.
    showGameScreen(w);
    captureStdout([&] { w.onKeyEvent(KeyRight, 0); });
    EXPECT_TRUE(w.m_keys.m_cursorShown);
}

TEST(Replay, ItsScoreIsNoRecordAndItsGameIsNotKept)
{
    GameWindow g;
    MyWindow& w = g.m_window;
    w.m_settings.m_keepGame = true;
    w.m_savedState.m_highestScore = 10;
    captureStdout([&] { startMoveScript(w, twoMoveScript()); });
    w.m_game.m_score = 500;  // what playtest's moves scored
    captureStdout([&] { saveRecordAtExit(w); });
    EXPECT_EQ(w.m_savedState.m_highestScore, 10);
    EXPECT_TRUE(w.m_keptBytes.empty());
    captureStdout([&] { w.newGame(); });
    EXPECT_EQ(w.m_savedState.m_highestScore, 10);
    // The game after it counts as any other.
    w.m_game.m_score = 30;
    captureStdout([&] { w.newGame(); });
    EXPECT_EQ(w.m_savedState.m_highestScore, 30);
}
