// The game's sound effects: which moment of play sounds like what. A frame starts at most
// one sound of each kind, however many tiles take part, and only once the platform has
// given the game an output; without one the game plays silent.
#include <algorithm>
#include <cstdio>

#include "swapgrid.h"

namespace
{
// 512 frames at 48 kHz: the output asks for about 11 ms at a time, so a sound started in a
// frame is heard within about two such periods.
const int c_audioFrames = 512;

// The effects, each synthesized the first time it is played and kept for the rest of the
// process: the mixer's voices point into them.
GameSounds& gameSounds()
{
    static GameSounds s_gameSounds;
    return s_gameSounds;
}

const Sound& made(Sound& a_sound, GameSoundKind a_kind, int a_step = 0)
{
    if (a_sound.m_samples.empty())
        makeGameSound(a_sound, a_kind, a_step);
    return a_sound;
}

void pullGameAudio(void* a_mixer, short* a_samples, int a_frames)
{
    mixerRender(*static_cast<Mixer*>(a_mixer), a_samples, a_frames);
}

// The player's volume, in steps of about equal loudness: the gain grows with the step's
// square; the top step is the sound's own level.
int volumeGain(int a_volume)
{
    const int step = std::max(1, std::min(a_volume, c_volumeSteps));
    return 256 * step * step / (c_volumeSteps * c_volumeSteps);
}

// Without an output nothing is made or played.
void play(MyWindow& a_window, Sound& a_sound, GameSoundKind a_kind, int a_step = 0)
{
    if (a_window.m_audio.m_open)
        mixerPlay(a_window.m_audio.m_mixer, made(a_sound, a_kind, a_step), volumeGain(a_window.m_settings.m_volume));
}
}  // namespace

void openGameAudio(MyWindow& a_window, bool a_muted)
{
    GameAudio& audio = a_window.m_audio;
    audio.m_framesBeforeOpen = -1;
    if (audio.m_open)
        return;
    mixerSetMuted(audio.m_mixer, a_muted);
    const char* reason = "";
    audio.m_open = openAudioOutput(c_audioRate, c_audioFrames, pullGameAudio, &audio.m_mixer, reason);
    if (!audio.m_open)
        printf("swapgrid: playing without sound: %s\n", reason);
}

void openGameAudioAfterFirstFrame(MyWindow& a_window, bool a_muted)
{
    mixerSetMuted(a_window.m_audio.m_mixer, a_muted);
    a_window.m_audio.m_framesBeforeOpen = 1;
}

void openOwedGameAudio(MyWindow& a_window)
{
    GameAudio& audio = a_window.m_audio;
    if (audio.m_framesBeforeOpen < 0)
        return;
    if (audio.m_framesBeforeOpen > 0)
    {
        --audio.m_framesBeforeOpen;
        return;
    }
    openGameAudio(a_window, mixerMuted(audio.m_mixer));
}

void toggleMute(MyWindow& a_window)
{
    Mixer& mixer = a_window.m_audio.m_mixer;
    mixerSetMuted(mixer, !mixerMuted(mixer));
    a_window.m_settings.m_mute = mixerMuted(mixer);
    keepSettings(a_window.m_playerFiles, a_window.m_settings);
}

void playGameSound(MyWindow& a_window, GameSound a_sound)
{
    GameSounds& sounds = gameSounds();
    switch (a_sound)
    {
    case GameSound::Button:
        play(a_window, sounds.m_button, GameSoundKind::Button);
        break;
    case GameSound::NewGame:
        play(a_window, sounds.m_newGame, GameSoundKind::NewGame);
        break;
    }
}

void playStartingEventSounds(MyWindow& a_window)
{
    bool swapped = false, removed = false, landed = false, noMoreMoves = false;
    for (const BoardEvent& event : a_window.m_game.m_events)
    {
        if (!event.userInit)
        {
            swapped |= event.type == Swapped;
            removed |= event.type == Removed;
            noMoreMoves |= event.type == NoMoreMoves;
        }
        else if (event.type == Moved && event.frame + 1 == event.frames)
        {
            landed = true;  // this frame is its last
        }
    }
    GameAudio& audio = a_window.m_audio;
    GameSounds& sounds = gameSounds();
    if (swapped)
    {
        play(a_window, sounds.m_swap, GameSoundKind::Swap);
        audio.m_matchStep = 0;
    }
    if (removed)
    {
        const int step = audio.m_matchStep++;
        play(a_window, matchSound(sounds, step), GameSoundKind::Match, step);
    }
    if (audio.m_swapRefused)
        play(a_window, sounds.m_refused, GameSoundKind::Refused);
    audio.m_swapRefused = false;
    if (landed)
        play(a_window, sounds.m_land, GameSoundKind::Land);
    if (noMoreMoves)
        play(a_window, sounds.m_noMoreMoves, GameSoundKind::NoMoreMoves);
}
