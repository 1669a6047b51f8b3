#!/usr/bin/env bash
# A game playtest wrote out, played again in the game's window (SDL's headless driver): the
# window's last board and score are playtest's, and a file that is no moves file is refused
# before any window with one line and status 2.
#   window_replay.sh PLAYTEST SWAPGRID DATABASE
set -uo pipefail
playtest=$(realpath "$1")
swapgrid=$(realpath "$2")
db=$(realpath "$3")
work=$(mktemp -d)
game=
cleanup() {
    [ -n "$game" ] && kill "$game" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
fail() {
    echo "FAIL: $*"
    tail -20 window.txt 2>/dev/null
    exit 1
}

"$playtest" --db "$db" --seed 4 --replay greedy-score:2 --max-moves 6 --moves moves.txt >replay.txt ||
    fail "playtest's replay exited $?"
# Run from the build tree, the game keeps the player's record in the working folder.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$swapgrid" --db "$db" --replay moves.txt >window.txt 2>&1 &
game=$!
for _ in $(seq 600); do
    grep -q '^replay: all ' window.txt && break
    kill -0 "$game" 2>/dev/null || fail "the game ended before the replay did"
    sleep 0.1
done
grep -q '^replay: all ' window.txt || fail "the replay did not finish in 60 s"
kill "$game"
wait "$game" 2>/dev/null
game=
grep -q '^highestScore = 0$' save.txt || fail "the replay's score became the player's record: $(cat save.txt)"

score=$(sed -n 's/^end: .* score \([0-9]*\)$/\1/p' replay.txt)
grep -q "^replay: all 6 moves played, score $score (playtest: $score)$" window.txt ||
    fail "the window's score differs from playtest's $score: $(grep '^replay: all' window.txt)"
# playtest's last board in letters, the window's as the rules print it (digits, no separators).
expected=$(awk '/^move /{board=""} /^  \|/{line=""; for (i = 2; i < NF; ++i) line = line (index("ABCDEFGHIJKL", $i) - 1); board = board line "\n"} END{printf "%s", board}' replay.txt)
actual=$(sed -n '/^replay: all /,$p' window.txt | grep '^|' | tr -d '|' | head -10)
[ "$expected" = "$actual" ] || fail "the window's last board differs from playtest's"

printf 'not moves\n' >junk.txt
"$swapgrid" --replay junk.txt >refused.txt 2>&1
status=$?
[ $status -eq 2 ] || fail "a file that is no moves file: status $status, not 2"
grep -q "junk.txt:1: not a moves file" refused.txt || fail "the refusal does not name the file: $(cat refused.txt)"
echo "the window played playtest's game to the same board and score"
