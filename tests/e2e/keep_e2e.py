#!/usr/bin/env python3
"""End-to-end test: keep game. With the option on, the game is killed (SIGKILL) in the
middle of play; the next start offers the kept game (Continue under Play), and continuing it
shows the board and score it had after its last move. Off, nothing is kept or offered.

    keep_e2e.py <swapgrid> <data dir> <gameDB.db> <screenshot dir>
"""
import os
import re
import sys
import time

import board
import play_e2e
import player
import screen
from player import Failure


def kept_file(game):
    return os.path.join(game.workdir, "game.txt")


def kill_during_play(run, xserver):
    game = run.start(xserver, "keep-first", [])
    with open(os.path.join(game.workdir, "settings.txt"), "w") as f:
        f.write("keepGame = 1\n")
    game.kill()
    # Started again in the same folder, now with the option: the first deal is kept.
    game = run.start_in(xserver, "keep-play", game.workdir, [])
    play_e2e.title_sequence(run, game)
    play_e2e.leave_title(run, game, 10, 10)
    shot = run.stable_shot(game)
    rows = play_e2e.read_whole_board(run, shot, 10, 10, "the first board")
    a, b = board.legal_swaps(rows)[0]
    mark = game.line_count()
    play_e2e.drag_swap(game, a, b)
    game.wait_line(r"new score: \d+", mark)
    shot = run.stable_shot(game, 10)
    rows = play_e2e.read_whole_board(run, shot, 10, 10, "after the swap")
    score = int(game.lines_matching(r"new score: (\d+)", mark)[-1][1].group(1))
    player.wait_until("game.txt to hold the score %d" % score,
                      lambda: os.path.exists(kept_file(game)) and
                      ("score = %d\n" % score) in open(kept_file(game)).read(), 5)
    run.save("keep-before-kill", shot)
    game.kill()

    game = run.start_in(xserver, "keep-again", game.workdir, [])
    game.wait_window()
    def offered(shot):
        x, y, w, h = screen.PLAY_BUTTON
        return run.looks.shows_text(shot, x + (w - 56) // 2, y + h // 2 - 11, "Play") and \
            run.looks.shows_text(shot, (screen.WIDTH - 8 * 14) // 2, y + h + 20 + h // 2 - 11, "Continue")
    offer = run.wait_shot(game, "Play with Continue under it", offered)
    run.save("keep-offered", offer)
    play_e2e.wait_until_press_counts()
    mark = game.line_count()
    game.xdotool("key", "c")
    game.wait_line(r"continued the kept game \[10x10\] 12, score %d" % score, mark)
    run.wait_shot(game, "the game screen", run.looks.shows_game_screen)
    shot, _ = wait_for_board(run, game, rows)
    run.save("keep-continued", shot)
    play_e2e.check_score_line(run, shot, 0, score, "the continued game")
    play_e2e.close(game)


def wait_for_board(run, game, rows, timeout=5):
    deadline = time.monotonic() + timeout
    while True:
        shot = run.stable_shot(game)
        shown = run.looks.read_board(shot, 10, 10)
        if shown == rows:
            return shot, shown
        if time.monotonic() > deadline:
            raise Failure("the continued game shows %s, not the kept board %s" % (shown, rows))


def off_keeps_nothing(run, xserver):
    game = run.start(xserver, "keep-off", [])
    play_e2e.title_sequence(run, game)
    play_e2e.leave_title(run, game, 10, 10)
    play_e2e.close(game)
    if os.path.exists(kept_file(game)):
        raise Failure("game.txt was written without the option")


def main():
    return play_e2e.run_script(__doc__, [kill_during_play, off_keeps_nothing])


if __name__ == "__main__":
    sys.exit(main())
