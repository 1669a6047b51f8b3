#!/usr/bin/env bash
# Redraws docs/playtest-report.png: a playtest comparison of a copy of the shipped rule
# database whose three-tile lines score 40 (the edit) with the shipped one (its base), as
# headless Chromium shows its HTML report.
# Needs a normal build (scripts/deps.sh test installs headless Chromium with the rest).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp build/gameDB.db "$work/gameDB.db"
cp build/gameDB.db "$work/threes40.db"
python3 -c 'import sqlite3, sys
c = sqlite3.connect(sys.argv[1]); c.execute("update patterns set score = 40 where tiles = 3"); c.commit()' "$work/threes40.db"
(cd "$work" && "$root/build/playtest" --db threes40.db --against gameDB.db --persona random,greedy-score,search --games 500 --budget 16 --html report.html >/dev/null)
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
chromium --headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update \
    --disable-sync "${sandbox[@]}" --user-data-dir="$work/profile" --screenshot="$root/docs/playtest-report.png" \
    --window-size=1200,1600 "file://$work/report.html" 2>/dev/null
echo "docs/playtest-report.png"
