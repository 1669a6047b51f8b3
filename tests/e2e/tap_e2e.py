#!/usr/bin/env python3
"""End-to-end test: the built swapgrid in its own Xvfb, played by tapping tiles with the
mouse: a tap picks a tile up, a tap on a neighbour swaps the two (accepted or refused as a
drag), a tap anywhere else puts it down. Then the options screen, by the mouse and the keys.

    tap_e2e.py <swapgrid> <data dir> <gameDB.db> <screenshot dir>
"""
import os
import sys

import board
import play_e2e
import player
import screen
from player import Failure

GRID = (screen.BOARD_X - 5, screen.BOARD_Y - 5, 360, 360)


def tap(game, cell):
    game.click(*play_e2e.cell_centre(*cell))


def cell_area(cell):
    x, y = cell
    return (screen.BOARD_X + screen.CELL * x - 3, screen.BOARD_Y + screen.CELL * y - 3, 38, 38)


def play_by_taps(run, xserver):
    game = run.start(xserver, "tap", [])
    new_line, _ = game.wait_line(r"New match3 board \[10x10\] 12")
    play_e2e.title_sequence(run, game)
    play_e2e.leave_title(run, game, 10, 10)
    before = run.stable_shot(game)
    rows = play_e2e.check_shows_printed_board(run, before, game, new_line, 10, 10, "the first board")

    # A tap picks: the tile shows the mark the keys' pick shows; a tap off the board drops it.
    a, b = board.legal_swaps(rows)[0]
    tap(game, a)
    picked = run.stable_shot(game)
    run.save("tap-picked", picked)
    if picked.crop(*cell_area(a)) == before.crop(*cell_area(a)):
        raise Failure("the tapped tile %s does not show as picked up" % (a,))
    game.click(20, 500)
    dropped = run.stable_shot(game)
    run.save("tap-dropped", dropped)
    if dropped.crop(*GRID) != before.crop(*GRID):
        raise Failure("a tap off the board did not put the picked tile down")

    # Refused: the two spring back, nothing scores.
    r1, r2 = board.refused_swaps(rows)[0]
    print("tapping", r1, "then", r2, "which makes no run")
    mark = game.line_count()
    tap(game, r1)
    tap(game, r2)
    game.wait_line(r"failed swap attempt", mark)
    shot = run.stable_shot(game)
    run.save("tap-refused", shot)
    if shot.crop(*GRID) != before.crop(*GRID):
        raise Failure("after the refused tap swap of %s and %s the board does not look as before" % (r1, r2))
    if game.lines_matching(r"new score: \d+", mark):
        raise Failure("the refused tap swap scored: %s" % game.lines[mark:])

    # Accepted: as a drag would.
    print("tapping", a, "then", b)
    mark = game.line_count()
    tap(game, a)
    tap(game, b)
    game.wait_line(r"new score: \d+", mark)
    if game.lines_matching(r"failed swap attempt", mark):
        raise Failure("the tap swap of %s and %s was refused" % (a, b))
    shot = run.stable_shot(game, 10)
    run.save("tap-swapped", shot)
    if shot.crop(*GRID) == before.crop(*GRID):
        raise Failure("the board looks the same after the tap swap of %s and %s" % (a, b))
    play_e2e.close(game)


# The options dialog's buttons (layout.h): value buttons on the right of each row.
DIALOG_X, DIALOG_Y = (screen.WIDTH - 440) // 2, (screen.HEIGHT - 520) // 2


def option_button(row):
    return DIALOG_X + 440 - 24 - 70, DIALOG_Y + 60 + row * 54 + 25


def settings_of(game):
    path = os.path.join(game.workdir, "settings.txt")
    return open(path).read() if os.path.exists(path) else ""


def options_screen(run, xserver):
    game = run.start(xserver, "options", [])
    game.wait_window()
    run.wait_shot(game, "the Play button", run.looks.shows_play_button)
    play_e2e.wait_until_press_counts()
    game.click(240, 270)
    run.wait_shot(game, "the game screen", run.looks.shows_game_screen)
    board_shot = run.stable_shot(game)
    game.xdotool("key", "o")
    shot = run.wait_shot(game, "the options", lambda s: run.looks.shows_text(s, (screen.WIDTH - 7 * 14) // 2,
                                                                               DIALOG_Y + 20, "Options"))
    run.save("options-open", shot)
    # The mouse: Fresh deal on.
    game.click(*option_button(0))
    player.wait_until("freshDeal = 1 in settings.txt", lambda: "freshDeal = 1\n" in settings_of(game), 5)
    # The keys: down to Tile kinds, one step on (9), then Escape deals a game of nine kinds.
    mark = game.line_count()
    game.xdotool("key", "--delay", "40", "Down", "space")
    player.wait_until("tileKinds = 9 in settings.txt", lambda: "tileKinds = 9\n" in settings_of(game), 5)
    run.save("options-changed", run.stable_shot(game))
    game.xdotool("key", "Escape")
    game.wait_line(r"New match3 board \[10x10\] 9", mark)
    shot = run.stable_shot(game)
    run.save("options-closed-nine-kinds", shot)
    if not run.looks.shows_game_screen(shot) or shot == board_shot:
        raise Failure("after closing the options the new game of nine kinds does not show")
    play_e2e.close(game)


def main():
    return play_e2e.run_script(__doc__, [play_by_taps, options_screen])


if __name__ == "__main__":
    sys.exit(main())
