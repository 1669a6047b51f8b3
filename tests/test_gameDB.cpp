// Loading the rule database, its error paths, and the builder that writes it.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gameDB.h"
#include "ruledb.h"
#include "sha256.h"
#include "testdir.h"

namespace fs = std::filesystem;

namespace
{

// The id is declared "int primary key" and not "integer primary key", so in SQLite it is an
// ordinary column with a unique index. It therefore accepts NULL and text that is not a number,
// which the conversion and text id cases below depend on; an "integer primary key" would number
// NULL rows itself and refuse the text.
const char* const c_patternsTable = "create table patterns (id int primary key, tiles int, score int, "
                                    "position int, length int);";
const char* const c_assetsTable = "create table assets (id int primary key, name text);";

// Writes build/gameDB.db in the working directory from the given SQL.
void makeDatabase(const std::string& a_sql)
{
    // SQLite creates a missing database file but not its folder, so the folder must exist before
    // the open.
    fs::create_directories("build");
    sqlite3* db = nullptr;
    // A failed ASSERT returns from this helper alone; the calling test carries on and then fails
    // at its own checks.
    ASSERT_EQ(sqlite3_open("build/gameDB.db", &db), SQLITE_OK);
    char* message = nullptr;
    int rc = sqlite3_exec(db, a_sql.c_str(), nullptr, nullptr, &message);
    // EXPECT rather than ASSERT, so that a failing statement still reaches the free and the close
    // below. sqlite3_exec stops at the first failing statement, and those before it stay in the
    // file.
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    // SQLite allocates the message, so SQLite has to free it; when nothing failed the pointer is
    // still null and the call does nothing.
    sqlite3_free(message);
    sqlite3_close(db);
}

struct LoadResult
{
    bool ok;
    std::string errors;
};

// Loads from the default path and returns what was printed to stderr along with the result, so a
// test can compare both. GoogleTest allows one stderr capture at a time, so this must not be
// called while a test holds a capture of its own.
LoadResult load(GameDB& a_gameDB)
{
    testing::internal::CaptureStderr();
    bool ok = loadGameDB(a_gameDB);
    return {ok, testing::internal::GetCapturedStderr()};
}

// Turns the patterns into plain rows of numbers in their stored order, so that one comparison
// covers count, order and values, and a mismatch is printed readably. Casting to a signed type
// shows a 64-bit field with all bits set as -1.
std::vector<std::vector<long long>> patternRows(const GameDB& a_gameDB)
{
    std::vector<std::vector<long long>> rows;
    for (const Pattern& p : a_gameDB.m_patterns)
        rows.push_back({p.m_id, p.m_tiles, (long long)p.m_score, (long long)p.m_offsets, (long long)p.m_lengths});
    return rows;
}

}  // namespace

TEST(GameDB, LoadsTheBuiltDatabaseInFileOrder)
{
    TempWorkDir dir;
    fs::create_directory("build");
    fs::copy_file(binaryPath("gameDB.db"), "build/gameDB.db");

    GameDB gameDB;
    LoadResult result = load(gameDB);
    ASSERT_TRUE(result.ok) << result.errors;
    EXPECT_EQ(result.errors, "");

    // The listing patterntool printed for this build, header line first.
    std::istringstream listing(readFile(binaryPath("patterns.listing")));
    std::string line;
    // The header has to be consumed here, because the loop below expects five numbers on each line
    // it reads.
    ASSERT_TRUE(std::getline(listing, line));
    EXPECT_EQ(line, "id int primary key, tiles int, score int, position int, length int");
    std::vector<std::vector<long long>> expected;
    while (std::getline(listing, line))
    {
        long long id, tiles, score, position, length;
        // sscanf returns how many values it converted, so a line with fewer than five stops the
        // test before uninitialised variables could be used.
        ASSERT_EQ(sscanf(line.c_str(), "%lld, %lld, %lld, %lld, %lld", &id, &tiles, &score, &position, &length), 5)
            << line;
        expected.push_back({id, tiles, score, position, length});
    }
    // Without this, an empty listing and an empty table would compare equal and the test would
    // pass having checked nothing.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(patternRows(gameDB), expected);

    std::vector<std::string> names;
    for (const Asset& asset : gameDB.m_assets)
        names.push_back(asset.m_name);
    // The shipped files are looked up by name, wherever they stand in the table; further assets do
    // not fail the test.
    for (const char* file : {"data/grid.png", "data/background.png", "data/title.png", "data/splash.png",
                             "data/sprites-32x32.txt", "data/button.txt", "data/dialog.txt"})
        EXPECT_NE(std::find(names.begin(), names.end(), file), names.end()) << file;
    EXPECT_TRUE(gameDB.m_tileTypes.empty());
}

TEST(GameDB, ColumnConversions)
{
    TempWorkDir dir;
    // The columns have integer affinity: SQLite stores text as a number where it reads wholly as
    // one and otherwise keeps it as text, so 'abc' and '12abc' reach the loader unchanged.
    makeDatabase(std::string(c_patternsTable) + c_assetsTable +
                 "insert into patterns values (0, 3, 25, 0, 4311810048);"
                 "insert into patterns values (7, 300, -1, 12901744640, 33685504);"  // low 8 bits, unsigned
                 "insert into patterns values (NULL, NULL, NULL, NULL, NULL);"
                 "insert into patterns values (-3, 'abc', '12abc', ' 42', '-1');"
                 "insert into patterns values (99999999999, 5, 99999999999, 99999999999999999999, 2.5);"
                 "insert into assets values (4, 'data/grid.png');"
                 "insert into assets values (NULL, NULL);");
    GameDB gameDB;
    LoadResult result = load(gameDB);
    ASSERT_TRUE(result.ok) << result.errors;
    // Worked values: tiles 300 gives 300 - 256 = 44, and score -1 gives 2^32 - 1 = 4294967295.
    // Text yields its leading number, so '12abc' is 12 and 'abc' is 0. NULL cells become 0, and
    // 2.5 loses its fraction.
    const std::vector<std::vector<long long>> expected = {
        {0, 3, 25, 0, 4311810048LL},
        {7, 44, 4294967295LL, 12901744640LL, 33685504},
        {0, 0, 0, 0, 0},
        {-3, 0, 12, 42, -1},  // "-1" as unsigned 64-bit is all ones
        // Ints saturate; the too-large integer is stored as the real 1.0e+20, whose text reads as 1.
        {2147483647, 5, 2147483647, 1, 2},
    };
    EXPECT_EQ(patternRows(gameDB), expected);
    ASSERT_EQ(gameDB.m_assets.size(), 2u);
    EXPECT_EQ(gameDB.m_assets[0].m_id, 4);
    EXPECT_EQ(gameDB.m_assets[0].m_name, "data/grid.png");
    // A NULL id and a NULL name become 0 and an empty string, and the row is still kept.
    EXPECT_EQ(gameDB.m_assets[1].m_id, 0);
    EXPECT_EQ(gameDB.m_assets[1].m_name, "");
}

TEST(GameDB, LoadingTwiceKeepsOneCopy)
{
    TempWorkDir dir;
    makeDatabase(std::string(c_patternsTable) + c_assetsTable +
                 "insert into patterns values (0, 3, 25, 0, 4311810048);"
                 "insert into patterns values (1, 4, 50, 0, 4311810304);"
                 "insert into assets values (0, 'a');");
    GameDB gameDB;
    ASSERT_TRUE(load(gameDB).ok);
    ASSERT_TRUE(load(gameDB).ok);
    // Two rows after two loads: the second load replaces the first one's contents, where appending
    // would give four patterns and two assets.
    EXPECT_EQ(gameDB.m_patterns.size(), 2u);
    EXPECT_EQ(gameDB.m_assets.size(), 1u);
}

TEST(GameDB, ConnectionWrapper)
{
    TempWorkDir dir;
    makeDatabase(std::string(c_patternsTable) + "insert into patterns values (0, 3, 25, 0, 4311810048);"
                                                "insert into patterns values (1, 4, 50, 0, 4311810304);");
    // What the row callback below gathers: how often it ran, the column count, the first column's
    // name and the last column's text from the latest row.
    struct Rows
    {
        int m_calls = 0;
        int m_columns = 0;
        std::string m_firstName;
        std::string m_lastValue;
    };
    // The lambda captures nothing, so it converts to the plain function pointer a SQLite callback
    // needs, and its state travels through the void pointer instead. SQLite passes a null pointer
    // for a NULL cell, which a std::string cannot take; the rows inserted above contain none.
    auto collect = [](void* a_data, int a_columns, char** a_values, char** a_names) {
        Rows& rows = *static_cast<Rows*>(a_data);
        ++rows.m_calls;
        rows.m_columns = a_columns;
        rows.m_firstName = a_names[0];
        rows.m_lastValue = a_values[a_columns - 1];
        // Zero asks for the next row; any other value makes SQLite abort the query.
        return 0;
    };
    {
        testing::internal::CaptureStderr();
        SqlDB db("build/gameDB.db");
        bool open = db;
        EXPECT_TRUE(open);
        Rows rows;
        EXPECT_TRUE(db.execute("select * from patterns", collect, &rows));
        // The misspelt statement fails while it is being parsed, so the callback does not run
        // again and the counts below still describe the first query.
        EXPECT_FALSE(db.execute("selec * from patterns", collect, &rows));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "SQL error: near \"selec\": syntax error\n");
        EXPECT_EQ(rows.m_calls, 2);
        EXPECT_EQ(rows.m_columns, 5);
        EXPECT_EQ(rows.m_firstName, "id");
        EXPECT_EQ(rows.m_lastValue, "4311810304");
    }
    {
        testing::internal::CaptureStderr();
        // The folder "missing" does not exist, so SQLite cannot create the file there and the open
        // itself fails.
        SqlDB db("missing/gameDB.db");
        bool open = db;
        EXPECT_FALSE(open);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't open database: unable to open database file\n");
    }
}

TEST(GameDB, ErrorPaths)
{
    struct Case
    {
        const char* name;
        std::string sql;  // empty: no database is made
        bool ok;
        size_t patterns, assets;
        std::string errors;
    };
    const std::string onePattern = "insert into patterns values (0, 3, 25, 0, 4311810048);";
    // SQLite's text for a query whose row callback returned nonzero. Callbacks run per row, so the
    // cases expecting it insert a row of the layout to be refused.
    const std::string abort = "SQL error: query aborted\n";
    // Patterns load before assets, and a failure in the assets leaves the patterns in place: those
    // cases expect one pattern and no asset together with a false result.
    const Case cases[] = {
        {"empty patterns table", std::string(c_patternsTable) + c_assetsTable, true, 0, 0, ""},
        {"sixth column",
         "create table patterns (id int, tiles int, score int, position int, length int, extra int);" +
             std::string(c_assetsTable) + "insert into patterns values (0, 3, 25, 0, 4311810048, 9);",
         false, 0, 0, abort},
        {"four columns",
         "create table patterns (id int, tiles int, score int, position int);" + std::string(c_assetsTable) +
             "insert into patterns values (0, 3, 25, 0);",
         false, 0, 0, abort},
        {"first column not named id",
         "create table patterns (key int, tiles int, score int, position int, length int);" +
             std::string(c_assetsTable) + "insert into patterns values (0, 3, 25, 0, 4311810048);",
         false, 0, 0, abort},
        {"no patterns table", c_assetsTable, false, 0, 0, "SQL error: no such table: patterns\n"},
        {"no assets table", c_patternsTable + onePattern, false, 1, 0, "SQL error: no such table: assets\n"},
        {"asset with a third column",
         std::string(c_patternsTable) + "create table assets (id int, name text, size int);" + onePattern +
             "insert into assets values (0, 'a', 1);",
         false, 1, 0, abort},
        {"asset first column not named id",
         std::string(c_patternsTable) + "create table assets (key int, name text);" + onePattern +
             "insert into assets values (0, 'a');",
         false, 1, 0, abort},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One working directory per case; "create table" would fail on a file that still held the
        // previous case's tables.
        TempWorkDir dir;
        makeDatabase(c.sql);
        GameDB gameDB;
        LoadResult result = load(gameDB);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(gameDB.m_patterns.size(), c.patterns);
        EXPECT_EQ(gameDB.m_assets.size(), c.assets);
        EXPECT_EQ(result.errors, c.errors);
    }
}

TEST(GameDB, MissingFileInExistingDirectoryLeavesAnEmptyFile)
{
    TempWorkDir dir;
    fs::create_directory("build");
    GameDB gameDB;
    // A leftover entry, to show that a failing load also empties the list.
    gameDB.m_patterns.push_back(Pattern{9, 3, 25, 0, 0});
    LoadResult result = load(gameDB);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errors, "SQL error: no such table: patterns\n");
    EXPECT_TRUE(gameDB.m_patterns.empty());
    EXPECT_TRUE(fs::exists("build/gameDB.db"));
    // Opening creates the file, but SQLite writes its header only with the first change to the
    // database, so the length stays zero.
    EXPECT_EQ(fs::file_size("build/gameDB.db"), 0u);
}

TEST(GameDB, MissingDirectoryCannotBeOpened)
{
    TempWorkDir dir;
    GameDB gameDB;
    // Here the open itself fails, and even then the entry from before must be gone.
    gameDB.m_assets.push_back(Asset{1, "stale"});
    LoadResult result = load(gameDB);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errors, "Can't open database: unable to open database file\n");
    EXPECT_TRUE(gameDB.m_patterns.empty());
    EXPECT_TRUE(gameDB.m_assets.empty());
}

TEST(GameDB, RandomBytesFailCleanly)
{
    TempWorkDir dir;
    fs::create_directory("build");
    std::string bytes;
    // A fixed seed gives the same bytes on each run with a given C library, so a failure can be
    // repeated.
    srand(17);
    for (int i = 0; i < 8192; ++i)
        bytes += char(rand() & 0xff);
    ASSERT_TRUE(writeFile("build/gameDB.db", bytes));
    GameDB gameDB;
    LoadResult result = load(gameDB);
    EXPECT_FALSE(result.ok);
    // The error comes from the first query and not from the open, because SQLite does not read the
    // file header until it needs the contents.
    EXPECT_EQ(result.errors, "SQL error: file is not a database\n");
    EXPECT_TRUE(gameDB.m_patterns.empty());
}

// The builder is run as the build runs it: gamedbbuild <listing> <out.db>.
struct BuilderRun
{
    int status;
    std::string errors;
};

// Runs the builder on the given text and returns its exit status with what it wrote to stderr.
// Output goes to out.db in the working directory, so a file already there takes part in the test.
BuilderRun runBuilder(const std::string& a_listing)
{
    // ASSERT works only in functions returning void, so EXPECT is used here and the run goes ahead
    // even after a failed write.
    EXPECT_TRUE(writeFile("listing.txt", a_listing));
    // The single quotes keep a path containing spaces as one shell word.
    int status = commandStatus("'" + binaryPath("gamedbbuild") + "' listing.txt out.db 2> errors.txt");
    return {status, readFile("errors.txt")};
}

TEST(GameDBBuild, WritesBothTables)
{
    TempWorkDir dir;
    BuilderRun run = runBuilder("id int primary key, tiles int, score int, position int, length int\n"
                                "0, 3, 25, 0, 4311810048\n"
                                "1, 3, 25, 0, 12884901888\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_FALSE(fs::exists("out.db.partial"));
    fs::create_directory("build");
    // The builder writes where it is told, while load() reads the default path, so the result is
    // moved there.
    fs::rename("out.db", "build/gameDB.db");
    GameDB gameDB;
    ASSERT_TRUE(load(gameDB).ok);
    // Both lengths are above 2^32 = 4294967296, so a value cut to 32 bits on its way through the
    // builder, the file or the loader would show here.
    const std::vector<std::vector<long long>> expected = {{0, 3, 25, 0, 4311810048LL}, {1, 3, 25, 0, 12884901888LL}};
    EXPECT_EQ(patternRows(gameDB), expected);
    // The listing describes patterns only, so the assets found here were added by the builder
    // itself.
    ASSERT_FALSE(gameDB.m_assets.empty());
    EXPECT_EQ(gameDB.m_assets[0].m_name, "data/grid.png");
}

TEST(GameDBBuild, RefusesBadListingsAndKeepsTheOldDatabase)
{
    const std::string header = "id int primary key, tiles int, score int, position int, length int\n";
    struct Case
    {
        const char* name;
        std::string listing;
        std::string message;  // part of what the builder prints
    };
    // The messages count lines from 1 with the header as the first, so a bad second row is
    // reported at listing.txt:3. The score bound is inclusive: 1000001 is refused as above
    // 1000000. The duplicate id is caught by the table's primary key, hence SQLite's own wording.
    const Case cases[] = {
        {"empty listing", "", "is empty"},
        {"SQL in the column definitions", "id int); drop table assets; --\n", "listing.txt:1: column definitions"},
        {"quote in the column definitions", "id int, name text default 'x'\n", "listing.txt:1: column definitions"},
        {"empty column definition", "id int,, tiles int\n", "listing.txt:1: column definitions"},
        {"row with too few values", header + "0, 3, 25, 0, 4311810048\n1, 3, 25\n", "listing.txt:3: malformed row"},
        {"row with text", header + "0, 3, 25, 0, 'x'\n", "listing.txt:2: malformed row"},
        {"patterntool error line", header + "expecting a deliminator in input\n", "listing.txt:2: malformed row"},
        {"number beyond 64 bits", header + "0, 3, 25, 0, 99999999999999999999\n", "listing.txt:2: malformed row"},
        {"duplicate id", header + "0, 3, 25, 0, 1\n0, 3, 25, 0, 2\n", "UNIQUE constraint failed"},
        {"score above the bound", header + "0, 3, 1000001, 0, 1\n", "listing.txt:2: score 1000001 is above 1000000"},
        {"negative score", header + "0, 3, -1, 0, 1\n", "listing.txt:2: score -1 is below 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempWorkDir dir;
        // The old content is plain text and not a database, so a refused build must leave these
        // exact bytes as they are.
        ASSERT_TRUE(writeFile("out.db", "previous"));
        BuilderRun run = runBuilder(c.listing);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_EQ(readFile("out.db"), "previous");
        EXPECT_FALSE(fs::exists("out.db.partial"));
    }
}

TEST(GameDBBuild, KeepsTheSheetsNamesDrawingsAndDigestBesideTheGamesTables)
{
    TempWorkDir dir;
    // Text after a line of dashes names the drawing above it, and bare dashes leave it unnamed.
    // One line ends in "\r\n" to show that the carriage return does not become part of the name.
    const std::string sheet = "XXX\n--- three across\r\nX\nX\nX\n-----\n";
    ASSERT_TRUE(writeFile("sheet.txt", sheet));
    ASSERT_TRUE(writeFile("listing.txt", "id int primary key, tiles int, score int, position int, length int\n"
                                         "0, 3, 25, 0, 4311810048\n"
                                         "1, 3, 25, 0, 12884901888\n"));
    ASSERT_EQ(commandStatus("'" + binaryPath("gamedbbuild") + "' listing.txt out.db sheet.txt"), 0);

    SheetLooks looks;
    std::string error;
    ASSERT_TRUE(readPatternLooks("out.db", looks, error)) << error;
    EXPECT_EQ(looks.m_sheet, "sheet.txt");
    // The digest covers the sheet's bytes as they are, carriage return included, not the parsed
    // drawings.
    EXPECT_EQ(looks.m_sha256, sha256Hex(sheet));
    ASSERT_EQ(looks.m_looks.size(), 2u);
    EXPECT_EQ(looks.m_looks[0].m_name, "three across");
    // Drawings are padded with dots to five lines of five marks, so the one-line "XXX" comes back
    // as a full square. Looks pair with listing rows in order: the first drawing belongs to id 0.
    EXPECT_EQ(looks.m_looks[0].m_drawing, "XXX..\n.....\n.....\n.....\n.....");
    EXPECT_EQ(looks.m_looks[1].m_name, "");
    EXPECT_EQ(looks.m_looks[1].m_drawing, "X....\nX....\nX....\n.....\n.....");
    // ASSERT, because the next line dereferences the result.
    ASSERT_NE(findLook(looks, 1), nullptr);
    EXPECT_EQ(findLook(looks, 1)->m_id, 1);
    EXPECT_EQ(findLook(looks, 2), nullptr);

    // The game's own tables and their loading are as they were.
    GameDB gameDB;
    // Captured by hand, since load() knows only the default path.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadGameDB(gameDB, "out.db"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(gameDB.m_patterns.size(), 2u);
    EXPECT_EQ(gameDB.m_assets.size(), 10u);

    // The build's own database carries the shipped sheet.
    ASSERT_TRUE(readPatternLooks(binaryPath("gameDB.db").c_str(), looks, error)) << error;
    EXPECT_EQ(looks.m_sheet, "tools/patterns.txt");
    EXPECT_EQ(looks.m_sha256, sha256Hex(readFile(sourcePath("tools/patterns.txt"))));
    EXPECT_EQ(looks.m_looks.size(), 15u);
    EXPECT_EQ(looks.m_looks[0].m_name, "line of five, across");
}

TEST(GameDBBuild, LooksReadBackOnlyWhenWhole)
{
    struct Case
    {
        const char* what;
        std::string sql;  // after a valid patterns and assets table
        const char* error;  // null: read, with no looks
    };
    const std::string sheet = "create table sheet (name text, sha256 text); insert into sheet values ('a', 'b');";
    const std::string looks = "create table pattern_looks (id int primary key, name text, drawing text);";
    // Rows are counted from 1 in the messages. The "\n" inside the SQL strings is a real line
    // break by the time SQLite sees it, and 'zero' stays text in an int column because it does not
    // read as a number.
    const Case cases[] = {
        {"built without a sheet", "", nullptr},
        {"a drawing of four lines", sheet + looks + "insert into pattern_looks values (0, 'n', 'XXX..\n.....\n.....\n.....');",
         "row 1: the drawing is not five lines"},
        {"a drawing with other marks", sheet + looks + "insert into pattern_looks values (0, 'n', 'OOO..\n.....\n.....\n.....\n.....');",
         "row 1: the drawing is not five lines"},
        {"a text id", sheet + looks + "insert into pattern_looks values ('zero', 'n', 'XXX..\n.....\n.....\n.....\n.....');",
         "row 1: the id is not an integer"},
        {"a NULL name", sheet + looks + "insert into pattern_looks values (0, NULL, 'XXX..\n.....\n.....\n.....\n.....');",
         "row 1: the name is not text"},
        {"no sheet row", "create table sheet (name text, sha256 text);" + looks, "table \"sheet\" row 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempWorkDir dir;
        makeDatabase(std::string(c_patternsTable) + c_assetsTable + "insert into patterns values (0, 3, 25, 0, 1);" +
                     c.sql);
        SheetLooks read;
        std::string error;
        // A database without the sheet tables is a success with no looks; a half-filled one is an
        // error.
        EXPECT_EQ(readPatternLooks("build/gameDB.db", read, error), c.error == nullptr);
        // Checked for both outcomes: a failed read must not hand back the rows it had accepted.
        EXPECT_TRUE(read.m_looks.empty());
        if (c.error)
        {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

// Builds of one file at the same time each write a temporary of their own.
TEST(GameDBBuild, ConcurrentBuildsOfOneFileAllSucceed)
{
    TempWorkDir dir;
    std::string listing = "id int primary key, tiles int, score int, position int, length int\n";
    for (int i = 0; i < 300; ++i)
        listing += std::to_string(i) + ", 3, 25, 0, 4311810048\n";
    ASSERT_TRUE(writeFile("listing.txt", listing));
    // Builds a shell line of six background jobs, each "(gamedbbuild ... || echo failed >>
    // failures) &". A bare "wait" returns 0 whatever the jobs returned, so a failing build is
    // noticed through the file "failures".
    std::string command;
    for (int i = 0; i < 6; ++i)
        command += "('" + binaryPath("gamedbbuild") + "' listing.txt out.db || echo failed >> failures) & ";
    ASSERT_EQ(commandStatus("(" + command + "wait) 2> errors.txt"), 0);
    EXPECT_FALSE(fs::exists("failures")) << readFile("errors.txt");
    GameDB gameDB;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(loadGameDB(gameDB, "out.db"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(gameDB.m_patterns.size(), 300u);
    int left = 0;
    // rfind at position 0 tests for a prefix. The dot at the end of "out.db." leaves out.db itself
    // uncounted, and each match adds 1.
    for (const auto& entry : fs::directory_iterator("."))
        left += entry.path().filename().string().rfind("out.db.", 0) == 0;
    EXPECT_EQ(left, 0) << "no temporary left behind";
}

TEST(GameDB, LoadsFromAGivenPathOnly)
{
    TempWorkDir dir;
    fs::copy_file(binaryPath("gameDB.db"), "rules.db");

    GameDB fromPath;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadGameDB(fromPath, "rules.db"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Loading from a given path must not touch the default one, where an open would need this
    // folder.
    EXPECT_FALSE(fs::exists("build"));

    // The second directory takes over while the first is still in scope; fromPath is already in
    // memory, so it no longer needs rules.db.
    TempWorkDir built(TempWorkDir::WithGameFiles);
    GameDB fromBuild;
    ASSERT_TRUE(load(fromBuild).ok);
    EXPECT_EQ(patternRows(fromPath), patternRows(fromBuild));
}

TEST(GameDBCheck, SaysWhyADatabaseCannotGiveThePatterns)
{
    // Lambdas below hold this by reference, so it must outlive the cases; being declared before
    // them ensures that.
    const std::string good = std::string(c_patternsTable) + c_assetsTable +
                             "insert into patterns values (0, 3, 25, 0, 4311810048);";
    struct Case
    {
        const char* what;
        // A function rather than SQL text, because some cases need a folder, a FIFO or damaged
        // bytes that no SQL could produce.
        std::function<void()> make;
        const char* problem;  // null: usable
    };
    // SQLite keeps 'many' as text and 3.5 as a real in int columns, since neither converts to an
    // integer without loss, so these cells reach the check with their own types. Each follows one
    // good row and is therefore reported as row 2.
    const Case cases[] = {
        {"the built database", [&] { makeDatabase(good); }, nullptr},
        {"missing", [] { fs::create_directory("build"); }, "missing"},
        {"empty", [] { fs::create_directory("build"), writeFile("build/gameDB.db", ""); }, "empty"},
        {"random bytes",
         [] {
             fs::create_directory("build");
             writeFile("build/gameDB.db", std::string(4096, '\x5a'));
         },
         "file is not a database"},
        {"truncated",
         [&] {
             // The 100000-byte blob spreads the file over many pages, so cutting it in half leaves
             // an intact header but loses pages that header counts.
             makeDatabase(good + "insert into patterns select id + 1, tiles, score, position, length from patterns;"
                                 "create table padding (x text); insert into padding values (zeroblob(100000));");
             std::string bytes = readFile("build/gameDB.db");
             writeFile("build/gameDB.db", bytes.substr(0, bytes.size() / 2));
         },
         "malformed"},
        {"a folder", [] { fs::create_directories("build/gameDB.db"); }, "not a regular file"},
        {"a FIFO",
         [] {
             // A plain open of a FIFO for reading blocks until something writes to it, so the
             // file's type has to be found out before it is opened.
             fs::create_directory("build");
             mkfifo("build/gameDB.db", 0600);
         },
         "not a regular file"},
        {"no table patterns", [&] { makeDatabase(c_assetsTable); }, "no table \"patterns\""},
        {"the wrong columns", [&] { makeDatabase("create table patterns (id int, tiles int);"); },
         "table \"patterns\" has the columns id, tiles; expected id, tiles, score, position, length"},
        {"no pattern", [&] { makeDatabase(std::string(c_patternsTable) + c_assetsTable); },
         "table \"patterns\" holds no pattern"},
        {"a text cell", [&] { makeDatabase(good + "insert into patterns values (1, 3, 'many', 0, 1);"); },
         "table \"patterns\" row 2: score is text, not an integer"},
        {"a NULL cell", [&] { makeDatabase(good + "insert into patterns values (1, 3, 25, NULL, 1);"); },
         "table \"patterns\" row 2: position is NULL, not an integer"},
        {"a real cell", [&] { makeDatabase(good + "insert into patterns values (1, 3.5, 25, 0, 1);"); },
         "table \"patterns\" row 2: tiles is a real number, not an integer"},
        {"more patterns than the limit",
         [&] {
             // The recursion starts at 0 and adds i + 1 while i is below the limit, so it yields 0
             // to 1000, which is 1001 rows: one more than the 1000 allowed.
             makeDatabase(std::string(c_patternsTable) + c_assetsTable +
                          "with recursive n(i) as (select 0 union all select i + 1 from n where i < " +
                          std::to_string(c_maxPatterns) +
                          ") insert into patterns select i, 3, 25, 0, 4311810048 from n;");
         },
         "table \"patterns\" holds more than 1000 patterns"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempWorkDir dir;
        c.make();
        // Taken before the check, so the "missing" case can show that checking does not create the
        // file as an ordinary SQLite open would.
        const bool existed = fs::exists(fs::symlink_status("build/gameDB.db"));
        std::string problem;
        EXPECT_EQ(checkGameDB("build/gameDB.db", problem), c.problem == nullptr);
        if (c.problem)
        {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
        EXPECT_EQ(fs::exists(fs::symlink_status("build/gameDB.db")), existed) << "read-only: nothing created";
    }
}

TEST(GameDBCheck, TheGameStopsWithOneLineBeforeAnyWindow)
{
    TempWorkDir dir;
    fs::create_directory("build");
    ASSERT_TRUE(writeFile("build/gameDB.db", ""));
    ASSERT_TRUE(writeFile("out.txt", ""));
    // The dummy video driver needs no display. If the game started after all and kept running,
    // timeout would end it after 20 seconds with status 124, which fails the check for 1.
    const int status = commandStatus("SDL_VIDEODRIVER=dummy timeout 20 '" + binaryPath("swapgrid") + "' > out.txt");
    EXPECT_EQ(status, 1);
    // The whole of standard output is compared, so a second line would fail the test too.
    EXPECT_EQ(readFile("out.txt"), "rule database build/gameDB.db: empty\n");
    EXPECT_FALSE(fs::exists("save.txt")) << "no game was started";
}
