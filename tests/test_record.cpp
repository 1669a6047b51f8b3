// The game's own save step: copies of the game never lower the record on disk, even
// saving at once from two processes; a save file the game could not take as it is survives
// the start-up save beside it; the running game's record is kept when the program ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files.h"
#include "swapgrid_record.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace
{

std::string saveBytes(int a_score, const std::string& a_name)
{
    return "highestScore = " + std::to_string(a_score) + "\nplayerName = " + a_name + "\n";
}

// Runs a_body in a forked child that an alarm ends after five seconds; the child's exit
// status is a_body's result, and what it printed goes to a_printed.
template <typename F>
int runInChild(F a_body, std::string& a_printed)
{
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0)
    {
        close(ends[0]);
        alarm(5);
        int result = 0;
        std::string printed = captureStdout([&] { result = a_body(); });
        if (write(ends[1], printed.data(), printed.size()) < 0)
            _exit(99);
        _exit(result);
    }
    close(ends[1]);
    a_printed.clear();
    char buffer[4096];
    ssize_t got;
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0)
        a_printed.append(buffer, size_t(got));
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

bool dropRoot()
{
    return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0);
}

std::vector<std::string> namesStartingWith(const std::string& a_prefix)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
    {
        std::string name = entry.path().filename().string();
        if (name.rfind(a_prefix, 0) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(SaveRecord, StartUpKeepsAFileItCannotTakeAsItIsAside)
{
    // The window starts in a folder holding the fixture as save.txt; kept says what must
    // then stand beside it (file name, bytes), the record what the window starts with.
    struct Case
    {
        const char* what;
        std::function<void()> plant;
        std::vector<std::pair<std::string, std::string>> kept;
        int record;
        std::string saved;
        const char* said;
    };
    const std::string bom = "\xEF\xBB\xBFhighestScore = 1234\nplayerName = Rook\n";
    const std::string glued = "highestScore=1234\nplayerName = Rook\n";
    const std::string nameFirst = "playerName = Rook Two\nhighestScore = 1234\n";
    const std::string tooLarge = "highestScore = 99999999999\nplayerName = Rook\n";
    const std::string good = saveBytes(1234, "Rook");
    const Case cases[] = {
        {"a byte-order mark", [&] { writeFile("save.txt", bom); }, {{"save.txt.unreadable", bom}}, 0,
         saveBytes(0, ""), "kept as save.txt.unreadable\n"},
        {"no blanks around the equals sign", [&] { writeFile("save.txt", glued); },
         {{"save.txt.unreadable", glued}}, 0, saveBytes(0, ""), "kept as save.txt.unreadable\n"},
        {"the name line first, of two words", [&] { writeFile("save.txt", nameFirst); },
         {{"save.txt.unreadable", nameFirst}}, 0, saveBytes(0, "Rook"), "kept as save.txt.unreadable\n"},
        {"a score too large for an int, which drops the name", [&] { writeFile("save.txt", tooLarge); },
         {{"save.txt.unreadable", tooLarge}}, INT_MAX, saveBytes(INT_MAX, ""), "kept as save.txt.unreadable\n"},
        {"a file the player may not read",
         [&] {
             writeFile("save.txt", good);
             chmod("save.txt", 0200);
         },
         {{"save.txt.unreadable", good}}, 0, saveBytes(0, ""), "kept as save.txt.unreadable\n"},
        {"an earlier file kept aside is not replaced",
         [&] {
             writeFile("save.txt", glued);
             writeFile("save.txt.unreadable", "earlier");
         },
         {{"save.txt.unreadable", "earlier"}, {"save.txt.unreadable.1", glued}}, 0, saveBytes(0, ""),
         "kept as save.txt.unreadable.1\n"},
        {"a file saved by the game is only written back", [&] { writeFile("save.txt", good); }, {}, 1234, good,
         nullptr},
        {"an empty file", [&] { writeFile("save.txt", ""); }, {}, 0, saveBytes(0, ""), nullptr},
        {"no file", [] {}, {}, 0, saveBytes(0, ""), nullptr},
        {"a FIFO is neither read nor waited for", [] { mkfifo("save.txt", 0600); }, {}, 0, "",
         "error saving state\nswapgrid: save.txt cannot be written: not a regular file\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempWorkDir dir(TempWorkDir::WithGameFiles);
        // The fixture is planted and the window runs as a player, for whom permissions
        // count, in a folder the player may write.
        chmod(".", 0777);
        std::string printed;
        int status = runInChild(
            [&] {
                if (!dropRoot())
                    return 3;
                c.plant();
                MyWindow window;
                return window.m_savedState.m_highestScore == c.record ? 0 : 4;
            },
            printed);
        ASSERT_TRUE(WIFEXITED(status)) << "stopped by signal " << WTERMSIG(status) << "\n" << printed;
        if (WEXITSTATUS(status) == 3)
            GTEST_SKIP() << "cannot give up root to test permissions";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the record the window started with";
        chmod("save.txt", 0600);
        if (!c.saved.empty())
        {
            EXPECT_EQ(readFile("save.txt"), c.saved);
        }
        std::vector<std::string> keptNames;
        for (const auto& kept : c.kept)
        {
            EXPECT_EQ(readFile(kept.first), kept.second) << kept.first;
            keptNames.push_back(kept.first);
        }
        EXPECT_EQ(namesStartingWith("save.txt.unreadable"), keptNames);
        if (c.said)
        {
            EXPECT_NE(printed.find(c.said), std::string::npos) << printed;
        }
        else
        {
            EXPECT_EQ(printed.find("save.txt"), std::string::npos) << printed;
        }
    }
}

TEST(SaveRecord, NeverLowersTheRecordOnDisk)
{
    struct Case
    {
        const char* what;
        const char* onDisk;  // null: no file
        SavedState inMemory;
        SavedState after;
    };
    const Case cases[] = {
        {"a higher record on disk is kept with its name", "highestScore = 25\nplayerName = Ann\n", {10, "Bob"},
         {25, "Ann"}},
        {"a lower record on disk is replaced", "highestScore = 5\nplayerName = Ann\n", {10, "Bob"}, {10, "Bob"}},
        {"an equal record keeps the name in memory", "highestScore = 10\nplayerName = Ann\n", {10, "Bob"},
         {10, "Bob"}},
        {"a higher record without a name", "highestScore = 25\n", {10, "Bob"}, {25, ""}},
        {"a file without a record", "playerName = Ann\n", {10, "Bob"}, {10, "Bob"}},
        {"no file", nullptr, {10, "Bob"}, {10, "Bob"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempWorkDir dir;
        if (c.onDisk)
        {
            ASSERT_TRUE(writeFile("save.txt", c.onDisk));
        }
        SavedState state = c.inMemory;
        bool busy = true;
        std::string reason;
        EXPECT_TRUE(saveRecord(state, 5, busy, reason)) << reason;
        EXPECT_FALSE(busy);
        EXPECT_EQ(state.m_highestScore, c.after.m_highestScore);
        EXPECT_EQ(state.m_playerName, c.after.m_playerName);
        EXPECT_EQ(readFile("save.txt"), saveBytes(c.after.m_highestScore, c.after.m_playerName));
    }
}

TEST(SaveRecord, ACopyStartedEarlierDoesNotLowerTheRecordWithNew)
{
    // Copy B starts with 10; copy A then saves a record of 25; B's New must keep 25.
    GameWindow b;
    b.m_window.m_savedState.m_highestScore = 10;
    captureStdout([&] { b.m_window.save(); });
    ASSERT_TRUE(writeFile("save.txt", saveBytes(25, "Ann")));
    captureStdout([&] { b.m_window.newGame(); });
    EXPECT_EQ(readFile("save.txt"), saveBytes(25, "Ann"));
    EXPECT_EQ(b.m_window.m_savedState.m_highestScore, 25);
}

TEST(SaveRecord, TwoProcessesSavingAtOnce)
{
    // Copy A saves a rising record, copy B keeps saving a record of 0 from a fresh state;
    // a reader in this process must only ever see a whole file, and never a lower record.
    TempWorkDir dir;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    auto saver = [&](bool a_rising) {
        fflush(stdout);
        pid_t pid = fork();
        if (pid != 0)
            return pid;
        alarm(10);
        int saves = 0;
        while (std::chrono::steady_clock::now() < until)
        {
            SavedState state{a_rising ? ++saves : 0, a_rising ? "A" : "B"};
            bool busy = false;
            std::string reason;
            if (!saveRecord(state, 2000, busy, reason))
                _exit(1);
            // A game never saves back to back; without a pause one copy could starve the other.
            usleep(1000);
        }
        _exit(0);
    };
    const pid_t a = saver(true);
    const pid_t b = saver(false);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    int highest = INT_MIN;
    int reads = 0;
    int partial = 0;
    int lowered = 0;
    while (std::chrono::steady_clock::now() < until)
    {
        if (!fs::exists("save.txt"))
            continue;
        const std::string bytes = readFile("save.txt");
        ++reads;
        const int score = bytes.size() > 15 ? atoi(bytes.c_str() + 15) : INT_MIN;
        const bool whole = bytes == saveBytes(score, "A") || bytes == saveBytes(score, "B");
        partial += !whole;
        if (whole)
        {
            lowered += score < highest;
            highest = std::max(highest, score);
        }
    }
    int statusA = 0;
    int statusB = 0;
    waitpid(a, &statusA, 0);
    waitpid(b, &statusB, 0);
    EXPECT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0);
    EXPECT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0);
    EXPECT_EQ(partial, 0) << "of " << reads << " reads";
    EXPECT_EQ(lowered, 0) << "of " << reads << " reads";
    EXPECT_GT(highest, 1) << "copy A did save";
    SavedState last{0, ""};
    ASSERT_TRUE(loadState(last));
    EXPECT_GE(last.m_highestScore, highest);
    EXPECT_EQ(last.m_playerName, "A");
}

TEST(SaveRecord, RunningGameBeatingTheRecordIsSavedAtExit)
{
    struct Case
    {
        int record, score;
        std::string after;
    };
    // The file starts with a marker line the game never writes: it stays unless saved.
    const std::string untouched = saveBytes(20, "") + "untouched\n";
    const Case cases[] = {
        {20, 30, saveBytes(30, "")},
        {20, 20, untouched},
        {20, 10, untouched},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.score);
        GameWindow g;
        MyWindow& w = g.m_window;
        w.m_savedState.m_highestScore = c.record;
        w.m_game.m_score = c.score;
        ASSERT_TRUE(writeFile("save.txt", untouched));
        captureStdout([&] { saveRecordAtExit(w); });
        EXPECT_EQ(readFile("save.txt"), c.after);
        EXPECT_EQ(w.m_savedState.m_highestScore, std::max(c.record, c.score));
    }
}

namespace
{
// The lines of a_printed that hold a_part.
int linesWith(const std::string& a_printed, const std::string& a_part)
{
    int count = 0;
    for (size_t at = a_printed.find(a_part); at != std::string::npos; at = a_printed.find(a_part, at + 1))
        ++count;
    return count;
}

uid_t ownerOf(const char* a_path)
{
    struct stat info;
    return lstat(a_path, &info) == 0 ? info.st_uid : uid_t(-1);
}
}  // namespace

TEST(SaveRecord, APlantedLinkIsWrittenThroughOnlyToThePlayersOwnFileOfItsKind)
{
    // The window starts as a player (not root) in a folder open to all, plays a game of 500,
    // starts another, mutes and exits: three saves of the record, one of the settings. A
    // file the game may not replace is left as it was, said once, and the record stays in
    // memory.
    struct Case
    {
        const char* what;
        std::function<void()> asRoot;    // planted before the player starts
        std::function<void()> asPlayer;  // planted by the player
        const char* target;              // the file the link leads to
        std::string after;               // what it holds afterwards ("" : it does not exist)
        const char* said;                // the one line that says why, or null
    };
    const std::string notes = "export PATH=$HOME/bin:$PATH\n";
    const std::string rootSave = saveBytes(7, "Root");
    const std::string rootSettings = "zoom = 3\n";
    const Case cases[] = {
        {"save.txt to the player's own file that is no save file", nullptr,
         [&] {
             writeFile("bashrc", notes);
             symlink("bashrc", "save.txt");
         },
         "bashrc", notes, "swapgrid: save.txt cannot be written: a link to a file that is not a save file\n"},
        {"save.txt to another user's save file open to all",
         [&] {
             writeFile("rootsave", rootSave);
             chmod("rootsave", 0666);
             symlink("rootsave", "save.txt");
         },
         nullptr, "rootsave", rootSave, "swapgrid: save.txt cannot be written: a link to a file of another user\n"},
        {"save.txt to no file", nullptr, [] { symlink("made.txt", "save.txt"); }, "made.txt", "",
         "swapgrid: save.txt cannot be written: a link to a missing file\n"},
        {"save.txt to the player's own save file", nullptr,
         [&] {
             writeFile("real.txt", saveBytes(5, "Ann"));
             symlink("real.txt", "save.txt");
         },
         "real.txt", saveBytes(500, "Ann"), nullptr},
        {"save.txt to the player's own empty file", nullptr,
         [&] {
             writeFile("real.txt", "");
             symlink("real.txt", "save.txt");
         },
         "real.txt", saveBytes(500, ""), nullptr},
        {"settings.txt to the player's own file that is no settings file", nullptr,
         [&] {
             writeFile("bashrc", notes);
             symlink("bashrc", "settings.txt");
         },
         "bashrc", notes, "swapgrid: settings.txt cannot be written: a link to a file that is not a settings file\n"},
        {"settings.txt to another user's settings file open to all",
         [&] {
             writeFile("rootsettings", rootSettings);
             chmod("rootsettings", 0666);
             symlink("rootsettings", "settings.txt");
         },
         nullptr, "rootsettings", rootSettings,
         "swapgrid: settings.txt cannot be written: a link to a file of another user\n"},
        {"settings.txt to the player's own settings file", nullptr,
         [&] {
             writeFile("real.txt", "zoom = 2\n");
             symlink("real.txt", "settings.txt");
         },
         "real.txt", settingsBytes(Settings{2, false, true}), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempWorkDir dir(TempWorkDir::WithGameFiles);
        chmod(".", 0777);
        if (c.asRoot)
            c.asRoot();
        const uid_t ownerBefore = ownerOf(c.target);
        std::string printed;
        int status = runInChild(
            [&] {
                if (!dropRoot())
                    return 3;
                if (c.asPlayer)
                    c.asPlayer();
                MyWindow window;
                window.setBoardDimensions(10, 10);
                window.m_game.m_score = 500;
                window.newGame();
                toggleMute(window);
                saveRecordAtExit(window);
                return window.m_savedState.m_highestScore == 500 ? 0 : 4;
            },
            printed);
        ASSERT_TRUE(WIFEXITED(status)) << "stopped by signal " << WTERMSIG(status) << "\n" << printed;
        if (WEXITSTATUS(status) == 3)
            GTEST_SKIP() << "cannot give up root to test permissions";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the record in memory\n" << printed;
        EXPECT_TRUE(fs::is_symlink(std::string(c.what).rfind("save.txt", 0) == 0 ? "save.txt" : "settings.txt"));
        if (c.after.empty())
        {
            EXPECT_FALSE(fs::exists(c.target));
        }
        else
        {
            EXPECT_EQ(readFile(c.target), c.after);
        }
        if (ownerBefore != uid_t(-1))
        {
            EXPECT_EQ(ownerOf(c.target), ownerBefore);
        }
        if (c.said)
        {
            EXPECT_EQ(linesWith(printed, c.said), 1) << printed;
        }
        else
        {
            EXPECT_EQ(printed.find("cannot be written"), std::string::npos) << printed;
        }
    }
}

TEST(SaveRecord, EverySaveKeepsAFileItCannotTakeAsItIsAside)
{
    // Started on a good save file; while the game runs, something else writes save.txt.
    struct Case
    {
        const char* what;
        std::function<void()> write;
        unsigned long long keptSize;
    };
    const std::string notes = "highestScore = 40\nplayerName = Ann\nremember the milk\n";
    const Case cases[] = {
        {"notes written into it", [&] { writeFile("save.txt", notes); }, notes.size()},
        {"a file far too large to read",
         [] {
             writeFile("save.txt", saveBytes(40, "Ann"));
             truncate("save.txt", 300LL << 20);
         },
         300ULL << 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameWindow g;
        MyWindow& w = g.m_window;
        c.write();
        w.m_game.m_score = 30;
        const std::string printed = captureStdout([&] { w.newGame(); });
        EXPECT_NE(printed.find("save.txt could not be read as it is: kept as save.txt.unreadable\n"), std::string::npos)
            << printed;
        EXPECT_EQ(fs::file_size("save.txt.unreadable"), c.keptSize);
        // What could be read of it still counts: a higher record in it is not lowered.
        const int record = std::string(c.what).rfind("notes", 0) == 0 ? 40 : 30;
        EXPECT_EQ(readFile("save.txt"), saveBytes(record, record == 40 ? "Ann" : ""));
    }
}

TEST(SaveRecord, ASaveThatFailedIsMadeAtExitAndItsReasonSaidOnce)
{
    TempWorkDir dir(TempWorkDir::WithGameFiles);
    chmod(".", 0777);
    // The player's own folder, which the player may make read-only.
    if (geteuid() == 0 && chown(".", 65534, 65534) != 0)
        GTEST_SKIP() << "cannot give the folder to another user";
    std::string printed;
    int status = runInChild(
        [&] {
            if (!dropRoot())
                return 3;
            MyWindow window;
            window.setBoardDimensions(10, 10);
            // The folder is read-only for a moment: the two saves of a record of 500 fail.
            chmod(".", 0555);
            window.m_game.m_score = 500;
            window.newGame();
            window.newGame();
            chmod(".", 0777);
            // The running game does not beat the record: the exit save is still owed.
            window.m_game.m_score = 0;
            saveRecordAtExit(window);
            return 0;
        },
        printed);
    ASSERT_TRUE(WIFEXITED(status)) << printed;
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "cannot give up root to test permissions";
    EXPECT_EQ(readFile("save.txt"), saveBytes(500, ""));
    EXPECT_EQ(linesWith(printed, "error saving state\n"), 2) << printed;
    EXPECT_EQ(linesWith(printed, "error saving state\nswapgrid: save.txt cannot be written: Permission denied\n"), 1)
        << printed;
}

TEST(SaveRecord, ALockHeldByAnotherCopyNeverHoldsUpTheGame)
{
    // Another copy holds both locks (stopped, say): the window starts, deals and plays on;
    // its writes are owed to later frames, made once the lock is free or has been held for
    // about two seconds.
    struct Case
    {
        const char* what;
        bool release;  // the other copy lets go; else two seconds pass
    };
    const Case cases[] = {{"the lock is let go", true}, {"the lock is held on", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempWorkDir dir(TempWorkDir::WithGameFiles);
        FileLock record;
        FileLock settings;
        ASSERT_TRUE(lockFile(record, "save.txt.lock", 0));
        ASSERT_TRUE(lockFile(settings, "settings.txt.lock", 0));
        resetFakePlatform();
        MyWindow w;
        captureStdout([&] { w.setBoardDimensions(10, 10); });
        w.onResize(480, 650);
        EXPECT_FALSE(fs::exists("save.txt"));
        w.m_game.m_score = 300;
        captureStdout([&] {
            w.newGame();
            toggleMute(w);
            for (int frame = 0; frame < 3; ++frame)
                w.onDraw(0, 0, 480, 650);
        });
        EXPECT_TRUE(w.m_playerFiles.m_record.m_waitingForLock);
        EXPECT_TRUE(w.m_playerFiles.m_settings.m_waitingForLock);
        EXPECT_FALSE(fs::exists("save.txt"));
        EXPECT_FALSE(fs::exists("settings.txt"));
        if (c.release)
        {
            unlockFile(record);
            unlockFile(settings);
        }
        else
        {
            w.m_playerFiles.m_record.m_waitStartMs -= 2000;
            w.m_playerFiles.m_settings.m_waitStartMs -= 2000;
        }
        const std::string printed = captureStdout([&] { w.onDraw(0, 0, 480, 650); });
        EXPECT_EQ(printed.find("error"), std::string::npos) << printed;
        EXPECT_FALSE(w.m_playerFiles.m_record.m_waitingForLock);
        EXPECT_EQ(readFile("save.txt"), saveBytes(300, ""));
        EXPECT_EQ(readFile("settings.txt"), settingsBytes(Settings{1, false, true}));
        unlockFile(record);
        unlockFile(settings);
    }
}

TEST(SaveRecord, LeftoversOfInterruptedWritesAreRemovedUnderTheLock)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool removed;
    };
    const Case cases[] = {
        {"save.txt.partial-AbC123", saveBytes(12, "Ann"), true},
        {"save.txt.partial-q9Z8y7", "", true},
        {"save.txt.partial-backup", "my own copy, not a save file\n", false},
        // A player's own copies, save files as they are, whatever their six letters.
        {"save.txt.backup", saveBytes(12, "Ann"), false},
        {"save.txt.AbC123", saveBytes(12, "Ann"), false},
        {"save.txt.partial-Ab12", saveBytes(12, "Ann"), false},
        {"save.txt.partial-Ab12Cd.old", saveBytes(12, "Ann"), false},
        {"settings.txt.partial-Xy12Ab", settingsBytes(Settings{2, false, false}), true},
        {"settings.txt.backup", settingsBytes(Settings{2, false, false}), false},
        {"settings.txt.partial-notes1", "zoom = 2\nthings to do\n", false},
    };
    GameWindow g;
    MyWindow& w = g.m_window;
    for (const Case& c : cases)
        ASSERT_TRUE(writeFile(c.name, c.bytes));
    ASSERT_TRUE(writeFile("real.txt", saveBytes(1, "")));
    fs::create_symlink("real.txt", "save.txt.partial-Link12");
    captureStdout([&] {
        w.newGame();
        toggleMute(w);
    });
    for (const Case& c : cases)
    {
        EXPECT_EQ(fs::exists(c.name), !c.removed) << c.name;
    }
    EXPECT_TRUE(fs::is_symlink("save.txt.partial-Link12")) << "a link is never a leftover";
}

TEST(SaveRecord, SettingsChangedByTwoCopiesBothSurvive)
{
    TempWorkDir dir(TempWorkDir::WithGameFiles);
    resetFakePlatform();
    MyWindow a;
    MyWindow b;
    captureStdout([&] {
        a.setBoardDimensions(10, 10);
        b.setBoardDimensions(10, 10);
    });
    a.create(480, 650);
    b.create(480, 650);
    captureStdout([&] {
        toggleMute(a);
        handleViewKey(b, '=', KeyControl);
    });
    EXPECT_EQ(readFile("settings.txt"), settingsBytes(Settings{2, false, true}));
    // A's next change leaves B's zoom as it is.
    captureStdout([&] { handleViewKey(a, KeyF11, 0); });
    EXPECT_EQ(readFile("settings.txt"), settingsBytes(Settings{2, true, true}));
}
