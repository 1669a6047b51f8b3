#include "board.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "draws.h"

namespace
{

const int c_maxAttempts = 100;

TileTypeID& cell(const Board& a_board, int a_x, int a_y)
{
    return a_board.m_board[a_y * a_board.m_width + a_x];
}

void printFrameLine(int a_width)
{
    for (int i = 0; i < a_width + 2; ++i)
        printf("-");
    printf("\n");
}

}  // namespace

bool createBoard(Board& a_board, int a_width, int a_height)
{
    a_board.m_board = nullptr;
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
    if (count == 0)
        return true;
    a_board.m_board = new (std::nothrow) TileTypeID[count]();
    return a_board.m_board != nullptr;
}

void destroyBoard(Board& a_board)
{
    delete[] a_board.m_board;
    a_board.m_board = nullptr;
}

namespace
{

// The game's own draws when it has them, else the C library's.
int draw(RandomDraws* a_draws)
{
    return a_draws ? nextDraw(*a_draws) : rand();
}

bool randomBoard(Board& a_board, int a_width, int a_height, int a_numTileTypes, RandomDraws* a_draws)
{
    if (!createBoard(a_board, a_width, a_height))
        return false;
    if (a_numTileTypes < 1)
    {
        // rand() % 0 is undefined: refuse, and leave no cells behind for the caller to leak.
        destroyBoard(a_board);
        return false;
    }
    for (int y = 0; y < a_height; ++y)
        for (int x = 0; x < a_width; ++x)
            cell(a_board, x, y) = draw(a_draws) % a_numTileTypes;
    return true;
}

bool findMove(const Board& a_board, int& a_x, int& a_y);

// The board makers and swap checks below print their diagnostics only when a_print is set;
// the public functions print, the Quietly ones do not.
bool moveAvailable(const Board& a_board, bool a_print)
{
    int x = 0, y = 0;
    bool found = findMove(a_board, x, y);
    if (found && a_print)
        printf("move avail: %i %i\n", x, y);
    return found;
}

bool noMatch3Board(Board& a_board, int a_width, int a_height, int a_numTileTypes, bool a_print, RandomDraws* a_draws)
{
    int attempts = 0;
    while (attempts < c_maxAttempts)
    {
        ++attempts;
        if (!randomBoard(a_board, a_width, a_height, a_numTileTypes, a_draws))
            continue;
        if (hasAMatch3(a_board))
        {
            destroyBoard(a_board);
            continue;
        }
        if (a_print)
            printf("iterated %i times in generateBoardWithNoMatch3s\n", attempts);
        return true;
    }
    return false;
}

bool boardWithoutRuns(Board& a_board, int a_width, int a_height, int a_numTileTypes, bool a_print,
                      RandomDraws* a_draws)
{
    if (!isPlayableSize(a_width, a_height) || a_numTileTypes < 3)
        return false;
    for (int attempts = 1; attempts <= c_maxAttempts; ++attempts)
    {
        if (!createBoard(a_board, a_width, a_height))
            return false;
        for (int y = 0; y < a_height; ++y)
        {
            for (int x = 0; x < a_width; ++x)
            {
                // At most two values are barred (the pair to the left, the pair above), so
                // with three types or more one of the next three is free.
                int left = x >= 2 && cell(a_board, x - 1, y) == cell(a_board, x - 2, y) ? cell(a_board, x - 1, y) : -1;
                int above = y >= 2 && cell(a_board, x, y - 1) == cell(a_board, x, y - 2) ? cell(a_board, x, y - 1) : -1;
                int value = draw(a_draws) % a_numTileTypes;
                while (value == left || value == above)
                    value = (value + 1) % a_numTileTypes;
                cell(a_board, x, y) = value;
            }
        }
        if (moveAvailable(a_board, a_print))
        {
            if (a_print)
                printf("iterated %i times in generateBoardWithoutRuns\n", attempts);
            return true;
        }
        destroyBoard(a_board);
    }
    return false;
}

bool playableBoard(Board& a_board, int a_width, int a_height, int a_numTileTypes, bool a_print, RandomDraws* a_draws)
{
    int attempts = 0;
    while (attempts < c_maxAttempts)
    {
        ++attempts;
        if (!noMatch3Board(a_board, a_width, a_height, a_numTileTypes, a_print, a_draws))
            continue;
        if (moveAvailable(a_board, a_print))
        {
            if (a_print)
                printf("iterated %i times in generatePlayableBoard\n", attempts);
            return true;
        }
        destroyBoard(a_board);
    }
    // On large boards a random fill almost always holds a run somewhere, so the attempts
    // above give up; then cells are drawn one by one, never completing a run.
    return boardWithoutRuns(a_board, a_width, a_height, a_numTileTypes, a_print, a_draws);
}

}  // namespace

bool generateRandomBoard(Board& a_board, int a_width, int a_height, int a_numTileTypes)
{
    return randomBoard(a_board, a_width, a_height, a_numTileTypes, nullptr);
}

bool generateBoardWithNoMatch3s(Board& a_board, int a_width, int a_height, int a_numTileTypes)
{
    return noMatch3Board(a_board, a_width, a_height, a_numTileTypes, true, nullptr);
}

bool generatePlayableBoard(Board& a_board, int a_width, int a_height, int a_numTileTypes)
{
    return playableBoard(a_board, a_width, a_height, a_numTileTypes, true, nullptr);
}

bool generatePlayableBoardQuietly(Board& a_board, int a_width, int a_height, int a_numTileTypes)
{
    return playableBoard(a_board, a_width, a_height, a_numTileTypes, false, nullptr);
}

bool generatePlayableBoardFrom(Board& a_board, int a_width, int a_height, int a_numTileTypes, RandomDraws& a_draws,
                               bool a_print)
{
    return playableBoard(a_board, a_width, a_height, a_numTileTypes, a_print, &a_draws);
}

bool generateBoardWithoutRuns(Board& a_board, int a_width, int a_height, int a_numTileTypes)
{
    return boardWithoutRuns(a_board, a_width, a_height, a_numTileTypes, true, nullptr);
}

bool isPlayableSize(int a_width, int a_height)
{
    int longer = a_width > a_height ? a_width : a_height;
    int shorter = a_width > a_height ? a_height : a_width;
    return shorter >= 1 && (longer >= 4 || (longer == 3 && shorter >= 2));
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

bool getMatch3(const Board& a_board, int& a_x1, int& a_y1, int& a_x2, int& a_y2, int& a_x3, int& a_y3)
{
    if (!a_board.m_board)
        return false;
    for (int y = 0; y < a_board.m_height; ++y)
    {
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
    // getMatch3's answer without its positions: a pass without branches per row, which the
    // compiler can do several cells at a time.
    if (!a_board.m_board)
        return false;
    int w = a_board.m_width;
    int h = a_board.m_height;
    for (int y = 0; y < h; ++y)
    {
        const TileTypeID* row = &cell(a_board, 0, y);
        unsigned found = 0;
        for (int x = 0; x + 2 < w; ++x)
            found |= unsigned(row[x] == row[x + 1]) & unsigned(row[x] == row[x + 2]);
        if (y + 2 < h)
            for (int x = 0; x < w; ++x)
                found |= unsigned(row[x] == row[x + w]) & unsigned(row[x] == row[x + 2 * w]);
        if (found)
            return true;
    }
    return false;
}

namespace
{

bool inRange(int a_x1, int a_y1, int a_x2, int a_y2, const Board& a_board, bool a_print)
{
    if (a_x1 < 0 || a_y1 < 0 || a_x2 < 0 || a_y2 < 0 || a_x1 >= a_board.m_width ||
        a_x2 >= a_board.m_width || a_y1 >= a_board.m_height || a_y2 >= a_board.m_height)
    {
        if (a_print)
            printf("trySwap called with tile position out of range: %i,%i -> %i,%i  dims: %i,%i\n", a_x1,
                   a_y1, a_x2, a_y2, a_board.m_width, a_board.m_height);
        return false;
    }
    return true;
}

// Exchanges two cells, asks whether the whole board then holds a run, and restores them.
int matchAfterExchange(const Board& a_board, TileTypeID& a_first, TileTypeID& a_second)
{
    std::swap(a_first, a_second);
    bool found = hasAMatch3(a_board);
    std::swap(a_first, a_second);
    return found ? 1 : 0;
}

int swapH(int a_x1, int a_y1, int a_x2, int a_y2, const Board& a_board, bool a_print)
{
    if (a_y1 != a_y2)
    {
        if (a_print)
            printf("non-horizontal swap %i %i\n", a_y1, a_y2);
        return 0;
    }
    if (!inRange(a_x1, a_y1, a_x2, a_y2, a_board, a_print))
        return 0;
    int lo = a_x1 < a_x2 ? a_x1 : a_x2;
    int hi = a_x1 < a_x2 ? a_x2 : a_x1;
    if (hi - lo != 1)
    {
        if (a_print)
            printf("non-single line swap %i %i\n", a_x1, a_x2);
        return 0;
    }
    if (!a_board.m_board)
        return 0;
    return matchAfterExchange(a_board, cell(a_board, lo, a_y1), cell(a_board, hi, a_y1));
}

int swapV(int a_x1, int a_y1, int a_x2, int a_y2, const Board& a_board, bool a_print)
{
    if (a_x1 != a_x2)
    {
        if (a_print)
            printf("non-vertical swap %i %i\n", a_x1, a_x2);
        return 0;
    }
    if (!inRange(a_x1, a_y1, a_x2, a_y2, a_board, a_print))
        return 0;
    int lo = a_y1 < a_y2 ? a_y1 : a_y2;
    int hi = a_y1 < a_y2 ? a_y2 : a_y1;
    if (hi - lo != 1)
    {
        if (a_print)
            printf("non-single line swap %i %i\n", a_y1, a_y2);
        return 0;
    }
    if (!a_board.m_board)
        return 0;
    return matchAfterExchange(a_board, cell(a_board, a_x1, lo), cell(a_board, a_x1, hi));
}

}  // namespace

bool trySwapCheck(int a_x1, int a_y1, int a_x2, int a_y2, const Board& a_board)
{
    return inRange(a_x1, a_y1, a_x2, a_y2, a_board, true);
}

int trySwapH(int a_x1, int a_y1, int a_x2, int a_y2, const Board& a_board)
{
    return swapH(a_x1, a_y1, a_x2, a_y2, a_board, true);
}

int trySwapV(int a_x1, int a_y1, int a_x2, int a_y2, const Board& a_board)
{
    return swapV(a_x1, a_y1, a_x2, a_y2, a_board, true);
}

bool canSwapTiles(const Board& a_board, int a_x1, int a_y1, int a_x2, int a_y2)
{
    return trySwapH(a_x1, a_y1, a_x2, a_y2, a_board) != 0 || trySwapV(a_x1, a_y1, a_x2, a_y2, a_board) != 0;
}

bool canSwapTilesQuietly(const Board& a_board, int a_x1, int a_y1, int a_x2, int a_y2)
{
    return swapH(a_x1, a_y1, a_x2, a_y2, a_board, false) != 0 || swapV(a_x1, a_y1, a_x2, a_y2, a_board, false) != 0;
}

namespace
{

uint64_t lowBits(int a_count)
{
    return a_count >= 64 ? ~uint64_t(0) : (uint64_t(1) << a_count) - 1;
}

// Bit x set where two cells of the row beside x (x-2 x-1, x-1 x+1 or x+1 x+2) are set.
uint64_t lineThrough(uint64_t a_row)
{
    uint64_t left = a_row << 1;
    uint64_t right = a_row >> 1;
    return (left & ((a_row << 2) | right)) | (right & (a_row >> 2));
}

// Per row, the horizontal pairs (bit x: x with x + 1) and the vertical pairs (bit x: row y
// with y + 1) whose exchange makes a run of three, on a board without a run: a run after an
// exchange then holds one of the two cells with the other's value, so only the lines
// through the two cells are looked at. Every bit found lies on the board, as a pair needs
// both its cells set.
void moveMasks(const TypeRows& a_types, int a_height, uint64_t* a_across, uint64_t* a_down)
{
    for (int y = 0; y < a_height; ++y)
        a_across[y] = a_down[y] = 0;
    for (uint64_t left = a_types.m_present; left; left &= left - 1)
    {
        const uint64_t* r = a_types.rowsOf(__builtin_ctzll(left));  // r[y], y from -2 to h + 1
        uint64_t lineHere = lineThrough(r[0]);
        for (int y = 0; y < a_height; ++y)
        {
            uint64_t row = r[y];
            uint64_t column = (r[y - 1] & (r[y - 2] | r[y + 1])) | (r[y + 1] & r[y + 2]);
            uint64_t toLeft = (row >> 1) & (((row << 1) & (row << 2)) | column);
            uint64_t toRight = row & (((row >> 2) & (row >> 3)) | (column >> 1));
            a_across[y] |= toLeft | toRight;
            if (y + 1 < a_height)
            {
                uint64_t next = r[y + 1];
                uint64_t lineNext = lineThrough(next);
                uint64_t up = next & (lineHere | (r[y - 1] & r[y - 2]));
                uint64_t down = row & (lineNext | (r[y + 2] & r[y + 3]));
                a_down[y] |= up | down;
                lineHere = lineNext;
            }
        }
    }
}

}  // namespace

bool fillTypeRows(const Board& a_board, TypeRows& a_types)
{
    int w = a_board.m_width;
    int h = a_board.m_height;
    if (!a_board.m_board || w < 1 || h < 1 || w > c_maskLimit || h > c_maskLimit)
        return false;
    uint64_t present = 0;
    unsigned outside = 0;
    for (int k = 0; k < w * h; ++k)
    {
        unsigned value = unsigned(a_board.m_board[k]);
        outside |= value >= unsigned(c_maskLimit);
        present |= uint64_t(1) << (value & 63);
    }
    if (outside)
        return false;
    a_types.m_present = present;
    a_types.m_stride = h + 4;
    // One clear of the types up to the largest present: cheaper than one per type.
    int types = 64 - __builtin_clzll(present);
    a_types.m_rows.assign(size_t(types * a_types.m_stride), 0);
    uint64_t* rows = a_types.m_rows.data() + 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows[cell(a_board, x, y) * a_types.m_stride + y] |= uint64_t(1) << x;
    return true;
}

uint64_t runRows(const TypeRows& a_types, int a_height, uint64_t* a_across, uint64_t* a_down)
{
    uint64_t types = 0;
    for (uint64_t left = a_types.m_present; left; left &= left - 1)
    {
        int type = __builtin_ctzll(left);
        const uint64_t* r = a_types.rowsOf(type);
        uint64_t runs = 0;
        for (int y = 0; y < a_height; ++y)
            runs |= r[y] & (((r[y] >> 1) & (r[y] >> 2)) | (r[y + 1] & r[y + 2]));
        if (!runs)
            continue;
        // Most types hold none: only those that do are told row by row.
        uint64_t across = 0, down = 0;
        for (int y = 0; y < a_height; ++y)
        {
            across |= uint64_t((r[y] & (r[y] >> 1) & (r[y] >> 2)) != 0) << y;
            down |= uint64_t((r[y] & r[y + 1] & r[y + 2]) != 0) << y;
        }
        a_across[type] = across;
        a_down[type] = down;
        types |= uint64_t(1) << type;
    }
    return types;
}

namespace
{

bool holdsRun(const TypeRows& a_types, int a_height)
{
    uint64_t across[c_maskLimit], down[c_maskLimit];
    return runRows(a_types, a_height, across, down) != 0;
}

// The plain scan: the first cell in row order with a move, in a_x, a_y.
bool findMoveReference(const Board& a_board, int& a_x, int& a_y)
{
    if (!a_board.m_board)
        return false;
    // Upper and left halves pair with the next row/column, the others with the previous one,
    // so on a board of at least 2 x 2 every partner lies on the board.
    int halfWidth = a_board.m_width / 2;
    int halfHeight = a_board.m_height / 2;
    for (int y = 0; y < a_board.m_height; ++y)
    {
        int partnerY = y < halfHeight ? y + 1 : y - 1;
        for (int x = 0; x < a_board.m_width; ++x)
        {
            int partnerX = x < halfWidth ? x + 1 : x - 1;
            if (trySwapH(x, y, partnerX, y, a_board) || trySwapV(x, y, x, partnerY, a_board))
            {
                a_x = x;
                a_y = y;
                return true;
            }
        }
    }
    return false;
}

// The mask scan, falling back to the plain one where masks cannot hold the board.
bool findMove(const Board& a_board, int& a_x, int& a_y)
{
    // The plain scan of a board less than 2 wide or high prints what the masks cannot tell.
    TypeRows types;
    if (a_board.m_width < 2 || a_board.m_height < 2 || !fillTypeRows(a_board, types) ||
        holdsRun(types, a_board.m_height))
        return findMoveReference(a_board, a_x, a_y);
    uint64_t across[c_maskLimit];
    uint64_t down[c_maskLimit];
    moveMasks(types, a_board.m_height, across, down);
    // The plain scan pairs the upper and left halves with the next row/column and the
    // others with the previous one, and reports the first cell in row order with a move.
    int halfWidth = a_board.m_width / 2;
    int halfHeight = a_board.m_height / 2;
    uint64_t leftHalf = lowBits(halfWidth);
    uint64_t widthMask = lowBits(a_board.m_width);
    for (int y = 0; y < a_board.m_height; ++y)
    {
        uint64_t cells = (across[y] & leftHalf) | ((across[y] << 1) & ~leftHalf & widthMask) |
                         (y < halfHeight ? down[y] : down[y - 1]);
        if (cells)
        {
            a_x = __builtin_ctzll(cells);
            a_y = y;
            return true;
        }
    }
    return false;
}

}  // namespace

bool hasMoveAvailableReference(const Board& a_board)
{
    int x = 0, y = 0;
    bool found = findMoveReference(a_board, x, y);
    if (found)
        printf("move avail: %i %i\n", x, y);
    return found;
}

bool hasMoveAvailable(const Board& a_board)
{
    return moveAvailable(a_board, true);
}

bool hasMoveAvailableQuietly(const Board& a_board)
{
    return moveAvailable(a_board, false);
}

void legalSwaps(const Board& a_board, std::vector<BoardSwap>& a_swaps)
{
    a_swaps.clear();
    TypeRows types;
    if (fillTypeRows(a_board, types) && !holdsRun(types, a_board.m_height))
    {
        legalSwaps(a_board, types, a_swaps);
        return;
    }
    // A board with a run, or beyond the masks: every pair tried on the board itself.
    for (int y = 0; a_board.m_board && y < a_board.m_height; ++y)
    {
        for (int x = 0; x < a_board.m_width; ++x)
        {
            if (x + 1 < a_board.m_width && trySwapH(x, y, x + 1, y, a_board) != 0)
                a_swaps.push_back({x, y, x + 1, y});
            if (y + 1 < a_board.m_height && trySwapV(x, y, x, y + 1, a_board) != 0)
                a_swaps.push_back({x, y, x, y + 1});
        }
    }
}

void legalSwaps(const Board& a_board, const TypeRows& a_types, std::vector<BoardSwap>& a_swaps)
{
    a_swaps.clear();
    uint64_t across[c_maskLimit];
    uint64_t down[c_maskLimit];
    moveMasks(a_types, a_board.m_height, across, down);
    for (int y = 0; y < a_board.m_height; ++y)
    {
        for (uint64_t cells = across[y] | down[y]; cells; cells &= cells - 1)
        {
            int x = __builtin_ctzll(cells);
            if ((across[y] >> x) & 1)
                a_swaps.push_back({x, y, x + 1, y});
            if ((down[y] >> x) & 1)
                a_swaps.push_back({x, y, x, y + 1});
        }
    }
}

bool copyBoard(Board& a_to, const Board& a_from)
{
    if (a_to.m_width != a_from.m_width || a_to.m_height != a_from.m_height || !a_to.m_board != !a_from.m_board)
    {
        destroyBoard(a_to);
        if (!a_from.m_board)
        {
            a_to.m_width = a_from.m_width;
            a_to.m_height = a_from.m_height;
            return true;
        }
        if (!createBoard(a_to, a_from.m_width, a_from.m_height))
            return false;
    }
    if (a_from.m_board)
        memcpy(a_to.m_board, a_from.m_board, sizeof(TileTypeID) * size_t(a_from.m_width) * size_t(a_from.m_height));
    return true;
}
