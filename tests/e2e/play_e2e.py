#!/usr/bin/env python3
"""End-to-end test: the built swapgrid in its own Xvfb, played with the mouse.

    play_e2e.py <swapgrid> <data dir> <gameDB.db> <screenshot dir>

Each run of the game gets a fresh working directory holding data/ and build/gameDB.db.
Screenshots of every step (and of the moment of a failure) are written to the screenshot
directory, with what the game printed.
"""
import os
import re
import shutil
import sys
import tempfile
import threading
import time

import board
import pictures
import player
import screen
from player import Failure


def cell_centre(x, y):
    return screen.BOARD_X + screen.CELL * x + 16, screen.BOARD_Y + screen.CELL * y + 16


class Run:
    # How long a screen must stand still to be taken as at rest.
    STILL_SECONDS = 0.06

    def __init__(self, executable, data_dir, gamedb, screens):
        self.executable, self.data_dir, self.gamedb, self.screens = executable, data_dir, gamedb, screens
        shutil.rmtree(screens, ignore_errors=True)
        os.makedirs(screens)
        self.looks = screen.Looks(data_dir)
        self.saved = 0
        self.last = None
        self.games = []
        self.workdirs = []

    def start(self, xserver, name, args, env=None):
        workdir = tempfile.mkdtemp(prefix="swapgrid-e2e-")
        self.workdirs.append(workdir)
        shutil.copytree(self.data_dir, os.path.join(workdir, "data"))
        os.mkdir(os.path.join(workdir, "build"))
        shutil.copy(self.gamedb, os.path.join(workdir, "build", "gameDB.db"))
        return self.start_in(xserver, name, workdir, args, env)

    def start_in(self, xserver, name, workdir, args, env=None):
        """Another run in the working directory of an earlier one."""
        game = player.Game(xserver, self.executable, workdir, args, os.path.join(self.screens, name + "-output.txt"),
                           env)
        self.games.append(game)
        return game

    def save(self, name, shot):
        self.saved += 1
        path = os.path.join(self.screens, "%02d-%s.png" % (self.saved, name))
        pictures.write_png(path, shot)
        return path

    def shot(self, game):
        self.last = game.shot()
        return self.last

    def wait_shot(self, game, what, condition, timeout=5):
        """The first screenshot that satisfies condition (which may itself fail the test)."""
        return player.wait_until(what, lambda: (lambda s: s if condition(s) else None)(self.shot(game)), timeout)

    def stable_shot(self, game, timeout=5):
        """A screenshot of a screen that stood still for STILL_SECONDS: no animation running and
        the idle sparkle, which changes on every frame it shows, between two showings."""
        same = []
        deadline = time.monotonic() + timeout
        while True:
            shot, now = self.shot(game), time.monotonic()
            if same and same[-1][1].data != shot.data:
                same = []
            same.append((now, shot))
            if len(same) >= 3 and now - same[0][0] >= self.STILL_SECONDS:
                return shot
            if now > deadline:
                raise Failure("the screen did not stand still for %.0f ms within %d s"
                              % (self.STILL_SECONDS * 1000, timeout))

    def cleanup(self):
        for game in self.games:
            game.kill()
        for workdir in self.workdirs:
            shutil.rmtree(workdir, ignore_errors=True)


class Recorder(threading.Thread):
    """Takes screenshots as fast as it can until stop() (for motion too quick to poll for)."""

    def __init__(self, game):
        super().__init__(daemon=True)
        self.game, self.shots, self.stopping = game, [], threading.Event()

    def run(self):
        while not self.stopping.is_set():
            self.shots.append(self.game.shot())

    def stop(self):
        self.stopping.set()
        self.join(10)
        return self.shots


def printed_board(game, after, width, height):
    """The rows of the first board printed after line `after`, between lines of dashes."""
    dashes = "-" * (width + 2)
    start, _ = game.wait_line(re.escape(dashes), after)
    end, _ = game.wait_line(re.escape(dashes), start + 1)
    rows = game.lines[start + 1:end]
    if len(rows) != height or not all(re.fullmatch(r"\|\d+\|", r) for r in rows):
        raise Failure("the board printed after line %d is not %d rows of digits: %s" % (after, height, rows))
    return rows


def read_whole_board(run, shot, width, height, what):
    rows = run.looks.read_board(shot, width, height)
    missing = [(x, y) for y, r in enumerate(rows) for x, v in enumerate(r) if v is None]
    if missing:
        raise Failure("%s: no tile picture stands in the cells (column, row) %s" % (what, missing))
    return rows


def check_shows_printed_board(run, shot, game, after, width, height, what):
    rows = read_whole_board(run, shot, width, height, what)
    printed = printed_board(game, after, width, height)
    if board.printed(rows) != printed:
        raise Failure("%s: the board on the screen %s is not the board printed %s" % (what, board.printed(rows), printed))
    return rows


def settled_shot_showing_printed_board(run, game, after, width, height, what, timeout=5):
    """(shot, rows): the first screen at rest that shows the board printed after line
    `after`. A game that was not given the processor for a moment may still show the board
    before, at rest too; it must show the printed one within the timeout."""
    deadline = time.monotonic() + timeout
    while True:
        shot = run.stable_shot(game)
        try:
            return shot, check_shows_printed_board(run, shot, game, after, width, height, what)
        except Failure:
            if time.monotonic() > deadline:
                raise


def check_score_line(run, shot, highest, score, what):
    shown = run.looks.read_score_line(shot)
    if shown != (highest, score):
        raise Failure('%s: the score line at (40,5) should read "Highest %04i   Score %04i", it reads %s'
                      % (what, highest, score, shown))


def drag_swap(game, a, b):
    (ax, ay), (bx, by) = a, b
    x, y = cell_centre(ax, ay)
    game.drag(x, y, screen.CELL * (bx - ax), screen.CELL * (by - ay))


def title_sequence(run, game):
    game.wait_window()
    # At once: the title has run only a few of its 76 frames, so this press must not end it.
    game.click(20, 20)
    shot = run.shot(game)
    run.save("title-after-early-click", shot)
    if run.looks.shows_game_screen(shot):
        raise Failure("a click made as soon as the window showed ended the title sequence")
    if not run.looks.shows_title_pictures(shot):
        raise Failure("just after the early click the title pictures do not show (a title frame before 60 was "
                      "expected; was the machine too busy to click in time?)")
    run.save("title-pictures", run.wait_shot(game, "the title and splash pictures at full strength",
                                               run.looks.shows_whole_title))

    def play_button(shot):
        if run.looks.shows_game_screen(shot):
            raise Failure("the early click ended the title sequence: the game screen shows")
        return run.looks.shows_play_button(shot)
    run.save("title-play-button", run.wait_shot(game, "the Play button over the gradient", play_button))
    wait_until_press_counts()


def wait_until_press_counts():
    """A press ends the title from frame 76 on, 9 frames after the Play button first shows:
    0.18 s at the frame timer's 50 frames/s, sooner when display refreshes add frames."""
    time.sleep(0.2)


def leave_title(run, game, width, height):
    """A click on the Play button: the board slides in from the right and stops in place."""
    recorder = Recorder(game)
    recorder.start()
    game.click(240, 270)

    def settled():
        shots = recorder.shots[-5:]
        columns = [tuple(run.looks.tile_at(s, screen.BOARD_X, screen.BOARD_Y + screen.CELL * r) for r in range(height))
                   for s in shots]
        return len(shots) == 5 and None not in columns[0] and len(set(columns)) == 1 and columns[0]
    try:
        column0 = player.wait_until("the board to stand still after the click on Play", settled, 5)
    finally:
        shots = recorder.stop()
    game_shots = [s for s in shots if run.looks.shows_game_screen(s)]
    offsets = [run.looks.board_offset(s, column0) for s in game_shots]
    print("board offsets seen while it slid in:", offsets)
    entering = [i for i, d in enumerate(offsets) if d is not None and d > 0]
    if not entering:
        run.last = shots[-1]
        raise Failure("no screenshot shows the board right of its place sliding in; offsets seen: %s" % offsets)
    run.save("board-sliding-in", game_shots[entering[0]])
    if offsets[-1] != 0:
        raise Failure("the board did not come to rest at its place; offsets seen: %s" % offsets)


def first_game(run, xserver):
    """10 x 10: title, slide-in, a legal swap, a refused one, New, closing the window."""
    game = run.start(xserver, "10x10", [])
    new_line, _ = game.wait_line(r"New match3 board \[10x10\] 12")
    _, move = game.wait_line(r"move avail: (\d+) (\d+)", new_line)
    title_sequence(run, game)
    leave_title(run, game, 10, 10)

    shot = run.stable_shot(game)
    run.save("board-in-place", shot)
    rows = check_shows_printed_board(run, shot, game, new_line, 10, 10, "the first board")
    check_score_line(run, shot, 0, 0, "the first board")

    # The move the rules found at start-up: its partner lies toward the board's middle,
    # the horizontal one tried first.
    x, y = int(move.group(1)), int(move.group(2))
    partners = [(x + 1 if x < 5 else x - 1, y), (x, y + 1 if y < 5 else y - 1)]
    partner = next((p for p in partners if board.makes_run(rows, (x, y), p)), None)
    if partner is None:
        raise Failure("the printed move %s makes no run of three with %s on the board shown" % ((x, y), partners))
    print("swapping", (x, y), "with", partner)
    before = shot
    mark = game.line_count()
    drag_swap(game, (x, y), partner)
    game.wait_line(r"new score: \d+", mark)
    shot = run.stable_shot(game, 10)
    run.save("after-legal-swap", shot)
    grid = (screen.BOARD_X - 5, screen.BOARD_Y - 5, 360, 360)
    if shot.crop(*grid) == before.crop(*grid):
        raise Failure("the board looks the same after the accepted swap of %s and %s" % ((x, y), partner))
    rows = read_whole_board(run, shot, 10, 10, "after the accepted swap")
    score = int(game.lines_matching(r"new score: (\d+)", mark)[-1][1].group(1))
    check_score_line(run, shot, 0, score, "after the accepted swap")

    refused = board.refused_swaps(rows)
    a, b = refused[len(refused) // 2]
    print("swapping", a, "with", b, "which makes no run")
    mark = game.line_count()
    before = shot
    drag_swap(game, a, b)
    game.wait_line(r"failed swap attempt", mark)
    shot = run.stable_shot(game)
    run.save("after-refused-swap", shot)
    if shot.crop(*grid) != before.crop(*grid):
        raise Failure("after the refused swap of %s and %s sprang back the board does not look as before" % (a, b))
    if game.lines_matching(r"new score: \d+", mark):
        raise Failure("the refused swap scored: %s" % game.lines[mark:])

    mark = game.line_count()
    game.click(240, 616)
    new_line, _ = game.wait_line(r"New match3 board \[10x10\] 12", mark)
    shot, fresh = settled_shot_showing_printed_board(run, game, new_line, 10, 10, "the board dealt by New")
    run.save("after-new", shot)
    if fresh == rows:
        raise Failure("New dealt the same board again")
    check_score_line(run, shot, score, 0, "after New")
    check_saved_highest(game, score)

    close(game)
    print("scored %d on 10 x 10, the printed move was played and New dealt a fresh board" % score)


def check_saved_highest(game, expected):
    with open(os.path.join(game.workdir, "save.txt")) as f:
        saved = f.read()
    m = re.search(r"^highestScore = (-?\d+)$", saved, re.M)
    if not m or int(m.group(1)) != expected:
        raise Failure("save.txt should hold highestScore = %d; it holds %r" % (expected, saved))


def close(game):
    game.close()
    status = game.wait_exit()
    if status != 0:
        raise Failure("the game exited with status %d after its window was closed" % status)


def small_game(run, xserver):
    """4 x 4 boards run out of moves after a few swaps: play until they do, then New."""
    game = run.start(xserver, "4x4", [4, 4])
    new_line, _ = game.wait_line(r"New match3 board \[4x4\] 12")
    game.wait_window()
    run.wait_shot(game, "the Play button", run.looks.shows_play_button)
    wait_until_press_counts()
    game.click(240, 270)
    run.wait_shot(game, "the game screen", run.looks.shows_game_screen)
    shot = run.stable_shot(game)
    check_shows_printed_board(run, shot, game, new_line, 4, 4, "the first 4 x 4 board")

    swaps = 0
    while not game.lines_matching(r"no more moves", new_line):
        rows = read_whole_board(run, shot, 4, 4, "the 4 x 4 board")
        legal = board.legal_swaps(rows)
        if not legal:
            game.wait_line(r"no more moves", new_line)
            break
        if swaps == 40:
            raise Failure("the 4 x 4 board still had moves after 40 swaps")
        mark = game.line_count()
        drag_swap(game, *legal[0])
        game.wait_line(r"new score: \d+", mark)
        swaps += 1
        shot = run.stable_shot(game, 10)
    end, _ = game.wait_line(r"no more moves", new_line)
    scores = game.lines_matching(r"new score: (\d+)", new_line)
    if scores[-1][0] > end:
        raise Failure('a score was printed after "no more moves": %s' % game.lines[end:])
    score = int(scores[-1][1].group(1))
    shot = run.stable_shot(game)
    run.save("no-more-moves", shot)
    if not run.looks.shows_text(shot, *screen.NO_MORE_MOVES, "NO MORE MOVES"):
        raise Failure('"no more moves" was printed but "NO MORE MOVES" does not show at (140,160)')
    # The record is kept as soon as no move is left: players close the window there.
    check_score_line(run, shot, score, score, "when no move was left")
    check_saved_highest(game, score)

    mark = game.line_count()
    game.click(240, 616)
    new_line, _ = game.wait_line(r"New match3 board \[4x4\] 12", mark)
    shot, _ = settled_shot_showing_printed_board(run, game, new_line, 4, 4, "the 4 x 4 board dealt by New")
    run.save("4x4-after-new", shot)
    if run.looks.shows_text(shot, *screen.NO_MORE_MOVES, "NO MORE MOVES"):
        raise Failure('"NO MORE MOVES" still shows after New')
    check_score_line(run, shot, score, 0, "after New on 4 x 4")
    check_saved_highest(game, score)
    close(game)
    print("4 x 4: %d swaps until no move was left, highest score %d saved" % (swaps, score))


def run_script(doc, steps, **xserver_options):
    """The main of every end-to-end script: its four arguments (the game, the data folder,
    the rule database, the screenshot folder), one private X server, each step(run, xserver)
    in turn; a failure is said with the screenshot at it. Returns the exit status."""
    if len(sys.argv) != 5:
        print(doc)
        return 2
    executable, data_dir, gamedb, screens = sys.argv[1:]
    run = Run(os.path.abspath(executable), os.path.abspath(data_dir), os.path.abspath(gamedb), os.path.abspath(screens))
    try:
        with player.XServer(**xserver_options) as xserver:
            for step in steps:
                step(run, xserver)
    except Failure as failure:
        print("FAILED:", failure)
        if run.last:
            print("screenshot at the failure:", run.save("FAILED", run.last))
        print("screenshots and the game's output are in", screens)
        return 1
    finally:
        run.cleanup()
    print("passed; screenshots in", screens)
    return 0


def main():
    return run_script(__doc__, [first_game, small_game])


if __name__ == "__main__":
    sys.exit(main())
