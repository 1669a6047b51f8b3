#!/usr/bin/env python3
"""Measures the running game in its own 24-bit Xvfb, from /proc: CPU use of the game and
of the X server, presents per second, onDraw calls per second and the game's wake-ups per
second (its voluntary context switches), on four screens: the title's last frame (Play
showing), the board with nothing moving, swaps setting off cascades, and NO MORE MOVES.
Each screen is sampled for SECONDS seconds in each of RUNS runs (a fresh X server and game
each); the report gives the median and the spread (lowest to highest) of the runs.

    measure_game.py <swapgrid> <data dir> <gameDB.db> <present counter library> <screenshot dir>

The swapping figures cover the windows from each drag to the end of its cascade (half a
second at least); the screenshots that find the next legal swap are taken between them,
as are all others, and the drags come through one XTest connection held for the run (not a
new xdotool client per swap), so the X server's figure is the game's alone. Presents are counted by
the preloaded counter library, which keeps its count in a file this script reads. onDraw
calls are counted with a uprobe on MyWindow::onDraw, placed by perf where it may add one
(root), in windows of their own (two seconds after each still screen's, one more swap after
the swapping's), since its breakpoint costs the game CPU time; elsewhere that column says
n/a. Environment: MEASURE_SECONDS (default 20), MEASURE_RUNS (default 3), MEASURE_LABEL (a
heading for the report).
"""
import ctypes
import os
import re
import statistics
import struct
import subprocess
import sys
import tempfile
import time

import board
import player
from play_e2e import Run, cell_centre, drag_swap, read_whole_board, wait_until_press_counts

SECONDS = float(os.environ.get("MEASURE_SECONDS", "20"))
RUNS = int(os.environ.get("MEASURE_RUNS", "3"))
DRAW_SECONDS = 2.0
TICKS = os.sysconf("SC_CLK_TCK")
SCREENS = ["title, Play showing", "board, nothing moving", "swapping, cascades", "NO MORE MOVES"]
FIGURES = ["game CPU %", "X CPU %", "presents/s", "onDraw/s", "game wake-ups/s"]


def cpu_seconds(pid):
    """The CPU time of all the process's threads: to the nanosecond from the scheduler's own
    count where the kernel keeps one (a window of a few seconds at 1 % of a core is only a
    few clock ticks), else in clock ticks."""
    tasks = "/proc/%d/task" % pid
    try:
        total = 0.0
        for task in os.listdir(tasks):
            with open(os.path.join(tasks, task, "sched")) as f:
                found = re.search(r"^se\.sum_exec_runtime\s*:\s*([0-9.]+)", f.read(), re.M)
            total += float(found.group(1)) / 1e3  # milliseconds
        return total
    except (OSError, AttributeError, ValueError):
        pass
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def wake_ups(pid):
    """How often the process's threads have gone to sleep and been woken: the voluntary
    context switches the kernel counts for each of them."""
    total = 0
    tasks = "/proc/%d/task" % pid
    for task in os.listdir(tasks):
        with open(os.path.join(tasks, task, "status")) as f:
            total += int(re.search(r"^voluntary_ctxt_switches:\s*(\d+)", f.read(), re.M).group(1))
    return total


class DrawProbe:
    """A uprobe on MyWindow::onDraw of the executable, its hits read from the kernel's
    uprobe profile whenever a window of counting opens or closes. perf places it by the
    symbol's mangled name (--no-demangle), which it cannot find otherwise. Each hit is a
    breakpoint trap in the game (about 7 % of its CPU time in play), so the probe is in
    place only in windows of its own, never in those that measure CPU time."""

    TRACING = "/sys/kernel/tracing"

    def __init__(self, executable):
        self.event = None
        self.name = "sgdraw%d" % os.getpid()
        self.remove_stale()
        try:
            added = subprocess.run(["perf", "probe", "-x", executable, "--no-demangle", "-a",
                                    "%s=_ZN8MyWindow6onDrawEiiii" % self.name],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
        except (OSError, subprocess.TimeoutExpired):
            return
        # perf names the event's group after the program: "Added new event: <group>:<name> (on ...)".
        found = re.search(r"(\S+):%s\b" % self.name, added.stdout)
        if added.returncode != 0 or not found:
            return
        self.event = "%s:%s" % (found.group(1), self.name)
        self.enable_file = os.path.join(self.TRACING, "events", found.group(1), self.name, "enable")

    def enable(self, on):
        """Places the breakpoint (on) or takes it out; false without the probe."""
        if not self.event:
            return False
        try:
            with open(self.enable_file, "w") as f:
                f.write("1" if on else "0")
            return True
        except OSError:
            self.remove()
            return False

    def hits(self):
        """onDraw calls so far, or None without the probe."""
        if not self.event:
            return None
        with open(os.path.join(self.TRACING, "uprobe_profile")) as f:
            for line in f:
                fields = line.split()
                if len(fields) == 3 and fields[1] == self.name:
                    return int(fields[2])
        return None

    @classmethod
    def remove_stale(cls):
        """Takes out the probes of runs of this script that ended without removing theirs
        (killed mid-way): the kernel keeps a probe after its placer is gone, armed as that run
        left it, and every probe on the same program counts its calls once more."""
        try:
            listed = subprocess.run(["perf", "probe", "-l"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                    text=True, timeout=60).stdout
        except (OSError, subprocess.TimeoutExpired):
            return
        for group, name, pid in set(re.findall(r"^\s*(\S+):(sgdraw(\d+))\s", listed, re.M)):
            if os.path.exists("/proc/%s" % pid):
                continue
            try:
                with open(os.path.join(cls.TRACING, "events", group, name, "enable"), "w") as f:
                    f.write("0")
            except OSError:
                pass
            subprocess.run(["perf", "probe", "-q", "-d", "%s:%s" % (group, name)], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)

    def remove(self):
        if not self.event:
            return
        event, self.event = self.event, None
        try:
            with open(self.enable_file, "w") as f:
                f.write("0")
        except OSError:
            pass
        subprocess.run(["perf", "probe", "-q", "-d", event], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)


class Sample:
    """The figures over windows of measurement, opened and closed around what is measured:
    screenshots are taken between windows, so that the X server's figure is the game's alone.
    A window either measures CPU time and presents, or, with the draw probe in place, counts
    onDraw calls alone."""

    def __init__(self, game, xserver, count_file, probe):
        self.pids, self.count_file, self.probe = (game.process.pid, xserver.process.pid), count_file, probe
        self.totals = [0.0, 0.0, 0.0, 0, 0]  # seconds, game CPU, X CPU, presents, game wake-ups
        self.draws = [0.0, 0]  # seconds, onDraw calls; None once a count failed
        self.since = None
        self.counting = False

    def _now(self):
        with open(self.count_file, "rb") as f:
            presents = struct.unpack("<Q", f.read(8))[0]
        return time.monotonic(), [cpu_seconds(p) for p in self.pids], presents, wake_ups(self.pids[0])

    def open(self, count_draws=False):
        self.counting = count_draws
        if count_draws:
            placed = self.probe.enable(True)
            self.since = (time.monotonic(), self.probe.hits() if placed else None)
        else:
            self.since = self._now()
        return self

    def close(self):
        if self.counting:
            (t0, d0), d1, t1 = self.since, self.probe.hits(), time.monotonic()
            self.probe.enable(False)
            if self.draws is None or d0 is None or d1 is None:
                self.draws = None
            else:
                self.draws = [self.draws[0] + t1 - t0, self.draws[1] + d1 - d0]
        else:
            (t0, c0, p0, w0), (t1, c1, p1, w1) = self.since, self._now()
            self.totals[0] += t1 - t0
            self.totals[1] += c1[0] - c0[0]
            self.totals[2] += c1[1] - c0[1]
            self.totals[3] += p1 - p0
            self.totals[4] += w1 - w0
        self.since = None

    def elapsed(self):
        return self.totals[0]

    def figures(self):
        if self.since:
            self.close()
        seconds, game, x, presents, wakes = self.totals
        draws = None if not self.draws or not self.draws[0] else self.draws[1] / self.draws[0]
        return [100 * game / seconds, 100 * x / seconds, presents / seconds, draws, wakes / seconds]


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


def settled_shot(run, game, game_start):
    return player.wait_until("the cascade to end", lambda: settled(run, game, game_start), 10)


class Pointer:
    """The player's hand in the measured swaps: one X connection kept for the whole run that
    moves the pointer and presses its button through XTest, as a mouse's events reach the
    server. xdotool opens a connection of its own for every swap, and setting one up costs
    the X server about a millisecond here: the tool's cost, not the game's."""

    def __init__(self, game):
        self.xlib, self.xtst = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXtst.so.6")
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XFlush.argtypes = self.xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.xlib.XOpenDisplay(game.env["DISPLAY"].encode())
        if not self.display:
            raise player.Failure("cannot open the X display for the pointer")
        fields = dict(line.split("=") for line in game.xdotool("getwindowgeometry", "--shell", game.window).split())
        self.origin = int(fields["X"]), int(fields["Y"])

    def _move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, self.origin[0] + x, self.origin[1] + y, 0)
        self.xlib.XFlush(self.display)

    def _button(self, pressed):
        self.xtst.XTestFakeButtonEvent(self.display, 1, pressed, 0)
        self.xlib.XFlush(self.display)

    def swap(self, a, b, steps=5):
        """The drag of player.Game.drag from the centre of cell a to that of cell b."""
        (x, y), (bx, by) = cell_centre(*a), cell_centre(*b)
        dx, dy = bx - x, by - y
        self._move(x, y)
        self._button(True)
        for k in range(1, steps + 1):
            time.sleep(0.02)
            self._move(x + dx * k // steps, y + dy * k // steps)
        time.sleep(0.02)
        self._button(False)

    def close(self):
        self.xlib.XCloseDisplay(self.display)


def measured_swap(run, game, shot, sample, pointer, count_draws=False):
    """One legal swap on the board of the screenshot, measured from the drag to the end of
    its cascade and for half a second at least: the swap and every step scored are printed
    ("new score"), and a step plays for about 0.3 s, so the cascade is over once 0.45 s pass
    without a score. The screenshot is taken after the window closes."""
    mark = game.line_count()
    legal = board.legal_swaps(read_whole_board(run, shot, 10, 10, "the board between swaps"))
    sample.open(count_draws)
    started = time.monotonic()
    pointer.swap(*legal[0])
    game.wait_line(r"new score: \d+", mark)
    scores = 0
    quiet_since = time.monotonic()
    while True:
        now = time.monotonic()
        count = len(game.lines_matching(r"new score: \d+", mark))
        if count != scores:
            scores, quiet_since = count, now
        if now - quiet_since >= 0.45 and now - started >= 0.5:
            break
        time.sleep(0.01)
    sample.close()


def idle_figures(sample):
    """A screen where nothing is done: SECONDS of CPU time and presents, then DRAW_SECONDS
    counting draws."""
    sample.open()
    time.sleep(SECONDS)
    sample.close()
    sample.open(count_draws=True)
    time.sleep(DRAW_SECONDS)
    return sample.figures()


def one_run(run, counter, count_file, probe, number):
    figures = {}
    with player.XServer() as xserver:
        game = run.start(xserver, "measure-%d" % number, [],
                         {"LD_PRELOAD": counter, "PRESENT_COUNT_FILE": count_file})
        game.wait_window()
        run.wait_shot(game, "the Play button", run.looks.shows_play_button)
        time.sleep(1)
        figures[SCREENS[0]] = idle_figures(Sample(game, xserver, count_file, probe))

        wait_until_press_counts()
        game.click(240, 270)
        run.wait_shot(game, "the game screen", run.looks.shows_game_screen)
        shot = run.stable_shot(game)
        time.sleep(1)
        figures[SCREENS[1]] = idle_figures(Sample(game, xserver, count_file, probe))

        game_start = 0
        sample = Sample(game, xserver, count_file, probe)
        pointer = Pointer(game)
        while sample.elapsed() < SECONDS:
            if game.lines_matching(r"no more moves", game_start):
                mark = game.line_count()
                game.click(240, 616)  # New
                game_start, _ = game.wait_line(r"New match3 board \[10x10\] 12", mark)
                shot = player.wait_until("the new board", lambda: settled(run, game, game_start), 10)
                continue
            measured_swap(run, game, shot, sample, pointer)
            shot = settled_shot(run, game, game_start)
        if not game.lines_matching(r"no more moves", game_start):
            measured_swap(run, game, shot, sample, pointer, count_draws=True)
            shot = settled_shot(run, game, game_start)
        figures[SCREENS[2]] = sample.figures()
        pointer.close()

        # Play on until no move is left, then sample the notice.
        deadline = time.monotonic() + 300
        while not game.lines_matching(r"no more moves", game_start) and time.monotonic() < deadline:
            mark = game.line_count()
            legal = board.legal_swaps(read_whole_board(run, shot, 10, 10, "the board between swaps"))
            drag_swap(game, *legal[0])
            game.wait_line(r"new score: \d+", mark)
            shot = settled_shot(run, game, game_start)
        if game.lines_matching(r"no more moves", game_start):
            time.sleep(1)
            figures[SCREENS[3]] = idle_figures(Sample(game, xserver, count_file, probe))
        game.close()
        game.wait_exit()
    return figures


def spread(values):
    known = [v for v in values if v is not None]
    if not known:
        return "n/a"
    return "%.2f (%.2f-%.2f)" % (statistics.median(known), min(known), max(known))


def main():
    if len(sys.argv) != 6:
        print(__doc__)
        return 2
    executable, data_dir, gamedb, counter, screens = [os.path.abspath(a) for a in sys.argv[1:]]
    run = Run(executable, data_dir, gamedb, screens)
    fd, count_file = tempfile.mkstemp(prefix="swapgrid-presents-")
    os.write(fd, bytes(16))
    os.close(fd)
    probe = DrawProbe(executable)
    runs = []
    try:
        for number in range(RUNS):
            # A run whose game finds no display at its fresh X server (a display number
            # another program holds, on a shared machine) is made again, twice at most.
            for attempt in range(3):
                try:
                    runs.append(one_run(run, counter, count_file, probe, number * 3 + attempt))
                    break
                except player.Failure as failure:
                    print("run %d failed: %s" % (number, failure))
            else:
                print("FAILED: run %d failed three times" % number)
                return 1
    finally:
        probe.remove()
        run.cleanup()
        os.remove(count_file)
    label = os.environ.get("MEASURE_LABEL", "")
    print("%s: %d runs of %.0f s each; median (lowest-highest)" % (label or executable, RUNS, SECONDS))
    print("| screen | " + " | ".join(FIGURES) + " |")
    print("|---" * (len(FIGURES) + 1) + "|")
    for name in SCREENS:
        rows = [r[name] for r in runs if name in r]
        if not rows:
            print("| %s | " % name + " | ".join("not reached" for _ in FIGURES) + " |")
            continue
        print("| %s | " % name + " | ".join(spread([row[i] for row in rows]) for i in range(len(FIGURES))) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
