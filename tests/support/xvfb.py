"""A private Xvfb for one test run, on a display number of its own choosing (-displayfd),
so that parallel runs never meet.

Xvfb may write the number and its newline separately: the pipe is read up to the newline
and only then closed, or the late newline would kill the server (SIGPIPE) after it had
reported its display, leaving the run's clients without a server.
"""
import os
import select
import subprocess


class XvfbFailure(Exception):
    pass


def start(screen, extra=(), timeout=20):
    """(process, ':n') of a running Xvfb with one screen of the given "WxHxD"."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"]
                               + list(extra), pass_fds=[write_end], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    os.close(write_end)
    reported = b""
    try:
        while not reported.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], timeout)
            chunk = os.read(read_end, 64) if ready else b""
            if not chunk:
                process.kill()
                process.wait()
                raise XvfbFailure("Xvfb did not report a display within %d s" % timeout)
            reported += chunk
    finally:
        os.close(read_end)
    return process, ":" + reported.decode().strip()
