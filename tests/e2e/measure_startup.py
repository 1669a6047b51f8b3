#!/usr/bin/env python3
"""Measures the game's start-up as a player meets it, each run in a fresh 24-bit Xvfb and
working directory: the time from starting the program to its first present on the screen,
and its resident memory once the title has settled (the Play button showing, nothing
else starting). RUNS runs (default 5); the report gives the median and the spread.

    measure_startup.py <swapgrid> <data dir> <gameDB.db> <present counter library>

The preloaded counter library writes the monotonic clock's reading at the first present
into its file (after the present count); this script reads the same clock just before
it starts the program.
"""
import os
import shutil
import statistics
import struct
import sys
import tempfile
import time

import player

RUNS = int(os.environ.get("MEASURE_STARTUP_RUNS", "5"))
SETTLE_SECONDS = 3.0


def resident_megabytes(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return None


def one_run(executable, data_dir, gamedb, counter, number):
    workdir = tempfile.mkdtemp(prefix="swapgrid-startup-")
    fd, count_file = tempfile.mkstemp(prefix="swapgrid-presents-")
    os.write(fd, bytes(16))
    os.close(fd)
    try:
        shutil.copytree(data_dir, os.path.join(workdir, "data"))
        os.mkdir(os.path.join(workdir, "build"))
        shutil.copy(gamedb, os.path.join(workdir, "build", "gameDB.db"))
        with player.XServer() as xserver:
            started = time.monotonic_ns()
            game = player.Game(xserver, executable, workdir, [], os.path.join(workdir, "output-%d.txt" % number),
                               {"LD_PRELOAD": counter, "PRESENT_COUNT_FILE": count_file})
            try:
                def first_present():
                    with open(count_file, "rb") as f:
                        _, at = struct.unpack("<QQ", f.read(16))
                    return at or None
                presented = player.wait_until("the first present", first_present, 10)
                time.sleep(SETTLE_SECONDS)
                return (presented - started) / 1e6, resident_megabytes(game.process.pid)
            finally:
                game.kill()
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
        os.remove(count_file)


def spread(values):
    return "%.1f (%.1f-%.1f)" % (statistics.median(values), min(values), max(values))


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    executable, data_dir, gamedb, counter = [os.path.abspath(a) for a in sys.argv[1:]]
    runs = [one_run(executable, data_dir, gamedb, counter, n) for n in range(RUNS)]
    label = os.environ.get("MEASURE_LABEL", "")
    print("%s: start-up, %d runs; median (lowest-highest)" % (label or executable, RUNS))
    print("| exec to first present, ms | resident memory on the title, MB |")
    print("|---|---|")
    print("| %s | %s |" % (spread([r[0] for r in runs]), spread([r[1] for r in runs])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
