// The settings file: what it holds, that it loads back, that a line the reader cannot use
// is skipped with a message (a few, then a count) while the rest still loads, that a file it
// cannot use is said once and never waited for, and what a write of one copy keeps of another's.
#include "settings.h"

#include "paths.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Each case is checked in both directions: settingsBytes must give exactly these bytes, and
// loadSettings must turn the same bytes back into equal fields. A new field needs its key in the
// expected text and its own comparison at the end of the loop, or a loss on loading goes unseen.
TEST(Settings, TheFileOfSettingsLoadsBack)
{
    struct Case
    {
        Settings settings;
        std::string bytes;
    };
    // The player's options follow the view's keys, each at its default unless set.
    const std::string defaults = "volume = 5\nfullScreenFill = 0\nfreshDeal = 0\ntileKinds = 12\nscoreFeedback = 0\n"
                                 "keepGame = 0\n";
    // The initialisers are positional, so the order of the fields in Settings matters here. The
    // last case moves every player's option off its default, for example volume from 5 to 1 and
    // tileKinds from 12 to 7, so an option the loader ignored would keep its default and fail.
    const Case cases[] = {
        {{1, false, false}, "zoom = 1\nfullScreen = 0\nmute = 0\n" + defaults},
        {{3, true, false}, "zoom = 3\nfullScreen = 1\nmute = 0\n" + defaults},
        {{c_maxWindowZoom, false, true}, "zoom = 4\nfullScreen = 0\nmute = 1\n" + defaults},
        {{2, true, true, 1, true, true, c_fewestTileKinds, true, true},
         "zoom = 2\nfullScreen = 1\nmute = 1\nvolume = 1\nfullScreenFill = 1\nfreshDeal = 1\ntileKinds = 7\n"
         "scoreFeedback = 1\nkeepGame = 1\n"},
    };
    TempWorkDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(settingsBytes(c.settings), c.bytes);
        // The folder is shared by all the cases, so a write that failed has to end the test: the
        // load would otherwise read the file of the case before.
        ASSERT_TRUE(writeFile("settings.txt", c.bytes));
        // Both flags start opposite to what the file says, so they match afterwards only if the
        // load really set them.
        Settings loaded{2, !c.settings.m_fullScreen, !c.settings.m_mute};
        std::string printed = captureStdout([&] { EXPECT_TRUE(loadSettings(loaded, "settings.txt")); });
        EXPECT_EQ(printed, "");
        EXPECT_EQ(loaded.m_zoom, c.settings.m_zoom);
        EXPECT_EQ(loaded.m_fullScreen, c.settings.m_fullScreen);
        EXPECT_EQ(loaded.m_mute, c.settings.m_mute);
        EXPECT_EQ(loaded.m_volume, c.settings.m_volume);
        EXPECT_EQ(loaded.m_fullScreenFill, c.settings.m_fullScreenFill);
        EXPECT_EQ(loaded.m_freshDeal, c.settings.m_freshDeal);
        EXPECT_EQ(loaded.m_tileKinds, c.settings.m_tileKinds);
        EXPECT_EQ(loaded.m_scoreFeedback, c.settings.m_scoreFeedback);
        EXPECT_EQ(loaded.m_keepGame, c.settings.m_keepGame);
    }
}

TEST(Settings, MissingFileChangesNothingAndSaysNothing)
{
    TempWorkDir dir;
    // Neither value is a default, so a load that reset the settings on its way to failing would
    // show.
    Settings settings{3, true};
    std::string printed = captureStdout([&] { EXPECT_FALSE(loadSettings(settings, "settings.txt")); });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(settings.m_zoom, 3);
    EXPECT_TRUE(settings.m_fullScreen);
}

TEST(Settings, LayoutOfGoodLinesIsFree)
{
    TempWorkDir dir;
    // Blank lines, blanks around the key or none around the sign, tabs and a carriage return
    // before the newline are all accepted without a message.
    ASSERT_TRUE(writeFile("settings.txt", "\n  zoom=2  \r\n\tfullScreen =\t1\n\nmute = 1"));
    Settings settings;
    std::string printed = captureStdout([&] { EXPECT_TRUE(loadSettings(settings, "settings.txt")); });
    EXPECT_EQ(printed, "");
    // The last line needs no newline.
    EXPECT_EQ(settings.m_zoom, 2);
    EXPECT_TRUE(settings.m_fullScreen);
    EXPECT_TRUE(settings.m_mute);
}

TEST(Settings, AKeySetAgainIsSaidAndTheLaterLineWins)
{
    TempWorkDir dir;
    ASSERT_TRUE(writeFile("settings.txt", "zoom = 2\nmute = 1\nzoom = 3\nzoom = 4\n"));
    Settings settings;
    std::string printed = captureStdout([&] { EXPECT_TRUE(loadSettings(settings, "settings.txt")); });
    EXPECT_EQ(printed, "settings.txt:3: zoom set again: this line wins over line 1\n"
                       "settings.txt:4: zoom set again: this line wins over line 3\n");
    EXPECT_EQ(settings.m_zoom, 4);
    EXPECT_TRUE(settings.m_mute);
}

TEST(Settings, ManySkippedLinesAreSaidAsOneCount)
{
    // A file of garbage says a few lines, not one per line of it.
    struct Case
    {
        int badLines;
        std::string tail;  // what is said after the first five
    };
    // The first five bad lines get a message each and the rest one count: 5 leave nothing over, 6
    // leave 1, and 5000 leave 5000 - 5 = 4995.
    const Case cases[] = {
        {5, ""},
        {6, "settings.txt: 1 more lines ignored\n"},
        {5000, "settings.txt: 4995 more lines ignored\n"},
    };
    TempWorkDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.badLines);
        std::string bytes = "zoom = 2\n";
        for (int i = 0; i < c.badLines; ++i)
            bytes += "junk\n";
        // The good line after the junk shows that reading goes on once the messages have stopped.
        ASSERT_TRUE(writeFile("settings.txt", bytes + "mute = 1\n"));
        Settings settings;
        std::string printed = captureStdout([&] { EXPECT_TRUE(loadSettings(settings, "settings.txt")); });
        std::string said;
        for (int line = 2; line <= 6; ++line)
            said += "settings.txt:" + std::to_string(line) + ": ignored, not a key = value line\n";
        EXPECT_EQ(printed, said + c.tail);
        EXPECT_EQ(settings.m_zoom, 2);
        EXPECT_TRUE(settings.m_mute);
    }
}

TEST(Settings, AFileThatCannotBeUsedIsSaidOnceAndNeverWaitedFor)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*plant)();
        const char* said;
    };
    // The size limit is met from just above: "zoom = 2\n" is 9 bytes and the padding is the limit
    // less 8, which makes 65536 + 1. Both oversized files begin with a usable line, so a loader
    // that read just the start would change zoom and be caught.
    const Case cases[] = {
        {"a folder", [] { fs::create_directory("settings.txt"); },
         "settings.txt: not a regular file: the settings start from their defaults\n"},
        {"a FIFO", [] { mkfifo("settings.txt", 0600); },
         "settings.txt: not a regular file: the settings start from their defaults\n"},
        {"a large sparse file, never read whole",
         [] {
             // truncate needs a file that exists, so it is written first and then stretched to 1
             // GiB without storing the added bytes.
             writeFile("settings.txt", "zoom = 2\n");
             truncate("settings.txt", 1LL << 30);
         },
         "settings.txt: larger than 65536 bytes: the settings start from their defaults\n"},
        {"one byte too many",
         [] { writeFile("settings.txt", "zoom = 2\n" + std::string(c_recordFileLimit - 8, ' ')); },
         "settings.txt: larger than 65536 bytes: the settings start from their defaults\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempWorkDir dir;
        c.plant();
        // In a child that an alarm ends, should anything wait on the FIFO.
        fflush(stdout);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        // The flush before this leaves the child an empty copy of the stdout buffer. Text still
        // pending there would be sent into the pipe by the child's own flush and end up in
        // printed.
        const pid_t pid = fork();
        if (pid == 0)
        {
            // SIGALRM ends a child that hangs. That closes its end of the pipe, so the parent's
            // read loop finishes too and the wait status tells of the signal.
            alarm(5);
            dup2(ends[1], 1);
            Settings settings;
            const bool loads = loadSettings(settings, "settings.txt");
            // _exit does not flush stdio, so without this the messages would be lost.
            fflush(stdout);
            // Bit 1 says the load claimed success and bit 2 that zoom left its default of 1, so
            // only 0 means that nothing was loaded.
            _exit((loads ? 1 : 0) | (settings.m_zoom != 1 ? 2 : 0));
        }
        // The parent has to drop its own write end, or read would never report the end of the
        // data.
        close(ends[1]);
        std::string printed;
        char buffer[4096];
        ssize_t got;
        // The pipe is emptied before waitpid: a child that printed more than the pipe holds would
        // block, and the two would wait for each other.
        while ((got = read(ends[0], buffer, sizeof buffer)) > 0)
            printed.append(buffer, size_t(got));
        close(ends[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "the child was stopped by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "nothing loaded";
        EXPECT_EQ(printed, c.said);
    }
}

TEST(Settings, AWriteChangesOnlyTheKeysThisCopyChanged)
{
    struct Case
    {
        const char* what;
        Settings base;  // as this copy read the file
        Settings now;   // as the player set them here since
        std::string held;  // the file as another copy left it
        std::string written;
    };
    // A key whose value differs between base and now takes the one from now. Any other key takes
    // what held says, or its default if held has no usable line for it. With no file, zoom is 3 in
    // both base and now, so it was not changed here and is written as 1, not 3.
    const Case cases[] = {
        {"another copy zoomed, this one muted", {1, false, false}, {1, false, true}, settingsBytes(Settings{3, false, false}),
         settingsBytes(Settings{3, false, true})},
        {"both changed the same key: this write wins", {1, false, false}, {2, false, false},
         settingsBytes(Settings{3, false, false}), settingsBytes(Settings{2, false, false})},
        {"no file: the defaults for the keys not changed", {3, true, false}, {3, true, true}, "",
         settingsBytes(Settings{1, false, true})},
        {"lines of the file that cannot be used give the defaults", {1, false, false}, {1, true, false},
         "zoom = 9\nsize = 3\nmute = 1\n", settingsBytes(Settings{1, true, true})},
        {"a key the file lacks", {1, false, false}, {1, false, true}, "zoom = 2\n",
         settingsBytes(Settings{2, false, true})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The whole text is compared, so the order of the keys and the options that no case
        // touches are checked as well.
        EXPECT_EQ(mergedSettingsBytes(c.now, c.base, c.held), c.written);
    }
}


TEST(Settings, EachBadLineIsSkippedWithOneMessage)
{
    struct Case
    {
        const char* line;
        const char* message;
    };
    // The value must be one whole number with nothing after it, so "2x" and "2 3" are refused
    // rather than read as 2. A number too large for any integer type gets the same range message.
    // Keys match whole and by case: "volumes" and "Zoom" are unknown.
    const Case cases[] = {
        {"zoom 2", "ignored, not a key = value line"},
        {"= 2", "ignored, not a key = value line"},
        {"volumes = 3", "ignored, unknown setting \"volumes\""},
        {"Zoom = 2", "ignored, unknown setting \"Zoom\""},
        {"zoom = 0", "ignored, zoom takes a whole number from 1 to 4"},
        {"zoom = 5", "ignored, zoom takes a whole number from 1 to 4"},
        {"zoom = -1", "ignored, zoom takes a whole number from 1 to 4"},
        {"zoom = 2x", "ignored, zoom takes a whole number from 1 to 4"},
        {"zoom = ", "ignored, zoom takes a whole number from 1 to 4"},
        {"zoom = 2 3", "ignored, zoom takes a whole number from 1 to 4"},
        {"zoom = 99999999999999999999", "ignored, zoom takes a whole number from 1 to 4"},
        {"zoom = -", "ignored, zoom takes a whole number from 1 to 4"},
        {"fullScreen = yes", "ignored, fullScreen takes a whole number from 0 to 1"},
        {"fullScreen = 2", "ignored, fullScreen takes a whole number from 0 to 1"},
        {"volume = 0", "ignored, volume takes a whole number from 1 to 5"},
        {"tileKinds = 6", "ignored, tileKinds takes a whole number from 7 to 12"},
        {"tileKinds = 13", "ignored, tileKinds takes a whole number from 7 to 12"},
        {"keepGame = -1", "ignored, keepGame takes a whole number from 0 to 1"},
    };
    TempWorkDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // The bad line sits between good ones, which still load.
        ASSERT_TRUE(writeFile("settings.txt", std::string("zoom = 2\n") + c.line + "\nfullScreen = 1\n"));
        // Zoom starts at 1, so the 2 expected below can come only from the file's first line.
        Settings settings;
        std::string printed = captureStdout([&] { EXPECT_TRUE(loadSettings(settings, "settings.txt")); });
        // The output is exactly one message, even where the bad line names zoom again: a line that
        // is refused does not count as setting the key, so nothing is said about zoom being set
        // twice.
        EXPECT_EQ(printed, std::string("settings.txt:2: ") + c.message + "\n");
        EXPECT_EQ(settings.m_zoom, 2);
        EXPECT_TRUE(settings.m_fullScreen);
    }
}
