// The rule database build: the sheet check that stops a drawing patterntool would read
// otherwise than it looks, and the build step that rebuilds a database that is missing,
// damaged or left empty, run as the build runs them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "testdir.h"

namespace fs = std::filesystem;

namespace
{

struct ToolRun
{
    int status;
    std::string errors;
};

ToolRun checkSheet(const std::string& a_sheet)
{
    fs::create_directories("tools");
    EXPECT_TRUE(writeFile("tools/patterns.txt", a_sheet));
    int status = commandStatus("'" + binaryPath("patterncheck") + "' tools/patterns.txt 2> err.txt");
    return {status, readFile("err.txt")};
}

// The build's database step on the sheet in tools/ of the working directory, writing
// out/gameDB.db.
ToolRun buildDatabase()
{
    fs::create_directories("out");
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
    const Case cases[] = {
        {"a sound sheet", "XXX..\n---\n.X...\nXXX..\n.X...\n--- plus\n", ""},
        {"an empty sheet", "", ""},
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
         at + "1: mark beyond the fifth column: a drawing is at most five wide\n"},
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
        EXPECT_EQ(run.errors, c.errors);
    }
}

TEST(PatternCheck, TheShippedSheetIsSound)
{
    TempWorkDir dir;
    ToolRun run = checkSheet(readFile(sourcePath("tools/patterns.txt")));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
}

TEST(DatabaseBuild, RebuildsADatabaseThatIsNotTheOneItWrote)
{
    struct Case
    {
        const char* what;
        void (*spoil)();
        bool rebuilt;
    };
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
        ASSERT_TRUE(writeFile("tools/patterns.txt", readFile(sourcePath("tools/patterns.txt"))));
        ASSERT_EQ(buildDatabase().status, 0);
        const std::string built = readFile("out/gameDB.db");
        ASSERT_GT(built.size(), 0u);
        // A marker in the listing shows whether the next run built again.
        ASSERT_TRUE(writeFile("out/listing", "marker"));
        c.spoil();
        ToolRun run = buildDatabase();
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(readFile("out/listing") != "marker", c.rebuilt);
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
    EXPECT_NE(run.errors.find("tools/patterns.txt:3: pattern of 1 tiles: a match takes at least three\n"),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(fs::exists("out/gameDB.db"));
}
