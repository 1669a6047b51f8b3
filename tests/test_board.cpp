// Board storage, generation, printing and the run and move analysis.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board.h"
#include "testdir.h"
#include "text.h"

namespace
{

// Releases the board's cells when the test ends, whatever state the board is left in.
struct ScopedBoard
{
    // Begins without cells, so the destructor has a defined board to release even when a test
    // stops before creating one.
    Board m_board{0, 0, nullptr};
    ~ScopedBoard() { destroyBoard(m_board); }
};

// Rows of single characters: '0'-'9' are the values 0-9, 'a'-'z' the values 10-35.
void fillBoard(Board& a_board, const std::vector<std::string>& a_rows)
{
    int height = int(a_rows.size());
    // The first row sets the width and the others are read up to it, so all rows must be at least
    // that long. No rows at all give a 0x0 board.
    int width = height ? int(a_rows[0].size()) : 0;
    // A failed ASSERT leaves only this helper; the calling test carries on with whatever the board
    // holds.
    ASSERT_TRUE(createBoard(a_board, width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            char c = a_rows[y][x];
            a_board.m_board[y * width + x] = c <= '9' ? c - '0' : c - 'a' + 10;
        }
}

std::vector<int> cells(const Board& a_board)
{
    // The pointer decides, not the size: a destroyed board keeps its width and height but has
    // nothing to read.
    if (!a_board.m_board)
        return {};
    return std::vector<int>(a_board.m_board, a_board.m_board + a_board.m_width * a_board.m_height);
}

}  // namespace

TEST(Board, CreateSetsDimensionsAndZeroedCells)
{
    struct Case
    {
        int width, height;
        bool ok;
        int expectWidth, expectHeight;
        bool holdsCells;
    };
    // A zero dimension is a valid board without cells and keeps the size asked for, while a
    // refused size leaves 0x0. 65536 * 65536 is 2^32, which cut to 32 bits would be 0 and pass for
    // an empty board.
    const Case cases[] = {
        {3, 2, true, 3, 2, true},
        {1, 1, true, 1, 1, true},
        {0, 0, true, 0, 0, false},
        {0, 5, true, 0, 5, false},
        {-1, 3, false, 0, 0, false},
        {3, -1, false, 0, 0, false},
        {65536, 65536, false, 0, 0, false},  // the cell count does not fit an int
        {INT_MAX, 2, false, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ScopedBoard board;
        EXPECT_EQ(createBoard(board.m_board, c.width, c.height), c.ok);
        EXPECT_EQ(board.m_board.m_width, c.expectWidth);
        EXPECT_EQ(board.m_board.m_height, c.expectHeight);
        EXPECT_EQ(board.m_board.m_board != nullptr, c.holdsCells);
        for (int value : cells(board.m_board))
            EXPECT_EQ(value, 0);
    }
}

TEST(Board, DestroyKeepsDimensionsAndIsHarmlessTwice)
{
    Board board;
    ASSERT_TRUE(createBoard(board, 4, 3));
    destroyBoard(board);
    EXPECT_EQ(board.m_board, nullptr);
    EXPECT_EQ(board.m_width, 4);
    EXPECT_EQ(board.m_height, 3);
    // Works only because the first call set the pointer to null; otherwise the same cells would be
    // released again.
    destroyBoard(board);
    EXPECT_EQ(board.m_board, nullptr);
}

TEST(Board, PrintFormat)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rows;
        const char* expected;
    };
    // The frame is width + 2 dashes and counts cells, not characters: the row "a1" holds 10 and 1
    // and prints as |101|, five characters under a frame of four.
    const Case cases[] = {
        {"3x2", {"012", "345"}, "-----\n|012|\n|345|\n-----\n"},
        {"0x0", {}, "--\n--\n"},
        {"values of 10 and above are not padded", {"a1", "2b"}, "----\n|101|\n|211|\n----\n"},
        {"one column", {"7", "8"}, "---\n|7|\n|8|\n---\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedBoard board;
        fillBoard(board.m_board, c.rows);
        EXPECT_EQ(captureStdout([&] { printBoard(board.m_board); }), c.expected);
    }
}

TEST(Board, PrintOfEmptyColumnsShowsTheRows)
{
    ScopedBoard board;
    ASSERT_TRUE(createBoard(board.m_board, 0, 2));
    EXPECT_EQ(captureStdout([&] { printBoard(board.m_board); }), "--\n||\n||\n--\n");
}

TEST(Board, RandomFillDrawsOncePerCellInRowMajorOrder)
{
    const int width = 4, height = 3, types = 5;
    // The expected cells come from the same seed, drawn here first by hand. Seeding again rewinds
    // the generator, so the board must take exactly these values in this order.
    srand(7);
    std::vector<int> expected;
    for (int i = 0; i < width * height; ++i)
        expected.push_back(rand() % types);
    // The draw that follows the last cell. If the fill took one draw more or less, the comparison
    // at the end would meet another value.
    int nextDraw = rand();

    srand(7);
    ScopedBoard board;
    ASSERT_TRUE(generateRandomBoard(board.m_board, width, height, types));
    EXPECT_EQ(board.m_board.m_width, width);
    EXPECT_EQ(board.m_board.m_height, height);
    EXPECT_EQ(cells(board.m_board), expected);
    EXPECT_EQ(rand(), nextDraw);  // exactly width * height draws were taken
}

TEST(Board, RandomFillRefusesBadArgumentsWithoutDrawing)
{
    struct Case
    {
        int width, height, types;
    };
    // Zero types would make the modulo a division by zero, so the arguments have to be checked
    // before the first cell is drawn.
    const Case cases[] = {{3, 3, 0}, {3, 3, -2}, {-1, 3, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " types " + std::to_string(c.types));
        srand(3);
        int firstDraw = rand();
        srand(3);
        ScopedBoard board;
        EXPECT_FALSE(generateRandomBoard(board.m_board, c.width, c.height, c.types));
        EXPECT_EQ(board.m_board.m_board, nullptr);
        // The generator must still stand at its first value after the refusal.
        EXPECT_EQ(rand(), firstDraw);
    }
}

TEST(Board, GenerationIsTheSameFromTheSameGeneratorState)
{
    ScopedBoard first, second;
    srand(1);
    // The ASSERT returns from the lambda only, so a failure here does not stop the test before the
    // second board is dealt.
    captureStdout([&] { ASSERT_TRUE(generatePlayableBoard(first.m_board, 10, 10, 12)); });
    srand(1);
    captureStdout([&] { ASSERT_TRUE(generatePlayableBoard(second.m_board, 10, 10, 12)); });
    EXPECT_EQ(cells(first.m_board), cells(second.m_board));
}

TEST(Board, PlayableBoardIsTheLastOfItsDrawsWithoutReseeding)
{
    // An unseeded generator behaves as one seeded with 1. Every board tried takes one draw
    // per cell and nothing else draws, so the board dealt is fixed by the sequence alone.
    srand(1);
    ScopedBoard board;
    bool ok = false;
    std::string out = captureStdout([&] { ok = generatePlayableBoard(board.m_board, 10, 10, 12); });
    ASSERT_TRUE(ok);
    // Marks where the generator stands after dealing, to be compared once the sequence has been
    // replayed.
    int drawAfter = rand();

    int boardsTried = 0;
    // Walks the captured text line by line; end is the position of each newline, and text after
    // the last newline would be ignored.
    for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    {
        int attempts = 0;
        char loop[64] = "";
        // The loop name is compared as well, because the closing line of generatePlayableBoard has
        // the same form but counts rounds, not boards. The 63 in the format leaves room for the
        // terminator in the 64-byte buffer.
        if (sscanf(out.substr(start, end - start).c_str(), "iterated %d times in %63s", &attempts, loop) == 2 &&
            std::string(loop) == "generateBoardWithNoMatch3s")
            boardsTried += attempts;
    }
    ASSERT_GE(boardsTried, 1) << out;

    srand(1);
    // Skips the draws of every board but the last, at 100 cells each. With 7 boards tried, 600
    // draws are skipped and the next 100 must be the board dealt.
    for (int i = 0; i < (boardsTried - 1) * 100; ++i)
        rand();
    std::vector<int> expected;
    for (int i = 0; i < 100; ++i)
        expected.push_back(rand() % 12);
    EXPECT_EQ(cells(board.m_board), expected);
    EXPECT_EQ(rand(), drawAfter);
}

TEST(Board, BoardWithoutRunStopsAtTheFirstGoodAttempt)
{
    ScopedBoard board;
    bool ok = false;
    std::string out = captureStdout([&] { ok = generateBoardWithNoMatch3s(board.m_board, 8, 8, 12); });
    ASSERT_TRUE(ok);
    EXPECT_FALSE(hasAMatch3(board.m_board));
    // Searching backwards from position 0 can only match at the very start of the text.
    ASSERT_EQ(out.rfind("iterated ", 0), 0u) << out;
    // The number begins at index 9, right after "iterated " with its space.
    int attempts = atoi(out.c_str() + 9);
    EXPECT_GE(attempts, 1);
    EXPECT_LE(attempts, 100);
    EXPECT_EQ(out, "iterated " + std::to_string(attempts) + " times in generateBoardWithNoMatch3s\n");
}

TEST(Board, PlayableBoardPrintsInnerLinesThenMoveThenItsOwnLine)
{
    srand(11);
    ScopedBoard board;
    bool ok = false;
    std::string out = captureStdout([&] { ok = generatePlayableBoard(board.m_board, 10, 10, 12); });
    ASSERT_TRUE(ok);
    EXPECT_FALSE(hasAMatch3(board.m_board));

    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(out.substr(start, end - start));
    // Guards the subtraction below and the access to the last two lines: a successful deal prints
    // at least one inner line, the move and the closing line.
    ASSERT_GE(lines.size(), 3u) << out;
    // Each outer attempt leaves one inner line, and the last two lines are the move and the total.
    // Five lines therefore mean three attempts.
    int outerAttempts = int(lines.size()) - 2;
    for (int i = 0; i < outerAttempts; ++i)
        EXPECT_NE(lines[i].find(" times in generateBoardWithNoMatch3s"), std::string::npos) << lines[i];
    EXPECT_EQ(lines[lines.size() - 2].rfind("move avail: ", 0), 0u) << out;
    EXPECT_EQ(lines.back(), "iterated " + std::to_string(outerAttempts) + " times in generatePlayableBoard");
    // The search prints the move it finds, so on a playable board its output cannot be empty.
    EXPECT_TRUE(captureStdout([&] { EXPECT_TRUE(hasMoveAvailable(board.m_board)); }).size() > 0);
}

TEST(Board, GenerationLimits)
{
    const std::string inner1 = "iterated 1 times in generateBoardWithNoMatch3s\n";
    struct Case
    {
        const char* name;
        int width, height, types;
        // Lets one table drive both generators, which share this signature.
        bool (*generate)(Board&, int, int, int);
        std::string expected;
    };
    // An inner loop that runs out of attempts prints nothing, so the one-type cases expect no
    // output. Where the inner loop succeeds but no move is found, its line is repeated for each of
    // the 100 outer attempts, without a closing line.
    const Case cases[] = {
        // Too small for a run, so every inner loop succeeds at once, but no move exists.
        {"2x2 playable", 2, 2, 12, generatePlayableBoard, repeat(inner1, 100)},
        {"1x1 playable", 1, 1, 12, generatePlayableBoard,
         repeat(inner1 + "trySwap called with tile position out of range: 0,0 -> -1,0  dims: 1,1\n" +
                    "trySwap called with tile position out of range: 0,0 -> 0,-1  dims: 1,1\n",
                100)},
        {"one tile type without run", 3, 3, 1, generateBoardWithNoMatch3s, ""},
        {"one tile type playable", 3, 1, 1, generatePlayableBoard, ""},
        {"no tile types playable", 3, 3, 0, generatePlayableBoard, ""},
        {"negative size playable", -2, 3, 12, generatePlayableBoard, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedBoard board;
        // Starts as the opposite of the expected result, so the check fails if the generator's
        // answer never reaches it.
        bool ok = true;
        EXPECT_EQ(captureStdout([&] { ok = c.generate(board.m_board, c.width, c.height, c.types); }), c.expected);
        EXPECT_FALSE(ok);
        EXPECT_EQ(board.m_board.m_board, nullptr);
    }
}

TEST(Board, OneTileTypeTakesAHundredTimesAHundredBoards)
{
    srand(5);
    // A 3x1 board of one type is always a run, so every attempt fails: 100 outer rounds of 100
    // boards with 3 cells make 30000 draws. The next value shows that nothing else was drawn,
    // before or after giving up.
    for (int i = 0; i < 100 * 100 * 3; ++i)
        rand();
    int nextDraw = rand();
    srand(5);
    ScopedBoard board;
    EXPECT_FALSE(generatePlayableBoard(board.m_board, 3, 1, 1));
    EXPECT_EQ(rand(), nextDraw);
}

TEST(Board, FailedGenerationLeavesRequestedSizeWithoutCells)
{
    ScopedBoard board;
    // No run fits on 2x2, so boards are filled and the failure comes only from the search for a
    // move. The cells allocated by then must have been released.
    captureStdout([&] { EXPECT_FALSE(generatePlayableBoard(board.m_board, 2, 2, 12)); });
    Board& b = board.m_board;
    EXPECT_EQ(b.m_width, 2);
    EXPECT_EQ(b.m_height, 2);
    EXPECT_EQ(b.m_board, nullptr);
    // Nothing of it reads storage: no run, no move, no swap, only the frame is printed.
    EXPECT_EQ(captureStdout([&] {
                  EXPECT_FALSE(hasAMatch3(b));
                  EXPECT_FALSE(hasMoveAvailable(b));
                  // The cells share a row, so the horizontal test refuses silently and only the
                  // vertical test prints its message.
                  EXPECT_FALSE(canSwapTiles(b, 0, 0, 1, 0));
              }),
              "non-vertical swap 0 1\n");
    EXPECT_EQ(captureStdout([&] { printBoard(b); }), "----\n----\n");
    // With the ScopedBoard destructor this makes three releases of a board that has no cells.
    destroyBoard(b);
    destroyBoard(b);
}

TEST(Match, FirstRunFound)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rows;
        bool found;
        int x1, y1, x2, y2, x3, y3;
    };
    // "0123" over "3345" is stored as 0 1 2 3 3 3 4 5, so a scan that ignored the row end would
    // report a run of 3s.
    const Case cases[] = {
        {"0x0", {}, false, -7, -7, -7, -7, -7, -7},
        {"row 0 0 0 1", {"0001"}, true, 0, 0, 1, 0, 2, 0},
        {"row 5 5 5 5 gives its first three", {"5555"}, true, 0, 0, 1, 0, 2, 0},
        {"run at the end of a row", {"1000"}, true, 1, 0, 2, 0, 3, 0},
        {"broken run", {"00100", "11011"}, false, -7, -7, -7, -7, -7, -7},
        {"values equal across a row end do not chain", {"0123", "3345"}, false, -7, -7, -7, -7, -7, -7},
        {"vertical only", {"012", "312", "342"}, true, 2, 0, 2, 1, 2, 2},
        // The vertical run in column 0 comes first on the board, but rows are scanned first.
        {"horizontal before vertical", {"0123", "0456", "0789", "a555"}, true, 1, 3, 2, 3, 3, 3},
        {"first of two vertical runs", {"0101", "2121", "3131"}, true, 1, 0, 1, 1, 1, 2},
        {"values equal down a column end do not chain", {"01", "23", "21", "31"}, false, -7, -7, -7, -7, -7,
         -7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedBoard board;
        fillBoard(board.m_board, c.rows);
        // No cell has the coordinate -7, so it shows whether the outputs were left untouched when
        // no run is found.
        int x1 = -7, y1 = -7, x2 = -7, y2 = -7, x3 = -7, y3 = -7;
        EXPECT_EQ(getMatch3(board.m_board, x1, y1, x2, y2, x3, y3), c.found);
        EXPECT_EQ(hasAMatch3(board.m_board), c.found);
        EXPECT_EQ(std::vector<int>({x1, y1, x2, y2, x3, y3}), std::vector<int>({c.x1, c.y1, c.x2, c.y2, c.x3, c.y3}));
    }
}

TEST(Match, SwapTestsAndTheirMessages)
{
    // 4 wide, 3 high, no run; swapping (2,0)-(3,0) or (0,1)-(0,2) makes one.
    const std::vector<std::string> noRun = {"1121", "7456", "3779"};
    // Holds the run 555 in its bottom row.
    const std::vector<std::string> withRun = {"1223", "4678", "5559"};
    struct Case
    {
        const char* name;
        // Refers to one of the two layouts above, which must outlive the table.
        const std::vector<std::string>& rows;
        int x1, y1, x2, y2;
        bool accepted;
        const char* output;
    };
    // The horizontal test runs first and the vertical one only if it refuses, which fixes the
    // order of the messages. "non-horizontal" shows the two rows, "non-vertical" the two columns.
    // What counts is the whole board after the swap: an untouched run elsewhere accepts a
    // pointless swap, and 5559 turned into 5595 is refused although it had a run before.
    const Case cases[] = {
        {"accepted horizontal", noRun, 3, 0, 2, 0, true, ""},
        {"refused horizontal neighbours", noRun, 0, 0, 1, 0, false, "non-vertical swap 0 1\n"},
        {"accepted vertical", noRun, 0, 2, 0, 1, true, "non-horizontal swap 2 1\n"},
        {"refused vertical neighbours", noRun, 1, 0, 1, 1, false, "non-horizontal swap 0 1\n"},
        {"same cell twice", noRun, 1, 1, 1, 1, false, "non-single line swap 1 1\nnon-single line swap 1 1\n"},
        {"diagonal", noRun, 0, 0, 1, 1, false, "non-horizontal swap 0 1\nnon-vertical swap 0 1\n"},
        {"two columns apart", noRun, 0, 0, 2, 0, false, "non-single line swap 0 2\nnon-vertical swap 0 2\n"},
        {"two rows apart", noRun, 3, 0, 3, 2, false, "non-horizontal swap 0 2\nnon-single line swap 0 2\n"},
        {"off the right edge", noRun, 3, 0, 4, 0, false,
         "trySwap called with tile position out of range: 3,0 -> 4,0  dims: 4,3\nnon-vertical swap 3 4\n"},
        {"off the left edge", noRun, 0, 1, -1, 1, false,
         "trySwap called with tile position out of range: 0,1 -> -1,1  dims: 4,3\nnon-vertical swap 0 -1\n"},
        {"off the bottom", noRun, 2, 2, 2, 3, false,
         "non-horizontal swap 2 3\ntrySwap called with tile position out of range: 2,2 -> 2,3  dims: 4,3\n"},
        {"off the top", noRun, 2, 0, 2, -1, false,
         "non-horizontal swap 0 -1\ntrySwap called with tile position out of range: 2,0 -> 2,-1  dims: 4,3\n"},
        {"existing run accepts two equal cells", withRun, 1, 0, 2, 0, true, ""},
        {"existing run accepts a vertical swap", withRun, 3, 0, 3, 1, true, "non-horizontal swap 0 1\n"},
        {"swap that breaks the only run", withRun, 2, 2, 3, 2, false, "non-vertical swap 2 3\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedBoard board;
        fillBoard(board.m_board, c.rows);
        std::vector<int> before = cells(board.m_board);
        bool accepted = !c.accepted;
        EXPECT_EQ(captureStdout([&] { accepted = canSwapTiles(board.m_board, c.x1, c.y1, c.x2, c.y2); }), c.output);
        EXPECT_EQ(accepted, c.accepted);
        // The swap is only tried out, so the cells must be back in place whether it was accepted
        // or not.
        EXPECT_EQ(cells(board.m_board), before);
    }
}

TEST(Match, SingleSwapTestsReturnOneOrZero)
{
    ScopedBoard board;
    fillBoard(board.m_board, {"1121", "7456", "3779"});
    captureStdout([&] {
        EXPECT_EQ(trySwapH(2, 0, 3, 0, board.m_board), 1);
        EXPECT_EQ(trySwapH(0, 0, 1, 0, board.m_board), 0);
        EXPECT_EQ(trySwapV(0, 1, 0, 2, board.m_board), 1);
        // These cells are side by side, so the vertical test must refuse them whatever they hold.
        EXPECT_EQ(trySwapV(0, 1, 1, 1, board.m_board), 0);
        // Only the range is checked here, not whether the cells are neighbours: (3,2) is the last
        // cell of the 4x3 board, and row 3 is already outside.
        EXPECT_TRUE(trySwapCheck(0, 0, 3, 2, board.m_board));
        EXPECT_FALSE(trySwapCheck(0, 0, 3, 3, board.m_board));
    });
}

TEST(Match, MoveAvailablePartnerChoice)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rows;
        bool found;
        std::string output;
    };
    const std::string outOfRange = "trySwap called with tile position out of range: ";
    // Each cell tries its horizontal partner before its vertical one, and the search ends at the
    // first success. In "0010" cells 0 to 2 each report the missing row above, but cell 3 succeeds
    // by swapping with cell 2 and so prints only the move.
    const Case cases[] = {
        {"0x0", {}, false, ""},
        {"no move", {"012", "345", "678"}, false, ""},
        // The only move is (2,0)-(3,0): column 2 lies in the right half and pairs with
        // column 1, so the move is found from column 3.
        {"right half pairs leftward", {"1121", "3456", "789a", "bcde"}, true, "move avail: 3 0\n"},
        {"left half pairs rightward", {"1211", "3456", "789a", "bcde"}, true, "move avail: 0 0\n"},
        // The only move is (0,2)-(0,3): row 2 lies in the lower half and pairs with row 1.
        {"lower half pairs upward", {"1345", "1678", "29ab", "1cde"}, true, "move avail: 0 3\n"},
        {"upper half pairs downward", {"1345", "2678", "19ab", "1cde"}, true, "move avail: 0 0\n"},
        {"one cell wide",
         {"0", "0", "1", "0"},
         true,
         outOfRange + "0,0 -> -1,0  dims: 1,4\n" + outOfRange + "0,1 -> -1,1  dims: 1,4\n" + outOfRange +
             "0,2 -> -1,2  dims: 1,4\n" + outOfRange + "0,3 -> -1,3  dims: 1,4\nmove avail: 0 3\n"},
        {"one cell high", {"0010"}, true,
         outOfRange + "0,0 -> 0,-1  dims: 4,1\n" + outOfRange + "1,0 -> 1,-1  dims: 4,1\n" +
             outOfRange + "2,0 -> 2,-1  dims: 4,1\nmove avail: 3 0\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedBoard board;
        fillBoard(board.m_board, c.rows);
        // A run already on the board would make almost any swap count as a move, and the partner
        // choice would no longer be tested.
        ASSERT_FALSE(hasAMatch3(board.m_board));
        std::vector<int> before = cells(board.m_board);
        bool found = !c.found;
        EXPECT_EQ(captureStdout([&] { found = hasMoveAvailable(board.m_board); }), c.output);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(cells(board.m_board), before);
    }
}

TEST(Board, PlayableSizes)
{
    struct Case
    {
        int width, height;
        bool playable;
    };
    // Three cells in a line are not enough, since reordering them cannot create a run that was not
    // there. A fourth cell makes it possible, as 1 1 2 1 becomes 1 1 1 2, and so does a second row
    // to fetch the missing tile from.
    const Case cases[] = {
        {1, 1, false}, {1, 2, false}, {2, 1, false}, {2, 2, false}, {1, 3, false}, {3, 1, false},
        {0, 5, false}, {5, 0, false}, {4, 1, true},  {1, 4, true},  {3, 2, true},  {2, 3, true},
        {3, 3, true},  {64, 1, true}, {64, 64, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPlayableSize(c.width, c.height), c.playable) << c.width << "x" << c.height;
}

TEST(Board, EveryPlayableSizeIsDealtAndNoOtherIs)
{
    // Large boards are where the random attempts give up and the cell-by-cell fill deals;
    // the smallest ones are dealt by the random attempts or the fill.
    struct Case
    {
        int width, height;
    };
    const Case cases[] = {{1, 1}, {2, 2}, {3, 1}, {1, 3}, {4, 1}, {1, 4}, {3, 2}, {2, 3}, {30, 30}, {64, 64}, {64, 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Seeded for each size, so a case does not depend on those before it in the table.
        srand(5);
        ScopedBoard board;
        bool ok = false;
        std::string out = captureStdout([&] { ok = generatePlayableBoard(board.m_board, c.width, c.height, 12); });
        EXPECT_EQ(ok, isPlayableSize(c.width, c.height));
        if (!ok)
        {
            // A failed deal must leave no cells, and there is nothing further to check on it.
            EXPECT_EQ(board.m_board.m_board, nullptr);
            continue;
        }
        EXPECT_FALSE(hasAMatch3(board.m_board));
        bool move = false;
        // Captured only to keep the reported move out of the test's own output.
        captureStdout([&] { move = hasMoveAvailable(board.m_board); });
        EXPECT_TRUE(move);
        // With 12 types a random 64x64 board has 2 * 62 * 64 = 7936 places for a run, each filled
        // by one with a chance of 1 in 144, so about 55 are expected. Random attempts are
        // practically hopeless at this size, and the fill's own line must appear.
        if (c.width * c.height == 64 * 64)
        {
            EXPECT_NE(out.find(" times in generateBoardWithoutRuns\n"), std::string::npos);
        }
    }
}

TEST(Board, CellByCellFillNeedsThreeTypes)
{
    for (int types : {1, 2})
    {
        ScopedBoard board;
        bool ok = true;
        captureStdout([&] { ok = generateBoardWithoutRuns(board.m_board, 10, 10, types); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(board.m_board.m_board, nullptr);
    }
    ScopedBoard board;
    bool ok = false;
    // Three is the smallest number that always works when filling in row order: the pair to the
    // left can rule out one value and the pair above another, which leaves at least one.
    captureStdout([&] { ok = generateBoardWithoutRuns(board.m_board, 10, 10, 3); });
    EXPECT_TRUE(ok);
    EXPECT_FALSE(hasAMatch3(board.m_board));
}

TEST(Board, CopyKeepsTheTargetsCellsWhenTheSizesAgree)
{
    struct Case
    {
        const char* name;
        int fromWidth, fromHeight;
        bool fromCells;
        int toWidth, toHeight;
        bool toCells;
        // When false, the address is simply not checked, because a new allocation may happen to
        // land where the old cells were.
        bool storageKept;
    };
    const Case cases[] = {
        {"same size", 3, 2, true, 3, 2, true, true},
        {"into a board without cells", 3, 2, true, 0, 0, false, false},
        {"into another size", 4, 4, true, 3, 2, true, false},
        {"same count, other shape", 2, 3, true, 3, 2, true, false},
        {"from a board without cells", 3, 2, false, 3, 2, true, false},
        {"from an empty board", 0, 0, true, 3, 2, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedBoard from, to;
        createBoard(from.m_board, c.fromWidth, c.fromHeight);
        // Counts from 1, so copied cells differ from the zeroed ones of a newly created board. A
        // 0x0 source skips the loop and its null pointer is not touched.
        for (int k = 0; k < c.fromWidth * c.fromHeight; ++k)
            from.m_board.m_board[k] = k + 1;
        // Destroying keeps the dimensions, which gives a source of 3x2 without cells.
        if (!c.fromCells)
            destroyBoard(from.m_board);
        createBoard(to.m_board, c.toWidth, c.toHeight);
        if (!c.toCells)
            destroyBoard(to.m_board);
        const TileTypeID* before = to.m_board.m_board;
        ASSERT_TRUE(copyBoard(to.m_board, from.m_board));
        EXPECT_EQ(to.m_board.m_width, c.fromWidth);
        EXPECT_EQ(to.m_board.m_height, c.fromHeight);
        // A source without cells must leave the target without cells too, even if the target had
        // some.
        EXPECT_EQ(to.m_board.m_board == nullptr, from.m_board.m_board == nullptr);
        if (c.storageKept)
        {
            EXPECT_EQ(to.m_board.m_board, before);
        }
        if (from.m_board.m_board)
        {
            EXPECT_EQ(cells(to.m_board), cells(from.m_board));
            // The copy needs cells of its own: with shared ones, both ScopedBoard destructors
            // would release the same memory.
            EXPECT_NE(to.m_board.m_board, from.m_board.m_board);
        }
    }
}
