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
    BoardEvent& event = appendEvent(a_game, Added);
    event.itemIndex = idx;
    event.x = x1;
    event.y = y1;
    event.newX = x2;
    event.newY = y2;
    event.value = value;
    if (isOnBoard(a_game.m_board, x2, y2))
        cellAt(a_game.m_board, x2, y2) = value;
}

void removeTile(Game& a_game, int idx, int x, int y, int delay)
{
    BoardEvent& event = appendEvent(a_game, Removed);
    event.itemIndex = idx;
    event.x = x;
    event.y = y;
    event.delay = delay;
    event.value = cellValue(a_game, x, y);
}

void moveTile(Game& a_game, int idx, int x, int y, int x2, int y2, int delay)
{
    BoardEvent& event = appendEvent(a_game, Moved);
    event.itemIndex = idx;
    event.x = x;
    event.y = y;
    event.newX = x2;
    event.newY = y2;
    event.delay = delay;
    event.value = cellValue(a_game, x, y);
}

void swapTile(Game& a_game, int idx, int idx2, int x1, int y1, int x2, int y2)
{
    BoardEvent& event = appendEvent(a_game, Swapped);
    event.itemIndex = idx;
    event.newItemIndex = idx2;
    event.x = x1;
    event.y = y1;
    event.newX = x2;
    event.newY = y2;
    event.value = cellValue(a_game, x1, y1);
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

int slotOf(PatternSearch& a_search, int a_dx, int a_dy)
{
    for (size_t k = 0; k < a_search.m_slots.size(); k += 2)
        if (a_search.m_slots[k] == a_dx && a_search.m_slots[k + 1] == a_dy)
            return int(k / 2);
    a_search.m_slots.push_back(a_dx);
    a_search.m_slots.push_back(a_dy);
    return int(a_search.m_slots.size() / 2) - 1;
}

// Whether the pattern's tiles include three in a line: one column of three, or three
// neighbouring columns that share a row.
bool holdsRun(const PatternColumns& a_columns)
{
    for (int col = 0; col < c_boxColumns; ++col)
    {
        if (a_columns.lengths[col] >= 3)
            return true;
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
        if (shared)
            return true;
    }
    return false;
}

void addEdge(PatternSearch& a_search, int a_column, int a_row, int a_dx, int a_dy)
{
    a_search.m_program.push_back(slotOf(a_search, a_dx, a_dy));
    a_search.m_program.push_back(a_column);
    a_search.m_program.push_back(a_row);
}

// A pattern shows at an anchor when all its tiles lie on the board and hold one value. The
// tiles are tied into a tree of equalities: down each column, across to the column on the
// left where the two overlap, else to the first tile of the leftmost column. Each edge names
// the offset of the pair it compares and the tile it starts from.
void compilePatterns(PatternSearch& a_search, const std::vector<Pattern>& a_patterns)
{
    a_search.m_shapes.clear();
    a_search.m_program.clear();
    a_search.m_slots.clear();
    a_search.m_needsRun = true;
    for (size_t index = 0; index < a_patterns.size(); ++index)
    {
        a_search.m_shapes.push_back(a_patterns[index].m_offsets);
        a_search.m_shapes.push_back(a_patterns[index].m_lengths);
        PatternColumns columns = unpackPattern(a_patterns[index]);
        if (columns.lengths[0] == 0)
            continue;
        a_search.m_needsRun = a_search.m_needsRun && holdsRun(columns);
        int right = 0, bottom = 0;
        for (int col = 0; col < c_boxColumns; ++col)
            if (columns.lengths[col] > 0)
            {
                right = col;
                bottom = std::max(bottom, columns.offsets[col] + columns.lengths[col] - 1);
            }
        a_search.m_program.push_back(int(index));
        a_search.m_program.push_back(right);
        a_search.m_program.push_back(bottom);
        size_t countAt = a_search.m_program.size();
        a_search.m_program.push_back(0);
        int top0 = columns.offsets[0];
        for (int col = 0; col < c_boxColumns; ++col)
        {
            int length = columns.lengths[col];
            if (length == 0)
                continue;
            int top = columns.offsets[col];
            if (col > 0)
            {
                int leftLength = columns.lengths[col - 1];
                int leftTop = columns.offsets[col - 1];
                int shared = std::max(top, leftTop);
                if (leftLength > 0 && shared <= std::min(top + length, leftTop + leftLength) - 1)
                    addEdge(a_search, col - 1, shared, 1, 0);
                else
                    addEdge(a_search, 0, top0, col, top - top0);
            }
            for (int y = top; y < top + length - 1; ++y)
                addEdge(a_search, col, y, 0, 1);
        }
        a_search.m_program[countAt] = int((a_search.m_program.size() - countAt - 1) / 3);
    }
}

// Starts the step's equality rows: none is worked out yet.
void clearEqualities(PatternSearch& a_search)
{
    size_t slots = a_search.m_slots.size() / 2;
    a_search.m_rows.resize(slots * c_maskLimit);
    a_search.m_filled.assign(slots, 0);
}

// Works out the equality rows of every slot down to row a_last. Rows are filled on demand,
// top down, so a pattern found near the top of the board costs only the rows it read.
void fillEqualities(PatternSearch& a_search, const Board& a_board, int a_last)
{
    int w = a_board.m_width;
    int h = a_board.m_height;
    for (size_t slot = 0; slot < a_search.m_filled.size(); ++slot)
    {
        int dx = a_search.m_slots[2 * slot];
        int dy = a_search.m_slots[2 * slot + 1];
        uint64_t* rows = &a_search.m_rows[slot * c_maskLimit];
        for (int& y = a_search.m_filled[slot]; y <= a_last; ++y)
        {
            uint64_t bits = 0;
            if (y + dy >= 0 && y + dy < h)
            {
                const TileTypeID* here = &a_board.m_board[y * w];
                const TileTypeID* there = &a_board.m_board[(y + dy) * w + dx];
                for (int x = 0; x + dx < w; ++x)
                    bits |= uint64_t(here[x] == there[x]) << x;
            }
            rows[y] = bits;
        }
    }
}

// The plain search's answer from the compiled patterns, on 64-bit rows of anchors.
bool findPatternMasked(Game& a_game, int& a_index, int& a_i, int& a_j)
{
    const Board& board = a_game.m_board;
    PatternSearch& search = a_game.m_search;
    if (!sameShapes(search, a_game.m_gameDB.m_patterns))
        compilePatterns(search, a_game.m_gameDB.m_patterns);
    // A pattern holding a line of three shows only where the board has a run, so on a
    // board without one (most boards after a cascade) none of them can.
    if (search.m_needsRun && !hasAMatch3(board))
        return false;
    clearEqualities(search);
    int w = board.m_width;
    int h = board.m_height;
    int filled = -1;
    const int* code = search.m_program.data();
    const int* end = code + search.m_program.size();
    while (code < end)
    {
        int index = code[0], right = code[1], bottom = code[2], edges = code[3];
        const int* edge = code + 4;
        code = edge + 3 * edges;
        if (right >= w || bottom >= h)
            continue;
        uint64_t anchors = w - right >= 64 ? ~uint64_t(0) : (uint64_t(1) << (w - right)) - 1;
        for (int j = 0; j + bottom < h; ++j)
        {
            if (j + bottom > filled)
            {
                filled = j + bottom;
                fillEqualities(search, board, filled);
            }
            uint64_t found = anchors;
            for (int e = 0; e < edges && found; ++e)
                found &= search.m_rows[size_t(edge[3 * e]) * c_maskLimit + size_t(j + edge[3 * e + 2])] >> edge[3 * e + 1];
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
    // Without tile types nothing could refill a match, so none is looked for.
    if (hasCells(board) && a_game.m_tileTypes >= 1)
    {
        int index = 0, i = 0, j = 0;
        bool masked = !a_plain && board.m_width <= c_maskLimit && board.m_height <= c_maskLimit;
        if (masked ? findPatternMasked(a_game, index, i, j) : findPatternPlain(a_game, index, i, j))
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
            int type = rand() % a_game.m_tileTypes;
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
