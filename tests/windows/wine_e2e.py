#!/usr/bin/env python3
"""The Windows build under Wine, in a scratch Wine prefix and a private Xvfb.

    wine_e2e.py <build-windows dir> <data dir> <gameDB.db> <screenshot dir> <native patterntool>
                <source dir> <native playtest>

- The game run from a working directory laid out as the build tree's plays as on Linux
  (the end-to-end test's first game: title, slide-in, an accepted and a refused drag swap,
  New, the record in save.txt, closing the window), and plays sound through SDL's disk
  driver.
- patterntool prints the same bytes as the native one for the shipped sheet; playtest's CSV
  for a seed, played by two workers, equals the native playtest's played by one (its games
  draw from the rules' own generator, not the C library's rand(), so they are the same on
  every system).
- The installer installs silently (/S) into the prefix, with its Start menu entry; the
  installed game keeps its record in %APPDATA%\\swapgrid, and a second run finds it; the
  uninstaller removes the game and its entry and leaves the record. The zip, unpacked
  anywhere (here into a folder whose name is not ASCII), plays too.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import board  # noqa: E402
import play_e2e  # noqa: E402
import player  # noqa: E402
import sound_e2e  # noqa: E402
from player import Failure  # noqa: E402

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
VERSION_FILE = "swapgrid-*-windows-x64.zip"


class Wine:
    """A scratch prefix with one wineserver and a program keeping it busy for the whole run:
    without them every start would set Wine up again (COM alone stalls seconds)."""

    def __init__(self, scratch, display):
        self.scratch = scratch
        home = os.path.join(scratch, "home")
        os.makedirs(home)
        # The default sound output (WASAPI) finds a device only when ALSA has one.
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
        self.env = dict(os.environ, HOME=home, WINEPREFIX=os.path.join(scratch, "prefix"), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d", DISPLAY=display)
        started = time.monotonic()
        self.run("wineboot", "-i")
        # No window manager here: Wine's own frames, and no wait for one at each close.
        self.run("reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/d", "N", "/f")
        self.server = subprocess.Popen([WINESERVER, "-f", "-p"], env=self.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        # cmd waits for input that never comes until its input is closed.
        self.keeper = subprocess.Popen([WINE, "cmd"], env=self.env, stdin=subprocess.PIPE,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        users = glob.glob(os.path.join(self.env["WINEPREFIX"], "drive_c", "users", "*", "AppData"))
        users = [u for u in users if os.path.basename(os.path.dirname(u)) != "Public"]
        if len(users) != 1:
            raise Failure("the new Wine prefix has no single user profile: %s" % users)
        self.profile = os.path.dirname(users[0])
        self.appdata = os.path.join(self.profile, "AppData", "Roaming")
        print("Wine prefix made in %.1f s" % (time.monotonic() - started))

    def run(self, *args, cwd=None, timeout=120):
        """Runs a Windows program to its end; its output goes to a file, never a pipe, since
        Wine's own processes would hold a pipe open after it ended."""
        log = os.path.join(self.scratch, "wine-%s.log" % os.path.basename(args[0]))
        with open(log, "ab") as out:
            done = subprocess.run([WINE] + list(args), env=self.env, cwd=cwd, stdout=out, stderr=out,
                                  stdin=subprocess.DEVNULL, timeout=timeout)
        return done.returncode

    def output_of(self, *args, cwd=None):
        out_path = os.path.join(self.scratch, "output.bin")
        with open(out_path, "wb") as out:
            status = subprocess.run([WINE] + list(args), env=self.env, cwd=cwd, stdout=out,
                                    stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=300).returncode
        with open(out_path, "rb") as f:
            return status, f.read()

    def close(self):
        self.keeper.stdin.close()
        try:
            self.keeper.wait(10)
        except subprocess.TimeoutExpired:
            self.keeper.kill()
        subprocess.run([WINESERVER, "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.server.wait(10)
        except subprocess.TimeoutExpired:
            self.server.kill()


class WineGame(player.Game):
    """The game under Wine: its output read from a file as it grows, and its window's
    content found inside the frame Wine draws around it."""

    def __init__(self, wine, xserver, executable, workdir, args, log_path, env=None):
        self.env = wine.env
        self.workdir = workdir
        self.lines = []
        self.changed = threading.Condition()
        self.log = open(log_path, "w")
        self.log_path = log_path
        self.process = subprocess.Popen([WINE, executable] + [str(a) for a in args], cwd=workdir,
                                        env=dict(self.env, **(env or {})), stdout=self.log,
                                        stderr=open(log_path + ".stderr", "w"), stdin=subprocess.DEVNULL)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.window = None
        self.origin = (0, 0)

    def _read(self):
        with open(self.log_path, "rb") as f:
            pending = b""
            while True:
                ended = self.process.poll() is not None
                chunk = f.read()
                pending += chunk
                *complete, pending = pending.split(b"\n")
                if complete:
                    with self.changed:
                        self.lines += [line.decode(errors="replace").rstrip("\r") for line in complete]
                        self.changed.notify_all()
                if ended and not chunk:
                    return
                if not chunk:
                    time.sleep(0.01)

    def wait_window(self, timeout=30):
        def shown():
            if self.process.poll() is not None:
                raise Failure("the game exited with status %d before its window showed" % self.process.returncode)
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^swapgrid$"], env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
            for window in found:
                whole = self._capture(window)
                if not whole or whole.width < player.WINDOW_WIDTH or whole.height < player.WINDOW_HEIGHT:
                    continue
                # Wine's frame: equal borders left, right and below, the title bar above.
                x = (whole.width - player.WINDOW_WIDTH) // 2
                y = whole.height - player.WINDOW_HEIGHT - x
                content = whole.crop(x, y, player.WINDOW_WIDTH, player.WINDOW_HEIGHT)
                if content.data.count(0) < len(content.data):
                    self.origin = (x, y)
                    return window
            return None
        self.window = player.wait_until('the window "swapgrid" to show its first frame', shown, timeout)
        return self.window

    def shot(self):
        whole = self._capture(self.window)
        if whole is None:
            raise Failure("xwd could not capture the window %s (has it gone?)" % self.window)
        return whole.crop(self.origin[0], self.origin[1], player.WINDOW_WIDTH, player.WINDOW_HEIGHT)

    def whole_shot(self):
        """The window with Wine's frame around it."""
        return self._capture(self.window)

    def click(self, x, y):
        super().click(x + self.origin[0], y + self.origin[1])

    def drag(self, x, y, dx, dy, steps=5):
        super().drag(x + self.origin[0], y + self.origin[1], dx, dy, steps)

    def wait_exit(self, timeout=30):
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the game was still running %d s after its window was asked to close" % timeout)
        self.reader.join(5)
        self.log.close()
        return status


class WineRun(play_e2e.Run):
    # Wine on a busy machine can hold a frame back for longer than the game alone would.
    STILL_SECONDS = 0.3

    def __init__(self, wine, *args):
        super().__init__(*args)
        self.wine = wine

    def start(self, xserver, name, args, env=None):
        """The game from a working directory laid out as the build tree (data/, build/gameDB.db)."""
        workdir = tempfile.mkdtemp(prefix="swapgrid-wine-", dir=self.wine.scratch)
        shutil.copytree(self.data_dir, os.path.join(workdir, "data"))
        os.mkdir(os.path.join(workdir, "build"))
        shutil.copy(self.gamedb, os.path.join(workdir, "build", "gameDB.db"))
        return self.start_program(xserver, name, self.executable, workdir, args, env)

    def start_program(self, xserver, name, executable, workdir, args=(), env=None):
        game = WineGame(self.wine, xserver, executable, workdir, list(args),
                        os.path.join(self.screens, name + "-output.txt"), env)
        self.games.append(game)
        return game


def wine_path(path):
    """The name Wine's Z: drive gives a file of this machine."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def sound(run, xserver):
    """SDL's disk driver under Wine: a scoring swap is heard."""
    audio = os.path.join(run.screens, "wine-sound.raw")
    env = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": wine_path(audio)}
    game, rows = sound_e2e.start_playing(run, xserver, "wine-sound", env)
    time.sleep(0.3)
    start = os.path.getsize(audio)
    sound_e2e.scoring_swap(game, rows)
    player.wait_until("half a second of audio after the swap",
                      lambda: os.path.getsize(audio) - start >= sound_e2e.RATE // 2 * sound_e2e.FRAME_BYTES, 10)
    loudest = sound_e2e.peak(sound_e2e.samples_from(audio, start))
    play_e2e.close(game)
    print("peak of the sound after a scoring swap under Wine:", loudest)
    if loudest < 1000:
        raise Failure("under Wine the samples written after a scoring swap are silent (peak %d)" % loudest)


def play_to_title_end(run, game, what):
    new_line, _ = game.wait_line(r"New match3 board \[10x10\] 12", timeout=30)
    game.wait_window()
    run.wait_shot(game, "the Play button", run.looks.shows_play_button, 10)
    play_e2e.wait_until_press_counts()
    game.click(240, 270)
    run.wait_shot(game, "the game screen", run.looks.shows_game_screen)
    shot = run.stable_shot(game)
    rows = play_e2e.check_shows_printed_board(run, shot, game, new_line, 10, 10, what)
    return shot, rows


def saved_highest(path):
    if not os.path.isfile(path):
        raise Failure("there is no record at %s" % path)
    with open(path, "rb") as f:
        saved = f.read().decode()
    m = re.search(r"^highestScore = (-?\d+)\n", saved, re.M)
    if not m:
        raise Failure("the record %s holds no highestScore line ending in a bare newline: %r" % (path, saved))
    return int(m.group(1))


def installed_game(run, xserver, build, wine):
    setup = glob.glob(os.path.join(build, "swapgrid-*-setup.exe"))
    if len(setup) != 1:
        raise Failure("no single installer in %s: %s" % (build, setup))
    status = wine.run(setup[0], "/S")
    folder = os.path.join(wine.profile, "AppData", "Local", "Programs", "swapgrid")
    # The exit status says nothing of an installer that could not run at all: the files do.
    installed = ["swapgrid.exe", "patterntool.exe", "playtest.exe", "gameDB.db", "uninstall.exe",
                 os.path.join("data", "sprites-32x32.png")]
    missing = [f for f in installed if not os.path.isfile(os.path.join(folder, f))]
    if status != 0 or missing:
        raise Failure("the silent install (status %d) left out %s in %s" % (status, missing, folder))
    entry = os.path.join(wine.appdata, "Microsoft", "Windows", "Start Menu", "Programs", "swapgrid.lnk")
    if not os.path.isfile(entry):
        raise Failure("the installer made no Start menu entry %s" % entry)
    print("installed silently into", folder)

    record = os.path.join(wine.appdata, "swapgrid", "save.txt")
    game = run.start_program(xserver, "installed-1", os.path.join(folder, "swapgrid.exe"), wine.profile)
    _, move = game.wait_line(r"move avail: (\d+) (\d+)", timeout=30)
    shot, rows = play_to_title_end(run, game, "the installed game's first board")
    run.save("installed-board", shot)
    legal = board.legal_swaps(rows)
    mark = game.line_count()
    play_e2e.drag_swap(game, *legal[0])
    game.wait_line(r"new score: \d+", mark)
    score = int(game.lines_matching(r"new score: (\d+)", mark)[-1][1].group(1))
    run.stable_shot(game, 10)
    mark = game.line_count()
    game.click(240, 616)
    game.wait_line(r"New match3 board \[10x10\] 12", mark)
    play_e2e.close(game)
    if saved_highest(record) != score:
        raise Failure("the installed game's record %s should hold %d" % (record, score))

    game = run.start_program(xserver, "installed-2", os.path.join(folder, "swapgrid.exe"), wine.profile)
    shot, _ = play_to_title_end(run, game, "the installed game's second run")
    run.save("installed-second-run", shot)
    run.save("installed-window", game.whole_shot())
    play_e2e.check_score_line(run, shot, score, 0, "the installed game's second run")
    play_e2e.close(game)
    if saved_highest(record) != score:
        raise Failure("after a second run the record %s should still hold %d" % (record, score))
    print("the installed game kept its highest score %d in %%APPDATA%%\\swapgrid across two runs" % score)

    status = wine.run(os.path.join(folder, "uninstall.exe"), "/S")
    # The uninstaller runs on from a copy of itself; the folder and the Start menu entry go in
    # an order of its own, so both are waited for.
    player.wait_until("the uninstaller to remove %s and %s" % (folder, entry),
                      lambda: not os.path.exists(folder) and not os.path.exists(entry), 30, 0.2)
    if saved_highest(record) != score:
        raise Failure("the uninstaller did not leave the record %s in place" % record)
    print("the uninstaller removed the game and its entry and kept the record")


def unpacked_zip(run, xserver, build, wine):
    archives = glob.glob(os.path.join(build, VERSION_FILE))
    if len(archives) != 1:
        raise Failure("no single zip in %s: %s" % (build, archives))
    # A folder name beyond ASCII, as many players' profile folders have.
    where = os.path.join(wine.scratch, "entpackt-\u00fc")
    with zipfile.ZipFile(archives[0]) as archive:
        archive.extractall(where)
    folder = glob.glob(os.path.join(where, "swapgrid-*"))[0]
    game = run.start_program(xserver, "zip", os.path.join(folder, "swapgrid.exe"), wine.scratch)
    shot, _ = play_to_title_end(run, game, "the unpacked zip's game")
    run.save("zip-board", shot)
    play_e2e.close(game)
    print("the game from the zip unpacked into %s plays" % os.path.basename(where))


def patterntool_output(build, wine, native, source):
    native_out = subprocess.run([native], cwd=source, stdout=subprocess.PIPE, check=True).stdout
    status, windows_out = wine.output_of(os.path.join(build, "patterntool.exe"), cwd=source)
    if status != 0 or windows_out != native_out:
        raise Failure("patterntool.exe (status %d) printed %d bytes that are not the native %d bytes"
                      % (status, len(windows_out), len(native_out)))
    print("patterntool.exe printed the native patterntool's %d bytes" % len(native_out))


def playtest_csv(build, wine, gamedb, native_playtest, scratch):
    csv = os.path.join(scratch, "playtest.csv")
    native_csv = os.path.join(scratch, "native-playtest.csv")
    args = ["--games", "5", "--seed", "7"]
    # Two workers here, one natively: which worker plays a game changes nothing in it.
    status, _ = wine.output_of(os.path.join(build, "playtest.exe"), "--db", wine_path(gamedb), *args, "--jobs", "2",
                               "--csv", wine_path(csv))
    if status != 0 or not os.path.isfile(csv):
        raise Failure("playtest.exe %s exited with status %d and no CSV" % (" ".join(args), status))
    native = subprocess.run([native_playtest, "--db", gamedb, *args, "--jobs", "1", "--csv", native_csv],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if native.returncode != 0:
        raise Failure("the native playtest %s exited with status %d: %s" % (" ".join(args), native.returncode,
                                                                          native.stderr.strip()))
    with open(csv, "rb") as f:
        made = f.read()
    with open(native_csv, "rb") as f:
        expected = f.read()
    if made != expected:
        raise Failure("playtest.exe's CSV %s differs from the native playtest's %s" % (csv, native_csv))
    print("playtest.exe's CSV equals the native playtest's, %d bytes" % len(made))


def main():
    if len(sys.argv) != 8:
        print(__doc__)
        return 2
    build, data_dir, gamedb, screens, native_patterntool, source, native_playtest = [os.path.abspath(a)
                                                                                     for a in sys.argv[1:]]
    scratch = tempfile.mkdtemp(prefix="swapgrid-wine-")
    wine = None
    run = None
    try:
        # Wine's programs all meet one X server: the one its first program found.
        with player.XServer() as xserver:
            wine = Wine(scratch, xserver.display)
            run = WineRun(wine, os.path.join(build, "swapgrid.exe"), data_dir, gamedb, screens)
            play_e2e.first_game(run, xserver)
            sound(run, xserver)
            installed_game(run, xserver, build, wine)
            unpacked_zip(run, xserver, build, wine)
            patterntool_output(build, wine, native_patterntool, source)
            playtest_csv(build, wine, gamedb, native_playtest, scratch)
    except Failure as failure:
        print("FAILED:", failure)
        if run and run.last:
            print("screenshot at the failure:", run.save("FAILED", run.last))
        print("screenshots and the game's output are in", screens)
        return 1
    finally:
        if run:
            run.cleanup()
        if wine:
            wine.close()
        shutil.rmtree(scratch, ignore_errors=True)
    print("passed; screenshots in", screens)
    return 0


if __name__ == "__main__":
    sys.exit(main())
