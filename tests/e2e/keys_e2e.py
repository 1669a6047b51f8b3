#!/usr/bin/env python3
"""End-to-end test: the built swapgrid in its own Xvfb, played with the keyboard only, and
shown at twice its size.

    keys_e2e.py <swapgrid> <data dir> <gameDB.db> <screenshot dir>

Keys go through XTEST (xdotool key) to the window under the pointer; the pointer is only
moved over the window, never pressed, so the game sees no pointer event at all.
"""
import sys

import board
import play_e2e
import player
import screen
from player import Failure


def keys(game, *names):
    game.xdotool("key", "--delay", "40", *names)


def play_by_keys(run, xserver):
    game = run.start(xserver, "keys", [])
    new_line, _ = game.wait_line(r"New match3 board \[10x10\] 12")
    game.wait_window()
    game.xdotool("mousemove", "--window", game.window, 240, 100)
    run.save("keys-play-button", run.wait_shot(game, "the Play button", run.looks.shows_play_button))
    keys(game, "Return")
    run.wait_shot(game, "the game screen after Enter", run.looks.shows_game_screen)
    shot = run.stable_shot(game, 10)
    rows = play_e2e.check_shows_printed_board(run, shot, game, new_line, 10, 10, "the first board")

    (ax, ay), (bx, by) = board.legal_swaps(rows)[0]
    arrow = {(1, 0): "Right", (-1, 0): "Left", (0, 1): "Down", (0, -1): "Up"}[(bx - ax, by - ay)]
    print("swapping", (ax, ay), "with", (bx, by), "by keys: the cursor there, Space, then", arrow)
    # The first arrow only shows the cursor on the top-left cell.
    mark = game.line_count()
    keys(game, "Right", *(["Right"] * ax + ["Down"] * ay))
    cursor = run.stable_shot(game)
    run.save("keys-cursor", cursor)
    keys(game, "space", arrow)
    game.wait_line(r"new score: \d+", mark)
    if game.lines_matching(r"failed swap attempt", mark):
        raise Failure("the swap asked by keys was refused: %s" % game.lines[mark:])
    shot = run.stable_shot(game, 10)
    run.save("keys-after-swap", shot)
    grid = (screen.BOARD_X - 5, screen.BOARD_Y - 5, 360, 360)
    if shot.crop(*grid) == cursor.crop(*grid):
        raise Failure("the board looks the same after the swap asked by keys")

    mark = game.line_count()
    keys(game, "n")
    game.wait_line(r"New match3 board \[10x10\] 12", mark)
    play_e2e.close(game)


def zoomed_window(run, xserver):
    game = run.start(xserver, "zoom2", ["--zoom", "2"])
    game.wait_window()

    def geometry():
        fields = dict(line.split("=") for line in game.xdotool("getwindowgeometry", "--shell", game.window).split())
        return int(fields["WIDTH"]), int(fields["HEIGHT"])
    player.wait_until("a 960 x 1300 window", lambda: geometry() == (960, 1300), 10)

    def title(shot):
        if shot.width != 960 or shot.height != 1300:
            return False
        small = half(shot)
        return run.looks.shows_title_pictures(small) or run.looks.shows_play_button(small)
    shot = run.wait_shot(game, "the title at twice its size", title)
    run.save("zoom2", shot)
    row = shot.width * 3
    for y in range(0, shot.height, 2):
        top = shot.data[y * row:(y + 1) * row]
        if shot.data[(y + 1) * row:(y + 2) * row] != top:
            raise Failure("rows %d and %d of the 2x window differ: not 2 x 2 blocks" % (y, y + 1))
        if top[0::6] != top[3::6] or top[1::6] != top[4::6] or top[2::6] != top[5::6]:
            raise Failure("row %d of the 2x window has a pixel unlike its neighbour in its block" % y)
    play_e2e.close(game)
    print("--zoom 2: a 960 x 1300 window of 2 x 2 blocks")


def half(shot):
    """Every other pixel of every other row: the picture at its own size again."""
    row = shot.width * 3
    data = bytearray()
    for y in range(0, shot.height, 2):
        line = shot.data[y * row:(y + 1) * row]
        for x in range(0, shot.width, 2):
            data += line[x * 3:x * 3 + 3]
    return player.pictures.Picture(shot.width // 2, shot.height // 2, 3, data)


def main():
    # Tall enough for the 2x window, which is never made larger than the screen.
    return play_e2e.run_script(__doc__, [play_by_keys, zoomed_window], screen="1280x1440x24")


if __name__ == "__main__":
    sys.exit(main())
