#!/usr/bin/env python3
"""End-to-end test of the game's sound: the built swapgrid in its own Xvfb with SDL's disk
audio driver, which writes what the game plays to a file as it would reach a speaker.

    sound_e2e.py <swapgrid> <data dir> <gameDB.db> <screenshot dir>

- After a swap that scores, the samples written are not silent.
- With M pressed first (mute), the samples written after the same kind of swap are silent.
- With SDL's dummy audio driver, and with a driver that does not exist, the game still
  plays: the second says once why there is no sound.
- On a machine with no sound output at all (no ALSA playback device, no sound server) the
  game says once why it is silent and runs no audio thread (SDL's device watch would wake
  for the whole run). Skipped where the machine has a sound device.
"""
import array
import glob
import os
import tempfile
import sys
import time

import board
import play_e2e
import player
from player import Failure

# Stereo 16-bit frames at the game's rate: 4 bytes a frame.
FRAME_BYTES = 4
RATE = 48000


def samples_from(path, offset):
    with open(path, "rb") as f:
        f.seek(offset - offset % FRAME_BYTES)
        data = f.read()
    data = data[:len(data) - len(data) % 2]
    return array.array("h", data)


def peak(samples):
    return max((abs(s) for s in samples), default=0)


def start_playing(run, xserver, name, env, args=()):
    game = run.start(xserver, name, list(args), env)
    new_line, _ = game.wait_line(r"New match3 board \[10x10\] 12")
    game.wait_window()
    run.wait_shot(game, "the Play button", run.looks.shows_play_button)
    play_e2e.wait_until_press_counts()
    game.click(240, 270)
    run.wait_shot(game, "the game screen", run.looks.shows_game_screen)
    shot = run.stable_shot(game)
    rows = play_e2e.check_shows_printed_board(run, shot, game, new_line, 10, 10, name + ": the first board")
    return game, rows


def scoring_swap(game, rows):
    legal = board.legal_swaps(rows)
    if not legal:
        raise Failure("the first board shows no legal swap")
    mark = game.line_count()
    play_e2e.drag_swap(game, *legal[0])
    game.wait_line(r"new score: \d+", mark)


def audio_after_swap(run, xserver, name, mute):
    audio = os.path.join(run.screens, name + ".raw")
    env = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio}
    game, rows = start_playing(run, xserver, name, env)
    if mute:
        game.xdotool("key", "--window", game.window, "m")
    # Whatever the Play button's tick left in the output has been written by now.
    time.sleep(0.3)
    start = os.path.getsize(audio)
    scoring_swap(game, rows)
    # The disk driver writes in real time: half a second covers the swap and the match.
    player.wait_until("half a second of audio after the swap",
                      lambda: os.path.getsize(audio) - start >= RATE // 2 * FRAME_BYTES, 5)
    loudest = peak(samples_from(audio, start))
    play_e2e.close(game)
    return loudest


def plays_without_sound(run, xserver, name, driver):
    game, rows = start_playing(run, xserver, name, {"SDL_AUDIODRIVER": driver})
    scoring_swap(game, rows)
    play_e2e.close(game)
    return game.lines_matching(r"swapgrid: playing without sound: .+")


def sound_on_and_muted(run, xserver):
    loud = audio_after_swap(run, xserver, "sound-on", mute=False)
    print("peak after a scoring swap:", loud)
    if loud < 1000:
        raise Failure("the samples written after a scoring swap are silent (peak %d)" % loud)
    muted = audio_after_swap(run, xserver, "sound-muted", mute=True)
    print("peak after a scoring swap with M pressed first:", muted)
    if muted != 0:
        raise Failure("with M pressed the samples written after a scoring swap are not silent (peak %d)" % muted)


def silent_drivers(run, xserver):
    if plays_without_sound(run, xserver, "sound-dummy", "dummy"):
        raise Failure("with SDL's dummy audio driver the game said it plays without sound")
    said = plays_without_sound(run, xserver, "sound-missing", "no-such-driver")
    if len(said) != 1:
        raise Failure("with a driver that does not exist the game should say once why it is silent; it said %s"
                      % [m.group(0) for _, m in said])
    print(said[0][1].group(0))


def has_sound_output():
    configured = ["/dev/dsp", "/etc/asound.conf", "/run/pulse/native", "/var/run/pulse/native",
                  os.path.expanduser("~/.asoundrc")]
    return bool(glob.glob("/dev/snd/pcmC*D*p")) or any(os.path.exists(p) for p in configured)


def no_sound_output(run, xserver):
    if has_sound_output():
        print("skipped: this machine has a sound output")
        return
    # No driver named, no server named, a runtime folder without a server's socket.
    runtime = tempfile.mkdtemp(prefix="swapgrid-e2e-runtime-")
    env = {"SDL_AUDIODRIVER": "", "PULSE_SERVER": "", "PIPEWIRE_REMOTE": "", "XDG_RUNTIME_DIR": runtime}
    game, rows = start_playing(run, xserver, "sound-none", env)
    scoring_swap(game, rows)
    tasks = "/proc/%d/task" % game.process.pid
    threads = []
    for task in os.listdir(tasks):
        with open(os.path.join(tasks, task, "comm")) as f:
            threads.append(f.read().strip())
    play_e2e.close(game)
    os.rmdir(runtime)
    said = game.lines_matching(r"swapgrid: playing without sound: .+")
    if len(said) != 1:
        raise Failure("without a sound output the game should say once why it is silent; it said %s"
                      % [m.group(0) for _, m in said])
    print(said[0][1].group(0))
    if len(threads) != 1:
        raise Failure("without a sound output the game runs threads besides its own: %s" % threads)


def main():
    return play_e2e.run_script(__doc__, [sound_on_and_muted, silent_drivers, no_sound_output])


if __name__ == "__main__":
    sys.exit(main())
