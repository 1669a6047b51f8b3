#!/usr/bin/env python3
"""End-to-end test: the built swapgrid in its own Xvfb, played by tapping tiles with the
mouse: a tap picks a tile up, a tap on a neighbour swaps the two (accepted or refused as a
drag), a tap anywhere else puts it down.

    tap_e2e.py <swapgrid> <data dir> <gameDB.db> <screenshot dir>
"""
import sys

import board
import play_e2e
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


def main():
    return play_e2e.run_script(__doc__, [play_by_taps])


if __name__ == "__main__":
    sys.exit(main())
