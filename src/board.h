// The board: a rectangle of tile type identifiers, its storage, the random fill, the
// generation of boards that start without a run of three but with a move available, and
// the run and move analysis the rules ask about. Standard library only.
#pragma once

#include "gameDB.h"

struct Board
{
    int m_width;
    int m_height;
    TileTypeID* m_board;  // row-major, m_width * m_height cells; null when it holds none
};

bool createBoard(Board& a_board, int a_width, int a_height);
void destroyBoard(Board& a_board);
bool generateRandomBoard(Board& a_board, int a_width, int a_height, int a_numTileTypes);
bool generateBoardWithNoMatch3s(Board& a_board, int a_width, int a_height, int a_numTileTypes);
bool generatePlayableBoard(Board& a_board, int a_width, int a_height, int a_numTileTypes);
void printBoard(const Board& a_board);

bool getMatch3(const Board& a_board, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3);
bool hasAMatch3(const Board& a_board);
bool trySwapCheck(int x1, int y1, int x2, int y2, const Board& a_board);
int trySwapH(int x1, int y1, int x2, int y2, const Board& a_board);
int trySwapV(int x1, int y1, int x2, int y2, const Board& a_board);
bool canSwapTiles(const Board& a_board, int x1, int y1, int x2, int y2);
bool hasMoveAvailable(const Board& a_board);
