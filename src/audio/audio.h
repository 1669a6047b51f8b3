// The game's sound: effects synthesized by our own code, and a small mixer that
// sums a few voices of them into 16-bit stereo for the platform's audio output to pull.
// Portable (standard library only); the platform only opens the output (platform.h).
//
// Threads: the game thread starts sounds and sets the mute flag; the output's thread
// renders. They meet only in a short lock-free queue of start commands and one atomic
// flag, so neither ever waits for the other. A sound started while the queue is full (more
// than a frame's worth of starts before the output pulled once) is dropped.
// Limits: one fixed sample rate; voices play their sound once at a fixed gain and pan; when
// every voice is busy the oldest is cut short (faded over a few samples, never clicked).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

// The rate every sound is made for and the output is opened at.
const int c_audioRate = 48000;

// A mono sound at c_audioRate.
struct Sound
{
    std::vector<int16_t> m_samples;
};

// Every effect of the game. A match sounds higher with each further cascade step of the
// same move; steps beyond the last pitch repeat it.
struct GameSounds
{
    static const int c_matchPitches = 8;
    Sound m_swap;
    Sound m_refused;
    Sound m_match[c_matchPitches];
    Sound m_land;
    Sound m_newGame;
    Sound m_noMoreMoves;
    Sound m_button;
};

enum class GameSoundKind
{
    Swap,
    Refused,
    Match,
    Land,
    NewGame,
    NoMoreMoves,
    Button,
};

// Synthesizes one effect into a_sound (a few milliseconds of work; a_step is the cascade
// step of a match). Each starts and ends at silence with a smooth envelope, and peaks at
// its own level of a common loudness scale.
void makeGameSound(Sound& a_sound, GameSoundKind a_kind, int a_step = 0);
// Synthesizes every effect into its place.
void makeGameSounds(GameSounds& a_sounds);
// The match sound of cascade step a_step (0: the step the player's swap set off).
const Sound& matchSound(const GameSounds& a_sounds, int a_step);
Sound& matchSound(GameSounds& a_sounds, int a_step);

const int c_mixerVoices = 6;

struct MixerVoice
{
    const Sound* m_sound = nullptr;  // null: the voice is free
    uint32_t m_position = 0;
    int m_leftGain = 0;   // out of 256
    int m_rightGain = 0;
    uint32_t m_started = 0;  // start order, to find the oldest voice
    int m_fadeOut = 0;       // samples left of a cut-short voice's fade, 0 when playing on
};

struct MixerCommand
{
    const Sound* m_sound;
    int m_gain;
    int m_pan;
};

struct Mixer
{
    static const uint32_t c_queueSize = 16;
    // Owned by the output's thread.
    MixerVoice m_voices[c_mixerVoices];
    uint32_t m_starts = 0;
    // The start queue: the game thread writes at m_queueTail, the output reads at m_queueHead.
    MixerCommand m_queue[c_queueSize];
    std::atomic<uint32_t> m_queueHead{0};
    std::atomic<uint32_t> m_queueTail{0};
    std::atomic<bool> m_muted{false};
};

// Game thread: starts a_sound at a_gain (0-256, 256 full) and a_pan (-256 left to 256
// right). The sound must live as long as the mixer. False when the queue is full.
bool mixerPlay(Mixer& a_mixer, const Sound& a_sound, int a_gain = 256, int a_pan = 0);
// Game thread: a muted mixer renders silence and ends what was playing; sounds started
// while muted are not heard later.
void mixerSetMuted(Mixer& a_mixer, bool a_muted);
bool mixerMuted(const Mixer& a_mixer);
// Output thread: writes a_frames interleaved stereo frames (left, right), the voices'
// sum saturated to 16 bits.
void mixerRender(Mixer& a_mixer, int16_t* a_out, int a_frames);
// How many voices are playing (for the output thread and tests).
int mixerActiveVoices(const Mixer& a_mixer);
