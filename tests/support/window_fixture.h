// Fixtures of the front-end tests: a game window on the recording fake platform, in a
// temporary working directory stocked with the game's data files and rule database.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "swapgrid.h"
#include "testdir.h"

// A MyWindow with a dealt board of the given size and a 480 x 650 back buffer, still on
// its title sequence; what it printed while starting is swallowed.
struct GameWindow
{
    explicit GameWindow(int a_width = 10, int a_height = 10)
    {
        resetFakePlatform();
        captureStdout([&] { m_window.setBoardDimensions(a_width, a_height); });
        m_window.onResize(c_windowWidth, c_windowHeight);
    }

    TempWorkDir m_dir{TempWorkDir::WithGameFiles};
    MyWindow m_window;
};

// The play screen at rest, as after pressing Play and watching the board slide in.
inline void showGameScreen(MyWindow& a_window)
{
    a_window.m_introFrame = -1;
    a_window.m_boardSlideFrame = -1;
}

// On the game screen from the start: no title, no slide-in.
struct PlayingWindow : GameWindow
{
    explicit PlayingWindow(int a_width = 10, int a_height = 10) : GameWindow(a_width, a_height)
    {
        showGameScreen(m_window);
    }
};

// One frame of the whole window; returns what it printed.
inline std::string frame(MyWindow& a_window)
{
    return captureStdout([&] { a_window.onDraw(0, 0, c_windowWidth, c_windowHeight); });
}

// The top-left corner of the tile of the board cell (column, row) where the game puts it.
inline int cellLeft(int a_column)
{
    return c_boardX + c_cellSize * a_column;
}
inline int cellTop(int a_row)
{
    return c_boardY + c_cellSize * a_row;
}

// Replaces the board with the given rows, one letter per cell ('a' is tile type 0), and
// rebuilds the canvas from it.
inline void loadBoard(MyWindow& a_window, const std::vector<std::string>& a_rows)
{
    const int height = int(a_rows.size());
    const int width = int(a_rows[0].size());
    destroyGame(a_window.m_game);
    ASSERT_TRUE(createBoard(a_window.m_game.m_board, width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            a_window.m_game.m_board.m_board[y * width + x] = a_rows[y][x] - 'a';
    a_window.populateCanvasItems();
}
