// The game's sound effects: which moment of play sounds like what. A frame starts at most
// one sound of each kind, however many tiles take part, and only once the platform has
// given the game an output; without one the game plays silent.
#include <cstdio>

#include "swapgrid.h"

namespace
{
// 512 frames at 48 kHz: the output asks for about 11 ms at a time, so a sound started in a
// frame is heard within about two such periods.
const int c_audioFrames = 512;

// Made once per process; the mixer's voices point into it for as long as the program runs.
const GameSounds& gameSounds()
{
    static GameSounds s_gameSounds;
    static const bool s_made = (makeGameSounds(s_gameSounds), true);
    (void)s_made;
    return s_gameSounds;
}

void pullGameAudio(void* a_mixer, short* a_samples, int a_frames)
{
    mixerRender(*static_cast<Mixer*>(a_mixer), a_samples, a_frames);
}

void play(MyWindow& a_window, const Sound& a_sound)
{
    if (a_window.m_audio.m_open)
        mixerPlay(a_window.m_audio.m_mixer, a_sound);
}
}  // namespace

void openGameAudio(MyWindow& a_window, bool a_muted)
{
    GameAudio& audio = a_window.m_audio;
    if (audio.m_open)
        return;
    gameSounds();
    mixerSetMuted(audio.m_mixer, a_muted);
    const char* reason = "";
    audio.m_open = openAudioOutput(c_audioRate, c_audioFrames, pullGameAudio, &audio.m_mixer, reason);
    if (!audio.m_open)
        printf("swapgrid: playing without sound: %s\n", reason);
}

void toggleMute(MyWindow& a_window)
{
    Mixer& mixer = a_window.m_audio.m_mixer;
    mixerSetMuted(mixer, !mixerMuted(mixer));
    a_window.m_settings.m_mute = mixerMuted(mixer);
    keepSettings(a_window);
}

void playGameSound(MyWindow& a_window, GameSound a_sound)
{
    const GameSounds& sounds = gameSounds();
    switch (a_sound)
    {
    case GameSound::Button:
        play(a_window, sounds.m_button);
        break;
    case GameSound::NewGame:
        play(a_window, sounds.m_newGame);
        break;
    }
}

void playStartingEventSounds(MyWindow& a_window)
{
    bool swapped = false, removed = false, moved = false, landed = false, noMoreMoves = false;
    for (const BoardEvent& event : a_window.m_game.m_events)
    {
        if (!event.userInit)
        {
            swapped |= event.type == Swapped;
            removed |= event.type == Removed;
            moved |= event.type == Moved;
            noMoreMoves |= event.type == NoMoreMoves;
        }
        else if (event.type == Moved && event.frame + 1 == event.frames)
        {
            landed = true;  // this frame is its last
        }
    }
    GameAudio& audio = a_window.m_audio;
    const GameSounds& sounds = gameSounds();
    if (swapped)
    {
        play(a_window, sounds.m_swap);
        audio.m_matchStep = 0;
    }
    if (removed)
        play(a_window, matchSound(sounds, audio.m_matchStep++));
    else if (moved && !swapped)
        play(a_window, sounds.m_refused);  // a refused swap: only its two tiles move, back
    if (landed)
        play(a_window, sounds.m_land);
    if (noMoreMoves)
        play(a_window, sounds.m_noMoreMoves);
}
