// The settings file: what a save writes, that it loads back, and that a line the reader
// cannot use is skipped with one message while the rest still loads.
#include "settings.h"

#include "testdir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(Settings, SaveWritesEveryKeyAndLoadsBack)
{
    struct Case
    {
        Settings settings;
        std::string bytes;
    };
    // The player's options follow the view's keys, each at its default unless set.
    const std::string defaults = "volume = 5\nfullScreenFill = 0\nfreshDeal = 0\ntileKinds = 12\nscoreFeedback = 0\n"
                                 "keepGame = 0\n";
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
        ASSERT_TRUE(saveSettings(c.settings, "settings.txt"));
        EXPECT_EQ(readFile("settings.txt"), c.bytes);
        EXPECT_FALSE(fs::exists("settings.txt.tmp"));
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
    Settings settings{3, true};
    std::string printed = captureStdout([&] { EXPECT_FALSE(loadSettings(settings, "settings.txt")); });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(settings.m_zoom, 3);
    EXPECT_TRUE(settings.m_fullScreen);
}

TEST(Settings, LayoutOfGoodLinesIsFree)
{
    TempWorkDir dir;
    ASSERT_TRUE(writeFile("settings.txt", "\n  zoom=2  \r\n\tfullScreen =\t1\n\nzoom = 3"));
    Settings settings;
    std::string printed = captureStdout([&] { EXPECT_TRUE(loadSettings(settings, "settings.txt")); });
    EXPECT_EQ(printed, "");
    // A repeated key: the later line wins; the last line needs no newline.
    EXPECT_EQ(settings.m_zoom, 3);
    EXPECT_TRUE(settings.m_fullScreen);
}

TEST(Settings, EachBadLineIsSkippedWithOneMessage)
{
    struct Case
    {
        const char* line;
        const char* message;
    };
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
        Settings settings;
        std::string printed = captureStdout([&] { EXPECT_TRUE(loadSettings(settings, "settings.txt")); });
        EXPECT_EQ(printed, std::string("settings.txt:2: ") + c.message + "\n");
        EXPECT_EQ(settings.m_zoom, 2);
        EXPECT_TRUE(settings.m_fullScreen);
    }
}

TEST(Settings, FailedSaveChangesNothing)
{
    TempWorkDir dir;
    fs::create_directory("settings.txt");
    EXPECT_FALSE(saveSettings(Settings{3, true}, "settings.txt"));
    EXPECT_TRUE(fs::is_directory("settings.txt"));
    EXPECT_TRUE(fs::is_empty("settings.txt"));

    EXPECT_FALSE(saveSettings(Settings{3, true}, "missing/settings.txt"));
    EXPECT_FALSE(fs::exists("missing"));
}

TEST(Settings, PlantedAndSpecialFilesAreNeitherFollowedNorWaitedFor)
{
    const std::string saved = "zoom = 3\nfullScreen = 1\nmute = 0\nvolume = 5\nfullScreenFill = 0\nfreshDeal = 0\n"
                              "tileKinds = 12\nscoreFeedback = 0\nkeepGame = 0\n";
    struct Case
    {
        const char* name;
        void (*plant)();
        bool saves;
        bool loads;
        bool staysALink;  // settings.txt is a link to real.txt, and must stay one
    };
    const Case cases[] = {
        {"a folder where the old temporary went", [] { fs::create_directory("settings.txt.tmp"); }, true, true,
         false},
        {"a link to another file where the old temporary went",
         [] { fs::create_symlink("victim.txt", "settings.txt.tmp"); }, true, true, false},
        {"settings.txt a link", [] { fs::create_symlink("real.txt", "settings.txt"); }, true, true, true},
        {"a FIFO is neither read nor written", [] { mkfifo("settings.txt", 0600); }, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempWorkDir dir;
        ASSERT_TRUE(writeFile("victim.txt", "victim\n"));
        c.plant();
        // In a child that an alarm ends, should anything wait on the FIFO.
        fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0)
        {
            alarm(5);
            Settings settings;
            const bool saves = saveSettings(Settings{3, true, false}, "settings.txt");
            const bool loads = loadSettings(settings, "settings.txt");
            _exit((saves ? 1 : 0) | (loads ? 2 : 0) | (loads && settings.m_zoom != 3 ? 4 : 0));
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "the child was stopped by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), (c.saves ? 1 : 0) | (c.loads ? 2 : 0));
        EXPECT_EQ(readFile("victim.txt"), "victim\n");
        EXPECT_EQ(fs::is_symlink("settings.txt"), c.staysALink);
        if (c.saves)
        {
            EXPECT_EQ(readFile(c.staysALink ? "real.txt" : "settings.txt"), saved);
        }
    }
}
