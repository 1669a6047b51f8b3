// The game rules: new games, the tile list, the event makers, swaps, the pattern search,
// match handling with its events, the end of moves, and a headless game on the shipped
// rule data.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game.h"
#include "testdir.h"

namespace
{

// Background cells (x + 3y) % 10 + 2: the values 2-11, no run of three and no move on a
// 10 x 10 board, every column distinct from top to bottom. Planted tiles use 0 and 1.
int background(int a_x, int a_y)
{
    // Neighbours in a row differ by 1 and neighbours in a column by 3, modulo 10, so no two
    // touching cells are equal. At (2, 3) the sum is 11, which gives 1 + 2 = 3; (2, 4) gives 14,
    // so 6. Expected values in the tests are recomputed with this function.
    return (a_x + 3 * a_y) % 10 + 2;
}

// A 10 x 10 game over the background, 12 tile types, released when the test ends.
struct TestGame
{
    Game m_game;

    TestGame()
    {
        // The cells must exist before set() can write to them, since it indexes straight into the
        // board's array.
        createBoard(m_game.m_board, 10, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                set(x, y, background(x, y));
        // Covers the values 0 to 11, so both the background and the planted 0 and 1 are valid tile
        // types. The rule list stays empty until a test fills it.
        m_game.m_tileTypes = 12;
    }
    ~TestGame() { destroyGame(m_game); }

    // Cells are stored row by row, so (2, 3) is index 3 * 10 + 2 = 32, the same number the events
    // use as item index. There is no bounds check: the caller must stay on the board.
    void set(int a_x, int a_y, int a_value) { m_game.m_board.m_board[a_y * m_game.width() + a_x] = a_value; }
    int at(int a_x, int a_y) const { return m_game.m_board.m_board[a_y * m_game.width() + a_x]; }
    std::vector<int> cells() const
    {
        // Returns a copy, so a snapshot taken before a call keeps its values while the rules
        // change the board.
        const Board& board = m_game.m_board;
        return std::vector<int>(board.m_board, board.m_board + board.m_width * board.m_height);
    }
};

// Packs five columns into two 64-bit words, one byte per column with the leftmost in the highest
// of the five bytes. An offset is how many rows below the anchor the column's run begins, a length
// how many tiles it has. The plus has offsets 1, 0, 1 and lengths 1, 3, 1, which become
// 0x0100010000 and 0x0103010000, with 5 tiles in all.
Pattern makePattern(PatternID a_id, uint32_t a_score, std::array<int, 5> a_offsets, std::array<int, 5> a_lengths)
{
    Pattern pattern{a_id, 0, a_score, 0, 0};
    for (int col = 0; col < 5; ++col)
    {
        pattern.m_offsets |= uint64_t(a_offsets[col]) << (8 * (4 - col));
        pattern.m_lengths |= uint64_t(a_lengths[col]) << (8 * (4 - col));
        pattern.m_tiles = uint8_t(pattern.m_tiles + a_lengths[col]);
    }
    return pattern;
}

const Pattern c_lineAcross = makePattern(1, 25, {0, 0, 0, 0, 0}, {1, 1, 1, 0, 0});
const Pattern c_lineDown = makePattern(2, 30, {0, 0, 0, 0, 0}, {3, 0, 0, 0, 0});
const Pattern c_plus = makePattern(3, 100, {1, 0, 1, 0, 0}, {1, 3, 1, 0, 0});
// The side columns sit two rows below the anchor, level with the foot of the stem. The leftmost
// tile is thus at (x, y + 2), which lets tests see whether that row is kept inside the board.
const Pattern c_teeStemUp = makePattern(4, 100, {2, 0, 2, 0, 0}, {1, 3, 1, 0, 0});

// The fields an event maker sets for the geometry of an event.
struct ExpectedEvent
{
    BoardEventType type;
    int itemIndex;
    int x, y;
    int newX, newY;
    // Compared only for Removed and Moved events; in the tables the value given for the other
    // types is a filler.
    int delay;
};

void expectEvents(const std::vector<BoardEvent>& a_events, const std::vector<ExpectedEvent>& a_expected)
{
    // A wrong count ends this helper before it indexes past the shorter list, but the calling test
    // goes on after it.
    ASSERT_EQ(a_events.size(), a_expected.size());
    for (size_t k = 0; k < a_expected.size(); ++k)
    {
        SCOPED_TRACE("event " + std::to_string(k));
        const BoardEvent& event = a_events[k];
        const ExpectedEvent& expected = a_expected[k];
        EXPECT_EQ(event.type, expected.type);
        EXPECT_EQ(event.itemIndex, expected.itemIndex);
        EXPECT_EQ(event.x, expected.x);
        EXPECT_EQ(event.y, expected.y);
        EXPECT_FALSE(event.userInit);
        // A removed tile has no destination, so the two zeros in its table rows are not compared.
        if (expected.type != Removed)
        {
            EXPECT_EQ(event.newX, expected.newX);
            EXPECT_EQ(event.newY, expected.newY);
        }
        if (expected.type == Removed || expected.type == Moved)
        {
            EXPECT_EQ(event.delay, expected.delay);
        }
    }
}

// Runs a call of the rules with its diagnostics discarded and returns its answer. (Keeps
// assertions outside the capture, where their messages stay visible.)
template <typename F>
bool quietly(F a_call)
{
    bool answer = false;
    captureStdout([&] { answer = a_call(); });
    return answer;
}

int countOfType(const std::vector<BoardEvent>& a_events, BoardEventType a_type)
{
    int count = 0;
    for (const BoardEvent& event : a_events)
        count += event.type == a_type;
    return count;
}

}  // namespace

TEST(Game, NewEmptyGamePrintsEmptyBoardAndLoadsRules)
{
    // Any zero among the size and the tile count gives the empty 0 x 0 board.
    struct Case
    {
        int width, height, tileTypes;
    };
    // Three of the rows have just one zero, so each of the three arguments is shown to be enough
    // by itself to give the empty board.
    for (Case c : {Case{0, 0, 0}, Case{0, 5, 12}, Case{5, 0, 12}, Case{5, 5, 0}})
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.tileTypes));
        TempWorkDir dir(TempWorkDir::WithGameFiles);
        Game game;
        // Leftovers of an earlier game, set so that the zeros checked below prove a reset and not
        // merely a fresh object.
        game.m_score = 40;
        game.m_time = 3.0f;
        bool ok = false;
        std::string out = captureStdout([&] { ok = createNewGame(game, c.width, c.height, c.tileTypes); });
        EXPECT_TRUE(ok);
        EXPECT_EQ(out, "--\n--\nhasAMatch3 returned false\nhasMoveAvailable returned false\n");
        EXPECT_EQ(game.width(), 0);
        EXPECT_EQ(game.height(), 0);
        EXPECT_EQ(game.m_score, 0);
        EXPECT_EQ(game.m_time, 0.0f);
        // The tile count is stored as it was asked for, even when another argument made the board
        // empty.
        EXPECT_EQ(game.m_tileTypes, c.tileTypes);
        EXPECT_TRUE(game.m_tiles.empty());
        EXPECT_TRUE(game.m_boardTileMap.empty());
        EXPECT_FALSE(game.m_gameDB.m_patterns.empty());
        destroyGame(game);
    }
}

TEST(Game, NewTenByTenGameBuildsTileListAndKeepsEvents)
{
    TempWorkDir dir(TempWorkDir::WithGameFiles);
    Game game;
    game.m_score = 75;
    // Creating a game leaves queued events in place, so whoever starts a new game over an old one
    // has to clear them. The item index 3 serves to recognise this event afterwards.
    game.m_events.push_back(BoardEvent{Moved, 3, 0, 0, 0, 0, 0, 0, 0, 0, true, 5, 14});
    bool ok = false;
    std::string out = captureStdout([&] { ok = createNewGame(game, 10, 10, 12); });
    ASSERT_TRUE(ok);
    ASSERT_EQ(game.width(), 10);
    ASSERT_EQ(game.height(), 10);
    EXPECT_EQ(game.m_score, 0);
    EXPECT_EQ(game.m_tileTypes, 12);
    ASSERT_EQ(game.m_events.size(), 1u);
    EXPECT_EQ(game.m_events[0].itemIndex, 3);

    // The generator's lines, then the board, then the two reports, the move line first.
    std::string board = captureStdout([&] { printBoard(game.m_board); });
    bool moveAvailable = false;
    // The move line depends on a randomly dealt board, so it is produced again from the finished
    // board instead of being written out in the test.
    std::string moveLine = captureStdout([&] { moveAvailable = hasMoveAvailable(game.m_board); });
    EXPECT_TRUE(moveAvailable);
    std::string tail = board + "hasAMatch3 returned false\n" + moveLine + "hasMoveAvailable returned true\n";
    ASSERT_GE(out.size(), tail.size());
    // Only the end of the output is compared exactly, because what the generator prints before it
    // varies with the deal.
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    std::string head = out.substr(0, out.size() - tail.size());
    EXPECT_NE(head.find("times in generatePlayableBoard\n"), std::string::npos);
    EXPECT_EQ(head.compare(head.size() - 1, 1, "\n"), 0);

    ASSERT_EQ(game.m_tiles.size(), 100u);
    ASSERT_EQ(game.m_boardTileMap.size(), 100u);
    // The tile list mirrors the board row by row: tile k sits at (k % 10, k / 10) and the map
    // entry for cell k points back to tile k. A new tile is at rest, so its target equals its
    // position.
    for (int k = 0; k < 100; ++k)
    {
        const Tile& tile = game.m_tiles[k];
        EXPECT_EQ(game.m_boardTileMap[k], k);
        EXPECT_EQ(tile.tileTypeId, game.m_board.m_board[k]);
        EXPECT_GE(tile.tileTypeId, 0);
        EXPECT_LT(tile.tileTypeId, 12);
        EXPECT_EQ(tile.x, k % 10);
        EXPECT_EQ(tile.y, k / 10);
        EXPECT_EQ(tile.newX, tile.x);
        EXPECT_EQ(tile.newY, tile.y);
        EXPECT_EQ(tile.type, None);
        EXPECT_FALSE(tile.userInit);
    }
    EXPECT_EQ(game.m_tiles[37].x, 7);
    EXPECT_EQ(game.m_tiles[37].y, 3);
    destroyGame(game);
}

TEST(Game, FailedBoardChangesNothingElse)
{
    // A 2 x 2 board never has a move, so the generator gives up.
    TempWorkDir dir;
    Game game;
    // The game is filled with recognisable values first, so a generator failure can be seen to
    // return before any of them is reset or replaced.
    game.m_score = 9;
    game.m_tileTypes = 12;
    game.m_tiles.push_back(Tile{4, 1, 2, 1, 2, None, false, 0, 0});
    game.m_boardTileMap.push_back(0);
    game.m_gameDB.m_patterns.push_back(c_lineAcross);
    bool ok = true;
    std::string out = captureStdout([&] { ok = createNewGame(game, 2, 2, 12); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(out.find("hasAMatch3"), std::string::npos);
    EXPECT_EQ(game.m_board.m_board, nullptr);
    EXPECT_EQ(game.m_score, 9);
    EXPECT_EQ(game.m_tileTypes, 12);
    ASSERT_EQ(game.m_tiles.size(), 1u);
    EXPECT_EQ(game.m_tiles[0].tileTypeId, 4);
    EXPECT_EQ(game.m_boardTileMap.size(), 1u);
    EXPECT_EQ(game.m_gameDB.m_patterns.size(), 1u);

    // A board without cells yields an empty tile list, whatever its dimensions say.
    updateTiles(game);
    EXPECT_TRUE(game.m_tiles.empty());
    EXPECT_TRUE(game.m_boardTileMap.empty());
    destroyGame(game);
}

TEST(Game, UnreadableRuleDataFailsAfterSettingUpTheGame)
{
    TempWorkDir dir;  // no build/gameDB.db
    Game game;
    game.m_score = 9;
    bool ok = true;
    // An empty board needs no generator, so the missing rule data is the only thing left that can
    // fail here.
    captureStdout([&] { ok = createNewGame(game, 0, 0, 0); });
    EXPECT_FALSE(ok);
    // The score is already cleared although the call reports failure. Unlike a failed deal, this
    // failure does not leave the previous state in place.
    EXPECT_EQ(game.m_score, 0);
    EXPECT_TRUE(game.m_gameDB.m_patterns.empty());
    destroyGame(game);
}

TEST(Game, NeverCreatedGameIsSafe)
{
    Game game;
    updateTiles(game);
    EXPECT_TRUE(game.m_tiles.empty());
    bool accepted = true;
    std::string out = captureStdout([&] { accepted = swapTiles(game, 0, 0, 1, 0); });
    EXPECT_FALSE(accepted);
    EXPECT_NE(out.find("out of range"), std::string::npos);
    EXPECT_FALSE(quietly([&] { return checkForMoreMatches(game); }));
    // A board without cells offers no move, so the search records the end of moves instead of
    // returning in silence.
    ASSERT_EQ(game.m_events.size(), 1u);
    EXPECT_EQ(game.m_events[0].type, NoMoreMoves);
    destroyGame(game);
    // Releasing twice must be harmless, since a game can be destroyed by a test and again by its
    // owner.
    destroyGame(game);
}

TEST(Game, EventMakersRecordTheirFieldsAndOnlyAddTileChangesTheBoard)
{
    TestGame t;
    Game& game = t.m_game;
    std::vector<int> before = t.cells();

    removeTile(game, 42, 2, 4, 7);
    moveTile(game, 32, 2, 3, 2, 6, 1);
    swapTile(game, 32, 33, 2, 3, 3, 3);
    // Checked before addTile runs, because that is the one maker expected to write to the board.
    EXPECT_EQ(t.cells(), before);
    addTile(game, 100, 2, -3, 2, 0, 1);

    expectEvents(game.m_events, {
                                    {Removed, 42, 2, 4, 0, 0, 7},
                                    {Moved, 32, 2, 3, 2, 6, 1},
                                    {Swapped, 32, 2, 3, 3, 3, 0},
                                    {Added, 100, 2, -3, 2, 0, 0},
                                });
    // The value comes from the start cell, not the destination: background(2, 4) is 6 for the
    // removal, while the move and the swap both read 3 at (2, 3).
    EXPECT_EQ(game.m_events[0].value, background(2, 4));
    EXPECT_EQ(game.m_events[1].value, background(2, 3));
    EXPECT_EQ(game.m_events[2].value, background(2, 3));
    EXPECT_EQ(game.m_events[2].newItemIndex, 33);
    EXPECT_EQ(game.m_events[3].value, 1);

    std::vector<int> after = before;
    // Index 2 is (2, 0), the cell where the new tile lands. Its start at (2, -3) lies above the
    // board and exists only in the event.
    after[2] = 1;
    EXPECT_EQ(t.cells(), after);
}

TEST(Game, EventValueIsReadWhenTheEventIsMade)
{
    TestGame t;
    Game& game = t.m_game;
    // The cell is changed before each maker, so the three recorded values 0, 1 and 7 show that an
    // event keeps what the cell held at its own call and does not follow later changes.
    t.set(5, 5, 0);
    removeTile(game, 55, 5, 5, 0);
    t.set(5, 5, 1);
    moveTile(game, 55, 5, 5, 5, 6, 0);
    t.set(5, 5, 7);
    swapTile(game, 55, 56, 5, 5, 6, 5);
    EXPECT_EQ(game.m_events[0].value, 0);
    EXPECT_EQ(game.m_events[1].value, 1);
    EXPECT_EQ(game.m_events[2].value, 7);
}

TEST(Game, EventMakersOffTheBoardTouchNoCell)
{
    TestGame t;
    Game& game = t.m_game;
    std::vector<int> before = t.cells();
    addTile(game, 100, 3, -2, 3, -1, 1);
    // Column 10 of row 0 would be index 10, which is the cell (0, 1). Checking the index alone
    // would overwrite it, so the column has to be checked too.
    addTile(game, 101, 10, 0, 10, 0, 1);
    removeTile(game, 0, -1, 0, 0);
    moveTile(game, 0, 0, 10, 0, 11, 0);
    EXPECT_EQ(t.cells(), before);
    // The events are still recorded when the start cell is off the board, with -1 standing for a
    // value that could not be read.
    EXPECT_EQ(game.m_events[2].value, -1);
    EXPECT_EQ(game.m_events[3].value, -1);
}

TEST(Game, RefusedSwapsChangeNothing)
{
    struct Case
    {
        const char* what;
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"neighbours without a run", 2, 3, 3, 3},
        {"vertical neighbours without a run", 2, 3, 2, 4},
        {"two columns apart", 1, 0, 3, 0},
        {"diagonal", 1, 1, 2, 2},
        {"same cell", 4, 4, 4, 4},
        {"off the board", 9, 0, 10, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestGame t;
        // With patterns loaded, a swap accepted by mistake would also score and queue events,
        // which the checks below would catch.
        t.m_game.m_gameDB.m_patterns = {c_lineAcross, c_lineDown};
        std::vector<int> before = t.cells();
        bool accepted = true;
        std::string out = captureStdout([&] { accepted = swapTiles(t.m_game, c.x1, c.y1, c.x2, c.y2); });
        EXPECT_FALSE(accepted);
        // The refused swap left the board as it was, so asking the judging function again must
        // print the same diagnostics. This shows that swapTiles adds no output of its own.
        std::string judged = captureStdout([&] { canSwapTiles(t.m_game.m_board, c.x1, c.y1, c.x2, c.y2); });
        EXPECT_EQ(out, judged);
        EXPECT_EQ(t.cells(), before);
        EXPECT_TRUE(t.m_game.m_events.empty());
        EXPECT_EQ(t.m_game.m_score, 0);
    }
}

TEST(Game, AcceptedSwapRecordsSwappedFirstThenTheMatch)
{
    // Swapping (2, 3) and (3, 3) completes the column of 1s at (2, 1)-(2, 3).
    TestGame t;
    Game& game = t.m_game;
    game.m_gameDB.m_patterns = {c_lineDown};
    t.set(2, 1, 1);
    t.set(2, 2, 1);
    t.set(3, 3, 1);
    // Read before the swap, because this tile will fall from row 0 to row 3 and its old cell will
    // be refilled.
    int formerTop = t.at(2, 0);
    bool ok = false;
    std::string out = captureStdout([&] { ok = swapTiles(game, 2, 3, 3, 3); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, "new score: 30\n");
    // The swap comes first so that events can be replayed in order. Three tiles go at rows 1 to 3,
    // the single tile above them falls three rows, and three new ones start at rows -3 to -1, just
    // as far above their targets. New item indices begin at 100, the first number past the 10 x 10
    // cells.
    expectEvents(game.m_events, {
                                    {Swapped, 32, 2, 3, 3, 3, 0},
                                    {Removed, 12, 2, 1, 0, 0, 0},
                                    {Removed, 22, 2, 2, 0, 0, 1},
                                    {Removed, 32, 2, 3, 0, 0, 2},
                                    {Moved, 2, 2, 0, 2, 3, 0},
                                    {Added, 100, 2, -3, 2, 0, 0},
                                    {Added, 101, 2, -2, 2, 1, 0},
                                    {Added, 102, 2, -1, 2, 2, 0},
                                });
    EXPECT_EQ(game.m_events[0].newItemIndex, 33);
    // The swap event holds the value from before the exchange, 3. The removal at the same cell
    // holds 1, the tile that the swap brought in.
    EXPECT_EQ(game.m_events[0].value, background(2, 3));
    EXPECT_EQ(game.m_events[3].value, 1);
    EXPECT_EQ(t.at(3, 3), background(2, 3));
    EXPECT_EQ(t.at(2, 3), formerTop);
    EXPECT_EQ(game.m_score, 30);
}

TEST(Game, AcceptedSwapWithoutAMatchingPatternStands)
{
    TestGame t;
    Game& game = t.m_game;
    t.set(2, 1, 1);
    t.set(2, 2, 1);
    t.set(3, 3, 1);
    bool accepted = false;
    // No patterns are loaded. Acceptance depends on a run of three on the board and not on the
    // rule list, so the exchange is kept even though nothing scores.
    std::string out = captureStdout([&] { accepted = swapTiles(game, 2, 3, 3, 3); });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(out.find("new score"), std::string::npos);
    ASSERT_EQ(game.m_events.size(), 1u);
    EXPECT_EQ(game.m_events[0].type, Swapped);
    EXPECT_EQ(t.at(2, 3), 1);
    EXPECT_EQ(t.at(3, 3), background(2, 3));
    EXPECT_EQ(game.m_score, 0);
}

TEST(Game, ProcessInputIsSwapTiles)
{
    struct Case
    {
        const char* what;
        Input input;
    };
    const Case cases[] = {
        {"accepted", {2, 3, 3, 3}},
        {"accepted, cells given the other way", {3, 3, 2, 3}},
        {"refused", {2, 3, 2, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestGame bySwap, byInput;
        for (TestGame* t : {&bySwap, &byInput})
        {
            t->m_game.m_gameDB.m_patterns = {c_lineAcross, c_lineDown};
            t->set(2, 1, 1);
            t->set(2, 2, 1);
            t->set(3, 3, 1);
        }
        // The two answers start out different, so a call that left its answer unset would not pass
        // the comparison by chance.
        bool swapResult = false, inputResult = true;
        srand(11);
        std::string swapOut = captureStdout([&] {
            swapResult = swapTiles(bySwap.m_game, c.input.startTileX, c.input.startTileY, c.input.endTileX,
                                   c.input.endTileY);
        });
        // Seeding again with the same number gives both games the same refill tiles; otherwise the
        // cells and the Added values could differ for an accepted swap.
        srand(11);
        std::string inputOut = captureStdout([&] { inputResult = processInput(byInput.m_game, c.input); });
        EXPECT_EQ(swapResult, inputResult);
        EXPECT_EQ(swapOut, inputOut);
        EXPECT_EQ(bySwap.cells(), byInput.cells());
        EXPECT_EQ(bySwap.m_game.m_score, byInput.m_game.m_score);
        // Fatal, because the loop below indexes both lists with the length of the first.
        ASSERT_EQ(bySwap.m_game.m_events.size(), byInput.m_game.m_events.size());
        for (size_t k = 0; k < bySwap.m_game.m_events.size(); ++k)
        {
            const BoardEvent& a = bySwap.m_game.m_events[k];
            const BoardEvent& b = byInput.m_game.m_events[k];
            EXPECT_EQ(a.type, b.type);
            EXPECT_EQ(a.itemIndex, b.itemIndex);
            EXPECT_EQ(a.newItemIndex, b.newItemIndex);
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.newX, b.newX);
            EXPECT_EQ(a.newY, b.newY);
            EXPECT_EQ(a.delay, b.delay);
            EXPECT_EQ(a.value, b.value);
        }
    }
}

TEST(Game, WorkedExampleOfAColumnOfThree)
{
    TestGame t;
    Game& game = t.m_game;
    game.m_gameDB.m_patterns = {c_lineDown};
    game.m_score = 10;
    for (int y = 4; y <= 6; ++y)
        t.set(2, y, 1);
    std::vector<int> before = t.cells();

    bool found = false;
    std::string out = captureStdout([&] { found = checkForMoreMatches(game); });
    EXPECT_TRUE(found);
    EXPECT_EQ(out, "new score: 40\n");
    EXPECT_EQ(game.m_score, 40);
    // Falls are listed from the gap upwards: row 3 drops to row 6 first, then row 2 to 5, 1 to 4
    // and 0 to 3. Each has a delay one higher than the last, so the lowest tile starts first. The
    // column is then filled from the top with items 100 to 102.
    expectEvents(game.m_events, {
                                    {Removed, 42, 2, 4, 0, 0, 0},
                                    {Removed, 52, 2, 5, 0, 0, 1},
                                    {Removed, 62, 2, 6, 0, 0, 2},
                                    {Moved, 32, 2, 3, 2, 6, 0},
                                    {Moved, 22, 2, 2, 2, 5, 1},
                                    {Moved, 12, 2, 1, 2, 4, 2},
                                    {Moved, 2, 2, 0, 2, 3, 3},
                                    {Added, 100, 2, -3, 2, 0, 0},
                                    {Added, 101, 2, -2, 2, 1, 0},
                                    {Added, 102, 2, -1, 2, 2, 0},
                                });
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(game.m_events[k].value, 1);
    // The item index of a falling tile is its old cell, so it can be used to look up the value in
    // the snapshot.
    for (int k = 3; k < 7; ++k)
        EXPECT_EQ(game.m_events[k].value, before[game.m_events[k].itemIndex]);

    std::vector<int> expected = before;
    for (int k = 0; k < 3; ++k)
    {
        // The refill is random, so the new values are taken from the three Added events and then
        // required on the board at rows 0 to 2.
        int value = game.m_events[7 + k].value;
        EXPECT_GE(value, 0);
        EXPECT_LT(value, 12);
        expected[k * 10 + 2] = value;
    }
    // Rows 3 to 6 take what rows 0 to 3 held: the whole stack above the gap moves down by three
    // with its order unchanged.
    for (int y = 3; y <= 6; ++y)
        expected[y * 10 + 2] = before[(y - 3) * 10 + 2];
    EXPECT_EQ(t.cells(), expected);
}

TEST(Game, MatchOverSeveralColumnsStaggersAndNumbersItsEvents)
{
    // A plus whose anchor (3, 1) lies above its leftmost tile (3, 2).
    TestGame t;
    Game& game = t.m_game;
    game.m_gameDB.m_patterns = {c_plus};
    for (auto [x, y] : {std::pair{3, 2}, {4, 1}, {4, 2}, {4, 3}, {5, 2}})
        t.set(x, y, 0);
    EXPECT_TRUE(quietly([&] { return checkForMoreMatches(game); }));
    // Columns are handled from left to right, and each is removed, dropped and refilled before the
    // next. The removal delay runs on over the whole match, from 0 to 4, and so do the new item
    // indices, from 100 to 104. The fall delay starts from 0 again in every column.
    expectEvents(game.m_events, {
                                    {Removed, 23, 3, 2, 0, 0, 0},
                                    {Moved, 13, 3, 1, 3, 2, 0},
                                    {Moved, 3, 3, 0, 3, 1, 1},
                                    {Added, 100, 3, -1, 3, 0, 0},
                                    {Removed, 14, 4, 1, 0, 0, 1},
                                    {Removed, 24, 4, 2, 0, 0, 2},
                                    {Removed, 34, 4, 3, 0, 0, 3},
                                    {Moved, 4, 4, 0, 4, 3, 0},
                                    {Added, 101, 4, -3, 4, 0, 0},
                                    {Added, 102, 4, -2, 4, 1, 0},
                                    {Added, 103, 4, -1, 4, 2, 0},
                                    {Removed, 25, 5, 2, 0, 0, 4},
                                    {Moved, 15, 5, 1, 5, 2, 0},
                                    {Moved, 5, 5, 0, 5, 1, 1},
                                    {Added, 104, 5, -1, 5, 0, 0},
                                });
    EXPECT_EQ(game.m_score, 100);

    // Every match numbers its new tiles from w x h again.
    game.m_events.clear();
    // Called directly on cells of unequal value: handleMatch does not compare tiles, it relies on
    // the search having done so. Column 7 was not touched by the plus.
    handleMatch(game, c_lineDown, 7, 7);
    ASSERT_EQ(countOfType(game.m_events, Added), 3);
    EXPECT_EQ(game.m_events[game.m_events.size() - 3].itemIndex, 100);
    EXPECT_EQ(game.m_events.back().itemIndex, 102);
}

TEST(Game, MatchTouchingTheTopRowHasNoFalls)
{
    TestGame t;
    Game& game = t.m_game;
    game.m_gameDB.m_patterns = {c_lineDown};
    for (int y = 0; y < 3; ++y)
        t.set(4, y, 1);
    std::vector<int> before = t.cells();
    EXPECT_TRUE(quietly([&] { return checkForMoreMatches(game); }));
    // Nothing lies above the removed tiles, so the refill follows the removals with no Moved event
    // between them.
    expectEvents(game.m_events, {
                                    {Removed, 4, 4, 0, 0, 0, 0},
                                    {Removed, 14, 4, 1, 0, 0, 1},
                                    {Removed, 24, 4, 2, 0, 0, 2},
                                    {Added, 100, 4, -3, 4, 0, 0},
                                    {Added, 101, 4, -2, 4, 1, 0},
                                    {Added, 102, 4, -1, 4, 2, 0},
                                });
    std::vector<int> expected = before;
    for (int k = 0; k < 3; ++k)
        expected[k * 10 + 4] = game.m_events[3 + k].value;
    EXPECT_EQ(t.cells(), expected);
}

TEST(Game, RefillDrawsOneValuePerNewTileInEventOrder)
{
    // Five tile types, so a draw reduced by any other count shows; the searches, removals
    // and falls draw nothing.
    struct Planted
    {
        int x, y;
    };
    struct Case
    {
        const char* what;
        Pattern pattern;
        std::vector<Planted> planted;
        int newTiles;
    };
    const Case cases[] = {
        {"column of three", c_lineDown, {{2, 4}, {2, 5}, {2, 6}}, 3},
        {"plus over three columns", c_plus, {{3, 2}, {4, 1}, {4, 2}, {4, 3}, {5, 2}}, 5},
        {"no match", c_lineDown, {{2, 4}, {2, 5}}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestGame t;
        Game& game = t.m_game;
        game.m_tileTypes = 5;
        game.m_gameDB.m_patterns = {c.pattern};
        for (const Planted& p : c.planted)
            t.set(p.x, p.y, 0);

        // Predicts the refill by drawing from the same seed, reduced by the five tile types. One
        // further draw is kept as a marker of where the sequence should stand afterwards.
        srand(29);
        std::vector<int> draws;
        for (int k = 0; k < c.newTiles; ++k)
            draws.push_back(rand() % 5);
        int nextDraw = rand();

        srand(29);
        quietly([&] { return checkForMoreMatches(game); });
        // If the rules had drawn once too often or too seldom, this next number would differ from
        // the marker. That also holds for the row without a match, which must use no draw.
        EXPECT_EQ(rand(), nextDraw);
        std::vector<int> added;
        for (const BoardEvent& event : game.m_events)
            if (event.type == Added)
            {
                added.push_back(event.value);
                EXPECT_EQ(t.at(event.newX, event.newY), event.value);
            }
        EXPECT_EQ(added, draws);
    }
}

TEST(Game, PatternOrderBeatsAnchorOrder)
{
    // A row of 1s at the top, whose anchor comes first, and a column of 0s lower down.
    struct Case
    {
        const char* what;
        std::vector<Pattern> patterns;
        // The item index names the shape that was taken: 61 is (1, 6), the top of the column, and
        // 5 is (5, 0), the start of the row.
        int firstRemoved;
        int score;
    };
    const Case cases[] = {
        {"column pattern first", {c_lineDown, c_lineAcross}, 61, 30},
        {"row pattern first", {c_lineAcross, c_lineDown}, 5, 25},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestGame t;
        t.m_game.m_gameDB.m_patterns = c.patterns;
        for (int x = 5; x < 8; ++x)
            t.set(x, 0, 1);
        for (int y = 6; y < 9; ++y)
            t.set(1, y, 0);
        EXPECT_TRUE(quietly([&] { return checkForMoreMatches(t.m_game); }));
        ASSERT_FALSE(t.m_game.m_events.empty());
        EXPECT_EQ(t.m_game.m_events[0].type, Removed);
        EXPECT_EQ(t.m_game.m_events[0].itemIndex, c.firstRemoved);
        // Both shapes are on the board, yet one call handles a single match. The other one is left
        // for the next call.
        EXPECT_EQ(countOfType(t.m_game.m_events, Removed), 3);
        EXPECT_EQ(t.m_game.m_score, c.score);
    }
}

TEST(Game, PatternsFitOnlyInsideTheBoard)
{
    struct Planted
    {
        int x, y, value;
    };
    struct Case
    {
        const char* what;
        Pattern pattern;
        std::vector<Planted> planted;
        int firstRemoved;  // -1: no match
    };
    // The refused rows place every tile that would be on the board and leave out those past the
    // edge. The plus at anchor (0, 8), for example, has four of its five tiles and needs row 10
    // for the last. The accepted rows touch the same edges, so a bound that is too strict fails as
    // well.
    const Case cases[] = {
        // In row-major cell order (9, 4) is followed by (0, 5): a row must not wrap.
        {"row would wrap past the right edge", c_lineAcross, {{8, 4, 1}, {9, 4, 1}, {0, 5, 1}}, -1},
        {"column would reach below the bottom", c_lineDown, {{6, 8, 1}, {6, 9, 1}}, -1},
        {"stem column would reach below the bottom", c_plus, {{0, 9, 1}, {1, 8, 1}, {1, 9, 1}, {2, 9, 1}}, -1},
        {"reference row below the bottom", c_teeStemUp, {{3, 8, 1}, {3, 9, 1}}, -1},
        {"narrow pattern fits up to the right edge", c_lineAcross, {{7, 9, 1}, {8, 9, 1}, {9, 9, 1}}, 97},
        {"column fits down to the bottom row", c_lineDown, {{9, 7, 1}, {9, 8, 1}, {9, 9, 1}}, 79},
        {"reference row on the bottom row", c_teeStemUp, {{0, 9, 1}, {1, 7, 1}, {1, 8, 1}, {1, 9, 1}, {2, 9, 1}}, 90},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestGame t;
        t.m_game.m_gameDB.m_patterns = {c.pattern};
        for (const Planted& p : c.planted)
            t.set(p.x, p.y, p.value);
        std::vector<int> before = t.cells();
        bool found = false;
        captureStdout([&] { found = checkForMoreMatches(t.m_game); });
        EXPECT_EQ(found, c.firstRemoved >= 0);
        if (c.firstRemoved < 0)
        {
            // Counts removals instead of requiring an empty list, since a failed search may still
            // record that no moves are left.
            EXPECT_EQ(countOfType(t.m_game.m_events, Removed), 0);
            EXPECT_EQ(t.cells(), before);
            EXPECT_EQ(t.m_game.m_score, 0);
        }
        else
        {
            ASSERT_FALSE(t.m_game.m_events.empty());
            EXPECT_EQ(t.m_game.m_events[0].itemIndex, c.firstRemoved);
            EXPECT_EQ(countOfType(t.m_game.m_events, Removed), int(c.pattern.m_tiles));
        }
    }
}

TEST(Game, PatternsWithoutALeftmostTileAreNeverMatched)
{
    // The cell left of the column of 1s holds 1 too, so reading the reference value from
    // outside the pattern would find a match.
    struct Case
    {
        const char* what;
        Pattern pattern;
    };
    const Case cases[] = {
        {"empty leftmost column", makePattern(5, 40, {0, 0, 0, 0, 0}, {0, 3, 0, 0, 0})},
        {"empty drawing", makePattern(6, 40, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestGame t;
        t.m_game.m_gameDB.m_patterns = {c.pattern};
        t.set(4, 4, 1);
        t.set(5, 4, 1);
        t.set(5, 6, 1);
        t.set(5, 5, 1);
        std::vector<int> before = t.cells();
        EXPECT_FALSE(quietly([&] { return checkForMoreMatches(t.m_game); }));
        EXPECT_EQ(countOfType(t.m_game.m_events, Removed), 0);
        EXPECT_EQ(t.cells(), before);
        EXPECT_EQ(t.m_game.m_score, 0);
    }
}

TEST(Game, HandleMatchRefusesWhatDoesNotFit)
{
    struct Case
    {
        const char* what;
        Pattern pattern;
        int x, y;
        int tileTypes;
        const char* message;
    };
    // Column rows 8 to 10 and columns 8 to 10 each pass the edge by one. The last row does fit,
    // but with no tile types there is no value to refill with, so it must be refused before any
    // removal is recorded.
    const Case cases[] = {
        {"below the bottom", c_lineDown, 2, 8, 12, "handleMatch: pattern does not fit at 2,8\n"},
        {"past the right edge", c_lineAcross, 8, 0, 12, "handleMatch: pattern does not fit at 8,0\n"},
        {"left of the board", c_lineAcross, -1, 0, 12, "handleMatch: pattern does not fit at -1,0\n"},
        {"no tile types", c_lineDown, 2, 2, 0, "handleMatch: no tile types to refill with\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestGame t;
        t.m_game.m_tileTypes = c.tileTypes;
        std::vector<int> before = t.cells();
        EXPECT_EQ(captureStdout([&] { handleMatch(t.m_game, c.pattern, c.x, c.y); }), c.message);
        EXPECT_TRUE(t.m_game.m_events.empty());
        EXPECT_EQ(t.cells(), before);
    }
}

TEST(Game, GameWithoutTileTypesFindsNoPattern)
{
    // Handling the match would be refused, so reporting it would repeat it forever.
    TestGame t;
    t.m_game.m_tileTypes = 0;
    t.m_game.m_gameDB.m_patterns = {c_lineDown};
    for (int y = 4; y <= 6; ++y)
        t.set(2, y, 1);
    std::vector<int> before = t.cells();
    bool found = true;
    std::string out = captureStdout([&] { found = checkForMoreMatches(t.m_game); });
    EXPECT_FALSE(found);
    EXPECT_EQ(out.find("new score"), std::string::npos);
    EXPECT_EQ(t.m_game.m_score, 0);
    EXPECT_TRUE(t.m_game.m_events.empty());
    EXPECT_EQ(t.cells(), before);
}

TEST(Game, NoMoreMovesExactlyWhenNoMoveIsLeft)
{
    // The background has no move; three 1s with a gap offer one.
    struct Case
    {
        const char* what;
        bool offerMove;
        std::vector<Pattern> patterns;
    };
    const Case cases[] = {
        {"no patterns, no move", false, {}},
        {"no patterns, a move", true, {}},
        {"patterns that do not match, no move", false, {c_lineAcross, c_plus}},
        {"patterns that do not match, a move", true, {c_lineAcross, c_plus}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestGame t;
        t.m_game.m_gameDB.m_patterns = c.patterns;
        if (c.offerMove)
        {
            // Swapping (2, 0) with (3, 0) would close the gap and make three in a row. As they
            // stand, the tiles match no pattern.
            t.set(0, 0, 1);
            t.set(1, 0, 1);
            t.set(3, 0, 1);
        }
        std::vector<int> before = t.cells();
        for (int call = 1; call <= 3; ++call)
        {
            EXPECT_FALSE(quietly([&] { return checkForMoreMatches(t.m_game); }));
            // The events are not cleared between calls, so each call without a move adds one more
            // report: 1, 2, then 3. With a move on offer the list stays empty.
            int expected = c.offerMove ? 0 : call;
            ASSERT_EQ(int(t.m_game.m_events.size()), expected);
            EXPECT_EQ(countOfType(t.m_game.m_events, NoMoreMoves), expected);
        }
        for (const BoardEvent& event : t.m_game.m_events)
            EXPECT_FALSE(event.userInit);
        EXPECT_EQ(t.cells(), before);
    }
}

namespace
{

// The cells a pattern covers at an anchor, decoded independently of the rules.
std::set<std::pair<int, int>> patternCells(const Pattern& a_pattern, int a_i, int a_j)
{
    std::set<std::pair<int, int>> cells;
    for (int col = 0; col < 5; ++col)
    {
        // The leftmost column is in the byte at bit 32 and the fifth in the lowest byte, the
        // reverse of the packing in makePattern. A column of length 0 adds no cells, whatever its
        // offset is.
        int shift = 8 * (4 - col);
        int offset = int((a_pattern.m_offsets >> shift) & 0xff);
        int length = int((a_pattern.m_lengths >> shift) & 0xff);
        for (int r = 0; r < length; ++r)
            cells.insert({a_i + col, a_j + offset + r});
    }
    return cells;
}

// The scores of the patterns whose shape is exactly the set of cells removed.
std::vector<uint32_t> scoresOfShape(const std::vector<Pattern>& a_patterns,
                                    const std::set<std::pair<int, int>>& a_removed)
{
    std::vector<uint32_t> scores;
    if (a_removed.empty())
        return scores;
    // The set is sorted by column first, so its first cell gives the leftmost column. That cell
    // need not be the highest one, as the plus shows, so the top row is searched for separately.
    int left = a_removed.begin()->first;
    int topmost = a_removed.begin()->second;
    for (const auto& cell : a_removed)
        topmost = std::min(topmost, cell.second);
    // The anchor can lie above all removed cells when the offsets are positive, so the rows up to
    // four above the topmost cell are tried. The column needs no search, as a matchable pattern
    // has a tile in its leftmost column.
    for (const Pattern& pattern : a_patterns)
        for (int j = topmost - 4; j <= topmost; ++j)
            if (patternCells(pattern, left, j) == a_removed)
                scores.push_back(pattern.m_score);
    return scores;
}

// A swap that leaves a run of three, found without the rules' printing tests.
bool findLegalSwap(Board& a_board, int& a_x1, int& a_y1, int& a_x2, int& a_y2)
{
    int w = a_board.m_width;
    for (int y = 0; y < a_board.m_height; ++y)
        for (int x = 0; x < w; ++x)
            for (auto [dx, dy] : {std::pair{1, 0}, {0, 1}})
            {
                // Looking only right and down visits each pair of neighbours once.
                int x2 = x + dx, y2 = y + dy;
                if (x2 >= w || y2 >= a_board.m_height)
                    continue;
                std::swap(a_board.m_board[y * w + x], a_board.m_board[y2 * w + x2]);
                bool run = hasAMatch3(a_board);
                // The exchange is undone before the result is used, so the board is the same on
                // return and the real swap can go through the rules. The board must hold no run
                // beforehand, or the first pair tried would already count as legal.
                std::swap(a_board.m_board[y * w + x], a_board.m_board[y2 * w + x2]);
                if (run)
                {
                    a_x1 = x, a_y1 = y, a_x2 = x2, a_y2 = y2;
                    return true;
                }
            }
    return false;
}

// Checks one cascade step's events and score against the board and the rule data.
void checkStep(const Game& a_game, size_t a_firstEvent, int a_scoreBefore, bool a_found, const std::string& a_out)
{
    for (int k = 0; k < a_game.width() * a_game.height(); ++k)
    {
        ASSERT_GE(a_game.m_board.m_board[k], 0);
        ASSERT_LT(a_game.m_board.m_board[k], 12);
    }
    std::set<std::pair<int, int>> removed;
    // Starts at the given index so that the Swapped event at the head of a move's first step can
    // be passed over.
    for (size_t k = a_firstEvent; k < a_game.m_events.size(); ++k)
    {
        const BoardEvent& event = a_game.m_events[k];
        if (event.type == Removed)
            removed.insert({event.x, event.y});
        if (event.type == Removed || event.type == Moved || event.type == Added)
        {
            EXPECT_GE(event.value, 0);
            EXPECT_LT(event.value, 12);
        }
    }
    if (!a_found)
    {
        EXPECT_TRUE(removed.empty());
        EXPECT_EQ(a_game.m_score, a_scoreBefore);
        return;
    }
    EXPECT_EQ(countOfType(a_game.m_events, NoMoreMoves), 0);
    std::vector<uint32_t> scores = scoresOfShape(a_game.m_gameDB.m_patterns, removed);
    // Ties the events to the rule data without asking the search: the removed cells must form one
    // known shape, and its score must be exactly what the game gained.
    ASSERT_EQ(scores.size(), 1u) << "the removed cells are not exactly one pattern";
    EXPECT_EQ(a_game.m_score, a_scoreBefore + int(scores[0]));
    EXPECT_NE(a_out.find("new score: " + std::to_string(a_game.m_score) + "\n"), std::string::npos);
}

// What the driver showed of one cascade step, kept for checking outside the capture of the
// rules' output.
struct StepRecord
{
    CascadeStep m_step;
    int m_scoreBefore;
    int m_scoreAfter;
    Game m_view;  // the step's board, events and rules, with cells of its own
};

struct StepLog
{
    std::vector<StepRecord> m_steps;
    // The score after the latest recorded step. The caller sets it to the score before the move,
    // so the first step has a correct starting point.
    int m_score;
};

void recordStep(void* a_context, const Game& a_game, const CascadeStep& a_step)
{
    StepLog& log = *static_cast<StepLog*>(a_context);
    // Takes the previous score out of the log before the next line replaces it; the other order
    // would make every step appear to gain nothing.
    StepRecord record{a_step, log.m_score, a_game.m_score, Game{}};
    log.m_score = a_game.m_score;
    log.m_steps.push_back(std::move(record));
    Game& view = log.m_steps.back().m_view;
    view.m_gameDB.m_patterns = a_game.m_gameDB.m_patterns;
    view.m_score = a_game.m_score;
    // The events have to be copied here, because the driver has emptied the game's list by the
    // time the move returns.
    view.m_events = a_game.m_events;
    // The view gets an array of its own, as the game's cells change with the next step. Whoever
    // reads the log must release each view with destroyGame.
    createBoard(view.m_board, a_game.width(), a_game.height());
    std::copy(a_game.m_board.m_board, a_game.m_board.m_board + a_game.width() * a_game.height(),
              view.m_board.m_board);
}

// Plays one game to its end of moves, or until the swap budget is spent, through the
// driver the front end's stepping matches. Returns the number of swaps made.
int playHeadless(Game& a_game, int a_swapBudget)
{
    int swaps = 0;
    bool ended = false;
    while (swaps < a_swapBudget && !ended)
    {
        SCOPED_TRACE("swap " + std::to_string(swaps));
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        EXPECT_TRUE(findLegalSwap(a_game.m_board, x1, y1, x2, y2)) << "a finished cascade left no move";
        // Expectations do not stop the function, and the fatal kind cannot be used where a value
        // is returned, so failures are polled and end the game early.
        if (::testing::Test::HasFailure())
            return swaps;
        ++swaps;

        StepLog log{{}, a_game.m_score};
        MoveResult result{};
        std::string out = captureStdout([&] { result = playMove(a_game, x1, y1, x2, y2, recordStep, &log); });
        EXPECT_TRUE(result.m_accepted) << out;
        EXPECT_FALSE(result.m_cut);
        EXPECT_TRUE(a_game.m_events.empty());
        // The result counts the matches, while the log also has the closing step in which nothing
        // was found: a move with two matches leaves three records.
        EXPECT_EQ(log.m_steps.size(), size_t(result.m_steps) + 1);
        if (::testing::Test::HasFailure())
            return swaps;
        for (size_t k = 0; k < log.m_steps.size(); ++k)
        {
            SCOPED_TRACE("step " + std::to_string(k));
            StepRecord& record = log.m_steps[k];
            const CascadeStep& step = record.m_step;
            bool found = step.m_pattern >= 0;
            EXPECT_EQ(step.m_depth, int(k));
            // Every step but the last must have found a pattern, for the cascade goes on exactly
            // as long as it finds one.
            EXPECT_EQ(found, k + 1 < log.m_steps.size());
            if (k == 0)
            {
                EXPECT_TRUE(!record.m_view.m_events.empty() && record.m_view.m_events[0].type == Swapped);
                // The swap made a run of three, and every line of three is a shipped pattern.
                EXPECT_TRUE(found);
            }
            // In the first step index 0 is the swap itself, so checking starts at 1; later steps
            // start with an empty list and are checked from 0.
            checkStep(record.m_view, k == 0 ? 1 : 0, record.m_scoreBefore, found, out);
            EXPECT_EQ(step.m_removed, countOfType(record.m_view.m_events, Removed));
            if (found)
            {
                EXPECT_EQ(step.m_points, a_game.m_gameDB.m_patterns[size_t(step.m_pattern)].m_score);
                EXPECT_EQ(record.m_scoreAfter, record.m_scoreBefore + int(step.m_points));
                continue;
            }
            EXPECT_EQ(step.m_points, 0u);
            bool moveLeft = false;
            // The closing step changes no cell, so the game's own board still shows what that step
            // judged and can be asked again for a remaining move.
            captureStdout([&] { moveLeft = hasMoveAvailable(a_game.m_board); });
            EXPECT_FALSE(hasAMatch3(a_game.m_board));
            EXPECT_EQ(countOfType(record.m_view.m_events, NoMoreMoves), moveLeft ? 0 : 1);
            // The closing step may hold nothing beyond the end report, and the swap if it were
            // also the first step.
            EXPECT_EQ(record.m_view.m_events.size(), (moveLeft ? 0u : 1u) + (k == 0 ? 1u : 0u));
            EXPECT_EQ(result.m_ended, !moveLeft);
            ended = !moveLeft;
        }
        for (StepRecord& record : log.m_steps)
            destroyGame(record.m_view);
        if (::testing::Test::HasFailure())
            return swaps;
    }
    if (ended)
    {
        // Every further step reports the end again.
        EXPECT_FALSE(quietly([&] { return checkForMoreMatches(a_game); }));
        EXPECT_EQ(countOfType(a_game.m_events, NoMoreMoves), 1);
    }
    return swaps;
}

}  // namespace

TEST(Game, HeadlessGamesOnTheShippedRules)
{
    // Games follow one another, as after the New button, until a few hundred swaps are made.
    TempWorkDir dir(TempWorkDir::WithGameFiles);
    Game game;
    int swaps = 0;
    // The cap of 50 games keeps the loop finite if games end too soon to use up the 300 swaps.
    for (int games = 0; games < 50 && swaps < 300 && !HasFailure(); ++games)
    {
        SCOPED_TRACE("game " + std::to_string(games));
        // Creating a game keeps old events, and the last game may have left its end report in the
        // list.
        game.m_events.clear();
        ASSERT_TRUE(quietly([&] { return createNewGame(game, 10, 10, 12); }));
        ASSERT_FALSE(game.m_gameDB.m_patterns.empty());
        // Passes on only what is left of the budget, so the total cannot go beyond 300.
        swaps += playHeadless(game, 300 - swaps);
        destroyGame(game);
    }
    EXPECT_EQ(swaps, 300);
}

TEST(Game, DealingKeepsTheRuleDataAndDealsWhatANewGameDeals)
{
    TempWorkDir dir(TempWorkDir::WithGameFiles);
    Game made;
    srand(7);
    ASSERT_TRUE(quietly([&] { return createNewGame(made, 10, 10, 12); }));

    // No database in reach: dealing must not try to load one.
    TempWorkDir empty;
    Game dealt;
    // A rule that is recognisable by its id 42: if the dealing reloaded or cleared the rules, the
    // checks below would miss it.
    dealt.m_gameDB.m_patterns.push_back(Pattern{42, 3, 9, 0, 0x0101010000ull});
    dealt.m_score = 30;
    // The same seed as for the first game, so equal boards mean that both ways of starting use the
    // random numbers alike.
    srand(7);
    ASSERT_TRUE(quietly([&] { return dealNewGame(dealt, 10, 10, 12); }));
    ASSERT_EQ(dealt.m_gameDB.m_patterns.size(), 1u);
    EXPECT_EQ(dealt.m_gameDB.m_patterns[0].m_id, 42);
    EXPECT_EQ(dealt.m_score, 0);
    EXPECT_EQ(dealt.m_tiles.size(), 100u);
    EXPECT_TRUE(std::equal(made.m_board.m_board, made.m_board.m_board + 100, dealt.m_board.m_board));
    EXPECT_FALSE(std::filesystem::exists("build"));
    destroyGame(made);
    destroyGame(dealt);
}

namespace
{

void countCalls(void* a_context, const Game&, const CascadeStep&)
{
    // Increments the integer the context points to, not the pointer, so the caller must pass the
    // address of an int.
    ++*static_cast<int*>(a_context);
}

}  // namespace

TEST(Game, DriverRefusedSwapRunsNoStep)
{
    TestGame t;
    t.m_game.m_gameDB.m_patterns = {c_lineAcross};
    std::vector<int> before = t.cells();
    int calls = 0;
    MoveResult result{};
    // The background has no run to complete at (0, 0) and (1, 0), so the swap is refused and the
    // callback must not be called even once.
    captureStdout([&] { result = playMove(t.m_game, 0, 0, 1, 0, countCalls, &calls); });
    EXPECT_FALSE(result.m_accepted);
    EXPECT_FALSE(result.m_ended);
    EXPECT_EQ(result.m_steps, 0);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(t.m_game.m_events.empty());
    EXPECT_EQ(t.cells(), before);
}

TEST(Game, DriverCutsACascadeThatNeverEnds)
{
    // A one-tile pattern matches on every board, so its cascade would never stop.
    TestGame t;
    t.m_game.m_gameDB.m_patterns = {makePattern(9, 1, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0})};
    t.set(2, 0, 0);
    t.set(3, 0, 0);
    t.set(4, 1, 0);  // swapping (4,0) and (4,1) makes 0 0 0 across the top row
    int calls = 0;
    MoveResult result{};
    captureStdout([&] { result = playMove(t.m_game, 4, 0, 4, 1, countCalls, &calls); });
    EXPECT_TRUE(result.m_accepted);
    EXPECT_TRUE(result.m_cut);
    EXPECT_FALSE(result.m_ended);
    // A cut cascade has no closing step, so here the step count and the number of callbacks are
    // equal, both at the limit. The end of moves is not reported, as the search never came up
    // empty.
    EXPECT_EQ(result.m_steps, c_maxCascadeSteps);
    EXPECT_EQ(calls, c_maxCascadeSteps);
    EXPECT_TRUE(t.m_game.m_events.empty());
}

TEST(Game, ScoreStopsAtTheLargestIntWhateverThePatternHolds)
{
    struct Case
    {
        int before;
        uint32_t points;
        int after;
    };
    // The second row reaches the limit exactly and the third would pass it by one. In the fourth,
    // 147483648 + 2000000000 = 2147483648 is also one too many, this time with a large gain.
    const Case cases[] = {
        {10, 30, 40},
        {INT_MAX - 30, 30, INT_MAX},
        {INT_MAX - 29, 30, INT_MAX},
        {147483648, 2000000000, INT_MAX},
        {0, 3000000000u, INT_MAX},  // above the int range: once read as a negative gain
        {0, UINT32_MAX, INT_MAX},
        {INT_MAX, 1, INT_MAX},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.before) + " + " + std::to_string(c.points));
        TestGame t;
        t.m_game.m_gameDB.m_patterns = {makePattern(2, c.points, {0, 0, 0, 0, 0}, {3, 0, 0, 0, 0})};
        t.m_game.m_score = c.before;
        for (int y = 4; y <= 6; ++y)
            t.set(2, y, 1);
        bool found = false;
        std::string out = captureStdout([&] { found = checkForMoreMatches(t.m_game); });
        EXPECT_TRUE(found);
        EXPECT_EQ(t.m_game.m_score, c.after);
        // The printed score must be the capped one, the same number that is stored.
        EXPECT_EQ(out, "new score: " + std::to_string(c.after) + "\n");
    }
}
