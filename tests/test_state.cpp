// The save file: its exact bytes, loading by words with its quirks, and saves that fail or
// are interrupted without losing the previous file.
#include "state.h"

#include "testdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// The names in the working directory other than save.txt itself: a save leaves none.
std::vector<std::string> strayFiles()
{
    std::vector<std::string> names;
    // The iterator gives links, folders and FIFOs by name as well as files, so whatever a save
    // leaves behind is listed.
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
    {
        std::string name = entry.path().filename().string();
        if (name != "save.txt")
            names.push_back(name);
    }
    // Directory order is unspecified; sorting lets two lists taken at different times be compared
    // directly.
    std::sort(names.begin(), names.end());
    return names;
}

// Builds the expected text without calling saveState, so the tests that use it do not check the
// writer against itself.
std::string saveBytes(int a_score, const std::string& a_name)
{
    return "highestScore = " + std::to_string(a_score) + "\nplayerName = " + a_name + "\n";
}

// Runs a_body in a forked child, which exits with a_body's result; returns the wait status.
template <typename F>
int runInChild(F a_body)
{
    // Text still in the stdout buffer would be copied into the child and could be printed twice.
    fflush(stdout);
    pid_t pid = fork();
    // _exit leaves without running destructors or exit handlers, so the child does not tear down
    // the test objects it shares by copy with the parent. An exit status keeps 8 bits, so a_body
    // should return a small non-negative number.
    if (pid == 0)
        _exit(a_body());
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}
}  // namespace

TEST(SaveState, WritesExactlyTheTwoLines)
{
    struct Case
    {
        SavedState state;
        std::string bytes;
    };
    // An empty name still leaves the blank after its equals sign. The second text is shorter than
    // the first and goes to the same save.txt, so bytes left over from the earlier save would
    // show.
    const Case cases[] = {
        {{1250, "Rook"}, "highestScore = 1250\nplayerName = Rook\n"},
        {{0, ""}, "highestScore = 0\nplayerName = \n"},
        {{-3, "Rook Two"}, "highestScore = -3\nplayerName = Rook Two\n"},
        {{INT_MAX, "x"}, "highestScore = 2147483647\nplayerName = x\n"},
    };
    TempWorkDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        EXPECT_TRUE(saveState(c.state));
        EXPECT_EQ(readFile("save.txt"), c.bytes);
        EXPECT_TRUE(strayFiles().empty());
    }
}

TEST(SaveState, RoundTrip)
{
    TempWorkDir dir;
    ASSERT_TRUE(saveState(SavedState{1250, "Rook"}));
    SavedState loaded{0, ""};
    EXPECT_TRUE(loadState(loaded));
    EXPECT_EQ(loaded.m_highestScore, 1250);
    EXPECT_EQ(loaded.m_playerName, "Rook");

    // An empty name is not a word: loading keeps the name it had.
    ASSERT_TRUE(saveState(SavedState{0, ""}));
    // The score does change, from 77 to 0, which shows that the file was read and that only the
    // name was left alone.
    SavedState kept{77, "Old"};
    EXPECT_TRUE(loadState(kept));
    EXPECT_EQ(kept.m_highestScore, 0);
    EXPECT_EQ(kept.m_playerName, "Old");
}

TEST(LoadState, ReadsByWords)
{
    // The cases fit a reader that takes words in pairs, a key and any separator, and then a value
    // if the key is known. In "playerName = Rook Two highestScore = 9" the name is Rook, the next
    // pair is "Two highestScore" and the last is "= 9", so the score stays 5. One more word, x,
    // shifts the pairs and the 9 is read.
    struct Case
    {
        const char* what;
        std::string bytes;
        // What a failed number leaves follows stream extraction: text that is no number stores 0,
        // one out of range stores INT_MAX or INT_MIN, and the end of the file before any character
        // leaves the old 5. After any of these failures nothing more is read, so the name stays
        // "Old".
        int score;
        std::string name;
    };
    // Every case starts from the state {5, "Old"}.
    const Case cases[] = {
        {"normal", "highestScore = 1250\nplayerName = Rook\n", 1250, "Rook"},
        {"two-word name", "highestScore = 3\nplayerName = Rook Two\n", 3, "Rook"},
        {"second word of the name is a key, the next word its separator",
         "playerName = Rook Two highestScore = 9\n", 5, "Rook"},
        {"second word of the name then a key", "playerName = Rook Two x highestScore = 9\n", 9, "Rook"},
        {"colon attached to the key", "highestScore: 7\n", 5, "Old"},
        {"colon as its own word", "highestScore : 7\n", 7, "Old"},
        {"any separator word", "highestScore is 4\n", 4, "Old"},
        {"equals attached", "highestScore=7 playerName = Ann\n", 5, "Old"},
        {"both on one line, name first", "playerName = Ann highestScore = 12\n", 12, "Ann"},
        {"spread over lines and blanks", "\n  highestScore\n\n=\t8   \n", 8, "Old"},
        {"repeated key", "highestScore = 1\nplayerName = A\nhighestScore = 2\nplayerName = B\n", 2, "B"},
        {"empty file", "", 5, "Old"},
        {"ends after the separator", "highestScore = ", 5, "Old"},
        {"name missing at the end", "highestScore = 6\nplayerName =\n", 6, "Old"},
        {"key case matters", "HighestScore = 1\nplayername = Zed\n", 5, "Old"},
        {"not a number stops reading", "highestScore = abc\nplayerName = Zed\n", 0, "Old"},
        {"too large stops reading", "highestScore = 99999999999\nplayerName = Zed\n", INT_MAX, "Old"},
        {"too small stops reading", "highestScore = -99999999999\nplayerName = Zed\n", INT_MIN, "Old"},
        {"separator missing: the value is the separator and the next key no number",
         "highestScore 7\nplayerName = Zed\n", 0, "Old"},
        {"negative", "highestScore = -5\n", -5, "Old"},
    };
    TempWorkDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFile("save.txt", c.bytes));
        SavedState state{5, "Old"};
        // True says that the file could be read, not that it held anything: the empty file gives
        // true as well.
        EXPECT_TRUE(loadState(state));
        EXPECT_EQ(state.m_highestScore, c.score);
        EXPECT_EQ(state.m_playerName, c.name);

        // Reading from memory must agree with reading the file in every case, quirks included, so
        // both share one table of results.
        SavedState fromMemory{5, "Old"};
        loadStateFromMemory(fromMemory, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(fromMemory.m_highestScore, c.score) << "from memory";
        EXPECT_EQ(fromMemory.m_playerName, c.name) << "from memory";
    }
}

TEST(LoadState, MissingFileFailsAndChangesNothing)
{
    TempWorkDir dir;
    // Both values differ from zero and empty, so a load that cleared the state before failing
    // would be noticed.
    SavedState state{5, "Old"};
    EXPECT_FALSE(loadState(state));
    EXPECT_EQ(state.m_highestScore, 5);
    EXPECT_EQ(state.m_playerName, "Old");
}

TEST(SaveFileStream, OpensTheSaveFileOrTheGivenPath)
{
    TempWorkDir dir;
    ASSERT_TRUE(writeFile("save.txt", "word"));
    {
        // Without a path the stream opens save.txt, the file written just above.
        SaveFile file(std::ios::in);
        ASSERT_TRUE(file.m_buffer.is_open());
        std::string word;
        file.m_stream >> word;
        EXPECT_EQ(word, "word");
    }
    {
        // The block ends the stream's life before other.txt is read back: what was written may sit
        // in the buffer until the file is closed.
        SaveFile file(std::ios::out, "other.txt");
        ASSERT_TRUE(file.m_buffer.is_open());
        file.m_stream << "written";
    }
    EXPECT_EQ(readFile("other.txt"), "written");
    // A file that cannot be opened is reported through is_open, not by an exception, so callers
    // have to ask.
    SaveFile missing(std::ios::in, "missing.txt");
    EXPECT_FALSE(missing.m_buffer.is_open());
}

// The failures below hold for root too, where file permissions stop nothing.

TEST(SaveStateFailure, SaveFileIsADirectory)
{
    TempWorkDir dir;
    ASSERT_TRUE(fs::create_directory("save.txt"));
    EXPECT_FALSE(saveState(SavedState{1250, "Rook"}));
    // The second save meets whatever the first one left, so a failure that changed the folder
    // would show here.
    EXPECT_FALSE(saveState(SavedState{1250, "Rook"}));
    EXPECT_TRUE(fs::is_directory("save.txt"));
    EXPECT_TRUE(fs::is_empty("save.txt"));
    EXPECT_TRUE(strayFiles().empty());
}

TEST(SaveStateFailure, WritesFailingPartWay)
{
    // Under a 64-byte file size limit, with SIGXFSZ ignored, writes beyond the limit fail
    // with an error: a long name fails part-way, a short one still fits.
    struct Case
    {
        SavedState state;
        bool saved;
    };
    const Case cases[] = {
        {{7, std::string(100000, 'n')}, false},
        {{7, std::string(50, 'n')}, false},
        {{7, "Ann"}, true},
    };
    TempWorkDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state.m_playerName.size());
        const std::string old = saveBytes(1250, "Rook");
        ASSERT_TRUE(writeFile("save.txt", old));
        int status = runInChild([&] {
            // The default action of SIGXFSZ ends the process; ignored, it lets the write return an
            // error that saveState can report.
            signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limit are both lowered, and an ordinary user cannot raise the hard one
            // again, so this belongs in the child and not in the test process.
            rlimit limit{64, 64};
            // A result of 2 keeps a limit that could not be set apart from a save that failed,
            // which is 0.
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 2;
            return saveState(c.state) ? 1 : 0;
        });
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.saved ? 1 : 0);
        // After a failed save the earlier 38 bytes must still be there whole, not cut short or
        // mixed with new ones.
        EXPECT_EQ(readFile("save.txt"), c.saved ? saveBytes(c.state.m_highestScore, c.state.m_playerName) : old);
        EXPECT_TRUE(strayFiles().empty());
    }
}

TEST(SaveStateFailure, SaveFileOrItsDirectoryNotWritable)
{
    // Permissions stop nobody as root, so the saves run in a child that gives root up.
    struct Case
    {
        const char* what;
        bool exists;
        fs::perms filePerms, dirPerms;
        bool saved;
    };
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const fs::perms readWrite = readOnly | fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // Without the execute bits a directory cannot be entered at all, and the cases would fail for
    // that reason instead of for the missing write permission.
    const fs::perms searchable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    // In the second case the directory alone would allow a new file to be renamed over save.txt,
    // since rename does not look at the mode of the file it replaces. The save must be refused all
    // the same. In the last case filePerms is not used, as there is no file.
    const Case cases[] = {
        {"file and directory writable", true, readWrite, readWrite | searchable, true},
        {"file read-only in a writable directory", true, readOnly, readWrite | searchable, false},
        {"no file, directory read-only", false, readOnly, readOnly | searchable, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempWorkDir dir;
        const std::string old = saveBytes(1250, "Rook");
        if (c.exists)
        {
            ASSERT_TRUE(writeFile("save.txt", old));
            fs::permissions("save.txt", c.filePerms);
        }
        fs::permissions(".", c.dirPerms);
        int status = runInChild([&] {
            // The group goes first, because after setuid the process may no longer change it. A
            // run that is not root skips both calls and keeps its own user.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                return 3;
            // Every call fails alike, not only the first.
            const bool first = saveState(SavedState{9, "New"});
            const bool second = saveState(SavedState{9, "New"});
            // The result is 0 or 1 when both saves agree and 4 when they differ, which matches
            // neither expected value.
            return first == second ? int(first) : 4;
        });
        // Access is restored before any check that could leave the test: a parent that is not root
        // needs it to list the folder and remove what is in it.
        fs::permissions(".", fs::perms::owner_all);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 3)
            GTEST_SKIP() << "cannot give up root to test permissions";
        EXPECT_EQ(WEXITSTATUS(status), c.saved ? 1 : 0);
        EXPECT_EQ(fs::exists("save.txt"), c.exists || c.saved);
        // Three outcomes are possible: the new text after a save, the old text after a refused
        // one, and an empty string where there was no file and still is none.
        EXPECT_EQ(readFile("save.txt"), c.saved ? saveBytes(9, "New") : c.exists ? old : "");
        EXPECT_TRUE(strayFiles().empty());
        SavedState loaded{0, ""};
        EXPECT_EQ(loadState(loaded), c.exists || c.saved);
        EXPECT_EQ(loaded.m_highestScore, c.saved ? 9 : c.exists ? 1250 : 0);
    }
}

TEST(SaveStateFailure, KilledWhileSaving)
{
    // A child saves two different states in turn until it is killed at a random moment;
    // save.txt must always be one of the two complete files.
    TempWorkDir dir;
    const SavedState first{1250, "Rook"};
    // The long name makes this write take longer than the other, so more of the random kills fall
    // in the middle of it.
    const SavedState second{31337, std::string(200000, 'z')};
    const std::string firstBytes = saveBytes(first.m_highestScore, first.m_playerName);
    const std::string secondBytes = saveBytes(second.m_highestScore, second.m_playerName);
    // A complete file is there from the start, so a child killed before its first save still
    // leaves one of the two accepted contents.
    ASSERT_TRUE(saveState(first));

    // The seed is fixed, so each run uses the same delays; where a kill lands still depends on
    // scheduling.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayMicroseconds(0, 20000);
    int secondSeen = 0;
    for (int round = 0; round < 60; ++round)
    {
        SCOPED_TRACE(round);
        fflush(stdout);
        pid_t pid = fork();
        // This check also guards the kill below: with a pid of -1, kill would signal every process
        // the user may signal.
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            // The loop has no way out but the signal, so the child never runs on into the parent's
            // part of the test.
            for (;;)
            {
                saveState(first);
                saveState(second);
            }
        }
        usleep(delayMicroseconds(random));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        // Stray files are not checked in this test: SIGKILL gives a process no chance to remove a
        // temporary file it has begun.
        std::string bytes = readFile("save.txt");
        ASSERT_TRUE(bytes == firstBytes || bytes == secondBytes) << bytes.size() << " bytes";
        secondSeen += bytes == secondBytes;
    }
    // The child did get to save: otherwise the rounds above proved nothing.
    EXPECT_GT(secondSeen, 0);
}

TEST(SaveFiles, PlantedLinkedAndSpecialFiles)
{
    // Each case plants its fixture in a fresh folder, saves {9, "New"} twice (every save
    // alike) and loads, all in a child that an alarm ends should anything wait.
    struct Case
    {
        const char* what;
        // std::function is needed because the lambdas capture old and saved, which a plain
        // function pointer cannot do.
        std::function<void()> plant;
        bool saved;
        std::function<void()> check;
    };
    const std::string old = saveBytes(1250, "Rook");
    const std::string saved = saveBytes(9, "New");
    const Case cases[] = {
        {"a link planted at the old fixed temporary name points elsewhere",
         [&] {
             // An ASSERT in a lambda returns from the lambda only, so a fixture that fails here is
             // recorded but the rest of the case still runs.
             ASSERT_TRUE(writeFile("victim", "keep"));
             fs::create_symlink("victim", "save.txt.tmp");
         },
         true, [&] { EXPECT_EQ(readFile("victim"), "keep"); }},
        {"a folder planted at the old fixed temporary name",
         [&] { fs::create_directory("save.txt.tmp"); }, true,
         [&] { EXPECT_TRUE(fs::is_directory("save.txt.tmp")); }},
        {"save.txt links to a file in another folder",
         [&] {
             fs::create_directory("elsewhere");
             ASSERT_TRUE(writeFile("elsewhere/real.txt", old));
             // A relative link target is resolved from the folder that holds the link, so it works
             // from save.txt's place.
             fs::create_symlink("elsewhere/real.txt", "save.txt");
         },
         true,
         [&] {
             // A save that renamed its new file over the link would turn save.txt into a plain
             // file and leave the real one old.
             EXPECT_TRUE(fs::is_symlink("save.txt"));
             EXPECT_EQ(readFile("elsewhere/real.txt"), saved);
             // strayFiles looks only into the working directory, so the folder of the real file is
             // counted separately: one entry means that no temporary file stayed there.
             EXPECT_EQ(std::distance(fs::directory_iterator("elsewhere"), fs::directory_iterator()), 1);
         }},
        {"save.txt links through a second link",
         [&] {
             ASSERT_TRUE(writeFile("real.txt", old));
             fs::create_symlink("real.txt", "middle");
             fs::create_symlink("middle", "save.txt");
         },
         true,
         [&] {
             EXPECT_TRUE(fs::is_symlink("save.txt"));
             // Both links have to survive, so the whole chain is followed to real.txt and not just
             // its first step.
             EXPECT_TRUE(fs::is_symlink("middle"));
             EXPECT_EQ(readFile("real.txt"), saved);
         }},
        {"save.txt links to a missing file: nothing is made where it points",
         [&] { fs::create_symlink("real.txt", "save.txt"); }, false,
         [&] {
             EXPECT_TRUE(fs::is_symlink("save.txt"));
             EXPECT_FALSE(fs::exists("real.txt"));
         }},
        {"save.txt is a link loop", [&] { fs::create_symlink("save.txt", "save.txt"); }, false,
         [&] { EXPECT_TRUE(fs::is_symlink("save.txt")); }},
        {"save.txt is a FIFO", [&] { ASSERT_EQ(mkfifo("save.txt", 0600), 0); }, false,
         [&] { EXPECT_TRUE(fs::is_fifo("save.txt")); }},
        {"save.txt links to a FIFO",
         [&] {
             // Opening a FIFO normally waits for the other end, and nothing here ever opens it, so
             // a save or load that tried would hang until the alarm.
             ASSERT_EQ(mkfifo("fifo", 0600), 0);
             fs::create_symlink("fifo", "save.txt");
         },
         false, [&] { EXPECT_TRUE(fs::is_fifo("fifo")); }},
        {"a replaced file keeps its permissions",
         [&] {
             ASSERT_TRUE(writeFile("save.txt", old));
             // Mode 0640 differs from the 0644 and 0600 that new files get under the common masks
             // 022 and 077, so a replacement that did not take over the old mode would be seen.
             fs::permissions("save.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         },
         true,
         [&] {
             EXPECT_EQ(fs::status("save.txt").permissions(),
                       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempWorkDir dir;
        c.plant();
        // The names are taken after planting and before saving, so the fixture's own files are not
        // counted as strays later.
        const std::vector<std::string> planted = strayFiles();
        int status = runInChild([&] {
            alarm(5);
            const bool first = saveState(SavedState{9, "New"});
            const bool second = saveState(SavedState{9, "New"});
            // The codes 4 and 5 can never equal an expected 0 or 1, so a disagreement between the
            // saves, or between saving and loading, fails the case whatever saved says.
            if (first != second)
                return 4;
            SavedState loaded{0, ""};
            const bool read = loadState(loaded);
            // What was saved loads back; what could not be saved to is not read.
            if (read != first || (read && loaded.m_highestScore != 9))
                return 5;
            return int(first);
        });
        // An ASSERT here ends the whole test, so after one case that hangs the later ones are not
        // run.
        ASSERT_TRUE(WIFEXITED(status)) << "stopped by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), int(c.saved));
        // For a link the check function reads the file at its far end, so the direct comparison is
        // kept for plain files.
        if (c.saved && !fs::is_symlink("save.txt"))
        {
            EXPECT_EQ(readFile("save.txt"), saved);
        }
        // No temporary file is left, and nothing appears beside the fixture.
        EXPECT_EQ(strayFiles(), planted);
        c.check();
    }
}
