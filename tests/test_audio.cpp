/*
 * Renders the mixer into memory buffers and measures the generated game sounds sample by sample.
 * The mixer tests start constant-valued sounds with mixerPlay, pull interleaved stereo frames
 * through render and compare them with sums worked out by hand. A start only waits in a queue
 * until the next render, so the order of play and render calls is part of what each test checks.
 * The sound tests build a GameSounds set once per test and hold its samples to limits on length,
 * level, edges and pitch.
 */
#include "audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
Sound constantSound(int16_t a_value, size_t a_length)
{
    return Sound{std::vector<int16_t>(a_length, a_value)};
}

std::vector<int16_t> render(Mixer& a_mixer, int a_frames)
{
    // The buffer starts out as 12345 everywhere, so a sample the mixer fails to write shows up as
    // a wrong value instead of passing for silence. Frame n lies at 2n for the left channel and 2n
    // + 1 for the right.
    std::vector<int16_t> out(size_t(2 * a_frames), int16_t(12345));
    mixerRender(a_mixer, out.data(), a_frames);
    return out;
}

int peakOf(const std::vector<int16_t>& a_samples)
{
    int peak = 0;
    for (int16_t s : a_samples)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

// Largest step between neighbouring samples of one channel of an interleaved stream.
int largestStep(const std::vector<int16_t>& a_stereo, int a_channel)
{
    int step = 0;
    // Starts at the channel's second frame and looks back two samples, which is the same channel
    // one frame earlier. A jump between two separate renders is not seen.
    for (size_t i = size_t(a_channel) + 2; i < a_stereo.size(); i += 2)
        step = std::max(step, std::abs(int(a_stereo[i]) - int(a_stereo[i - 2])));
    return step;
}
}  // namespace

TEST(Mixer, SumsVoicesWithGainAndPanAndSaturates)
{
    struct Case
    {
        int16_t a, b;
        int gainA, panA, gainB, panB;
        int16_t left, right;
    };
    // 256 is full gain, and pan lowers only the far side: in the fourth row a pan of 128 halves
    // the second sound on the left, so -1000 + 1000 = 0 there and -1000 + 2000 = 1000 on the
    // right.
    const Case cases[] = {
        {1000, 2000, 256, 0, 256, 0, 3000, 3000},
        {1000, 2000, 128, 0, 256, 0, 2500, 2500},
        {1000, 2000, 256, -256, 256, 256, 1000, 2000},
        {-1000, 2000, 256, 0, 256, 128, 0, 1000},
        {30000, 10000, 256, 0, 256, 0, 32767, 32767},
        {-30000, -10000, 256, 0, 256, 0, -32768, -32768},
        {1000, 1000, 999, 0, -5, 0, 1000, 1000},  // gains beyond 0..256 are pinned
    };
    for (const Case& c : cases)
    {
        Mixer mixer;
        const Sound a = constantSound(c.a, 100);
        const Sound b = constantSound(c.b, 100);
        ASSERT_TRUE(mixerPlay(mixer, a, c.gainA, c.panA));
        ASSERT_TRUE(mixerPlay(mixer, b, c.gainB, c.panB));
        const std::vector<int16_t> out = render(mixer, 10);
        EXPECT_EQ(out[0], c.left) << c.a << " + " << c.b;
        EXPECT_EQ(out[1], c.right) << c.a << " + " << c.b;
        // Index 18 is the left sample of frame 9, the last one rendered.
        EXPECT_EQ(out[18], c.left);
    }
}

TEST(Mixer, VoicesEndWithTheirSoundAndLeaveSilence)
{
    Mixer mixer;
    const Sound shortSound = constantSound(500, 30);
    const Sound longSound = constantSound(700, 50);
    mixerPlay(mixer, shortSound);
    mixerPlay(mixer, longSound);
    std::vector<int16_t> out = render(mixer, 40);
    EXPECT_EQ(out[2 * 29], 1200);
    EXPECT_EQ(out[2 * 30], 700);
    EXPECT_EQ(mixerActiveVoices(mixer), 1);
    // The long sound has 10 of its 50 frames left, so frame 9 is its last and frame 10 is silent.
    out = render(mixer, 40);
    EXPECT_EQ(out[2 * 9], 700);
    EXPECT_EQ(out[2 * 10], 0);
    EXPECT_EQ(mixerActiveVoices(mixer), 0);
    EXPECT_EQ(peakOf(render(mixer, 64)), 0);
}

TEST(Mixer, TheOldestVoiceFadesToMakeRoomInsteadOfClicking)
{
    Mixer mixer;
    const Sound loud = constantSound(4000, 100000);
    for (int i = 0; i < c_mixerVoices; ++i)
        mixerPlay(mixer, loud, 256, -256);  // left only
    // Takes the queued starts, so that every voice is already playing when the extra sound
    // arrives.
    render(mixer, 16);
    const Sound extra = constantSound(3000, 100000);
    mixerPlay(mixer, extra, 256, 256);  // right only
    const std::vector<int16_t> fading = render(mixer, 256);
    // The cut voice leaves the left channel gradually, never in one jump.
    EXPECT_LE(largestStep(fading, 0), 4000 / 32);
    // The remaining voices must add up to no more than 32767. At 4000 each that allows eight, so a
    // larger c_mixerVoices needs a quieter sound here.
    EXPECT_EQ(fading[2 * 255], int16_t((c_mixerVoices - 1) * 4000));
    EXPECT_EQ(fading[1], 0);
    const std::vector<int16_t> after = render(mixer, 4);
    EXPECT_EQ(after[1], 3000);  // the waiting sound started once the fade freed its voice
    EXPECT_EQ(mixerActiveVoices(mixer), c_mixerVoices);
}

TEST(Mixer, AFullQueueRefusesFurtherStarts)
{
    Mixer mixer;
    const Sound sound = constantSound(1, 10);
    for (uint32_t i = 0; i < Mixer::c_queueSize; ++i)
        EXPECT_TRUE(mixerPlay(mixer, sound));
    EXPECT_FALSE(mixerPlay(mixer, sound));
    // One rendered frame is enough to take starts off the queue and make room again.
    render(mixer, 1);
    EXPECT_TRUE(mixerPlay(mixer, sound));
}

TEST(Mixer, MutedRendersSilenceAndForgetsWhatWasStarted)
{
    Mixer mixer;
    const Sound sound = constantSound(4000, 1000);
    mixerPlay(mixer, sound);
    EXPECT_EQ(render(mixer, 8)[0], 4000);
    mixerSetMuted(mixer, true);
    EXPECT_TRUE(mixerMuted(mixer));
    mixerPlay(mixer, sound);
    EXPECT_EQ(peakOf(render(mixer, 64)), 0);
    mixerSetMuted(mixer, false);
    // The first sound had 992 samples left when it was muted, so silence here shows that it was
    // dropped and not just paused.
    EXPECT_EQ(peakOf(render(mixer, 64)), 0);
    mixerPlay(mixer, sound);
    EXPECT_EQ(render(mixer, 8)[0], 4000);
}

TEST(GameSounds, EachIsShortSoftAtItsEdgesAndOnOneLoudnessScale)
{
    static GameSounds s_sounds;
    makeGameSounds(s_sounds);
    struct Case
    {
        const char* name;
        const Sound& sound;
        int maxMilliseconds;
        double maxPeak;
    };
    const Case cases[] = {
        {"swap", s_sounds.m_swap, 150, 0.25},         {"refused", s_sounds.m_refused, 250, 0.25},
        {"match", matchSound(s_sounds, 0), 400, 0.32}, {"land", s_sounds.m_land, 120, 0.12},
        {"new game", s_sounds.m_newGame, 600, 0.3},    {"no more moves", s_sounds.m_noMoreMoves, 800, 0.3},
        {"button", s_sounds.m_button, 80, 0.2},
    };
    for (const Case& c : cases)
    {
        const std::vector<int16_t>& samples = c.sound.m_samples;
        // Stops the test before front() and back() could be called on an empty sound.
        ASSERT_GT(samples.size(), size_t(c_audioRate / 100)) << c.name;
        EXPECT_LE(int(samples.size()), c.maxMilliseconds * c_audioRate / 1000) << c.name;
        const int peak = peakOf(samples);
        EXPECT_LE(peak, int(c.maxPeak * 32767)) << c.name;
        EXPECT_GE(peak, int(0.05 * 32767)) << c.name;
        // Soft edges: silence at both ends, and a gentle start (no jump to full level).
        EXPECT_LE(std::abs(int(samples.front())), 16) << c.name;
        EXPECT_LE(std::abs(int(samples.back())), 16) << c.name;
        int edgeStep = 0;
        // Pass i checks the i-th step from the start and the i-th from the end, 47 at each edge.
        for (size_t i = 1; i < 48; ++i)
        {
            edgeStep = std::max(edgeStep, std::abs(samples[i] - samples[i - 1]));
            edgeStep = std::max(edgeStep, std::abs(samples[samples.size() - i] - samples[samples.size() - i - 1]));
        }
        EXPECT_LE(edgeStep, peak / 4) << c.name;
    }
}

TEST(GameSounds, EachFurtherCascadeStepSoundsHigherUpToTheLastPitch)
{
    static GameSounds s_sounds;
    makeGameSounds(s_sounds);
    // Upward zero crossings over the first 100 ms count the fundamental's cycles.
    auto crossings = [](const Sound& a_sound) {
        int count = 0;
        const size_t end = std::min(a_sound.m_samples.size(), size_t(c_audioRate / 10));
        for (size_t i = 1; i < end; ++i)
            if (a_sound.m_samples[i - 1] < 0 && a_sound.m_samples[i] >= 0)
                ++count;
        return count;
    };
    for (int step = 1; step < GameSounds::c_matchPitches; ++step)
        EXPECT_GT(crossings(matchSound(s_sounds, step)), crossings(matchSound(s_sounds, step - 1))) << step;
    // Addresses are compared: steps outside the range must give the very same sound as the nearest
    // valid step.
    EXPECT_EQ(&matchSound(s_sounds, 50), &matchSound(s_sounds, GameSounds::c_matchPitches - 1));
    EXPECT_EQ(&matchSound(s_sounds, -1), &matchSound(s_sounds, 0));
}
