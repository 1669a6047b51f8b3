"""Plays the real swapgrid in a private Xvfb, the way a person would: xdotool moves the
pointer and presses the button (through XTEST), xwd takes screenshots, and the game's
standard output is read line by line as it is printed.
"""
import ctypes
import os
import re
import select
import sys
import subprocess
import threading
import time

import pictures

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xvfb  # noqa: E402

WINDOW_WIDTH, WINDOW_HEIGHT = 480, 650


class Failure(Exception):
    pass


def wait_until(what, probe, timeout, interval=0.01):
    """Calls probe until it returns something true; fails naming what was awaited."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("gave up after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


class XServer:
    """Xvfb on a display of its own (xvfb.py), so parallel runs never meet."""

    def __init__(self, screen="800x700x24"):
        self.screen = screen

    def __enter__(self):
        try:
            self.process, self.display = xvfb.start(self.screen)
        except xvfb.XvfbFailure as failure:
            raise Failure(str(failure))
        return self

    def __exit__(self, *_):
        self.process.terminate()
        self.process.wait(10)


class Game:
    """One run of the game in a working directory of its own (data/, build/gameDB.db, save.txt)."""

    def __init__(self, xserver, executable, workdir, args, log_path, env=None):
        self.env = dict(os.environ, DISPLAY=xserver.display)
        self.workdir = workdir
        self.lines = []
        self.changed = threading.Condition()
        self.log = open(log_path, "w")
        # Standard output is a pipe here; the game line-buffers it itself, so every line
        # arrives as it is printed.
        self.process = subprocess.Popen([executable] + [str(a) for a in args],
                                        cwd=workdir, env=dict(self.env, **(env or {})), stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, errors="replace")
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.window = None

    def _read(self):
        for line in self.process.stdout:
            self.log.write(line)
            self.log.flush()
            with self.changed:
                self.lines.append(line.rstrip("\n"))
                self.changed.notify_all()

    def wait_line(self, pattern, after=0, timeout=10):
        """The first line from index `after` on that matches; returns (index, match)."""
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self.changed:
            i = after
            while True:
                while i < len(self.lines):
                    m = regex.fullmatch(self.lines[i])
                    if m:
                        return i, m
                    i += 1
                left = deadline - time.monotonic()
                if left <= 0 or (self.process.poll() is not None and not self.reader.is_alive()):
                    raise Failure("the game did not print a line matching %r (waited %.0f s; last lines: %s)"
                                  % (pattern, timeout, self.lines[-5:]))
                self.changed.wait(min(left, 0.2))

    def lines_matching(self, pattern, after=0):
        regex = re.compile(pattern)
        with self.changed:
            return [(i, m) for i, m in ((i, regex.fullmatch(l)) for i, l in enumerate(self.lines))
                    if m and i >= after]

    def line_count(self):
        with self.changed:
            return len(self.lines)

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True,
                              stdout=subprocess.PIPE, text=True, timeout=10).stdout

    def wait_window(self, timeout=20):
        """Waits for the window "swapgrid" to map and show its first frame. SDL may replace
        the window it mapped first while it sets up the renderer; the one that shows a
        frame is the one that stays. Polls briefly: xdotool's own --sync waits half a
        second between looks."""
        def shown():
            if self.process.poll() is not None:
                raise Failure("the game exited with status %d before its window showed" % self.process.returncode)
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^swapgrid$"],
                                   env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   text=True).stdout.split()
            for window in found:
                shot = self._capture(window)
                if shot and shot.data.count(0) < len(shot.data):
                    return window
            return None
        self.window = wait_until('the window "swapgrid" to show its first frame', shown, timeout)
        return self.window

    def _capture(self, window):
        done = subprocess.run(["xwd", "-silent", "-nobdrs", "-id", window], env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=10)
        return pictures.read_xwd(done.stdout) if done.returncode == 0 else None

    def shot(self):
        shot = self._capture(self.window)
        if shot is None:
            raise Failure("xwd could not capture the window %s (has it gone?)" % self.window)
        return shot

    def click(self, x, y):
        self.xdotool("mousemove", "--window", self.window, x, y, "click", 1)

    def drag(self, x, y, dx, dy, steps=5):
        """Press at (x, y), move in steps by (dx, dy), release: a player's swap."""
        args = ["mousemove", "--window", self.window, x, y, "mousedown", 1]
        for k in range(1, steps + 1):
            args += ["sleep", "0.02", "mousemove", "--window", self.window, x + dx * k // steps, y + dy * k // steps]
        self.xdotool(*args + ["sleep", "0.02", "mouseup", 1])

    def close(self):
        """Asks the window to close as a window manager's close button would."""
        send_close_request(self.env["DISPLAY"], int(self.window))

    def wait_exit(self, timeout=20):
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the game was still running %d s after its window was asked to close" % timeout)
        self.reader.join(5)
        self.log.close()
        return status

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def send_close_request(display_name, window):
    """WM_PROTOCOLS / WM_DELETE_WINDOW, what a window manager sends; bare Xvfb has none, and
    xdotool's windowclose destroys the window rather than asking it to close."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        raise Failure("cannot open the display %s to close the window" % display_name)
    event = _XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)
