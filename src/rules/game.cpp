#include "game.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace
{

const int c_boxColumns = 5;

// A pattern's packed columns, one entry per box column, the leftmost first.
struct PatternColumns
{
    int offsets[c_boxColumns];
    int lengths[c_boxColumns];
};

PatternColumns unpackPattern(const Pattern& a_pattern)
{
    PatternColumns columns;
    for (int col = 0; col < c_boxColumns; ++col)
    {
        int shift = 8 * (c_boxColumns - 1 - col);
        columns.offsets[col] = int((a_pattern.m_offsets >> shift) & 0xff);
        columns.lengths[col] = int((a_pattern.m_lengths >> shift) & 0xff);
    }
    return columns;
}

bool hasCells(const Board& a_board)
{
    return a_board.m_board != nullptr;
}

bool isOnBoard(const Board& a_board, int a_x, int a_y)
{
    return hasCells(a_board) && a_x >= 0 && a_y >= 0 && a_x < a_board.m_width && a_y < a_board.m_height;
}

// The board is const for the analysis; its cells are not.
TileTypeID& cellAt(const Board& a_board, int a_x, int a_y)
{
    return a_board.m_board[a_y * a_board.m_width + a_x];
}

// The type an event records for a cell; -1 when there is no such cell to read.
int cellValue(const Game& a_game, int a_x, int a_y)
{
    return isOnBoard(a_game.m_board, a_x, a_y) ? cellAt(a_game.m_board, a_x, a_y) : -1;
}

// Unset fields stay 0 so that an event never carries leftover garbage.
BoardEvent& appendEvent(Game& a_game, BoardEventType a_type)
{
    a_game.m_events.push_back(BoardEvent{});
    BoardEvent& event = a_game.m_events.back();
    event.type = a_type;
    event.userInit = false;
    return event;
}

// An event about the tile a_index at (a_x, a_y), carrying the type the cell holds now.
BoardEvent& appendTileEvent(Game& a_game, BoardEventType a_type, int a_index, int a_x, int a_y)
{
    BoardEvent& event = appendEvent(a_game, a_type);
    event.itemIndex = a_index;
    event.x = a_x;
    event.y = a_y;
    event.value = cellValue(a_game, a_x, a_y);
    return event;
}

// Whether the pattern shows at the anchor (a_i, a_j). Every tile must hold the value of
// the first tile of the leftmost column; columns without tiles are not looked at, so a
// narrow pattern fits up to the right edge.
bool matchesAt(const Board& a_board, const PatternColumns& a_columns, int a_i, int a_j)
{
    int w = a_board.m_width;
    int h = a_board.m_height;
    int referenceRow = a_j + a_columns.offsets[0];
    if (referenceRow >= h)
        return false;
    int reference = cellAt(a_board, a_i, referenceRow);
    for (int col = 0; col < c_boxColumns; ++col)
    {
        int length = a_columns.lengths[col];
        if (length == 0)
            continue;
        int top = a_j + a_columns.offsets[col];
        if (top + length - 1 >= h || a_i + col >= w)
            return false;
        for (int y = top; y < top + length; ++y)
            if (cellAt(a_board, a_i + col, y) != reference)
                return false;
    }
    return true;
}

// Whether every tile of the pattern at the anchor lies on the board.
bool fitsAt(const Board& a_board, const PatternColumns& a_columns, int a_boardX, int a_boardY)
{
    for (int col = 0; col < c_boxColumns; ++col)
    {
        int length = a_columns.lengths[col];
        if (length == 0)
            continue;
        int top = a_boardY + a_columns.offsets[col];
        if (!isOnBoard(a_board, a_boardX + col, top) || !isOnBoard(a_board, a_boardX + col, top + length - 1))
            return false;
    }
    return true;
}

// Whether the exchange of the two cells, either way round, is one of a_swaps (the legal
// swaps, each with its left or upper cell first): the answer canSwapTiles gives.
bool isKnownSwap(const std::vector<BoardSwap>& a_swaps, int a_x1, int a_y1, int a_x2, int a_y2)
{
    if (a_x2 < a_x1 || (a_x2 == a_x1 && a_y2 < a_y1))
    {
        std::swap(a_x1, a_x2);
        std::swap(a_y1, a_y2);
    }
    for (const BoardSwap& swap : a_swaps)
        if (swap.x1 == a_x1 && swap.y1 == a_y1 && swap.x2 == a_x2 && swap.y2 == a_y2)
            return true;
    return false;
}

// The tile list follows the board, except in a simulated game, which never draws it.
void refreshTiles(Game& a_game)
{
    if (!a_game.m_simulated)
        updateTiles(a_game);
    else
    {
        a_game.m_tiles.clear();
        a_game.m_boardTileMap.clear();
    }
}

}  // namespace

bool createNewGame(Game& a_game, int a_width, int a_height, int a_numTileTypes)
{
    if (!dealNewGame(a_game, a_width, a_height, a_numTileTypes))
        return false;
    return loadGameDB(a_game.m_gameDB);
}

bool dealNewGame(Game& a_game, int a_width, int a_height, int a_numTileTypes)
{
    bool made = false;
    a_game.m_legalSwapsKnown = false;
    if (a_width == 0 || a_height == 0 || a_numTileTypes == 0)
        made = createBoard(a_game.m_board, 0, 0);
    else if (a_game.m_ownDraws)
        made = generatePlayableBoardFrom(a_game.m_board, a_width, a_height, a_numTileTypes, a_game.m_draws,
                                         !a_game.m_simulated);
    else if (a_game.m_simulated)
        made = generatePlayableBoardQuietly(a_game.m_board, a_width, a_height, a_numTileTypes);
    else
        made = generatePlayableBoard(a_game.m_board, a_width, a_height, a_numTileTypes);
    if (!made)
        return false;

    if (!a_game.m_simulated)
    {
        printBoard(a_game.m_board);
        printf("hasAMatch3 returned %s\n", hasAMatch3(a_game.m_board) ? "true" : "false");
        bool moveAvailable = hasMoveAvailable(a_game.m_board);
        printf("hasMoveAvailable returned %s\n", moveAvailable ? "true" : "false");
    }

    a_game.m_time = 0.0f;
    a_game.m_score = 0;
    a_game.m_tileTypes = a_numTileTypes;
    refreshTiles(a_game);
    return true;
}

void destroyGame(Game& a_game)
{
    destroyBoard(a_game.m_board);
}

void updateTiles(Game& a_game)
{
    a_game.m_boardTileMap.clear();
    a_game.m_tiles.clear();
    const Board& board = a_game.m_board;
    if (!hasCells(board))
        return;
    size_t count = size_t(board.m_width) * size_t(board.m_height);
    a_game.m_tiles.reserve(count);
    a_game.m_boardTileMap.reserve(count);
    int index = 0;
    for (int y = 0; y < board.m_height; ++y)
    {
        for (int x = 0; x < board.m_width; ++x)
        {
            Tile tile{};
            tile.tileTypeId = cellAt(board, x, y);
            tile.x = x;
            tile.y = y;
            tile.newX = x;
            tile.newY = y;
            tile.type = None;
            tile.userInit = false;
            a_game.m_tiles.push_back(tile);
            a_game.m_boardTileMap.push_back(index);
            ++index;
        }
    }
}

void addTile(Game& a_game, int idx, int x1, int y1, int x2, int y2, int value)
{
    a_game.m_legalSwapsKnown = false;
    // A new tile carries its own type, not that of the cell it starts from.
    BoardEvent& event = appendTileEvent(a_game, Added, idx, x1, y1);
    event.newX = x2;
    event.newY = y2;
    event.value = value;
    if (isOnBoard(a_game.m_board, x2, y2))
        cellAt(a_game.m_board, x2, y2) = value;
}

void removeTile(Game& a_game, int idx, int x, int y, int delay)
{
    appendTileEvent(a_game, Removed, idx, x, y).delay = delay;
}

void moveTile(Game& a_game, int idx, int x, int y, int x2, int y2, int delay)
{
    BoardEvent& event = appendTileEvent(a_game, Moved, idx, x, y);
    event.newX = x2;
    event.newY = y2;
    event.delay = delay;
}

void swapTile(Game& a_game, int idx, int idx2, int x1, int y1, int x2, int y2)
{
    BoardEvent& event = appendTileEvent(a_game, Swapped, idx, x1, y1);
    event.newItemIndex = idx2;
    event.newX = x2;
    event.newY = y2;
}

bool swapTiles(Game& a_game, int x1, int y1, int x2, int y2)
{
    Board& board = a_game.m_board;
    bool allowed = false;
    if (a_game.m_simulated && a_game.m_legalSwapsKnown)
        allowed = isKnownSwap(a_game.m_legalSwaps, x1, y1, x2, y2);
    else if (a_game.m_simulated)
        allowed = canSwapTilesQuietly(board, x1, y1, x2, y2);
    else
        allowed = canSwapTiles(board, x1, y1, x2, y2);
    a_game.m_legalSwapsKnown = false;
    if (!allowed)
        return false;
    int w = board.m_width;
    swapTile(a_game, y1 * w + x1, y2 * w + x2, x1, y1, x2, y2);
    std::swap(cellAt(board, x1, y1), cellAt(board, x2, y2));
    checkForMoreMatches(a_game);
    return true;
}

bool processInput(Game& a_game, const Input& a_input)
{
    return swapTiles(a_game, a_input.startTileX, a_input.startTileY, a_input.endTileX, a_input.endTileY);
}

namespace
{

// The first pattern in database order, at its first anchor in row order, that shows on the
// board, by trying every tile of every pattern at every anchor.
bool findPatternPlain(const Game& a_game, int& a_index, int& a_i, int& a_j)
{
    const Board& board = a_game.m_board;
    const std::vector<Pattern>& patterns = a_game.m_gameDB.m_patterns;
    for (size_t index = 0; index < patterns.size(); ++index)
    {
        PatternColumns columns = unpackPattern(patterns[index]);
        // Without a tile in the leftmost column the reference value would come from a
        // cell outside the pattern, so such a pattern is never matched.
        if (columns.lengths[0] == 0)
            continue;
        for (int j = 0; j < board.m_height; ++j)
            for (int i = 0; i < board.m_width; ++i)
                if (matchesAt(board, columns, i, j))
                {
                    a_index = int(index), a_i = i, a_j = j;
                    return true;
                }
    }
    return false;
}

bool sameShapes(const PatternSearch& a_search, const std::vector<Pattern>& a_patterns)
{
    if (a_search.m_shapes.size() != 2 * a_patterns.size())
        return false;
    for (size_t k = 0; k < a_patterns.size(); ++k)
        if (a_search.m_shapes[2 * k] != a_patterns[k].m_offsets || a_search.m_shapes[2 * k + 1] != a_patterns[k].m_lengths)
            return false;
    return true;
}

// A line of three among a pattern's tiles: one column of three, or three neighbouring
// columns that share a row; the row of its top (or leftmost) tile in a_row.
enum RunKind
{
    NoRun,
    RunAcross,
    RunDown,
};

RunKind findRun(const PatternColumns& a_columns, int& a_row)
{
    for (int col = 0; col < c_boxColumns; ++col)
    {
        a_row = a_columns.offsets[col];
        if (a_columns.lengths[col] >= 3)
            return RunDown;
        if (col + 2 >= c_boxColumns)
            continue;
        bool shared = true;
        int top = 0, bottom = INT_MAX;
        for (int k = col; k < col + 3 && shared; ++k)
        {
            top = std::max(top, a_columns.offsets[k]);
            bottom = std::min(bottom, a_columns.offsets[k] + a_columns.lengths[k] - 1);
            shared = a_columns.lengths[k] > 0 && top <= bottom;
        }
        a_row = top;
        if (shared)
            return RunAcross;
    }
    return NoRun;
}

// A pattern shows at an anchor when all its tiles lie on the board and hold one type: where
// that type's rows hold every tile. A pattern holding a line of three shows only where the
// board has a run of that type and direction, so only the anchor rows that put its line on
// such a run are tried. Each usable pattern is listed with the box it spans, its line and its
// tiles, column by column.
void compilePatterns(PatternSearch& a_search, const std::vector<Pattern>& a_patterns)
{
    a_search.m_shapes.clear();
    a_search.m_program.clear();
    a_search.m_needsRun = true;
    for (size_t index = 0; index < a_patterns.size(); ++index)
    {
        a_search.m_shapes.push_back(a_patterns[index].m_offsets);
        a_search.m_shapes.push_back(a_patterns[index].m_lengths);
        PatternColumns columns = unpackPattern(a_patterns[index]);
        if (columns.lengths[0] == 0)
            continue;
        int runRow = 0;
        RunKind run = findRun(columns, runRow);
        a_search.m_needsRun = a_search.m_needsRun && run != NoRun;
        int right = 0, bottom = 0, tiles = 0;
        for (int col = 0; col < c_boxColumns; ++col)
            if (columns.lengths[col] > 0)
            {
                right = col;
                bottom = std::max(bottom, columns.offsets[col] + columns.lengths[col] - 1);
                tiles += columns.lengths[col];
            }
        a_search.m_program.insert(a_search.m_program.end(), {int(index), right, bottom, int(run), runRow, tiles});
        for (int col = 0; col < c_boxColumns; ++col)
            for (int y = columns.offsets[col]; y < columns.offsets[col] + columns.lengths[col]; ++y)
                a_search.m_program.insert(a_search.m_program.end(), {col, y});
    }
}

// The plain search's answer on the board's type rows, trying the types of a_types, in 64-bit
// rows of anchors. a_across and a_down are the rows holding a run across or down of any of
// those types, bit y for row y.
bool findPatternMasked(const Game& a_game, uint64_t a_types, uint64_t a_across, uint64_t a_down, int& a_index,
                       int& a_i, int& a_j)
{
    const PatternSearch& search = a_game.m_search;
    int w = a_game.m_board.m_width;
    int h = a_game.m_board.m_height;
    const int* code = search.m_program.data();
    const int* end = code + search.m_program.size();
    while (code < end)
    {
        int index = code[0], right = code[1], bottom = code[2], run = code[3], runRow = code[4], tiles = code[5];
        const int* tile = code + 6;
        code = tile + 2 * tiles;
        if (right >= w || bottom >= h)
            continue;
        uint64_t anchors = w - right >= 64 ? ~uint64_t(0) : (uint64_t(1) << (w - right)) - 1;
        uint64_t rows = h - bottom >= 64 ? ~uint64_t(0) : (uint64_t(1) << (h - bottom)) - 1;
        if (run == RunAcross)
            rows &= a_across >> runRow;
        else if (run == RunDown)
            rows &= a_down >> runRow;
        for (; rows; rows &= rows - 1)
        {
            int j = __builtin_ctzll(rows);
            uint64_t found = 0;
            for (uint64_t types = a_types; types; types &= types - 1)
            {
                const uint64_t* typeRows = search.m_types.rowsOf(__builtin_ctzll(types)) + j;
                uint64_t here = anchors;
                for (int t = 0; t < tiles && here; ++t)
                    here &= typeRows[tile[2 * t + 1]] >> tile[2 * t];
                found |= here;
            }
            if (found)
            {
                a_index = index, a_i = __builtin_ctzll(found), a_j = j;
                return true;
            }
        }
    }
    return false;
}

bool cascadeStep(Game& a_game, bool a_plain)
{
    a_game.m_lastPattern = -1;
    a_game.m_legalSwapsKnown = false;
    Board& board = a_game.m_board;
    PatternSearch& search = a_game.m_search;
    // The rows serve the pattern search and, when no pattern shows, the list of legal swaps.
    bool masked = !a_plain && fillTypeRows(board, search.m_types);
    uint64_t across[c_maskLimit], down[c_maskLimit];
    uint64_t runTypes = masked ? runRows(search.m_types, board.m_height, across, down) : 0;
    // Without tile types nothing could refill a match, so none is looked for.
    if (hasCells(board) && a_game.m_tileTypes >= 1)
    {
        if (masked && !sameShapes(search, a_game.m_gameDB.m_patterns))
            compilePatterns(search, a_game.m_gameDB.m_patterns);
        // A pattern holding a line of three shows only in a type with a run, so on a board
        // without one (most boards after a cascade) none of them can.
        uint64_t types = search.m_needsRun ? runTypes : search.m_types.m_present;
        uint64_t acrossRows = 0, downRows = 0;
        for (uint64_t left = runTypes; left; left &= left - 1)
        {
            acrossRows |= across[__builtin_ctzll(left)];
            downRows |= down[__builtin_ctzll(left)];
        }
        int index = 0, i = 0, j = 0;
        if (masked ? types != 0 && findPatternMasked(a_game, types, acrossRows, downRows, index, i, j)
                   : findPatternPlain(a_game, index, i, j))
        {
            const Pattern& pattern = a_game.m_gameDB.m_patterns[size_t(index)];
            handleMatch(a_game, pattern, i, j);
            a_game.m_lastPattern = index;
            // Points are unsigned and a rule database may hold any; the score stops at the
            // largest int instead of wrapping.
            long long score = (long long)a_game.m_score + (long long)pattern.m_score;
            a_game.m_score = score > INT_MAX ? INT_MAX : int(score);
            if (!a_game.m_simulated)
                printf("new score: %i\n", a_game.m_score);
            return true;
        }
    }
    bool moveLeft = false;
    if (a_plain)
        moveLeft = hasMoveAvailableReference(board);
    else if (a_game.m_simulated)
    {
        // The simulator asks for the legal swaps next: the one scan answers both.
        if (masked && runTypes == 0)
            legalSwaps(board, search.m_types, a_game.m_legalSwaps);
        else
            legalSwaps(board, a_game.m_legalSwaps);
        a_game.m_legalSwapsKnown = true;
        moveLeft = !a_game.m_legalSwaps.empty();
    }
    else
        moveLeft = hasMoveAvailable(board);
    if (!moveLeft)
        appendEvent(a_game, NoMoreMoves);
    return false;
}

}  // namespace

bool checkForMoreMatches(Game& a_game)
{
    return cascadeStep(a_game, false);
}

bool checkForMoreMatchesReference(Game& a_game)
{
    return cascadeStep(a_game, true);
}

void handleMatch(Game& a_game, const Pattern& a_pattern, int a_boardX, int a_boardY)
{
    a_game.m_legalSwapsKnown = false;
    Board& board = a_game.m_board;
    PatternColumns columns = unpackPattern(a_pattern);
    // Refusing here keeps a stray call from writing outside the cells or dividing by zero.
    if (!fitsAt(board, columns, a_boardX, a_boardY))
    {
        if (!a_game.m_simulated)
            printf("handleMatch: pattern does not fit at %i,%i\n", a_boardX, a_boardY);
        return;
    }
    if (a_game.m_tileTypes < 1)
    {
        if (!a_game.m_simulated)
            printf("handleMatch: no tile types to refill with\n");
        return;
    }

    int w = board.m_width;
    int newTileNumber = w * board.m_height;
    int removals = 0;
    for (int col = 0; col < c_boxColumns; ++col)
    {
        int x = a_boardX + col;
        int length = columns.lengths[col];
        int top = a_boardY + columns.offsets[col];

        for (int y = top; y < top + length; ++y)
            removeTile(a_game, y * w + x, x, y, removals++);

        if (top != 0 && length != 0)
        {
            for (int r = top - 1; r >= 0; --r)
            {
                moveTile(a_game, r * w + x, x, r, x, r + length, (top - 1) - r);
                cellAt(board, x, r + length) = cellAt(board, x, r);
            }
        }

        for (int k = 0; k < length; ++k)
        {
            int type = (a_game.m_ownDraws ? nextDraw(a_game.m_draws) : rand()) % a_game.m_tileTypes;
            addTile(a_game, newTileNumber++, x, k - length, x, k, type);
        }
    }
}

namespace
{

// Tells the observer about the step just run, whose events are still in the list.
void reportStep(Game& a_game, int a_depth, CascadeObserver a_observer, void* a_context)
{
    if (!a_observer)
        return;
    CascadeStep step{a_depth, a_game.m_lastPattern, 0, 0};
    if (step.m_pattern >= 0)
        step.m_points = a_game.m_gameDB.m_patterns[size_t(step.m_pattern)].m_score;
    for (const BoardEvent& event : a_game.m_events)
        step.m_removed += event.type == Removed;
    a_observer(a_context, a_game, step);
}

}  // namespace

void gameLegalSwaps(const Game& a_game, std::vector<BoardSwap>& a_swaps)
{
    if (a_game.m_simulated && a_game.m_legalSwapsKnown)
        a_swaps = a_game.m_legalSwaps;
    else
        legalSwaps(a_game.m_board, a_swaps);
}

void seedGameDraws(Game& a_game, unsigned a_seed)
{
    if (a_game.m_ownDraws)
        seedDraws(a_game.m_draws, a_seed);
    else
        srand(a_seed);
}

MoveResult playMove(Game& a_game, int x1, int y1, int x2, int y2, CascadeObserver a_observer, void* a_context)
{
    MoveResult result{false, false, 0, false};
    result.m_accepted = swapTiles(a_game, x1, y1, x2, y2);
    if (!result.m_accepted)
        return result;
    bool found = a_game.m_lastPattern >= 0;
    reportStep(a_game, 0, a_observer, a_context);
    while (found)
    {
        ++result.m_steps;
        if (result.m_steps >= c_maxCascadeSteps)
        {
            result.m_cut = true;
            break;
        }
        a_game.m_events.clear();
        refreshTiles(a_game);
        found = checkForMoreMatches(a_game);
        reportStep(a_game, result.m_steps, a_observer, a_context);
    }
    for (const BoardEvent& event : a_game.m_events)
        result.m_ended = result.m_ended || event.type == NoMoreMoves;
    a_game.m_events.clear();
    refreshTiles(a_game);
    return result;
}
