#!/usr/bin/env python3
"""End-to-end test: the built swapgrid in its own Xvfb under input storms (x11_input_storm:
thousands of keys, zoom keys, full-screen keys and drags a second). Once a storm ends the
game answers N at once, and SIGTERM in the middle of one ends it promptly with its record
saved.

    storm_e2e.py <swapgrid> <data dir> <gameDB.db> <screenshot dir> <x11_input_storm>
"""
import os
import signal
import subprocess
import sys
import time

import play_e2e
from player import Failure

STORM = None
# A rate a loaded two-core machine keeps up with: past what the game can drain, SDL's own X11
# event pump slows down with the length of X's queue, and no binding change helps then.
RATE = 2000


def storm(game, kind, seconds):
    subprocess.run([STORM, game.window, kind, str(RATE), str(seconds)], env=game.env, check=True,
                   stdout=subprocess.DEVNULL, timeout=seconds + 30)


def on_board(run, xserver, name):
    game = run.start(xserver, name, [])
    game.wait_line(r"New match3 board \[10x10\] 12")
    game.wait_window()
    # Past the title (76 frames, longer on a loaded machine): N deals a board only there.
    for _ in range(20):
        after = game.line_count()
        game.click(240, 270)
        game.xdotool("key", "--window", game.window, "n")
        try:
            game.wait_line(r"New match3 board .*", after=after, timeout=1)
            return game
        except Failure:
            pass
    raise Failure("the game never left its title")


def answers_after_storms(run, xserver):
    game = on_board(run, xserver, "storm-answers")
    for kind in ("zoom", "mixed"):
        storm(game, kind, 3)
        # Whatever the storm's own N keys dealt is printed by now (its events are sent).
        time.sleep(0.5)
        after = game.line_count()
        game.xdotool("key", "--window", game.window, "n")
        # Generous against a loaded machine; before, the game took tens of seconds here.
        game.wait_line(r"New match3 board .*", after=after, timeout=10)
    game.kill()


def sigterm_in_a_storm(run, xserver):
    game = on_board(run, xserver, "storm-sigterm")
    flood = subprocess.Popen([STORM, game.window, "zoom", str(RATE), "6"], env=game.env, stdout=subprocess.DEVNULL)
    time.sleep(3)
    sent = time.monotonic()
    game.process.send_signal(signal.SIGTERM)
    try:
        status = game.wait_exit(10)
    finally:
        flood.kill()
        flood.wait()
    took = time.monotonic() - sent
    if status != 0:
        raise Failure("SIGTERM in a storm: status %d" % status)
    save = os.path.join(game.workdir, "save.txt")
    if not os.path.exists(save) or not open(save).read().startswith("highestScore = "):
        raise Failure("SIGTERM in a storm: no record in %s" % save)
    print("SIGTERM in a zoom storm ended the game after %.2f s" % took)


def main():
    global STORM
    if len(sys.argv) != 6:
        print(__doc__)
        return 2
    STORM = os.path.abspath(sys.argv.pop())
    # A screen large enough for every zoom, so the zoom keys change the window.
    return play_e2e.run_script(__doc__, [answers_after_storms, sigterm_in_a_storm], screen="4000x3000x24")


if __name__ == "__main__":
    sys.exit(main())
