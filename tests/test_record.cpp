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
         "save.txt is not a regular file: the game goes on without the record\n"},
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
        EXPECT_TRUE(saveRecord(state));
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
            if (!saveRecord(state))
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
