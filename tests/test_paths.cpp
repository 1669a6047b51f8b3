// The file layout: where data, the database and the record resolve, and that the loaders
// which open them follow the layout rather than the working directory.
#include "canvas.h"
#include "gameDB.h"
#include "paths.h"
#include "state.h"

#include "testdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Restores the build tree's layout and the save file's name after each test.
class PathsTest : public ::testing::Test
{
protected:
    // GoogleTest runs this even when an ASSERT has ended a test body early, so a failed test can't
    // leave its layout to the next one. The layout is state of the whole process, shared by every
    // path function here.
    void TearDown() override
    {
        setFileLayout(FileLayout());
        // Takes no argument, so it works from the layout just set. Each test keeps the same order:
        // setFileLayout first, then placeSaveFile, or saveFileName would still name the previous
        // layout's file.
        placeSaveFile();
    }
};

TEST_F(PathsTest, EachLayoutResolvesEveryKindOfFile)
{
    FileLayout installed;
    // The roots end in a slash because names are appended to them as they are:
    // "/opt/game/share/swapgrid/" plus "data/grid.png". The build tree's roots add nothing, which
    // leaves its paths relative to the working directory.
    installed.m_dataRoot = "/opt/game/share/swapgrid/";
    installed.m_databaseName = "gameDB.db";
    installed.m_recordRoot = "/home/p/.local/share/swapgrid/";
    struct Case
    {
        const char* layoutName;
        FileLayout layout;
        const char* data;
        const char* database;
        const char* save;
        const char* settings;
    } cases[] = {
        {"build tree", FileLayout(), "data/grid.png", "build/gameDB.db", "save.txt", "settings.txt"},
        {"installed", installed, "/opt/game/share/swapgrid/data/grid.png", "/opt/game/share/swapgrid/gameDB.db",
         "/home/p/.local/share/swapgrid/save.txt", "/home/p/.local/share/swapgrid/settings.txt"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layoutName);
        setFileLayout(c.layout);
        placeSaveFile();
        EXPECT_EQ(dataPath("data/grid.png"), c.data);
        // An absolute name is returned unchanged under both layouts; only relative names get the
        // data root in front.
        EXPECT_EQ(dataPath("/elsewhere/a.png"), "/elsewhere/a.png");
        EXPECT_EQ(databasePath(), c.database);
        // saveFileName is a C string, so EXPECT_STREQ compares the text where EXPECT_EQ would
        // compare addresses.
        EXPECT_STREQ(saveFileName, c.save);
        EXPECT_EQ(settingsPath(), c.settings);
    }
}

// A sheet names its image as "data/..."; the image is found under the layout's data root,
// not in the working directory, and the save file lands in the record folder.
TEST_F(PathsTest, LoadersOpenWhatTheLayoutNames)
{
    // The relative paths below resolve inside this temporary folder, which is the working
    // directory until the test moves to "elsewhere".
    TempWorkDir dir;
    fs::create_directories("root/data");
    fs::create_directories("record");
    fs::create_directories("elsewhere");
    fs::copy_file(sourcePath("data/grid.png"), "root/data/grid.png");
    ASSERT_TRUE(writeFile("root/data/one.txt", "data/grid.png\n0 0 32 32\n"));
    fs::create_directories("root/build");
    // This test leaves m_databaseName at its default, so the database has to lie in build/ under
    // the data root.
    fs::copy_file(binaryPath("gameDB.db"), "root/build/gameDB.db");

    FileLayout layout;
    // Both roots are absolute because the working directory changes before they are used; relative
    // ones would point below "elsewhere".
    layout.m_dataRoot = dir.path() + "/root/";
    layout.m_recordRoot = dir.path() + "/record/";
    setFileLayout(layout);
    placeSaveFile();
    // An empty folder: a loader that opened "data/grid.png" relative to it would fail, and a file
    // written there by mistake is caught by the last check.
    fs::current_path("elsewhere");

    SpriteSheet sheet;
    ASSERT_TRUE(loadSpriteSheet(sheet, dataPath("data/one.txt").c_str()));
    // The caller resolved only the sheet's own path. The image name inside the sheet is resolved
    // by the loader, and the width of grid.png shows that it found the right file.
    EXPECT_EQ(sheet.m_image.m_width, 360u);
    ASSERT_EQ(sheet.m_sprites.size(), 1u);

    GameDB gameDB;
    EXPECT_TRUE(loadGameDB(gameDB));
    EXPECT_FALSE(gameDB.m_patterns.empty());

    EXPECT_TRUE(saveState(SavedState{7, "Rook"}));
    EXPECT_EQ(readFile(dir.path() + "/record/save.txt"), "highestScore = 7\nplayerName = Rook\n");
    EXPECT_TRUE(fs::is_empty("."));
}
}  // namespace

namespace
{
// A prefix with the installed data folder beside bin/, as an install or unpacked package has.
struct InstalledPrefix
{
    TempWorkDir m_dir;
    // Built from m_dir, so it must stay declared after it: members are initialised in the order of
    // declaration.
    std::string m_bin = m_dir.path() + "/usr/bin";
    InstalledPrefix()
    {
        fs::create_directories(m_bin);
        // The folder stays empty. Its presence alone makes installedLayout accept the prefix.
        fs::create_directories(m_dir.path() + "/usr/share/swapgrid");
    }
};

TEST_F(PathsTest, InstalledLayoutFromTheExecutablesFolderAndTheEnvironment)
{
    InstalledPrefix prefix;
    const std::string share = prefix.m_dir.path() + "/usr/share/swapgrid/";
    struct Case
    {
        const char* what;
        const char* xdgDataHome;
        const char* home;
        // False when neither variable gives an absolute folder; recordRoot is then empty. For
        // example "data" with "/home/p" falls back to the home folder, while "data" with "home"
        // leaves nothing to use.
        bool kept;
        const char* recordRoot;
    } cases[] = {
        {"XDG_DATA_HOME", "/x/data", "/home/p", true, "/x/data/swapgrid/"},
        {"XDG_DATA_HOME with a trailing slash", "/x/data/", "/home/p", true, "/x/data/swapgrid/"},
        {"no XDG_DATA_HOME", nullptr, "/home/p", true, "/home/p/.local/share/swapgrid/"},
        {"empty XDG_DATA_HOME is ignored", "", "/home/p", true, "/home/p/.local/share/swapgrid/"},
        {"relative XDG_DATA_HOME is ignored", "data", "/home/p", true, "/home/p/.local/share/swapgrid/"},
        {"no usable home", "data", "home", false, ""},
        {"nothing set", nullptr, nullptr, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FileLayout layout;
        // Success means that the data folder was found. It holds in the rows without a record
        // folder too; that result is told by m_recordKept alone.
        ASSERT_TRUE(installedLayout(prefix.m_bin, c.xdgDataHome, c.home, layout));
        EXPECT_EQ(layout.m_dataRoot, share);
        EXPECT_EQ(layout.m_recordKept, c.kept);
        EXPECT_EQ(layout.m_recordRoot, c.recordRoot);
        setFileLayout(layout);
        placeSaveFile();
        EXPECT_EQ(dataPath("data/grid.png"), share + "data/grid.png");
        EXPECT_EQ(databasePath(), share + "gameDB.db");
        // Without a record folder nothing lands in the working directory.
        if (!c.kept)
        {
            // An empty record root also describes the build tree, where save.txt does belong in
            // the working directory. m_recordKept tells the two apart, so saveState must refuse
            // here rather than write to a relative path.
            EXPECT_FALSE(saveState(SavedState{1, "A"}));
            EXPECT_FALSE(fs::exists("save.txt"));
        }
    }

    // The build tree (no data folder beside the executable's) keeps its own layout.
    fs::create_directories("build");
    FileLayout untouched;
    // A value no layout would produce, to show that a refused call leaves the caller's layout as
    // it was.
    untouched.m_dataRoot = "kept/";
    // The folder looked for here is share/swapgrid beside build/, but the prefix has it only under
    // usr/. The next call covers an executable folder that is not known.
    EXPECT_FALSE(installedLayout(prefix.m_dir.path() + "/build", "/x", "/home/p", untouched));
    EXPECT_FALSE(installedLayout("", "/x", "/home/p", untouched));
    EXPECT_EQ(untouched.m_dataRoot, "kept/");
}

TEST_F(PathsTest, WindowsLayoutNeedsTheDataAndTheDatabaseBesideTheExecutable)
{
    TempWorkDir dir;
    const std::string folder = dir.path() + "/swapgrid";
    fs::create_directories(folder + "/data");
    FileLayout untouched;
    untouched.m_dataRoot = "kept/";
    // The build folder of a cross build: no database beside the executable.
    EXPECT_FALSE(windowsInstalledLayout(folder, "/appdata", untouched));
    EXPECT_FALSE(windowsInstalledLayout("", "/appdata", untouched));
    EXPECT_EQ(untouched.m_dataRoot, "kept/");
    // An empty file is enough, since only its presence counts. The temporary stream closes at the
    // end of this statement, so the file exists before the cases run.
    std::ofstream(folder + "/gameDB.db") << "";

    struct Case
    {
        const char* what;
        // An unset variable is passed as an empty string here, not as a null pointer as in the
        // test above.
        const char* appData;
        bool kept;
        std::string recordRoot;
    } cases[] = {
        {"APPDATA", "/appdata", true, "/appdata/swapgrid/"},
        {"APPDATA with a trailing separator", "/appdata/", true, "/appdata/swapgrid/"},
        {"APPDATA unset", "", false, ""},
        {"relative APPDATA", "appdata", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FileLayout layout;
        ASSERT_TRUE(windowsInstalledLayout(folder, c.appData, layout));
        // The data root is the executable's own folder, with no share/ folder beside it, and the
        // database lies directly in it.
        EXPECT_EQ(layout.m_dataRoot, folder + "/");
        EXPECT_EQ(layout.m_databaseName, "gameDB.db");
        EXPECT_EQ(layout.m_recordKept, c.kept);
        EXPECT_EQ(layout.m_recordRoot, c.recordRoot);
    }
}

TEST_F(PathsTest, ExecutableFolderIsTheRunningTests)
{
    // Canonical form resolves symbolic links and drops the trailing slash, so both sides spell the
    // folder alike. The check relies on the test program being built into the folder binaryPath
    // names.
    EXPECT_EQ(executableFolder(nullptr), fs::canonical(binaryPath("")).string());
}

TEST_F(PathsTest, RecordFolderIsMadePrivateOrRefusedWithItsReason)
{
    TempWorkDir dir;
    FileLayout layout;
    layout.m_recordRoot = dir.path() + "/home/.local/share/swapgrid/";
    std::string reason;
    ASSERT_TRUE(makeRecordFolder(layout, reason)) << reason;
    // The whole missing chain has to be private, not just the last folder. Equality with owner_all
    // means mode 0700, with no bit for group or others.
    for (const char* folder : {"/home", "/home/.local", "/home/.local/share", "/home/.local/share/swapgrid"})
        EXPECT_EQ(fs::status(dir.path() + folder).permissions(), fs::perms::owner_all) << folder;
    // The call tests that it can write to the folder, and that test must leave nothing behind.
    EXPECT_TRUE(fs::is_empty(dir.path() + "/home/.local/share/swapgrid"));
    // An existing folder is left as it is.
    fs::permissions(dir.path() + "/home/.local/share/swapgrid", fs::perms::owner_all | fs::perms::group_read);
    EXPECT_TRUE(makeRecordFolder(layout, reason)) << reason;
    EXPECT_EQ(fs::status(dir.path() + "/home/.local/share/swapgrid").permissions(),
              fs::perms::owner_all | fs::perms::group_read);

    ASSERT_TRUE(writeFile("plain", ""));
    struct Case
    {
        const char* what;
        FileLayout layout;
        // A reason starting with "/" opens with the path concerned. Only the start is compared,
        // which leaves the rest of the wording free.
        const char* reasonStart;
    } refused[] = {
        {"a file where the folder should be", FileLayout{"", "", dir.path() + "/plain/", true}, "/"},
        {"a file above it", FileLayout{"", "", dir.path() + "/plain/swapgrid/", true}, "/"},
        {"no home", FileLayout{"", "", "", false}, "no home folder"},
    };
    for (const Case& c : refused)
    {
        // Cleared so that the text of the row before can't satisfy the check below.
        reason.clear();
        EXPECT_FALSE(makeRecordFolder(c.layout, reason)) << c.what;
        // rfind with position 0 tries a match only at the start, so a result of 0 means "begins
        // with".
        EXPECT_EQ(reason.rfind(c.reasonStart, 0), 0u) << c.what << ": " << reason;
    }
    // The default layout keeps its record in the working directory, so there is no folder to make
    // and the call succeeds.
    EXPECT_TRUE(makeRecordFolder(FileLayout(), reason));
}
TEST_F(PathsTest, TheWriteProbeOfTheRecordFolderTouchesNothingPlantedThere)
{
    struct Case
    {
        const char* what;
        // Runs once the row's temporary folder is the working directory and swapgrid/ exists, as
        // its paths are relative.
        std::function<void()> plant;
    };
    // Each row occupies the probe's name with something that opening it carelessly would harm or
    // hang on: writing through the link would change "victim", as its target is resolved from
    // swapgrid/, and opening a FIFO for writing waits for a reader.
    const Case cases[] = {
        {"a link to another file", [] { fs::create_symlink("../victim", "swapgrid/.swapgrid-write-test"); }},
        {"a FIFO", [] { mkfifo("swapgrid/.swapgrid-write-test", 0600); }},
        {"a folder", [] { fs::create_directory("swapgrid/.swapgrid-write-test"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempWorkDir dir;
        ASSERT_TRUE(writeFile("victim", "keep me\n"));
        fs::create_directory("swapgrid");
        c.plant();
        FileLayout layout;
        layout.m_recordRoot = dir.path() + "/swapgrid/";
        // In a child that an alarm ends, should the probe wait on the FIFO.
        fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0)
        {
            // The default action of SIGALRM ends the process, so a probe that hangs shows up below
            // as a signal instead of stopping the whole test run.
            alarm(5);
            std::string reason;
            // _exit skips destructors and exit handlers: the child must neither remove the
            // parent's temporary folder nor go on running tests.
            _exit(makeRecordFolder(layout, reason) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "stopped by signal " << WTERMSIG(status);
        // The occupied name doesn't make the folder unusable; the call still has to succeed.
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(readFile("victim"), "keep me\n");
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator("swapgrid"))
            names.push_back(entry.path().filename().string());
        // Just the planted entry is left: it was not removed, and no probe file under another name
        // stayed behind.
        EXPECT_EQ(names, std::vector<std::string>{".swapgrid-write-test"}) << "the probe is removed at once";
    }
}
}  // namespace

TEST_F(PathsTest, AProgramIsFoundAlongPathAsTheShellFindsIt)
{
    TempWorkDir dir;
    for (const char* folder : {"a", "b", "c", "d"})
        fs::create_directory(folder);
    ASSERT_TRUE(writeFile("a/game", ""));  // not executable
    fs::create_directory("b/game");        // a folder of that name
    ASSERT_TRUE(writeFile("c/game", ""));
    // Lies in the working directory, so it may be found only through an empty entry in the path.
    ASSERT_TRUE(writeFile("game", ""));
    fs::permissions("c/game", fs::perms::owner_all);
    fs::permissions("game", fs::perms::owner_all);
    struct Case
    {
        const char* path;
        std::string found;
    };
    // The first entry holding an executable regular file wins. "a:b:c:d" passes over the plain
    // file in a and the folder in b; in "a::c" the empty entry means the working directory and
    // comes before c; "a:b:d" finds nothing although ./game exists.
    const Case cases[] = {
        {"a:b:c:d", "c/game"},
        {"d:c", "c/game"},
        {"a::c", "./game"},
        {"a:b:d", ""},
        {"", "./game"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(programOnPath("game", c.path), c.found);
    }
    EXPECT_EQ(programOnPath("game", nullptr), "./game") << "PATH unset: an empty PATH";
}
