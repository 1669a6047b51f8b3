// The game's sounds as the front end starts them: one per kind of event starting in a
// frame, heard through the test platform's audio output; mute by M, by --mute and by the
// settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fake_platform.h"
#include "paths.h"
#include "text.h"
#include "window_fixture.h"

namespace
{
// The loudest sample of the next a_frames frames the output pulls.
int pulledPeak(int a_frames = 4096)
{
    std::vector<short> samples(size_t(2 * a_frames));
    fakePlatformPullAudio(samples.data(), a_frames);
    int peak = 0;
    for (short s : samples)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

// A board where swapping (0, 0) with (1, 0) lines up three a's in row 0; no other run.
const std::vector<std::string> c_scoringBoard = {
    "abaa",
    "cdbd",
    "dcdc",
    "cdcd",
};

struct SoundWindow : PlayingWindow
{
    SoundWindow() : PlayingWindow(4, 4)
    {
        captureStdout([&] { openGameAudio(m_window, false); });
        loadBoard(m_window, c_scoringBoard);
        pulledPeak();  // whatever started with the deal
    }
};

// Plays a swap of two cells through the rules, as a release would.
void swapCells(MyWindow& a_window, int a_x1, int a_y1, int a_x2, int a_y2)
{
    captureStdout([&] { swapTiles(a_window.m_game, a_x1, a_y1, a_x2, a_y2); });
}
}  // namespace

TEST(GameSoundEvents, ASwapThatScoresStartsTheSwapAndOneMatchWhateverTheTileCount)
{
    SoundWindow s;
    MyWindow& w = s.m_window;
    swapCells(w, 0, 0, 1, 0);
    ASSERT_FALSE(w.m_game.m_events.empty());
    frame(w);
    // Three removals, falls and new tiles: the swap and a single match, nothing per tile.
    EXPECT_EQ(w.m_audio.m_mixer.m_queueTail.load() - w.m_audio.m_mixer.m_queueHead.load(), 2u);
    EXPECT_GT(pulledPeak(), 1000);
    EXPECT_EQ(w.m_audio.m_matchStep, 1);
}

TEST(GameSoundEvents, ARefusedSwapSpringingBackSoundsRefused)
{
    SoundWindow s;
    MyWindow& w = s.m_window;
    // Press on (0, 3) and drag right onto (1, 3), which lines nothing up.
    w.onMouseEvent(cellLeft(0) + 16, cellTop(3) + 16, 1);
    w.onMouseEvent(cellLeft(0) + 16 + c_cellSize, cellTop(3) + 16, 1);
    const std::string printed = captureStdout([&] { w.onMouseEvent(cellLeft(0) + 16 + c_cellSize, cellTop(3) + 16, 0); });
    ASSERT_NE(printed.find("failed swap attempt\n"), std::string::npos);
    frame(w);
    EXPECT_EQ(w.m_audio.m_mixer.m_queueTail.load() - w.m_audio.m_mixer.m_queueHead.load(), 1u);
    EXPECT_GT(pulledPeak(), 1000);
}

// The refusal is the swap request's own fact: it sounds beside a step's match starting in
// the same frame, and falls alone are no refusal.
TEST(GameSoundEvents, ARefusedSwapSoundsFromTheRequestNotFromMovingTiles)
{
    struct Case
    {
        const char* name;
        bool scoringSwap;
        bool refusedSwap;
        unsigned sounds;
    };
    const Case cases[] = {
        {"refused beside a match", true, true, 3u},
        {"falls of a match alone", true, false, 2u},
    };
    for (const Case& c : cases)
    {
        SoundWindow s;
        MyWindow& w = s.m_window;
        if (c.scoringSwap)
            swapCells(w, 0, 0, 1, 0);
        if (c.refusedSwap)
        {
            const std::string printed = captureStdout([&] { requestSwap(w, 12, 13); });
            ASSERT_NE(printed.find("failed swap attempt\n"), std::string::npos) << c.name;
        }
        frame(w);
        EXPECT_EQ(w.m_audio.m_mixer.m_queueTail.load() - w.m_audio.m_mixer.m_queueHead.load(), c.sounds) << c.name;
    }
}

TEST(GameSoundEvents, NothingSoundsWithoutAnOutputOrWhileMuted)
{
    struct Case
    {
        const char* name;
        bool opened;
        bool muted;
    };
    const Case cases[] = {{"no output", false, false}, {"muted", true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayingWindow p(4, 4);
        MyWindow& w = p.m_window;
        fakePlatform().m_audioSucceeds = c.opened;
        const std::string said = captureStdout([&] { openGameAudio(w, c.muted); });
        EXPECT_EQ(said, c.opened ? "" : "swapgrid: playing without sound: the test platform refused\n");
        loadBoard(w, c_scoringBoard);
        swapCells(w, 0, 0, 1, 0);
        frame(w);
        EXPECT_EQ(pulledPeak(), 0);
    }
}

TEST(GameSoundMute, MTogglesAtOnceAndIsRemembered)
{
    SoundWindow s;
    MyWindow& w = s.m_window;
    captureStdout([&] { w.onKeyEvent('m', 0); });
    EXPECT_TRUE(mixerMuted(w.m_audio.m_mixer));
    EXPECT_NE(readFile(settingsPath()).find("mute = 1\n"), std::string::npos);
    swapCells(w, 0, 0, 1, 0);
    frame(w);
    EXPECT_EQ(pulledPeak(), 0);

    captureStdout([&] { w.onKeyEvent('m', 0); });
    EXPECT_FALSE(mixerMuted(w.m_audio.m_mixer));
    EXPECT_NE(readFile(settingsPath()).find("mute = 0\n"), std::string::npos);
}

TEST(GameSoundMute, TheCommandLineOrTheSettingsFileStartMuted)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> args;
        const char* settings;
        bool muted;
    };
    const Case cases[] = {
        {"plain", {"swapgrid"}, nullptr, false},
        {"--mute", {"swapgrid", "--mute"}, nullptr, true},
        {"remembered", {"swapgrid"}, "mute = 1\n", true},
        {"remembered unmuted", {"swapgrid"}, "mute = 0\n", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        resetFakePlatform();
        TempWorkDir dir(TempWorkDir::WithGameFiles);
        if (c.settings)
        {
            ASSERT_TRUE(writeFile(settingsPath(), c.settings));
        }
        std::vector<char*> argv;
        for (const char* arg : c.args)
            argv.push_back(const_cast<char*>(arg));
        captureStdout([&] {
            CommandLine accepted;
            ASSERT_TRUE(checkCommandLine(int(argv.size()), argv.data(), accepted));
            MyApp app(int(argv.size()), argv.data(), accepted);
            EXPECT_EQ(app.run(), 0);
            EXPECT_EQ(mixerMuted(app.m_window.m_audio.m_mixer), c.muted);
            // The output is opened on the frame after the first one.
            EXPECT_FALSE(app.m_window.m_audio.m_open);
            frame(app.m_window);
            EXPECT_FALSE(app.m_window.m_audio.m_open);
            frame(app.m_window);
            EXPECT_TRUE(app.m_window.m_audio.m_open);
            EXPECT_EQ(mixerMuted(app.m_window.m_audio.m_mixer), c.muted);
        });
    }
}
