// patterntool, run as the build runs it: from a directory holding tools/patterns.txt.
#include <gtest/gtest.h>


#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testdir.h"
#include "text.h"

namespace fs = std::filesystem;

namespace
{

// Starts the built tool as a separate process and compares its exit status and both output streams
// with expected text. runOn writes drawings below the current directory and runTool starts the
// tool there, so the tests first create a TempWorkDir. A good run prints a header and then one row
// per closed drawing. The early tests use made-up drawings and bad input; the last two run the
// shipped drawings and compare the listing with the drawings themselves and with a set of basic
// shapes.
const std::string c_header = "id int primary key, tiles int, score int, position int, length int\n";

struct ToolRun
{
    int status;
    std::string output;
    // The tests on refused input expect this to be empty, since the messages go to standard
    // output.
    std::string errors;
};

// Runs the built patterntool in the working directory.
ToolRun runTool()
{
    // The inner quotes keep a binary path with spaces as one shell word. Separate redirections let
    // the tests notice a message on the wrong stream.
    int status = commandStatus("'" + binaryPath("patterntool") + "' > out.txt 2> err.txt");
    return {status, readFile("out.txt"), readFile("err.txt")};
}

// Writes by a relative path, so a temporary directory must be current. A second call in the same
// directory replaces the drawings of the first.
ToolRun runOn(const std::string& a_patterns)
{
    fs::create_directories("tools");
    EXPECT_TRUE(writeFile("tools/patterns.txt", a_patterns));
    return runTool();
}

}  // namespace

TEST(Patterntool, Listing)
{
    struct Case
    {
        const char* name;
        std::string input;
        std::string lines;  // output after the header
    };
    // Position and length hold one byte per column, the leftmost of five in bits 32 to 39, the
    // rightmost in bits 0 to 7. The L has a column of 3 tiles and two single tiles two rows down:
    // length 3 * 2^32 + 2^24 + 2^16 = 12901744640, position 2 * 2^24 + 2 * 2^16 = 33685504. Length
    // counts tiles, so X, gap, X gives 2. Scores for 0 to 7 tiles are 0, 0, 10, 25, 50, 100, 200
    // and 500.
    const Case cases[] = {
        {"empty file", "", ""},
        {"L as the third drawing", "X\n---\nX\n---\nX....\nX....\nXXX..\n---\n",
         "0, 1, 0, 0, 4294967296\n1, 1, 0, 0, 4294967296\n2, 5, 100, 33685504, 12901744640\n"},
        {"three across the top row", "XXX..\n---\n", "0, 3, 25, 0, 4311810048\n"},
        {"three down the leftmost column", "X\nX\nX\n---\n", "0, 3, 25, 0, 12884901888\n"},
        {"offsets per column", "....X\n...X.\n..X..\n.X...\nX....\n---\n", "0, 5, 100, 17230332160, 4311810305\n"},
        {"scores by tile count", "XX\n---\nXXXX\n---\nXXXXX\nX\n---\nXXXXX\nXX\n---\n",
         "0, 2, 10, 0, 4311744512\n1, 4, 50, 0, 4311810304\n2, 6, 200, 0, 8606777601\n"
         "3, 7, 500, 0, 8623554817\n"},
        {"marks in rows 0 and 2 of a column", "X\n.\nX\n---\n", "0, 2, 10, 0, 8589934592\n"},
        {"lower-case x marks nothing", "xxx\n---\n", "0, 0, 0, 0, 0\n"},
        {"only the first five characters count", "....XXXX\n---\n", "0, 1, 0, 0, 1\n"},
        {"text after the delimiter is ignored", "XXX\n--- line of three XXXXX\n", "0, 3, 25, 0, 4311810048\n"},
        {"delimiters without drawing", "---\n---\n", "0, 0, 0, 0, 0\n1, 0, 0, 0, 0\n"},
        {"empty lines are rows without tiles", "\n\nX\n---\n", "0, 1, 0, 8589934592, 4294967296\n"},
        {"five drawing lines are accepted", "X\nX\nX\nX\nX\n---\n", "0, 5, 100, 0, 21474836480\n"},
        {"drawing without closing delimiter", "XXX\n---\nXXXX\n", "0, 3, 25, 0, 4311810048\n"},
        {"last line without newline", "XX\n---", "0, 2, 10, 0, 4311744512\n"},
        {"carriage returns mark nothing", "XX\r\n---\r\n", "0, 2, 10, 0, 4311744512\n"},
        // The first 254 characters are one drawing line, the rest of the line the next one.
        {"long line read in pieces", std::string(254, '.') + "XX\n---\n", "0, 2, 10, 4311744512, 4311744512\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempWorkDir dir;
        ToolRun run = runOn(c.input);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, c_header + c.lines);
        EXPECT_EQ(run.errors, "");
    }
}

TEST(Patterntool, Errors)
{
    struct Case
    {
        const char* name;
        std::string input;
        std::string output;  // after the header
    };
    // Patterns closed before the bad one are still listed, and the message follows their rows.
    const std::string delimiter = "expecting a deliminator in input\n";
    const Case cases[] = {
        {"sixth drawing line", "XXX\n---\nX\nX\nX\nX\nX\nX\n---\n", "0, 3, 25, 0, 4311810048\n" + delimiter},
        {"sixth line refused whatever it holds", "\n\n\n\n\n\n---\n", delimiter},
        // Three lines of 300 characters are six pieces, so six drawing lines.
        {"lines longer than 254 characters", repeat(std::string(300, '.') + "\n", 3) + "---\n", delimiter},
        {"eight tiles", "XX\n---\nXXXXX\nXXX\n---\n", "0, 2, 10, 0, 4311744512\ntoo many tiles in pattern 1\n"},
        {"twenty-five tiles", repeat("XXXXX\n", 5) + "---\n", "too many tiles in pattern 0\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempWorkDir dir;
        ToolRun run = runOn(c.input);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.output, c_header + c.output);
        EXPECT_EQ(run.errors, "");
    }
}

TEST(Patterntool, MissingFile)
{
    TempWorkDir dir;
    ToolRun run = runTool();
    EXPECT_EQ(run.status, 255);
    // The error line is the whole output, so the file has to be opened before the header is
    // printed.
    EXPECT_EQ(run.output, "error opening file: tools/patterns.txt\n");
    EXPECT_EQ(run.errors, "");
}

TEST(Patterntool, UnreadableInputIsAnError)
{
    TempWorkDir dir;
    // On Linux a directory can be opened for reading but not read, which leads to the read error
    // after the header instead of the open error.
    fs::create_directories("tools/patterns.txt");
    ToolRun run = runTool();
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output.rfind(c_header, 0), 0u) << run.output;
    EXPECT_NE(run.output.find("error reading input\n"), std::string::npos) << run.output;
}

TEST(Patterntool, RandomBytesEndCleanly)
{
    // A fixed seed repeats the same bytes with a given C library, so a failing round can be run
    // again.
    srand(23);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        std::string bytes;
        for (int i = 0; i < 2000; ++i)
        {
            // Mostly drawing characters and delimiters, with raw bytes mixed in.
            int pick = rand() % 8;
            bytes += pick < 3 ? "X.\n-"[rand() % 4] : pick < 4 ? '-' : pick < 5 ? '\n' : char(rand() & 0xff);
        }
        TempWorkDir dir;
        ToolRun run = runOn(bytes);
        EXPECT_TRUE(run.status == 0 || run.status == 255) << run.status;
        EXPECT_EQ(run.output.rfind(c_header, 0), 0u);
    }
}

// The shipped drawings: every column one unbroken run, a tile in the leftmost column, and
// no pattern after a smaller one (so a shape is never hidden by one it contains).
TEST(Patterntool, ShippedPatternsSuitTheGame)
{
    std::string shipped = readFile(sourcePath("tools/patterns.txt"));
    TempWorkDir dir;
    ToolRun run = runOn(shipped);
    ASSERT_EQ(run.status, 0) << run.output;

    std::istringstream drawings(shipped);
    std::vector<std::string> rows;
    std::string line;
    int pattern = 0;
    while (std::getline(drawings, line))
    {
        // Matched by prefix, as the tool ignores text after the three dashes.
        if (line.rfind("---", 0) != 0)
        {
            rows.push_back(line.substr(0, 5));
            continue;
        }
        SCOPED_TRACE("pattern " + std::to_string(pattern));
        for (size_t col = 0; col < 5; ++col)
        {
            std::string column;
            // Reads the column from top to bottom; rows too short to reach it count as empty
            // there.
            for (const std::string& row : rows)
                column += col < row.size() && row[col] == 'X' ? 'X' : '.';
            size_t first = column.find('X');
            if (first == std::string::npos)
            {
                EXPECT_NE(col, 0u) << "leftmost column is empty";
                continue;
            }
            // Cuts from the first tile to the last, so a dot left inside is a gap: .X.X gives X.X
            // and fails, .XX. gives XX and passes.
            std::string run = column.substr(first, column.find_last_of('X') - first + 1);
            EXPECT_EQ(run.find('.'), std::string::npos) << "column " << col << " is broken: " << column;
        }
        rows.clear();
        ++pattern;
    }
    EXPECT_TRUE(rows.empty()) << "drawing after the last delimiter";

    std::istringstream listing(run.output);
    std::getline(listing, line);
    // Starts above the 25 tiles a drawing can hold, so the first row passes; after that the counts
    // may stay equal or fall.
    int previousTiles = 1000, count = 0;
    while (std::getline(listing, line))
    {
        int id, tiles, score;
        ASSERT_EQ(sscanf(line.c_str(), "%d, %d, %d", &id, &tiles, &score), 3) << line;
        EXPECT_EQ(id, count++);
        EXPECT_GE(tiles, 3) << line;
        EXPECT_LE(tiles, previousTiles) << line;
        previousTiles = tiles;
    }
    EXPECT_EQ(count, pattern);
}

namespace
{

// The packed columns (position, length) of every pattern in a listing.
std::set<std::pair<long long, long long>> shapesOf(const std::string& a_listing)
{
    // Id, tiles and score are left out, so a shape compares equal wherever it stands in a listing,
    // and repeats merge.
    std::set<std::pair<long long, long long>> shapes;
    std::istringstream listing(a_listing);
    std::string line;
    std::getline(listing, line);
    while (std::getline(listing, line))
    {
        int id, tiles, score;
        long long position, length;
        // Lines without five numbers, such as an error message, are skipped, so a refused drawing
        // gives an empty set. The leftmost column lies above bit 31, hence long long.
        if (sscanf(line.c_str(), "%d, %d, %d, %lld, %lld", &id, &tiles, &score, &position, &length) == 5)
            shapes.insert({position, length});
    }
    return shapes;
}

}  // namespace

// Lines of five, four and three both ways, the plus, and the T and L in all four turns.
TEST(Patterntool, ShippedPatternsHoldEveryBasicShape)
{
    const char* const basicShapes[] = {
        "XXXXX\n",        "X\nX\nX\nX\nX\n", ".X\nXXX\n.X\n",  "XXX\n.X\n.X\n",   ".X\n.X\nXXX\n",
        "X\nXXX\nX\n",     "..X\nXXX\n..X\n", "X\nX\nXXX\n",    "XXX\nX\nX\n",     "XXX\n..X\n..X\n",
        "..X\n..X\nXXX\n", "XXXX\n",          "X\nX\nX\nX\n",   "XXX\n",           "X\nX\nX\n",
    };
    std::string shippedDrawings = readFile(sourcePath("tools/patterns.txt"));
    TempWorkDir dir;
    // Collected before the loop, because the runs below overwrite the drawings file in this
    // directory.
    std::set<std::pair<long long, long long>> shipped = shapesOf(runOn(shippedDrawings).output);
    for (const char* drawing : basicShapes)
    {
        SCOPED_TRACE(drawing);
        std::set<std::pair<long long, long long>> shape = shapesOf(runOn(std::string(drawing) + "---\n").output);
        // Fatal, because dereferencing begin() of an empty set is undefined.
        ASSERT_EQ(shape.size(), 1u);
        EXPECT_EQ(shipped.count(*shape.begin()), 1u);
    }
}
