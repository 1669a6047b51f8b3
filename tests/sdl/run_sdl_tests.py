#!/usr/bin/env python3
"""Drives sdl_window_probe to test the SDL platform binding.

Usage: run_sdl_tests.py MODE PROBE CLOSER
  x11        in an Xvfb of its own: the screenshot shows the back buffer's pixels, the
             pointer events and their button masks, the frame rates on a display that
             claims 144 Hz, presents at most once per 60 Hz slot and never of a frame
             reported unchanged, closing the window; frames reported as boxes show every
             pixel of the buffer, through the window's surface and through a renderer
  dummy      SDL_VIDEODRIVER=dummy without any X server: the same program runs headless
  nodisplay  no display and no driver named: one line naming the cause, exit status 1
  measure    in an Xvfb of its own: frames per second and CPU use over ten idle seconds
             (figures only, nothing checked)
PROBE is the sdl_window_probe program, CLOSER the x11_close_request program.
"""

import os
import queue
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xvfb  # noqa: E402

WIDTH, HEIGHT = 480, 650


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# Read only by sanitizer builds.
LSAN_OPTIONS = "suppressions=" + os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")


class Probe:
    """The probe as a child process whose output lines are read as they come."""

    def __init__(self, command, env):
        env = dict(env, LSAN_OPTIONS=LSAN_OPTIONS)
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def next_line(self, prefix, timeout=10.0):
        """The next line starting with prefix; lines of other kinds are skipped."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            try:
                line = self.lines.get(timeout=max(left, 0.01))
            except queue.Empty:
                raise Failure("no '%s' line within %.0f s; output so far: %s" % (prefix, timeout, self.seen))
            if line is None:
                raise Failure("probe ended while waiting for '%s'; output: %s" % (prefix, self.seen))
            self.seen.append(line)
            if line.startswith(prefix):
                return line

    def wait(self, timeout=10.0):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failure("probe did not end within %.0f s" % timeout)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def frames(line):
    """{'timer': n, 'draw': n, 'display': n, 'presents': n} from a 'frames ...' line."""
    return {key: int(value) for key, value in (part.split("=") for part in line.split()[1:])}


def start_xvfb():
    """An Xvfb on a display of its own (xvfb.py): (process, ':n')."""
    try:
        return xvfb.start("1024x768x24", ["-noreset"])
    except xvfb.XvfbFailure as failure:
        raise Failure(str(failure))


def xdotool(env, *arguments):
    return subprocess.run(["xdotool"] + [str(a) for a in arguments], env=env, check=True,
                          stdout=subprocess.PIPE, text=True, timeout=20).stdout


def window_geometry(env):
    """(window id, x, y, width, height) of the probe's window, once it is mapped."""
    window = xdotool(env, "search", "--sync", "--onlyvisible", "--name", "^swapgrid$").split()[0]
    fields = dict(line.split("=") for line in xdotool(env, "getwindowgeometry", "--shell", window).split())
    return window, int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"])


def read_xwd(data):
    """Width, height and rows of (red, green, blue) of an xwd dump of a TrueColor window."""
    header = struct.unpack(">25I", data[:100])
    (header_size, _version, pixmap_format, _depth, width, height, _xoffset, byte_order, _unit,
     _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual_class, red_mask, green_mask,
     blue_mask, _bits_per_rgb, _colormap_entries, ncolors) = header[:20]
    check(pixmap_format == 2 and bits_per_pixel == 32, "unexpected xwd format %d/%d" % (pixmap_format, bits_per_pixel))
    offset = header_size + 12 * ncolors
    word = "<I" if byte_order == 0 else ">I"

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        return (value & mask) >> shift

    rows = []
    for y in range(height):
        start = offset + y * bytes_per_line
        row = []
        for (value,) in struct.iter_unpack(word, data[start:start + 4 * width]):
            row.append((channel(value, red_mask), channel(value, green_mask), channel(value, blue_mask)))
        rows.append(row)
    return width, height, rows


def screenshot_matches(env, window, dump, width, height):
    """None when the window shows exactly the dumped back buffer, else what differs."""
    data = subprocess.run(["xwd", "-silent", "-id", window], env=env, check=True,
                          stdout=subprocess.PIPE, timeout=20).stdout
    shot_width, shot_height, rows = read_xwd(data)
    if (shot_width, shot_height) != (width, height):
        return "screenshot is %dx%d" % (shot_width, shot_height)
    for y in range(height):
        for x in range(width):
            index = 4 * (y * width + x)
            expected = tuple(dump[index:index + 3])  # red, green, blue; the fourth byte is ignored
            if rows[y][x] != expected:
                return "pixel (%d, %d) shows %s, the buffer holds %s" % (x, y, rows[y][x], expected)
    return None


def check_screenshot(env, window, dump_path, width, height):
    # The picture stays the same from frame to frame, so the screenshot must match as
    # soon as the frame has been shown.
    with open(dump_path, "rb") as file:
        dump = file.read()
    check(len(dump) == 4 * width * height, "dump holds %d bytes" % len(dump))
    difference = "not compared"
    for _ in range(20):
        difference = screenshot_matches(env, window, dump, width, height)
        if difference is None:
            return
        time.sleep(0.1)
    raise Failure("screenshot of %dx%d differs from the back buffer: %s" % (width, height, difference))


def test_x11(probe_path, closer_path):
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display)
    env.pop("SDL_VIDEODRIVER", None)
    env.pop("WAYLAND_DISPLAY", None)
    with tempfile.TemporaryDirectory() as scratch:
        dump_path = os.path.join(scratch, "backbuffer.rgba")
        try:
            probe = Probe([probe_path, "--dump", dump_path, "--display-rate", "144"], env)
            try:
                run_x11_checks(probe, env, dump_path, closer_path)
            finally:
                probe.stop()
            probe = Probe([probe_path, "--dump", dump_path, "--unchanged"], env)
            try:
                run_unchanged_checks(probe, env, dump_path, closer_path)
            finally:
                probe.stop()
            for through_renderer in (False, True):
                probe = Probe([probe_path, "--dump", dump_path, "--boxes"] + (["--renderer"] if through_renderer else []),
                              env)
                try:
                    run_boxes_checks(probe, env, dump_path, closer_path, through_renderer)
                finally:
                    probe.stop()
        finally:
            xvfb.kill()
            xvfb.wait()


def run_x11_checks(probe, env, dump_path, closer_path):
    check(probe.next_line("display rate") == "display rate 144", "the display does not claim 144 Hz")
    probe.next_line("ready")
    window, left, top, width, height = window_geometry(env)
    check((width, height) == (WIDTH, HEIGHT), "window is %dx%d" % (width, height))

    check_screenshot(env, window, dump_path, WIDTH, HEIGHT)

    def at(x, y):
        return ["mousemove", left + x, top + y]

    def expect(x, y, buttons):
        line = probe.next_line("mouse")
        check(line == "mouse %d %d %d" % (x, y, buttons), "expected mouse %d %d %d, got '%s'" % (x, y, buttons, line))

    # XTEST input: xdotool without --window. Each step waits for its event before the next.
    xdotool(env, *at(100, 200), "mousedown", 1)
    expect(100, 200, 1)
    xdotool(env, *at(150, 260))
    expect(150, 260, 1)
    xdotool(env, "mouseup", 1)
    expect(150, 260, 0)
    # Plain motion and a right click alone deliver nothing: the next event must be the
    # primary press below, which arrives with the right button still held (mask 3).
    xdotool(env, *at(20, 30))
    xdotool(env, "click", 3)
    xdotool(env, *at(25, 35))
    time.sleep(0.3)
    xdotool(env, "mousedown", 3, "mousedown", 1)
    expect(25, 35, 3)
    xdotool(env, "mouseup", 1)
    expect(25, 35, 2)
    xdotool(env, "mouseup", 3)
    # Middle is bit 2: a drag with primary and middle held carries 5.
    xdotool(env, *at(40, 50), "mousedown", 1)
    expect(40, 50, 1)
    xdotool(env, "mousedown", 2, *at(45, 55))
    expect(45, 55, 5)
    xdotool(env, "mouseup", 2, "mouseup", 1)
    expect(45, 55, 0)
    # The corners of the buffer.
    xdotool(env, *at(0, 0), "click", 1)
    expect(0, 0, 1)
    expect(0, 0, 0)
    xdotool(env, *at(WIDTH - 1, HEIGHT - 1), "click", 1)
    expect(WIDTH - 1, HEIGHT - 1, 1)
    expect(WIDTH - 1, HEIGHT - 1, 0)

    # Keys reach onKeyEvent as the portable set; a key outside it (Tab) delivers nothing, so
    # each expected line is the very next key line.
    keys = [
        ("Left", 0x102, 0), ("Return", 0x100, 0), ("KP_Enter", 0x100, 0), ("Escape", 0x101, 0),
        ("space", 32, 0), ("Tab", None, None), ("shift+h", ord("h"), 1), ("ctrl+equal", ord("="), 2),
        ("ctrl+minus", ord("-"), 2), ("ctrl+0", ord("0"), 2), ("KP_Add", 0x107, 0),
        ("KP_Subtract", 0x108, 0), ("F11", 0x106, 0), ("alt+n", ord("n"), 4),
    ]
    for name, key, modifiers in keys:
        xdotool(env, "key", name)
        if key is None:
            continue
        line = probe.next_line("key")
        check(line == "key %d %d" % (key, modifiers), "%s: expected key %d %d, got '%s'" % (name, key, modifiers, line))

    # Two full seconds of frames while idle: 50 ticks a second, and one draw event per
    # slot of the binding's 60 Hz grid although every onDraw asks for two and the display
    # claims 144 Hz. Every frame changes the whole buffer, yet at most one present per
    # slot reaches SDL.
    probe.next_line("frames")
    counts = [frames(probe.next_line("frames")) for _ in range(2)]
    ticks = sum(c["timer"] for c in counts)
    display = sum(c["display"] for c in counts)
    presents = sum(c["presents"] for c in counts)
    check(90 <= ticks <= 102, "%d timer ticks in two seconds" % ticks)
    # The lower bounds leave room for a loaded machine; a grid at the claimed rate would
    # give some 288 draws.
    check(60 <= display <= 122, "%d draw events in two seconds" % display)
    check(50 <= presents <= 122, "%d presents in two seconds" % presents)
    check(all(c["draw"] == c["timer"] + c["display"] for c in counts), "onDraw count mismatch: %s" % counts)

    # A resize reaches onResize with the new size, and the next frames show the new buffer
    # whole (the texture follows the size); the pointer's y still counts from the top.
    xdotool(env, "windowsize", window, 300, 200)
    check(probe.next_line("resize") == "resize 300 200", "resize not delivered as 300 200")
    check(probe.next_line("dumped") == "dumped 300 200", "no frame drawn at 300 x 200")
    check_screenshot(env, window, dump_path, 300, 200)
    xdotool(env, *at(10, 20), "click", 1)
    expect(10, 20, 1)
    expect(10, 20, 0)

    # Closing the window as a window manager would ends run with 0.
    subprocess.run([closer_path, window], env=env, check=True, timeout=20)
    check(probe.next_line("run returned") == "run returned 0", "run did not return 0")
    check(probe.wait() == 0, "probe's exit status is not 0")


def run_unchanged_checks(probe, env, dump_path, closer_path):
    """A window that reports its frames unchanged is presented once, then not again until
    something asks for it (here a resize)."""
    probe.next_line("ready")
    window, _left, _top, _width, _height = window_geometry(env)
    check_screenshot(env, window, dump_path, WIDTH, HEIGHT)
    probe.next_line("frames")
    counts = [frames(probe.next_line("frames")) for _ in range(2)]
    check(all(c["draw"] >= 50 for c in counts), "frames stopped: %s" % counts)
    check(all(c["presents"] == 0 for c in counts), "unchanged frames presented: %s" % counts)
    xdotool(env, "windowsize", window, 300, 200)
    check(probe.next_line("dumped") == "dumped 300 200", "no frame drawn at 300 x 200")
    check_screenshot(env, window, dump_path, 300, 200)
    subprocess.run([closer_path, window], env=env, check=True, timeout=20)
    check(probe.next_line("run returned") == "run returned 0", "run did not return 0")
    check(probe.wait() == 0, "probe's exit status is not 0")


def run_boxes_checks(probe, env, dump_path, closer_path, through_renderer):
    """Squares moving over the picture, presented only as the boxes they change (converted
    into the window's surface, or uploaded into the renderer's texture): once they stand
    still the window shows every pixel of the buffer, as a whole present would."""
    renderer = probe.next_line("renderer")
    if through_renderer and renderer == "renderer none":
        print("no accelerated renderer can be made here: the texture path's boxes are not checked")
        return
    check(probe.next_line("dumped") == "dumped %d %d" % (WIDTH, HEIGHT), "no frame dumped once the squares stood")
    window, _left, _top, _width, _height = window_geometry(env)
    check_screenshot(env, window, dump_path, WIDTH, HEIGHT)
    subprocess.run([closer_path, window], env=env, check=True, timeout=20)
    check(probe.next_line("run returned") == "run returned 0", "run did not return 0")
    check(probe.wait() == 0, "probe's exit status is not 0")


def headless_env():
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        env.pop(name, None)
    return env


def test_dummy(probe_path):
    env = dict(headless_env(), SDL_VIDEODRIVER="dummy")
    probe = Probe([probe_path, "--ticks", "150"], env)
    try:
        probe.next_line("ready")
        counts = [frames(probe.next_line("frames")) for _ in range(2)]
        ticks = sum(c["timer"] for c in counts)
        check(90 <= ticks <= 102, "%d timer ticks in two seconds" % ticks)
        check(all(c["display"] > 0 for c in counts), "no draw events: %s" % counts)
        check(probe.next_line("run returned") == "run returned 0", "run did not return 0")
        check(probe.wait() == 0, "probe's exit status is not 0")
    finally:
        probe.stop()
    check_sigterm_behind_a_full_queue(probe_path, env)


def check_sigterm_behind_a_full_queue(probe_path, env):
    # SIGTERM while SDL's event queue is full: SDL's own handler would queue its quit event
    # behind the others, or lose it; the loop must end at once, and run return 0.
    probe = Probe([probe_path, "--flood-and-term", "20"], env)
    try:
        flooded = probe.next_line("flooded")
        check(int(flooded.split()[1]) > 1000, "the queue took only: %s" % flooded)
        check(probe.next_line("run returned", timeout=5) == "run returned 0", "run did not return 0")
        check(probe.wait() == 0, "probe's exit status is not 0")
    finally:
        probe.stop()


def test_nodisplay(probe_path):
    result = subprocess.run([probe_path], env=dict(headless_env(), LSAN_OPTIONS=LSAN_OPTIONS), stdout=subprocess.PIPE,
                            text=True, timeout=30)
    lines = result.stdout.splitlines()
    check(result.returncode == 1, "exit status %d" % result.returncode)
    check(len(lines) == 2 and lines[0].startswith("swapgrid: cannot open a display: DISPLAY is not set"),
          "output: %s" % lines)
    check(lines[1] == "run returned 1", "output: %s" % lines)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure(probe_path):
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display)
    env.pop("SDL_VIDEODRIVER", None)
    try:
        for options in ([], ["--no-refresh"]):
            probe = Probe([probe_path] + options, env)
            try:
                renderer = probe.next_line("renderer")
                probe.next_line("ready")
                probe.next_line("frames")
                start = cpu_seconds(probe.process.pid)
                counts = [frames(probe.next_line("frames")) for _ in range(10)]
                used = cpu_seconds(probe.process.pid) - start
                print("%s, %s: timer %.1f/s, display cycle %.1f/s, CPU %.1f%% over 10 s" % (
                    " ".join(options) or "refresh in every onDraw", renderer,
                    sum(c["timer"] for c in counts) / 10, sum(c["display"] for c in counts) / 10, used * 10))
            finally:
                probe.stop()
    finally:
        xvfb.kill()
        xvfb.wait()


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("x11", "dummy", "nodisplay", "measure"):
        print(__doc__)
        return 2
    mode, probe_path, closer_path = sys.argv[1:]
    try:
        if mode == "x11":
            test_x11(probe_path, closer_path)
        elif mode == "dummy":
            test_dummy(probe_path)
        elif mode == "nodisplay":
            test_nodisplay(probe_path)
        else:
            measure(probe_path)
    except Failure as failure:
        print("FAIL (%s): %s" % (mode, failure))
        return 1
    except FileNotFoundError as missing:
        print("FAIL (%s): %s is not installed (scripts/deps.sh test installs Xvfb, xdotool and xwd)"
              % (mode, missing.filename))
        return 1
    print("ok (%s)" % mode)
    return 0


if __name__ == "__main__":
    sys.exit(main())
