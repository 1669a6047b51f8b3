#!/usr/bin/env python3
"""Measures the running game in its own Xvfb: frames per second and CPU use over ten
seconds on the game screen, first idle, then while swaps set off cascades.

    measure_game.py <swapgrid> <data dir> <gameDB.db> <present counter library> <screenshot dir>

Frames are counted by the preloaded counter library (one SDL_RenderPresent per frame),
which keeps its count in a file this script reads; CPU time comes from /proc.
"""
import os
import struct
import sys
import tempfile
import time

import board
import player
import screen
from play_e2e import Run, drag_swap, read_whole_board, wait_until_press_counts

SECONDS = 10
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


class Sample:
    def __init__(self, game, xserver, count_file):
        self.pids, self.count_file = (game.process.pid, xserver.process.pid), count_file
        self.start = self._now()

    def _now(self):
        with open(self.count_file, "rb") as f:
            frames = struct.unpack("<Q", f.read(8))[0]
        return time.monotonic(), frames, [cpu_seconds(p) for p in self.pids]

    def report(self, what):
        (t0, f0, c0), (t1, f1, c1) = self.start, self._now()
        elapsed = t1 - t0
        print("%-28s %6.1f frames/s   game CPU %5.1f %%   Xvfb CPU %5.1f %%   (%.1f s)"
              % (what, (f1 - f0) / elapsed, 100 * (c1[0] - c0[0]) / elapsed, 100 * (c1[1] - c0[1]) / elapsed, elapsed))


def main():
    if len(sys.argv) != 6:
        print(__doc__)
        return 2
    executable, data_dir, gamedb, counter, screens = [os.path.abspath(a) for a in sys.argv[1:]]
    run = Run(executable, data_dir, gamedb, screens)
    fd, count_file = tempfile.mkstemp(prefix="swapgrid-frames-")
    os.write(fd, bytes(8))
    os.close(fd)
    try:
        with player.XServer() as xserver:
            game = run.start(xserver, "measure", [], {"LD_PRELOAD": counter, "PRESENT_COUNT_FILE": count_file})
            game.wait_window()
            run.wait_shot(game, "the Play button", run.looks.shows_play_button)
            wait_until_press_counts()
            game.click(240, 270)
            run.wait_shot(game, "the game screen", run.looks.shows_game_screen)
            shot = run.stable_shot(game)

            sample = Sample(game, xserver, count_file)
            time.sleep(SECONDS)
            sample.report("idle game screen")

            sample = Sample(game, xserver, count_file)
            swaps = scores = 0
            game_start = 0
            while time.monotonic() - sample.start[0] < SECONDS:
                mark = game.line_count()
                if game.lines_matching(r"no more moves", game_start):
                    game.click(240, 616)  # New
                    game_start, _ = game.wait_line(r"New match3 board \[10x10\] 12", mark)
                else:
                    legal = board.legal_swaps(read_whole_board(run, shot, 10, 10, "the board between swaps"))
                    drag_swap(game, *legal[0])
                    game.wait_line(r"new score: \d+", mark)
                    swaps += 1
                shot = player.wait_until("the cascade to end", lambda: settled(run, game, game_start), 10)
                scores += len(game.lines_matching(r"new score: \d+", mark))
            sample.report("swapping (%d swaps, %d scores)" % (swaps, scores))
            game.close()
            game.wait_exit()
    except player.Failure as failure:
        print("FAILED:", failure)
        return 1
    finally:
        run.cleanup()
        os.remove(count_file)
    return 0


def settled(run, game, game_start):
    """A screenshot with every tile at rest in its cell on two looks in a row, or any
    once no move is left ("NO MORE MOVES" covers some cells)."""
    first = run.shot(game)
    if game.lines_matching(r"no more moves", game_start):
        return first
    rows = run.looks.read_board(first, 10, 10)
    if any(v is None for r in rows for v in r):
        return None
    second = run.shot(game)
    return second if run.looks.read_board(second, 10, 10) == rows else None


if __name__ == "__main__":
    sys.exit(main())
