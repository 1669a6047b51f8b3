// The board: a rectangle of tile type identifiers, its storage, the random fill, the
// generation of boards that start without a run of three but with a move available, and
// the run and move analysis the rules ask about. Standard library only.
//
// A board holds cells only while m_board is non-null. A 0 x 0 board, a board whose
// creation failed and a board after destroyBoard hold none: printing and analysing such a
// board read no storage, and destroying it again does nothing. Random values come from
// rand(), never seeded, one draw per cell in row-major order. The swap tests exchange two
// cells of the const board and put them back before returning (single-threaded use only).
#pragma once

#include <cstdint>
#include <vector>

#include "gameDB.h"

struct Board
{
    int m_width;
    int m_height;
    TileTypeID* m_board;  // row-major, m_width * m_height cells; null when it holds none
};

// Sets the dimensions and allocates zeroed cells. Fails (false, no cells) when the storage
// cannot be had; a negative size or a cell count beyond int also fails and leaves 0 x 0.
bool createBoard(Board& a_board, int a_width, int a_height);
// Releases the cells and marks the board as holding none; the dimensions stay.
void destroyBoard(Board& a_board);
// A number of tile types below 1 fails without drawing and leaves a board without cells.
bool generateRandomBoard(Board& a_board, int a_width, int a_height, int a_numTileTypes);
bool generateBoardWithNoMatch3s(Board& a_board, int a_width, int a_height, int a_numTileTypes);
// Random boards until one holds no run but a move; when every attempt fails (large boards
// almost always hold a run) it falls back to generateBoardWithoutRuns.
bool generatePlayableBoard(Board& a_board, int a_width, int a_height, int a_numTileTypes);
// The same board (the same draws from rand()) without the lines printed.
bool generatePlayableBoardQuietly(Board& a_board, int a_width, int a_height, int a_numTileTypes);
// generatePlayableBoard (a_print) or generatePlayableBoardQuietly with the draws taken from
// a_draws instead of rand().
struct RandomDraws;
bool generatePlayableBoardFrom(Board& a_board, int a_width, int a_height, int a_numTileTypes, RandomDraws& a_draws,
                               bool a_print);
// Draws cell by cell in row order, moving a draw that would complete a run of three to the
// next free type, until the board has a move. Needs a playable size and three types.
bool generateBoardWithoutRuns(Board& a_board, int a_width, int a_height, int a_numTileTypes);
// Whether a board of this size can ever be dealt: holding no run of three but a move takes
// a line of four cells, or a line of three beside a second line. The smallest playable
// sizes are 4 x 1 and 3 x 2, either way round; 1 x 1 to 2 x 2, 3 x 1 and 1 x 3 never are.
bool isPlayableSize(int a_width, int a_height);
// The largest board either way that the game and its tools accept.
const int c_maxBoardDimension = 64;
void printBoard(const Board& a_board);

bool getMatch3(const Board& a_board, int& a_x1, int& a_y1, int& a_x2, int& a_y2, int& a_x3, int& a_y3);
bool hasAMatch3(const Board& a_board);
bool trySwapCheck(int a_x1, int a_y1, int a_x2, int a_y2, const Board& a_board);
int trySwapH(int a_x1, int a_y1, int a_x2, int a_y2, const Board& a_board);
int trySwapV(int a_x1, int a_y1, int a_x2, int a_y2, const Board& a_board);
bool canSwapTiles(const Board& a_board, int a_x1, int a_y1, int a_x2, int a_y2);
// The same answer without the lines printed.
bool canSwapTilesQuietly(const Board& a_board, int a_x1, int a_y1, int a_x2, int a_y2);
// Boards up to this size each way are analysed on 64-bit row masks; larger ones go the plain way.
const int c_maskLimit = 64;

// Answers and prints what the plain scan (every neighbour pair exchanged and the whole board
// searched for a run) does, on bit masks where the board allows.
bool hasMoveAvailable(const Board& a_board);
// The same answer without the line printed.
bool hasMoveAvailableQuietly(const Board& a_board);
// The plain scan itself, kept as the reference the mask search is checked and measured against.
bool hasMoveAvailableReference(const Board& a_board);

// For players that look ahead: the exchanges of two neighbours that make a run of three
// (those trySwapH/trySwapV accept), row by row, each cell's pair to the right before its
// pair below; and a copy of a board's cells that keeps the target's storage when the
// sizes agree. copyBoard fails only when storage cannot be had.
struct BoardSwap
{
    int x1, y1;
    int x2, y2;
};
void legalSwaps(const Board& a_board, std::vector<BoardSwap>& a_swaps);
bool copyBoard(Board& a_to, const Board& a_from);

// The board as one 64-bit row mask per tile type, bit x for column x, which the move search
// and the rules' pattern search work on. It holds boards of up to c_maskLimit cells each way
// whose types all lie in 0 ... 63.
struct TypeRows
{
    // Type t's rows start at t * m_stride: two empty rows, the board's rows, two empty rows.
    std::vector<uint64_t> m_rows;
    int m_stride = 0;
    uint64_t m_present = 0;  // bit t: type t is on the board

    // Row y of type t, for y from -2 to the board's height + 1.
    const uint64_t* rowsOf(int a_type) const { return m_rows.data() + a_type * m_stride + 2; }
};
// False when the board has no cells, is larger than the masks either way or holds a type
// outside 0 ... 63; a_rows is then not to be read.
bool fillTypeRows(const Board& a_board, TypeRows& a_rows);
// Where the board's runs of three lie: for each type t with a run, bit y of a_across[t]
// when row y holds a run of t, of a_down[t] when one goes down from row y (the entries of
// the other types are left as they are). Answers the types with a run, bit t each.
uint64_t runRows(const TypeRows& a_rows, int a_height, uint64_t* a_across, uint64_t* a_down);
// legalSwaps of a board without a run, from its rows as fillTypeRows filled them.
void legalSwaps(const Board& a_board, const TypeRows& a_rows, std::vector<BoardSwap>& a_swaps);
