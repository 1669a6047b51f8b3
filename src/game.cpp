/*
 * Plays the rules of the tile board: it deals a game, swaps two tiles, finds a pattern, and drops
 * and refills the columns above a match. A swap goes through swapTiles to checkForMoreMatches,
 * which hands at most one match to handleMatch; playMove repeats that search until the board
 * settles. The cells change at once, while m_events records the same changes as steps to be shown.
 * The tile list is a separate copy that follows the cells only when updateTiles runs, so a step's
 * events are cleared and the tiles rebuilt before the next search.
 */
#include "game.h"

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
        // One byte per column, the leftmost highest: column 0 is read at shift 32 and column 4 at
        // shift 0. Lengths of 0x0300000000 therefore unpack to 3, 0, 0, 0, 0, and the packed
        // fields must be wider than 32 bits.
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
    // Cells lie row by row: on a board 8 wide, (2, 1) is cell 10. Nothing is checked here, so the
    // caller must know that the cell exists.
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
    // Callers fill in the event before they append another, as growing the list may leave this
    // reference dangling.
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
        // The right edge needs its own test: on a board 8 wide, x = 8 would read the first cell of
        // the next row instead of failing.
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
        // A column's tiles are contiguous, so its top and bottom cells being on the board covers
        // those between.
        if (!isOnBoard(a_board, a_boardX + col, top) || !isOnBoard(a_board, a_boardX + col, top + length - 1))
            return false;
    }
    return true;
}

}  // namespace

bool createNewGame(Game& a_game, int a_width, int a_height, int a_numTileTypes)
{
    if (!dealNewGame(a_game, a_width, a_height, a_numTileTypes))
        return false;
    // The patterns are loaded after the deal, so a failure here returns false with the new board
    // already in place.
    return loadGameDB(a_game.m_gameDB);
}

bool dealNewGame(Game& a_game, int a_width, int a_height, int a_numTileTypes)
{
    // A zero size or no tile types gives an empty board, not a failure.
    bool made = (a_width == 0 || a_height == 0 || a_numTileTypes == 0)
                    ? createBoard(a_game.m_board, 0, 0)
                    : generatePlayableBoard(a_game.m_board, a_width, a_height, a_numTileTypes);
    if (!made)
        return false;

    printBoard(a_game.m_board);
    printf("hasAMatch3 returned %s\n", hasAMatch3(a_game.m_board) ? "true" : "false");
    bool moveAvailable = hasMoveAvailable(a_game.m_board);
    printf("hasMoveAvailable returned %s\n", moveAvailable ? "true" : "false");

    a_game.m_time = 0.0f;
    a_game.m_score = 0;
    a_game.m_tileTypes = a_numTileTypes;
    updateTiles(a_game);
    return true;
}

void destroyGame(Game& a_game)
{
    destroyBoard(a_game.m_board);
}

// Rebuilds the tile list from the cells, in the same row-by-row order. A tile's index is thus y *
// width + x, the number that the swap, move and removal events carry as itemIndex. An empty board
// leaves both lists empty.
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

// Unlike the removal and move events, this one also writes the cell. The start (x1, y1) may lie
// above the board, since it is only recorded.
void addTile(Game& a_game, int idx, int x1, int y1, int x2, int y2, int value)
{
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

// The cell itself is left as it is; handleMatch overwrites it later, so the removal must be
// recorded first for its value to be right.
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

// True means that the swap was made, not that it matched; m_lastPattern tells whether a match
// followed.
bool swapTiles(Game& a_game, int x1, int y1, int x2, int y2)
{
    Board& board = a_game.m_board;
    if (!canSwapTiles(board, x1, y1, x2, y2))
        return false;
    int w = board.m_width;
    // Recorded before the cells are exchanged, so that the event's value is the type that leaves
    // (x1, y1).
    swapTile(a_game, y1 * w + x1, y2 * w + x2, x1, y1, x2, y2);
    std::swap(cellAt(board, x1, y1), cellAt(board, x2, y2));
    checkForMoreMatches(a_game);
    return true;
}

bool processInput(Game& a_game, const Input& a_input)
{
    return swapTiles(a_game, a_input.startTileX, a_input.startTileY, a_input.endTileX, a_input.endTileY);
}

// Handles one match at most. Patterns are tried in database order, each over the board row by row,
// so an earlier pattern wins wherever it lies. A false return means that nothing matched, and only
// then can NoMoreMoves be added.
bool checkForMoreMatches(Game& a_game)
{
    a_game.m_lastPattern = -1;
    Board& board = a_game.m_board;
    // Without tile types nothing could refill a match, so none is looked for.
    if (hasCells(board) && a_game.m_tileTypes >= 1)
    {
        const std::vector<Pattern>& patterns = a_game.m_gameDB.m_patterns;
        for (size_t index = 0; index < patterns.size(); ++index)
        {
            const Pattern& pattern = patterns[index];
            PatternColumns columns = unpackPattern(pattern);
            // Without a tile in the leftmost column the reference value would come from a
            // cell outside the pattern, so such a pattern is never matched.
            if (columns.lengths[0] == 0)
                continue;
            for (int j = 0; j < board.m_height; ++j)
            {
                for (int i = 0; i < board.m_width; ++i)
                {
                    if (!matchesAt(board, columns, i, j))
                        continue;
                    handleMatch(a_game, pattern, i, j);
                    a_game.m_lastPattern = int(index);
                    a_game.m_score += int(pattern.m_score);
                    printf("new score: %i\n", a_game.m_score);
                    // The cells have just shifted and been refilled, so any further match is left
                    // to a new call.
                    return true;
                }
            }
        }
    }
    if (!hasMoveAvailable(board))
        appendEvent(a_game, NoMoreMoves);
    return false;
}

void handleMatch(Game& a_game, const Pattern& a_pattern, int a_boardX, int a_boardY)
{
    Board& board = a_game.m_board;
    PatternColumns columns = unpackPattern(a_pattern);
    // Refusing here keeps a stray call from writing outside the cells or dividing by zero.
    if (!fitsAt(board, columns, a_boardX, a_boardY))
    {
        printf("handleMatch: pattern does not fit at %i,%i\n", a_boardX, a_boardY);
        return;
    }
    if (a_game.m_tileTypes < 1)
    {
        printf("handleMatch: no tile types to refill with\n");
        return;
    }

    int w = board.m_width;
    // New tiles are numbered from the first index past the board's own: on an 8 x 8 board, 64, 65
    // and so on.
    int newTileNumber = w * board.m_height;
    int removals = 0;
    for (int col = 0; col < c_boxColumns; ++col)
    {
        int x = a_boardX + col;
        int length = columns.lengths[col];
        int top = a_boardY + columns.offsets[col];

        // The delay counts on across the columns, so the tiles go one after another from the left.
        for (int y = top; y < top + length; ++y)
            removeTile(a_game, y * w + x, x, y, removals++);

        // A column without tiles may lie past the right edge, which fitsAt does not test, so its
        // cells must not be touched.
        if (top != 0 && length != 0)
        {
            // Works upwards from the gap, or a copy would overwrite a tile not yet moved. With top
            // 3 and length 2, row 2 goes to 4, row 1 to 3 and row 0 to 2, with delays 0, 1 and 2.
            for (int r = top - 1; r >= 0; --r)
            {
                // The event reads its value from the cells, so it comes before the copy.
                moveTile(a_game, r * w + x, x, r, x, r + length, (top - 1) - r);
                cellAt(board, x, r + length) = cellAt(board, x, r);
            }
        }

        for (int k = 0; k < length; ++k)
        {
            int type = rand() % a_game.m_tileTypes;
            // New tiles fall as far as the old ones: for length 3 they start at rows -3, -2 and -1
            // and land at 0, 1 and 2.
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
    // A step without a match has pattern -1 and keeps 0 points.
    CascadeStep step{a_depth, a_game.m_lastPattern, 0, 0};
    if (step.m_pattern >= 0)
        step.m_points = a_game.m_gameDB.m_patterns[size_t(step.m_pattern)].m_score;
    for (const BoardEvent& event : a_game.m_events)
        step.m_removed += event.type == Removed;
    a_observer(a_context, a_game, step);
}

}  // namespace

// Plays a swap and its whole cascade in one call. The observer sees the swap as depth 0, then each
// later search. If the swap matches and the refill matches once more, it is called for depths 0, 1
// and 2, and m_steps ends at 2. The event list should be empty on entry, since events already
// there would be counted into depth 0. A refused swap returns at once, without a report.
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
        // Refills are random and can keep matching, so this bounds the loop. The search that would
        // follow the last counted match is not made.
        if (result.m_steps >= c_maxCascadeSteps)
        {
            result.m_cut = true;
            break;
        }
        a_game.m_events.clear();
        updateTiles(a_game);
        found = checkForMoreMatches(a_game);
        reportStep(a_game, result.m_steps, a_observer, a_context);
    }
    // Must read the last step's events before they are cleared below.
    for (const BoardEvent& event : a_game.m_events)
        result.m_ended = result.m_ended || event.type == NoMoreMoves;
    a_game.m_events.clear();
    updateTiles(a_game);
    return result;
}
