/*
 * Fills, prints and analyses a board of tile cells, with createBoard and destroyBoard as the only
 * code that allocates and frees them. Generation is layered: a random fill is retried until
 * hasAMatch3 finds no run, and that result is retried until hasMoveAvailable finds a swap that
 * makes one. Move analysis tries each swap on the real cells, rescans the board with getMatch3 and
 * swaps back. A board may have non-zero dimensions but no storage, so the analysis tests the
 * pointer before it reads cells.
 */
#include "board.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

namespace
{

// Bounds each of the two nested retry loops, so generatePlayableBoard gives up after at most 100 *
// 100 = 10000 random fills.
const int c_maxAttempts = 100;

// No range check: callers pass coordinates on a board that has storage. With width 8, cell (3, 2)
// is index 2 * 8 + 3 = 19. The const board protects only the pointer, so the cell stays writable.
TileTypeID& cell(const Board& a_board, int a_x, int a_y)
{
    return a_board.m_board[a_y * a_board.m_width + a_x];
}

void printFrameLine(int a_width)
{
    // Two extra dashes cover the bars at both ends of a row.
    for (int i = 0; i < a_width + 2; ++i)
        printf("-");
    printf("\n");
}

}  // namespace

bool createBoard(Board& a_board, int a_width, int a_height)
{
    // The old pointer is overwritten, not freed, so a board that still owns cells must go through
    // destroyBoard first.
    a_board.m_board = nullptr;
    // Dividing tests the product without overflowing: for 65536 x 65536, INT_MAX / 65536 is 32767,
    // so the width is refused.
    if (a_width < 0 || a_height < 0 || (a_height > 0 && a_width > INT_MAX / a_height))
    {
        // Leave dimensions that agree with "no cells", so no caller walks a bogus size.
        a_board.m_width = 0;
        a_board.m_height = 0;
        return false;
    }
    a_board.m_width = a_width;
    a_board.m_height = a_height;
    int count = a_width * a_height;
    // An empty board succeeds with a null pointer, so null alone does not mean failure.
    if (count == 0)
        return true;
    // The trailing parentheses zero the cells. If allocation fails, the result is false but the
    // dimensions stay set.
    a_board.m_board = new (std::nothrow) TileTypeID[count]();
    return a_board.m_board != nullptr;
}

void destroyBoard(Board& a_board)
{
    // Deleting null does nothing, so a second call is harmless. Width and height keep their
    // values.
    delete[] a_board.m_board;
    a_board.m_board = nullptr;
}

bool generateRandomBoard(Board& a_board, int a_width, int a_height, int a_numTileTypes)
{
    if (!createBoard(a_board, a_width, a_height))
        return false;
    if (a_numTileTypes < 1)
    {
        // rand() % 0 is undefined: refuse, and leave no cells behind for the caller to leak.
        destroyBoard(a_board);
        return false;
    }
    // Types run from 0 to a_numTileTypes - 1; the sequence follows the caller's seeding of rand().
    for (int y = 0; y < a_height; ++y)
        for (int x = 0; x < a_width; ++x)
            cell(a_board, x, y) = rand() % a_numTileTypes;
    return true;
}

bool generateBoardWithNoMatch3s(Board& a_board, int a_width, int a_height, int a_numTileTypes)
{
    int attempts = 0;
    while (attempts < c_maxAttempts)
    {
        ++attempts;
        if (!generateRandomBoard(a_board, a_width, a_height, a_numTileTypes))
            continue;
        if (hasAMatch3(a_board))
        {
            // Free the rejected cells before the next attempt overwrites the pointer. This also
            // means a false result leaves no cells to free.
            destroyBoard(a_board);
            continue;
        }
        printf("iterated %i times in generateBoardWithNoMatch3s\n", attempts);
        return true;
    }
    return false;
}

bool generatePlayableBoard(Board& a_board, int a_width, int a_height, int a_numTileTypes)
{
    int attempts = 0;
    while (attempts < c_maxAttempts)
    {
        ++attempts;
        if (!generateBoardWithNoMatch3s(a_board, a_width, a_height, a_numTileTypes))
            continue;
        if (hasMoveAvailable(a_board))
        {
            printf("iterated %i times in generatePlayableBoard\n", attempts);
            return true;
        }
        destroyBoard(a_board);
    }
    return false;
}

void printBoard(const Board& a_board)
{
    printFrameLine(a_board.m_width);
    // A board of width 0 has its (empty) rows; a board without storage has nothing to show.
    if (a_board.m_board || a_board.m_width == 0)
    {
        for (int y = 0; y < a_board.m_height; ++y)
        {
            printf("|");
            for (int x = 0; x < a_board.m_width; ++x)
                printf("%i", cell(a_board, x, y));
            printf("|\n");
        }
    }
    printFrameLine(a_board.m_width);
}

// Rows are searched before columns, and the first three cells of the first run found are reported
// in ascending order. When there is no run the outputs are left untouched.
bool getMatch3(const Board& a_board, int& a_x1, int& a_y1, int& a_x2, int& a_y2, int& a_x3, int& a_y3)
{
    if (!a_board.m_board)
        return false;
    for (int y = 0; y < a_board.m_height; ++y)
    {
        // In a row 2 2 5 5 5 the count goes 1, 2, 1, 2, 3 and stops at x = 4, reporting x = 2, 3,
        // 4. Starting at 0 keeps the count right even if the first cell equals the initial -1.
        int run = 0;
        int previous = -1;
        for (int x = 0; x < a_board.m_width; ++x)
        {
            int value = cell(a_board, x, y);
            if (value != previous)
            {
                run = 1;
                previous = value;
            }
            else if (++run >= 3)
            {
                a_x1 = x - 2, a_y1 = y;
                a_x2 = x - 1, a_y2 = y;
                a_x3 = x, a_y3 = y;
                return true;
            }
        }
    }
    for (int x = 0; x < a_board.m_width; ++x)
    {
        int run = 0;
        int previous = -1;
        for (int y = 0; y < a_board.m_height; ++y)
        {
            int value = cell(a_board, x, y);
            if (value != previous)
            {
                run = 1;
                previous = value;
            }
            else if (++run >= 3)
            {
                a_x1 = x, a_y1 = y - 2;
                a_x2 = x, a_y2 = y - 1;
                a_x3 = x, a_y3 = y;
                return true;
            }
        }
    }
    return false;
}

bool hasAMatch3(const Board& a_board)
{
    int x1, y1, x2, y2, x3, y3;
    return getMatch3(a_board, x1, y1, x2, y2, x3, y3);
}

bool trySwapCheck(int a_x1, int a_y1, int a_x2, int a_y2, const Board& a_board)
{
    if (a_x1 < 0 || a_y1 < 0 || a_x2 < 0 || a_y2 < 0 || a_x1 >= a_board.m_width ||
        a_x2 >= a_board.m_width || a_y1 >= a_board.m_height || a_y2 >= a_board.m_height)
    {
        printf("trySwap called with tile position out of range: %i,%i -> %i,%i  dims: %i,%i\n", a_x1,
               a_y1, a_x2, a_y2, a_board.m_width, a_board.m_height);
        return false;
    }
    return true;
}

// Exchanges two cells, asks whether the whole board then holds a run, and restores them.
static int matchAfterExchange(const Board& a_board, TileTypeID& a_first, TileTypeID& a_second)
{
    // The whole board is scanned, so a run that was already there also gives 1. The answer is
    // about this swap only if the board had no run before.
    std::swap(a_first, a_second);
    bool found = hasAMatch3(a_board);
    std::swap(a_first, a_second);
    return found ? 1 : 0;
}

int trySwapH(int a_x1, int a_y1, int a_x2, int a_y2, const Board& a_board)
{
    if (a_y1 != a_y2)
    {
        printf("non-horizontal swap %i %i\n", a_y1, a_y2);
        return 0;
    }
    if (!trySwapCheck(a_x1, a_y1, a_x2, a_y2, a_board))
        return 0;
    // Ordering the two columns makes the argument order irrelevant; a difference of 0 (the same
    // cell) is refused like a distant pair.
    int lo = a_x1 < a_x2 ? a_x1 : a_x2;
    int hi = a_x1 < a_x2 ? a_x2 : a_x1;
    if (hi - lo != 1)
    {
        printf("non-single line swap %i %i\n", a_x1, a_x2);
        return 0;
    }
    if (!a_board.m_board)
        return 0;
    return matchAfterExchange(a_board, cell(a_board, lo, a_y1), cell(a_board, hi, a_y1));
}

int trySwapV(int a_x1, int a_y1, int a_x2, int a_y2, const Board& a_board)
{
    if (a_x1 != a_x2)
    {
        printf("non-vertical swap %i %i\n", a_x1, a_x2);
        return 0;
    }
    if (!trySwapCheck(a_x1, a_y1, a_x2, a_y2, a_board))
        return 0;
    int lo = a_y1 < a_y2 ? a_y1 : a_y2;
    int hi = a_y1 < a_y2 ? a_y2 : a_y1;
    if (hi - lo != 1)
    {
        printf("non-single line swap %i %i\n", a_y1, a_y2);
        return 0;
    }
    if (!a_board.m_board)
        return 0;
    return matchAfterExchange(a_board, cell(a_board, a_x1, lo), cell(a_board, a_x1, hi));
}

bool canSwapTiles(const Board& a_board, int a_x1, int a_y1, int a_x2, int a_y2)
{
    // For a vertical pair trySwapH prints its refusal and returns 0, then trySwapV decides.
    return trySwapH(a_x1, a_y1, a_x2, a_y2, a_board) != 0 || trySwapV(a_x1, a_y1, a_x2, a_y2, a_board) != 0;
}

bool hasMoveAvailable(const Board& a_board)
{
    if (!a_board.m_board)
        return false;
    // Upper and left halves pair with the next row/column, the others with the previous one,
    // so on a board of at least 2 x 2 every partner lies on the board.
    int halfWidth = a_board.m_width / 2;
    // With height 8, rows 0 to 3 pair downward and 4 to 7 upward, so every neighbouring pair is
    // tried, 3 and 4 twice. In a dimension of 1 the partner is -1, which trySwapCheck refuses.
    int halfHeight = a_board.m_height / 2;
    for (int y = 0; y < a_board.m_height; ++y)
    {
        int partnerY = y < halfHeight ? y + 1 : y - 1;
        for (int x = 0; x < a_board.m_width; ++x)
        {
            int partnerX = x < halfWidth ? x + 1 : x - 1;
            if (trySwapH(x, y, partnerX, y, a_board) || trySwapV(x, y, x, partnerY, a_board))
            {
                printf("move avail: %i %i\n", x, y);
                return true;
            }
        }
    }
    return false;
}
