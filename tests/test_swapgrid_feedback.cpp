// Score feedback (the points rising from a match, the cascade's step, the final panel with
// its New button), the muted mark and the volume: each on, and off as the game has always
// been.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "window_fixture.h"

namespace
{
// Swapping (0, 0) with (1, 0) lines up three a's in row 0; no other run.
const std::vector<std::string> c_scoringBoard = {"abaa", "cdbd", "dcdc", "cdcd"};

// Turns cell coordinates into the row-order index that requestSwap takes, y * width + x, so (1, 0)
// is 1 and (0, 1) on a 4 x 4 board is 4. What the swap prints is discarded.
void swapCells(MyWindow& a_window, int a_x1, int a_y1, int a_x2, int a_y2)
{
    captureStdout([&] { requestSwap(a_window, a_y1 * a_window.m_game.width() + a_x1,
                                    a_y2 * a_window.m_game.width() + a_x2); });
}

// A 4 x 4 game on the known board with score feedback on or off. The setting is made before the
// first frame, and that frame runs before a test makes its swap, so the feedback has seen the
// score from before the match.
struct FeedbackWindow : PlayingWindow
{
    explicit FeedbackWindow(bool a_on) : PlayingWindow(4, 4)
    {
        m_window.m_settings.m_scoreFeedback = a_on;
        loadBoard(m_window, c_scoringBoard);
        frame(m_window);
    }
};

TEST(ScoreFeedback, AMatchsPointsRiseFromItsTilesThenGo)
{
    FeedbackWindow f(true);
    MyWindow& w = f.m_window;
    swapCells(w, 0, 0, 1, 0);
    const int points = w.m_game.m_score;
    ASSERT_GT(points, 0);
    // The swap changes the score at once, but the popup is read from the last frame's contents, so
    // a frame has to run before there is one to look at.
    frame(w);
    const std::vector<ScorePopup>& popups = w.m_frames.m_last.m_top.m_popups;
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(std::string(popups[0].text.data()), std::to_string(points)) << "the first step shows no step";
    EXPECT_EQ(popups[0].alpha, 255);
    // Over the run the swap made, "baaa": columns 1 to 3 of row 0, centred.
    EXPECT_EQ(popups[0].x, c_boardX + c_cellSize * 2 + c_cellSize / 2);
    // Kept as a number because popups refers into the last frame, which the frames below change.
    const int startY = popups[0].y;
    // Sixty frames on, the popup must still be there and higher up, meaning a smaller y; after
    // sixty more it must be gone. Its life is thus bounded on both sides without fixing the exact
    // number of frames.
    for (int n = 0; n < 60; ++n)
        frame(w);
    ASSERT_FALSE(w.m_frames.m_last.m_top.m_popups.empty());
    EXPECT_LT(w.m_frames.m_last.m_top.m_popups[0].y, startY) << "it rises";
    for (int n = 0; n < 60; ++n)
        frame(w);
    EXPECT_TRUE(w.m_frames.m_last.m_top.m_popups.empty());
}

TEST(ScoreFeedback, ACascadesLaterStepsShowTheirStep)
{
    FeedbackWindow f(true);
    MyWindow& w = f.m_window;
    ScoreFeedback& feedback = w.m_feedback;
    swapCells(w, 0, 0, 1, 0);
    frame(w);
    EXPECT_EQ(feedback.m_step, 1);
    // A second removal step of the same move, with its points already in the score.
    w.m_game.m_events.clear();
    // A removal made by hand in place of a real cascade. The item index 5 matches cell (1, 1) on a
    // board four wide.
    BoardEvent removed{};
    removed.type = Removed;
    removed.itemIndex = 5;
    removed.x = 1;
    removed.y = 1;
    w.m_game.m_events.push_back(removed);
    // The event is given no points, so the 50 expected in the popup has to come from the growth of
    // the score since the step before.
    w.m_game.m_score += 50;
    frame(w);
    ASSERT_EQ(feedback.m_popups.size(), 2u);
    EXPECT_EQ(feedback.m_popups[1].m_points, 50);
    EXPECT_EQ(feedback.m_popups[1].m_step, 2);
    ASSERT_EQ(w.m_frames.m_last.m_top.m_popups.size(), 2u);
    EXPECT_EQ(std::string(w.m_frames.m_last.m_top.m_popups[1].text.data()), "50 x2");
}

// The same swap as in the tests above, with the setting off: popups must be absent both from what
// is drawn and from what the feedback records, so switching it on later finds nothing stale.
TEST(ScoreFeedback, OffRecordsAndDrawsNothingOfIt)
{
    FeedbackWindow f(false);
    MyWindow& w = f.m_window;
    swapCells(w, 0, 0, 1, 0);
    for (int n = 0; n < 5; ++n)
    {
        frame(w);
        EXPECT_TRUE(w.m_frames.m_last.m_top.m_popups.empty());
    }
    w.m_noMoreMoves = true;
    frame(w);
    EXPECT_FALSE(w.m_frames.m_last.m_top.m_finalPanel);
    EXPECT_FALSE(w.m_frames.m_last.m_top.m_muted);
    EXPECT_TRUE(w.m_feedback.m_popups.empty());
}

TEST(ScoreFeedback, FinalPanelSaysANewBestAndItsNewButtonDeals)
{
    struct Case
    {
        int record;
        bool newBest;
    };
    for (const Case& c : {Case{0, true}, Case{100000, false}})
    {
        FeedbackWindow f(true);
        MyWindow& w = f.m_window;
        // The record has to be in place before the event's frame. That frame raises it to 300 when
        // beaten, so whether this is a new best must be judged against the old value: 300 beats 0
        // but not 100000.
        w.m_savedState.m_highestScore = c.record;
        w.m_game.m_score = 300;
        BoardEvent end{};
        end.type = NoMoreMoves;
        w.m_game.m_events.push_back(end);
        frame(w);
        ASSERT_TRUE(w.m_noMoreMoves);
        EXPECT_TRUE(w.m_frames.m_last.m_top.m_finalPanel);
        EXPECT_EQ(w.m_frames.m_last.m_top.m_newBest, c.newBest);

        // A press on the panel reaches no tile; a release on its New button deals.
        const Rect panel = finalPanelRect(c_windowWidth, c_windowHeight);
        // Press and release are separate steps here, so that the selection can be checked while
        // the button is still down.
        captureStdout([&] { w.onMouseEvent(panel.x + 10, panel.y + 10, 1); });
        EXPECT_EQ(w.m_selectedItem, -1);
        captureStdout([&] { w.onMouseEvent(panel.x + 10, panel.y + 10, 0); });
        const Rect button = finalNewButtonRect(c_windowWidth, c_windowHeight);
        const std::string out = captureStdout([&] {
            w.onMouseEvent(button.x + 20, button.y + 20, 1);
            w.onMouseEvent(button.x + 20, button.y + 20, 0);
        });
        EXPECT_NE(out.find("New match3 board [4x4] 12\n"), std::string::npos) << out;
        EXPECT_FALSE(w.m_noMoreMoves);
        frame(w);
        EXPECT_FALSE(w.m_frames.m_last.m_top.m_finalPanel);
    }
}

TEST(MutedMark, ShownOnlyWhileMuted)
{
    PlayingWindow p;
    MyWindow& w = p.m_window;
    frame(w);
    // A copy of the pixels, because the next frames draw into the same buffer.
    const std::vector<uint32_t> unmuted = w.m_backBuffer.m_pixels;
    captureStdout([&] { toggleMute(w); });
    frame(w);
    EXPECT_TRUE(w.m_frames.m_last.m_top.m_muted);
    const Rect mark = mutedMarkRect(c_windowWidth);
    int changed = 0;
    for (int y = 0; y < c_windowHeight; ++y)
        for (int x = 0; x < c_windowWidth; ++x)
        {
            const size_t at = size_t(y) * c_windowWidth + size_t(x);
            if (w.m_backBuffer.m_pixels[at] == unmuted[at])
                continue;
            // Counts changed pixels within the mark's rectangle widened by one pixel on each side.
            // Changes elsewhere in the window are passed over and do not fail the test.
            changed += x >= mark.x - 1 && x <= mark.x + mark.w && y >= mark.y - 1 && y <= mark.y + mark.h;
        }
    EXPECT_GT(changed, 20);
    captureStdout([&] { toggleMute(w); });
    frame(w);
    EXPECT_FALSE(w.m_frames.m_last.m_top.m_muted);
}

// The loudest sample a sound reaches at each volume rises with it, the lowest a whisper.
TEST(Volume, FiveStepsEachLouder)
{
    // Indexed by volume. Entry 0 is not filled, and the comparison below starts at 2 so that it
    // does not use it.
    int peaks[c_volumeSteps + 1] = {};
    for (int volume = 1; volume <= c_volumeSteps; ++volume)
    {
        // A new window for each volume keeps the tail of one sound from being mixed into the next
        // measurement.
        PlayingWindow p(4, 4);
        MyWindow& w = p.m_window;
        captureStdout([&] { openGameAudio(w, false); });
        std::vector<short> samples(8192);
        // This first pull comes before the sound is played, so the second one, which overwrites
        // the buffer, holds what followed. 8192 samples for 4096 frames makes two per frame.
        fakePlatformPullAudio(samples.data(), 4096);
        w.m_settings.m_volume = volume;
        captureStdout([&] { playGameSound(w, GameSound::NewGame); });
        fakePlatformPullAudio(samples.data(), 4096);
        for (short s : samples)
            peaks[volume] = std::max(peaks[volume], std::abs(int(s)));
    }
    for (int volume = 2; volume <= c_volumeSteps; ++volume)
        EXPECT_GT(peaks[volume], peaks[volume - 1]) << volume;
    EXPECT_LT(peaks[1] * 10, peaks[c_volumeSteps]);
}
}  // namespace
