// The rule database build: the sheet check that stops a drawing patterntool would read
// otherwise than it looks, and the build step that rebuilds a database that is missing,
// damaged or left empty, run as the build runs them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "gameDB.h"
#include "testdir.h"

namespace fs = std::filesystem;

namespace
{

// What one run left behind. From checkSheet, errors holds stderr alone; from buildDatabase it
// holds both output streams.
struct ToolRun
{
    int status;
    std::string errors;
};

// Needs a TempWorkDir alive in the caller, since it writes to the working directory. The tool is
// given the relative path because its messages begin with the path as passed, and the expected
// texts rely on that.
ToolRun checkSheet(const std::string& a_sheet, const char* a_options = "")
{
    fs::create_directories("tools");
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so can't be
    // used in a function that returns one.
    EXPECT_TRUE(writeFile("tools/patterns.txt", a_sheet));
    // The options stand unquoted, so an empty string adds no argument. Each run overwrites
    // err.txt, which lets a test check twice in one folder and read only the last messages.
    int status =
        commandStatus("'" + binaryPath("patterncheck") + "' " + a_options + " tools/patterns.txt 2> err.txt");
    return {status, readFile("err.txt")};
}

// The build's database step on the sheet in tools/ of the working directory, writing
// out/gameDB.db.
ToolRun buildDatabase()
{
    fs::create_directories("out");
    // CMake needs the -D definitions ahead of -P for the script to see them. The caller must have
    // put tools/patterns.txt in place, as SOURCE_DIR is the working directory.
    const std::string command = "cmake -DPATTERNCHECK='" + binaryPath("patterncheck") + "' -DPATTERNTOOL='" +
                                binaryPath("patterntool") + "' -DGAMEDBBUILD='" + binaryPath("gamedbbuild") +
                                "' -DSOURCE_DIR=. -DLISTING=out/listing -DOUTPUT=out/gameDB.db -P '" +
                                sourcePath("tools/gamedb.cmake") + "' > build.txt 2>&1";
    int status = commandStatus(command);
    return {status, readFile("build.txt")};
}

}  // namespace

TEST(PatternCheck, NamesEveryDrawingPatterntoolWouldMisread)
{
    struct Case
    {
        const char* what;
        std::string sheet;
        std::string errors;  // empty: a sound sheet
    };
    const std::string at = "tools/patterns.txt:";
    // Most sheets keep at least three tiles beside their mistake, so that only that mistake is
    // reported: "XX...X" over "X...." still has three within the width. The NUL row gives its
    // length, 9, or the string would end at the first byte; the bell row splits its literal, or
    // the "b" would be read as part of the hex escape. The long lines count 3 + 252 = 255 and 4 +
    // 250 = 254 characters, both over the limit of 253.
    const Case cases[] = {
        {"a sound sheet", ".X...\nXXX..\n.X...\n--- plus\nXXX..\n---\n", ""},
        {"a sound sheet with CRLF line ends", "XXX..\r\n---\r\n", ""},
        {"an empty sheet", "", at + "1: no pattern: a sheet holds drawings each closed by a \"---\" line\n"},
        {"a sheet of blank lines", "\n\n", at + "1: no pattern: a sheet holds drawings each closed by a \"---\" line\n"},
        {"a NUL byte before a drawing line", std::string("\0XXX\n---\n", 9),
         at + "1: control byte 0x00 in column 1: a sheet is plain text\n"},
        {"a bell in a name", "XXX\n--- a\x07" "b\n", at + "2: control byte 0x07 in column 6: a sheet is plain text\n"},
        {"a carriage return inside a line", "XX\rX\n---\n", at + "1: control byte 0x0d in column 3: a sheet is plain text\n"},
        {"two dashes blamed on their own line", "XXX\n-- two dashes\n---\n",
         at + "2: \"--\" is not \"---\": patterntool reads the line as a drawing line\n"},
        {"an indented single dash", "XXX\n  - one\n---\n",
         at + "2: \"-\" is not \"---\": patterntool reads the line as a drawing line\n"},
        {"letters that are not X are named", "OOO..\n---\n",
         at + "1: \"O\" in column 1 marks no tile: a tile is \"X\", no tile \".\"\n" + at +
             "1: \"O\" in column 2 marks no tile: a tile is \"X\", no tile \".\"\n" + at +
             "1: \"O\" in column 3 marks no tile: a tile is \"X\", no tile \".\"\n" + at +
             "1: pattern of 0 tiles: a match takes at least three\n"},
        {"blank lines after the last drawing", "XXX\n---\n\n\n", ""},
        {"a drawing line of 255 characters", "XXX" + std::string(252, '.') + "\n---\n",
         at + "1: line of 255 characters: patterntool reads only 253 as one line\n"},
        {"a comment line of 254 characters", "XXX\n--- " + std::string(250, 'c') + "\n",
         at + "2: line of 254 characters: patterntool reads only 253 as one line\n"},
        {"the last drawing without its \"---\"", "XXX\n---\n.XXX\n",
         at + "3: drawing not closed by a \"---\" line: patterntool drops it\n"},
        {"a column with a gap", "X....\n.XX..\nX....\n---\n",
         at + "1: column 1 has a gap: the game reads it as an unbroken run from its first mark\n"},
        {"a blank line above a drawing", "XXX\n---\n\nXXX\n---\n",
         at + "3: blank line in a drawing: it is read as a row without tiles\n"},
        {"an indented \"---\"", "XXX\n ---\n", at + "2: indented \"---\": patterntool reads it as a drawing line\n"},
        {"a lower-case x", "XXx..\nX....\n---\n",
         at + "1: lower-case \"x\" in column 3 marks no tile: a tile is \"X\"\n"},
        {"a drawing wider than five", "XX...X\nX....\n---\n",
         at + "1: \"X\" in column 6: a drawing is at most five wide\n"},
        {"a pattern of one tile", "X\n---\n", at + "1: pattern of 1 tiles: a match takes at least three\n"},
        {"a pattern of two tiles", "XX\n---\n", at + "1: pattern of 2 tiles: a match takes at least three\n"},
        {"two \"---\" lines in a row", "XXX\n---\n---\n", at + "3: pattern of 0 tiles: a match takes at least three\n"},
        {"a pattern of eight tiles", "XXXXX\nXXX..\n---\n", at + "1: pattern of 8 tiles: only up to seven have a score\n"},
        {"six drawing lines", "X\nX\nX\n.\n.\n.\n---\n", at + "6: more than five drawing lines before the \"---\" line\n"},
        {"every mistake is named, each at its line", "XX\n---\nXXx\n---\n",
         at + "1: pattern of 2 tiles: a match takes at least three\n" + at +
             "3: lower-case \"x\" in column 3 marks no tile: a tile is \"X\"\n" + at +
             "3: pattern of 2 tiles: a match takes at least three\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempWorkDir dir;
        ToolRun run = checkSheet(c.sheet);
        EXPECT_EQ(run.status, c.errors.empty() ? 0 : 1);
        // The whole text is compared, so an additional message, a missing one or a changed order
        // fails too. Mistakes of a line come before those of its pattern, which are reported at
        // the drawing's first line.
        EXPECT_EQ(run.errors, c.errors);
    }
}

TEST(PatternCheck, MoreThanTheLimitOfPatternsIsRefusedAtTheFirstBeyond)
{
    std::string sheet;
    for (int i = 0; i <= c_maxPatterns; ++i)
        sheet += std::string(i % 2 ? "X\nX\nX\n" : "XXX\n") + "---\n";
    TempWorkDir dir;
    ToolRun run = checkSheet(sheet, "");
    EXPECT_EQ(run.status, 1);
    // The warnings about the repeated shapes aside, the one error.
    EXPECT_NE(run.errors.find("tools/patterns.txt:3002: pattern 1001: a sheet holds at most 1000 patterns\n"),
              std::string::npos);
    // Cuts the last pattern, "XXX\n---\n", which is 8 characters. That fits while the limit is
    // even; with an odd one the last pattern would be the upright one of 10 characters. The 1000
    // left pass, as warnings about repeated shapes don't change the status.
    EXPECT_EQ(checkSheet(sheet.substr(0, sheet.size() - 8)).status, 0);
}

// Patterns that pass the check but that the game never fires (or only by chance) are
// warned about, the status unchanged unless --strict.
TEST(PatternCheck, WarnsAboutPatternsThatCanNeverFire)
{
    struct Case
    {
        const char* what;
        std::string sheet;
        std::string warnings;  // empty: none
    };
    const std::string at = "tools/patterns.txt:";
    // A pattern's place in the sheet is its priority, so a larger shape has to come before a
    // smaller one it contains: "plus" holds "three" in its middle row and never gets its turn
    // after it. Warnings count patterns from 0, unlike the limit error above. A drawing moved down
    // by an empty row is still recognised as the same shape and gets both warnings. In the last
    // row the earlier pattern fires only by chance itself, so it doesn't count as shadowing the
    // later one.
    const Case cases[] = {
        {"larger shapes first", "XXXX.\n--- four\nXXX..\n--- three\nX....\nX....\nX....\n--- down\n", ""},
        {"an empty first column", ".XXX.\n---\n",
         at + "1: warning: empty first column: the game also asks the box's top-left cell, which is no tile of the "
              "pattern, to match, so it fires only by chance; move the drawing left\n"},
        {"an empty first row", ".....\nXXX..\n---\n",
         at + "1: warning: empty first row: the pattern never matches tiles in the board's top row; move the "
              "drawing up\n"},
        {"a duplicate", "XXX..\n--- three\nXXX..\n--- again\n",
         at + "3: warning: duplicate of pattern 0 \"three\" (line 1), which the game tries first: this one never "
              "fires\n"},
        {"the same shape drawn lower", "XXX..\n---\n.....\nXXX..\n---\n",
         at + "3: warning: empty first row: the pattern never matches tiles in the board's top row; move the "
              "drawing up\n" +
             at + "3: warning: the same shape as pattern 0 (line 1): wherever this one lies that one does, and the "
                  "game tries it first; this one never fires\n"},
        {"a larger shape after a smaller one in it", "XXX..\n--- three\n.X...\nXXX..\n.X...\n--- plus\n",
         at + "3: warning: shadowed by pattern 0 \"three\" (line 1): wherever this one lies that one does, and the "
              "game tries it first; this one never fires\n"},
        {"a smaller shape only by chance first", ".XXX.\n---\nXXXX.\n---\n",
         at + "1: warning: empty first column: the game also asks the box's top-left cell, which is no tile of the "
              "pattern, to match, so it fires only by chance; move the drawing left\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempWorkDir dir;
        ToolRun run = checkSheet(c.sheet);
        // Warnings go to stderr yet leave the status at 0; the second run on the same sheet shows
        // that --strict turns them into a failure, and that it leaves a sheet without warnings
        // alone.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, c.warnings);
        EXPECT_EQ(checkSheet(c.sheet, "--strict").status, c.warnings.empty() ? 0 : 1);
    }
}

TEST(PatternCheck, TheShippedSheetIsSound)
{
    TempWorkDir dir;
    // Checks a copy in the temporary folder. With --strict, a shipped pattern that could never
    // fire fails this test as surely as a misread drawing.
    ToolRun run = checkSheet(readFile(sourcePath("tools/patterns.txt")), "--strict");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
}

TEST(DatabaseBuild, RebuildsADatabaseThatIsNotTheOneItWrote)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; they find the
        // files through the working directory.
        void (*spoil)();
        bool rebuilt;
    };
    // The build step trusts a database only together with the .sha256 record beside it. Changed
    // content, a missing database or a missing record each lead to a new build, while the
    // unchanged pair is left alone.
    const Case cases[] = {
        {"unchanged", [] {}, false},
        {"left empty by a game started without it", [] { writeFile("out/gameDB.db", ""); }, true},
        {"random bytes", [] { writeFile("out/gameDB.db", std::string(4096, '\x5a')); }, true},
        {"removed", [] { fs::remove("out/gameDB.db"); }, true},
        {"its record removed", [] { fs::remove("out/gameDB.db.sha256"); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempWorkDir dir;
        fs::create_directories("tools");
        // The build reads its sheet from tools/ under the working directory, so the shipped one is
        // copied there.
        ASSERT_TRUE(writeFile("tools/patterns.txt", readFile(sourcePath("tools/patterns.txt"))));
        ASSERT_EQ(buildDatabase().status, 0);
        const std::string built = readFile("out/gameDB.db");
        // Without this an empty first build would equal the database emptied by the second row,
        // and the final comparison would prove nothing.
        ASSERT_GT(built.size(), 0u);
        // A marker in the listing shows whether the next run built again.
        ASSERT_TRUE(writeFile("out/listing", "marker"));
        // Comes after the first build and the marker, so that only the second run can react to the
        // damage.
        c.spoil();
        ToolRun run = buildDatabase();
        EXPECT_EQ(run.status, 0) << run.errors;
        // A build writes the listing anew and so replaces the marker. The marker itself must not
        // cause a build, which the "unchanged" row confirms.
        EXPECT_EQ(readFile("out/listing") != "marker", c.rebuilt);
        // Holds for every row: a rebuild from the same sheet has to give the same bytes as the
        // first build.
        EXPECT_EQ(readFile("out/gameDB.db"), built);
    }
}

TEST(DatabaseBuild, AMistakeInTheSheetStopsTheBuild)
{
    TempWorkDir dir;
    fs::create_directories("tools");
    ASSERT_TRUE(writeFile("tools/patterns.txt", "XXX\n---\nX\n---\n"));
    ToolRun run = buildDatabase();
    EXPECT_NE(run.status, 0);
    // Searched for rather than compared, as build.txt also holds what CMake prints about the
    // failed step.
    EXPECT_NE(run.errors.find("tools/patterns.txt:3: pattern of 1 tiles: a match takes at least three\n"),
              std::string::npos)
        << run.errors;
    // The check has to stop the step before a database is written; a file left here could be taken
    // for a finished build.
    EXPECT_FALSE(fs::exists("out/gameDB.db"));
}
