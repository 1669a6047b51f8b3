#include "audio.h"

#include <algorithm>
#include <cmath>

namespace
{
const double c_pi = 3.14159265358979323846;

// Samples of a span of a_milliseconds.
int samplesOf(double a_milliseconds)
{
    return int(a_milliseconds * c_audioRate / 1000.0);
}

// One note: partials over a fundamental that may glide, under an exponential decay, with a
// raised-cosine attack and release so that it starts and ends at silence.
struct Note
{
    double m_start;        // ms into the sound
    double m_length;       // ms
    double m_frequency;    // Hz at the start
    double m_endFrequency; // Hz at the end (a glide), or the same
    double m_decay;        // amplitude falls by e every m_decay ms
    double m_level;        // relative amplitude
    std::vector<double> m_partials;  // amplitude of harmonic k+1 (inharmonic stretch below)
    double m_stretch;      // partial k sits at (k + 1) * (1 + m_stretch * k) times the fundamental
};

const double c_attackMs = 4.0;
const double c_releaseMs = 12.0;

double edgeGain(double a_t, double a_length)
{
    const double attack = std::min(c_attackMs, a_length / 2);
    const double release = std::min(c_releaseMs, a_length / 2);
    if (a_t < attack)
        return 0.5 - 0.5 * std::cos(c_pi * a_t / attack);
    if (a_t > a_length - release)
        return 0.5 - 0.5 * std::cos(c_pi * std::max(0.0, a_length - a_t) / release);
    return 1.0;
}

// Renders the notes into a_sound and scales it so that its peak is a_peak of full scale.
void renderNotes(Sound& a_sound, const std::vector<Note>& a_notes, double a_peak)
{
    double end = 0;
    for (const Note& note : a_notes)
        end = std::max(end, note.m_start + note.m_length);
    std::vector<double> mix(size_t(samplesOf(end)) + 1, 0.0);
    for (const Note& note : a_notes)
    {
        const int first = samplesOf(note.m_start);
        const int count = samplesOf(note.m_length);
        double phase = 0;
        for (int i = 0; i < count && first + i < int(mix.size()); ++i)
        {
            const double t = 1000.0 * i / c_audioRate;
            const double along = t / note.m_length;
            const double frequency = note.m_frequency * std::pow(note.m_endFrequency / note.m_frequency, along);
            phase += 2 * c_pi * frequency / c_audioRate;
            double value = 0;
            for (size_t k = 0; k < note.m_partials.size(); ++k)
                value += note.m_partials[k] * std::sin(phase * (k + 1) * (1 + note.m_stretch * k));
            mix[first + i] += note.m_level * value * std::exp(-t / note.m_decay) * edgeGain(t, note.m_length);
        }
    }
    double peak = 0;
    for (double v : mix)
        peak = std::max(peak, std::fabs(v));
    a_sound.m_samples.resize(mix.size());
    const double scale = peak > 0 ? a_peak * 32767.0 / peak : 0.0;
    for (size_t i = 0; i < mix.size(); ++i)
        a_sound.m_samples[i] = int16_t(std::lround(mix[i] * scale));
}

Note note(double a_start, double a_length, double a_frequency, double a_decay, std::vector<double> a_partials,
          double a_level = 1.0)
{
    return Note{a_start, a_length, a_frequency, a_frequency, a_decay, a_level, std::move(a_partials), 0.0};
}

// Equal-tempered pitch a_semitones above A4.
double pitch(double a_semitones)
{
    return 440.0 * std::pow(2.0, a_semitones / 12.0);
}

// Levels on one scale: the effects a player hears most are the softest.
const double c_levelMatch = 0.30;
const double c_levelSwap = 0.22;
const double c_levelRefused = 0.22;
const double c_levelLand = 0.10;
const double c_levelTune = 0.26;
const double c_levelButton = 0.18;
}  // namespace

void makeGameSound(Sound& a_sound, GameSoundKind a_kind, int a_step)
{
    switch (a_kind)
    {
    case GameSoundKind::Swap:
    {
        // A soft upward glide: the two tiles trade places.
        Note swap = note(0, 90, pitch(-2), 60, {1.0, 0.25});
        swap.m_endFrequency = pitch(5);
        renderNotes(a_sound, {swap}, c_levelSwap);
        return;
    }
    case GameSoundKind::Refused:
        // Two low notes going down: no.
        renderNotes(a_sound,
                    {note(0, 80, pitch(-9), 50, {1.0, 0.0, 0.3}), note(85, 110, pitch(-12), 60, {1.0, 0.0, 0.3})},
                    c_levelRefused);
        return;
    case GameSoundKind::Match:
    {
        // A small bell, a whole tone higher for each further cascade step.
        const int k = std::min(std::max(a_step, 0), GameSounds::c_matchPitches - 1);
        Note bell = note(0, 320, pitch(3 + 2 * k), 110, {1.0, 0.45, 0.2, 0.08});
        bell.m_stretch = 0.002;
        renderNotes(a_sound, {bell, note(0, 120, pitch(15 + 2 * k), 40, {0.3})}, c_levelMatch);
        return;
    }
    case GameSoundKind::Land:
    {
        // A dull, short knock as tiles come to rest.
        Note land = note(0, 70, 180, 20, {1.0, 0.2});
        land.m_endFrequency = 90;
        renderNotes(a_sound, {land}, c_levelLand);
        return;
    }
    case GameSoundKind::NewGame:
    {
        // Rising arpeggio for a fresh board, falling one when nothing is left to swap.
        std::vector<Note> rising;
        const double up[] = {3, 7, 10, 15};
        for (int i = 0; i < 4; ++i)
            rising.push_back(note(70.0 * i, 220, pitch(up[i]), 120, {1.0, 0.3, 0.1}));
        renderNotes(a_sound, rising, c_levelTune);
        return;
    }
    case GameSoundKind::NoMoreMoves:
    {
        std::vector<Note> falling;
        const double down[] = {10, 6, 3, -2};
        for (int i = 0; i < 4; ++i)
            falling.push_back(note(140.0 * i, 300, pitch(down[i]), 180, {1.0, 0.35, 0.15}));
        renderNotes(a_sound, falling, c_levelTune);
        return;
    }
    case GameSoundKind::Button:
        // A short, bright tick.
        renderNotes(a_sound, {note(0, 40, pitch(22), 10, {1.0, 0.2})}, c_levelButton);
        return;
    }
}

void makeGameSounds(GameSounds& a_sounds)
{
    makeGameSound(a_sounds.m_swap, GameSoundKind::Swap);
    makeGameSound(a_sounds.m_refused, GameSoundKind::Refused);
    for (int k = 0; k < GameSounds::c_matchPitches; ++k)
        makeGameSound(a_sounds.m_match[k], GameSoundKind::Match, k);
    makeGameSound(a_sounds.m_land, GameSoundKind::Land);
    makeGameSound(a_sounds.m_newGame, GameSoundKind::NewGame);
    makeGameSound(a_sounds.m_noMoreMoves, GameSoundKind::NoMoreMoves);
    makeGameSound(a_sounds.m_button, GameSoundKind::Button);
}

const Sound& matchSound(const GameSounds& a_sounds, int a_step)
{
    return a_sounds.m_match[std::min(std::max(a_step, 0), GameSounds::c_matchPitches - 1)];
}

Sound& matchSound(GameSounds& a_sounds, int a_step)
{
    return const_cast<Sound&>(matchSound(static_cast<const GameSounds&>(a_sounds), a_step));
}

bool mixerPlay(Mixer& a_mixer, const Sound& a_sound, int a_gain, int a_pan)
{
    const uint32_t tail = a_mixer.m_queueTail.load(std::memory_order_relaxed);
    if (tail - a_mixer.m_queueHead.load(std::memory_order_acquire) >= Mixer::c_queueSize)
        return false;
    a_mixer.m_queue[tail % Mixer::c_queueSize] = MixerCommand{&a_sound, a_gain, a_pan};
    a_mixer.m_queueTail.store(tail + 1, std::memory_order_release);
    return true;
}

void mixerSetMuted(Mixer& a_mixer, bool a_muted)
{
    a_mixer.m_muted.store(a_muted, std::memory_order_relaxed);
}

bool mixerMuted(const Mixer& a_mixer)
{
    return a_mixer.m_muted.load(std::memory_order_relaxed);
}

namespace
{
// A voice cut short to make room fades out over this many samples instead of stopping dead.
const int c_cutFade = 64;

MixerVoice* freeVoice(Mixer& a_mixer)
{
    for (MixerVoice& voice : a_mixer.m_voices)
        if (!voice.m_sound)
            return &voice;
    return nullptr;
}

MixerVoice& oldestVoice(Mixer& a_mixer)
{
    MixerVoice* oldest = &a_mixer.m_voices[0];
    for (MixerVoice& voice : a_mixer.m_voices)
        if (voice.m_started < oldest->m_started)
            oldest = &voice;
    return *oldest;
}

// Gives queued sounds their voices. With every voice busy the oldest starts to fade and the
// waiting sound starts at a later render, once the fade has freed its voice.
void startQueued(Mixer& a_mixer)
{
    const uint32_t tail = a_mixer.m_queueTail.load(std::memory_order_acquire);
    uint32_t head = a_mixer.m_queueHead.load(std::memory_order_relaxed);
    for (; head != tail; ++head)
    {
        const MixerCommand& command = a_mixer.m_queue[head % Mixer::c_queueSize];
        if (command.m_sound->m_samples.empty())
            continue;
        MixerVoice* voice = freeVoice(a_mixer);
        if (!voice)
        {
            MixerVoice& oldest = oldestVoice(a_mixer);
            if (oldest.m_fadeOut == 0)
                oldest.m_fadeOut = c_cutFade;
            break;
        }
        const int gain = std::min(std::max(command.m_gain, 0), 256);
        const int pan = std::min(std::max(command.m_pan, -256), 256);
        voice->m_sound = command.m_sound;
        voice->m_position = 0;
        voice->m_leftGain = gain * (256 - std::max(pan, 0)) / 256;
        voice->m_rightGain = gain * (256 + std::min(pan, 0)) / 256;
        voice->m_started = ++a_mixer.m_starts;
        voice->m_fadeOut = 0;
    }
    a_mixer.m_queueHead.store(head, std::memory_order_release);
}
}  // namespace

void mixerRender(Mixer& a_mixer, int16_t* a_out, int a_frames)
{
    if (a_mixer.m_muted.load(std::memory_order_relaxed))
    {
        for (MixerVoice& voice : a_mixer.m_voices)
            voice.m_sound = nullptr;
        a_mixer.m_queueHead.store(a_mixer.m_queueTail.load(std::memory_order_acquire), std::memory_order_release);
        std::fill(a_out, a_out + 2 * a_frames, int16_t(0));
        return;
    }
    startQueued(a_mixer);
    for (int i = 0; i < a_frames; ++i)
    {
        int32_t left = 0;
        int32_t right = 0;
        for (MixerVoice& voice : a_mixer.m_voices)
        {
            if (!voice.m_sound)
                continue;
            int32_t sample = voice.m_sound->m_samples[voice.m_position];
            if (voice.m_fadeOut > 0)
                sample = sample * voice.m_fadeOut / c_cutFade;
            left += (sample * voice.m_leftGain) >> 8;
            right += (sample * voice.m_rightGain) >> 8;
            ++voice.m_position;
            if (voice.m_fadeOut > 0 && --voice.m_fadeOut == 0)
                voice.m_sound = nullptr;
            else if (voice.m_position >= voice.m_sound->m_samples.size())
                voice.m_sound = nullptr;
        }
        a_out[2 * i] = int16_t(std::min(std::max(left, int32_t(-32768)), int32_t(32767)));
        a_out[2 * i + 1] = int16_t(std::min(std::max(right, int32_t(-32768)), int32_t(32767)));
    }
}

int mixerActiveVoices(const Mixer& a_mixer)
{
    int count = 0;
    for (const MixerVoice& voice : a_mixer.m_voices)
        if (voice.m_sound)
            ++count;
    return count;
}
