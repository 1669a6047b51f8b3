#!/usr/bin/env bash
# playtest end to end: the same games whatever --jobs or --shard, merge equal to one run,
# well-formed outputs, a comparison, a replay, and bad input refused without output.
#   cli.sh PLAYTEST DATABASE
set -uo pipefail
playtest=$(realpath "$1")
db=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

common=(--db "$db" --games 7 --persona random,greedy-score,biggest-match --seed 5 --max-moves 40)

# One run with one worker, one with three, and two shards merged: the same rows and figures.
"$playtest" "${common[@]}" --jobs 1 --json one.json --csv one.csv --html one.html >one.txt 2>one.err || fail "run exited $?"
[ -s one.err ] && fail "a run with stderr not a terminal printed: $(head -c 200 one.err)"
"$playtest" "${common[@]}" --jobs 3 --json three.json --csv three.csv >three.txt || fail "run with 3 jobs"
cmp -s one.json three.json || fail "--jobs 3 plays other games than --jobs 1"
cmp -s one.csv three.csv || fail "--jobs 3 writes another CSV"
cmp -s one.txt three.txt || fail "--jobs 3 prints another summary"
"$playtest" "${common[@]}" --jobs 2 --shard 2/2 --json s2.json >/dev/null || fail "shard 2/2"
"$playtest" "${common[@]}" --jobs 2 --shard 1/2 --json s1.json >/dev/null || fail "shard 1/2"
"$playtest" merge s2.json s1.json --json merged.json --csv merged.csv >merged.txt || fail "merge exited $?"
cmp -s one.json merged.json || fail "merged JSON differs from one run's"
cmp -s one.csv merged.csv || fail "merged CSV differs from one run's"
cmp -s one.txt merged.txt || fail "merged summary differs from one run's"
# More shards than the soft limit of open files: the merge raises the limit and equals one
# run; past the hard limit it refuses at once, writing nothing.
many=(--db "$db" --games 40 --persona random --seed 9 --max-moves 3 --jobs 1)
"$playtest" "${many[@]}" --json many.json >/dev/null 2>&1 || fail "run of 40 games"
for k in $(seq 40); do
    "$playtest" "${many[@]}" --shard "$k/40" --json "many-$k.json" >/dev/null 2>&1 || fail "shard $k/40"
done
(ulimit -S -n 32 && "$playtest" merge many-[0-9]*.json --json many-merged.json >/dev/null) ||
    fail "merge of 40 shards under a soft limit of 32 open files exited $?"
cmp -s many.json many-merged.json || fail "40 shards merged under a low soft limit differ from one run"
(ulimit -n 32 && "$playtest" merge many-[0-9]*.json --json many-refused.json >many-refused.txt 2>&1)
status=$?
{ [ "$status" = 2 ] && grep -q "40 shards need 56 open files at once, and this process may open 32 (ulimit -n)" many-refused.txt &&
    [ ! -e many-refused.json ]; } || fail "merge past the hard limit of open files: status $status, $(head -c 200 many-refused.txt)"

# Another persona set leaves a persona's games as they were.
"$playtest" --db "$db" --games 7 --persona greedy-score --seed 5 --max-moves 40 --jobs 2 --csv greedy.csv >/dev/null
diff <(grep '^greedy-score,' one.csv) <(grep '^greedy-score,' greedy.csv) >/dev/null ||
    fail "greedy-score's games depend on the other personas"

# Well-formed outputs.
python3 - one.json one.csv one.html <<'PY' || fail "outputs not well formed"
import csv, json, sys
run = json.load(open(sys.argv[1]))
s = run["settings"]
assert s["games"] == 7 and s["size"] == "10x10" and s["seed"] == 5, s
assert s["personas"] == ["random", "greedy-score", "biggest-match"], s
assert len(run["databases"][0]["sha256"]) == 64
assert len(run["games"]) == 21
rows = list(csv.reader(open(sys.argv[2])))
assert rows[0][:6] == ["persona", "game", "seed", "score", "moves", "end"], rows[0]
assert all(len(r) == len(rows[0]) for r in rows), "ragged CSV"
assert len(rows) == 22
assert {r[5] for r in rows[1:]} <= {"no_moves", "cap"}
for r in rows[1:]:
    g = [x for x in run["games"] if x["persona"] == r[0] and x["game"] == int(r[1])][0]
    assert (g["seed"], g["score"], g["moves"], g["end"]) == (int(r[2]), int(r[3]), int(r[4]), r[5])
html = open(sys.argv[3]).read()
assert html.count("<svg") >= 6 and "<script" not in html and "http://www.w3.org/2000/svg" in html
assert "src=" not in html and "href=" not in html
# Every point of a game is a fire of some pattern; every step that scored is one fire.
for g in run["games"]:
    assert sum(g["points"]) == g["score"] and sum(g["fired"]) == g["steps"], g
    assert sum(g["depths"]) <= g["moves"] and g["tiles_removed"] >= 3 * g["steps"], g
for name, p in run["summary"][0]["personas"].items():
    assert p["games"] == 7 and p["score"]["low"] <= p["score"]["mean"] <= p["score"]["high"]
    assert p["end"]["no_moves"] + p["end"]["cap"] == 7
PY

# A database against a copy of itself: every paired difference is 0.
cp "$db" copy.db
"$playtest" --db "$db" --against copy.db --games 4 --persona random --max-moves 20 --jobs 2 --json against.json >against.txt ||
    fail "--against exited $?"
grep -q '^comparison:' against.txt || fail "--against prints no comparison"
python3 -c '
import json, sys
c = json.load(open("against.json"))["comparison"]["personas"][0]
assert c["pairs"] == 4 and c["score_difference"]["mean"] == 0 and not c["score_excludes_zero"], c
' || fail "a database against itself differs"

# A designer's three edits, each played as --db EDIT --against BASE: every difference reads
# edit minus base. Doubling the three-tile lines raises the score; without the row of three
# fewer games end by no moves and the row reads as removed, firing less; a new shape reads
# as added, firing more.
python3 - "$db" <<'PY'
import shutil, sqlite3, sys
for name, sql in [("doubled", "update patterns set score = 2 * score where tiles = 3"),
                  ("removed", "delete from patterns where tiles = 3 and length = 4311810048"),
                  ("added", "insert into patterns values (99, 2, 10, 0, 4294967296 + 16777216)")]:
    shutil.copy(sys.argv[1], name + ".db")
    c = sqlite3.connect(name + ".db")
    c.execute(sql)
    c.commit()
PY
for edit in doubled removed added; do
    "$playtest" --db $edit.db --against "$db" --games 30 --persona random,greedy-score --max-moves 40 --jobs 2 \
        --json $edit.json --csv $edit.csv --html $edit.html >$edit.txt || fail "$edit: exited $?"
    grep -q "^comparison: $edit.db − $db " $edit.txt || fail "$edit: the summary does not say $edit.db − $db"
    grep -q "$edit.db &minus; $db" $edit.html || fail "$edit: the HTML does not say $edit.db − $db"
done
# A comparison's shards merged: each edit row paired with its base row across the shards, the
# same figures and rows as one run.
for k in 3 1 2; do
    "$playtest" --db removed.db --against "$db" --games 30 --persona random,greedy-score --max-moves 40 --jobs 2 \
        --shard $k/3 --json removed-$k.json >/dev/null || fail "removed: shard $k/3 exited $?"
done
"$playtest" merge removed-3.json removed-1.json removed-2.json --json removed-merged.json --csv removed-merged.csv \
    --html removed-merged.html >removed-merged.txt 2>/dev/null || fail "merge of a comparison exited $?"
for form in json csv html txt; do
    cmp -s removed.$form removed-merged.$form || fail "a comparison's merged $form differs from one run's"
done
python3 - "$db" <<'PY' || fail "an edit's comparison reads the wrong way"
import csv, json, sys
def comparison(name):
    c = json.load(open(name + ".json"))["comparison"]
    assert c["edit"] == name + ".db" and c["base"] == sys.argv[1] and c["difference"] == "edit minus base", c
    return c["personas"]
for p in comparison("doubled"):
    assert p["score_difference"]["low"] > 0 and p["score_excludes_zero"], p
for p in comparison("removed"):
    # Rows of three now stay on the board: games run on into the cap instead of ending.
    assert p["no_moves_share_difference"]["high"] < 0, p
    row = [x for x in p["patterns"] if x["shape"] == "XXX"][0]
    assert row["pattern"].endswith("(removed)") and row["edit_fires_per_game"] is None, row
    assert row["fires_difference"]["high"] < 0 and row["fires_excludes_zero"], row
for p in comparison("added"):
    new = [x for x in p["patterns"] if x["shape"] == "XX"][0]
    assert new["pattern"] == "#99 (added)" and new["base_fires_per_game"] is None, new
    assert new["fires_difference"]["low"] > 0 and new["starts_firing"], new
# The CSV's pattern columns are shapes: the same column counts the same shape in both.
rows = list(csv.DictReader(open("added.csv")))
assert {r["db"] for r in rows} == {"added.db", sys.argv[1]}
assert all(r["pattern_XX"] == "0" for r in rows if r["db"] == sys.argv[1])
assert any(r["pattern_XX"] != "0" for r in rows if r["db"] == "added.db")
for r in rows:
    assert int(r["depth_0"]) + sum(int(r["depth_%d" % d]) for d in range(1, 12)) + int(r["depth_12_plus"]) == int(r["moves"])
PY

# --until-ci stops each persona at the first game count whose score interval is narrow
# enough, the same whatever the jobs, keeping exactly the first games of the full run;
# --time-limit keeps what a run of as many games writes.
"$playtest" --db "$db" --games 400 --persona random,greedy-score --seed 5 --max-moves 40 --until-ci 60 --jobs 1 \
    --json ci1.json --csv ci1.csv >/dev/null || fail "--until-ci exited $?"
"$playtest" --db "$db" --games 400 --persona random,greedy-score --seed 5 --max-moves 40 --until-ci 60 --jobs 3 \
    --json ci3.json >/dev/null || fail "--until-ci with 3 jobs exited $?"
cmp -s ci1.json ci3.json || fail "--until-ci stops elsewhere with 3 jobs"
"$playtest" --db "$db" --games 400 --persona random,greedy-score --seed 5 --max-moves 40 --jobs 3 --csv full.csv >/dev/null
python3 - <<'PY' || fail "--until-ci did not keep the first games with a narrow interval"
import csv, json
run = json.load(open("ci1.json"))
assert run["settings"]["until_ci"] == 60
full = {(r["persona"], r["game"]): r for r in csv.DictReader(open("full.csv"))}
for name, p in run["summary"][0]["personas"].items():
    assert 30 <= p["games"] < 400 and p["score"]["high"] - p["score"]["low"] < 60, (name, p)
    rows = [r for r in csv.DictReader(open("ci1.csv")) if r["persona"] == name]
    assert [int(r["game"]) for r in rows] == list(range(p["games"]))
    assert all(full[(name, r["game"])] == r for r in rows)
PY
"$playtest" --db "$db" --games 100000 --persona search --budget 4 --seed 5 --max-moves 20 --time-limit 1 --jobs 2 \
    --json limited.json >/dev/null 2>limited.err || fail "--time-limit exited $?"
reached=$(python3 -c 'import json; print(json.load(open("limited.json"))["settings"]["games"])')
grep -q "stopped after $reached of 100000 games" limited.err || fail "--time-limit does not say where it stopped"
"$playtest" --db "$db" --games "$reached" --persona search --budget 4 --seed 5 --max-moves 20 --jobs 2 \
    --json reached.json >/dev/null
cmp -s limited.json reached.json || fail "--time-limit's output differs from a run of the games it reached"

# A skill ladder: search:N is search with N rollouts (the same games as --budget N), and the
# rungs are reported in budget order.
"$playtest" --db "$db" --games 3 --persona search:4,random,search:2 --max-moves 8 --jobs 2 --csv ladder.csv \
    --json ladder.json >ladder.txt || fail "ladder exited $?"
grep -q '^skill ladder' ladder.txt || fail "a ladder run prints no ladder"
"$playtest" --db "$db" --games 3 --persona search --budget 4 --max-moves 8 --jobs 2 --csv budget4.csv >/dev/null
diff <(grep '^search:4,' ladder.csv | cut -d, -f2-) <(grep '^search,' budget4.csv | cut -d, -f2-) >/dev/null ||
    fail "search:4 plays other games than search --budget 4"
python3 -c '
import json
ladder = json.load(open("ladder.json"))["summary"][0]["ladder"]
assert [r["budget"] for r in ladder] == [2, 4] and ladder[0]["persona"] == "search:2", ladder
' || fail "the ladder is not in budget order"

# A sweep: every point of the grid is the run of that size and tile count.
"$playtest" sweep --db "$db" --size 4x4..5x4 --tiles 4..5 --persona random --games 5 --max-moves 30 --jobs 2 \
    --json sweep.json --csv sweep.csv --html sweep.html >sweep.txt || fail "sweep exited $?"
"$playtest" --db "$db" --size 5x4 --tiles 4 --persona random --games 5 --max-moves 30 --jobs 2 --json point.json >/dev/null ||
    fail "a run with --tiles exited $?"
python3 - <<'PY' || fail "a sweep's point differs from its own run"
import csv, json
sweep = json.load(open("sweep.json"))
points = [(p["width"], p["height"], p["tiles"]) for p in sweep["points"]]
assert points == [(4, 4, 4), (4, 4, 5), (5, 4, 4), (5, 4, 5)], points
run = json.load(open("point.json"))
assert run["settings"]["tile_types"] == 4
mine = [p for p in sweep["points"] if (p["width"], p["height"], p["tiles"]) == (5, 4, 4)][0]["personas"]["random"]
theirs = run["summary"][0]["personas"]["random"]
assert mine["moves"] == theirs["moves"] and mine["score"] == theirs["score"], (mine, theirs)
assert len(list(csv.reader(open("sweep.csv")))) == 5
html = open("sweep.html").read()
assert html.count("<table") == 3 and "<script" not in html
PY

# A replay shows a code per tile type between separators and every step's pattern and
# points, none of the rules' own lines unless --verbose (and never those of the persona's
# lookahead); its moves file holds the game's seed and every swap; the run's row agrees.
"$playtest" --db "$db" --seed 5 --max-moves 40 --replay greedy-score:3 --moves moves.txt >replay.txt || fail "replay exited $?"
grep -q '^move 1: swap ' replay.txt || fail "replay shows no move"
grep -qE '^  \|( [A-L]){10} \|$' replay.txt || fail "replay shows no board of letters"
grep -qE '^  step 1: .*#[0-9]+ \+[0-9]+$' replay.txt || fail "replay names no pattern with its points"
grep -qE 'new score|hasMoveAvailable|^\|[0-9]*\|$' replay.txt && fail "replay shows the rules' own lines without --verbose"
"$playtest" --db "$db" --seed 5 --max-moves 40 --replay greedy-score:3 --verbose >verbose.txt || fail "--verbose replay exited $?"
grep -q '^hasMoveAvailable returned' verbose.txt || fail "--verbose shows no rules' lines"
sed -n '/^hasMoveAvailable returned/,/^replay /p' verbose.txt | grep -c 'new score' | grep -qx "$(grep -c '^  step ' verbose.txt)" ||
    fail "--verbose shows the rules' lines of the persona's lookahead"
head -4 moves.txt | grep -q '^seed [0-9]*$' || fail "the moves file has no seed"
[ "$(grep -c '^move ' moves.txt)" -eq "$(grep -c '^move [0-9]*: swap' replay.txt)" ] || fail "the moves file misses moves"
"$playtest" --db doubled.db --against "$db" --seed 5 --max-moves 5 --replay random:1 >side.txt || fail "--against replay exited $?"
grep -q "^doubled.db, random  *$db, random$" side.txt || fail "--against replay is not side by side"
row=$(grep '^greedy-score,3,' one.csv | cut -d, -f4-6)
end=$(tail -1 replay.txt)
[ "$end" = "end: $(echo "$row" | cut -d, -f3) after $(echo "$row" | cut -d, -f2) moves, score $(echo "$row" | cut -d, -f1)" ] ||
    fail "replay ends '$end', the run's row says $row"

# Bad input: one line on stderr, status 2, no output file.
printf 'not a database' >junk.db
python3 -c '
import sqlite3
c = sqlite3.connect("empty.db")
c.execute("create table patterns (id int, tiles int, score int, position int, length int)")
c.execute("create table assets (id int, name text)")
c.commit()'
mkfifo fifo.db
echo '{"settings": {}}' >bad.json
sed 's/"seed": 5/"seed": 6/' s1.json >otherseed.json
# Shards that do not hold exactly their own games, or hold values no game has.
python3 - <<'PY'
import json
one, two = json.load(open("s1.json")), json.load(open("s2.json"))
def write(name, run):
    json.dump(run, open(name, "w"))
def edited(run, change):
    run = json.loads(json.dumps(run))
    change(run)
    return run
write("holds-other.json", edited(one, lambda r: r["games"].extend(two["games"])))
write("cut-short.json", edited(one, lambda r: r["games"].pop()))
write("out-of-order.json", edited(one, lambda r: r["games"].insert(0, r["games"].pop(1))))
write("row-twice.json", edited(one, lambda r: r["games"].__setitem__(1, r["games"][0])))
write("overlapping.json", edited(two, lambda r: r["games"].insert(0, one["games"][0])))
write("other-numbers.json", edited(one, lambda r: [g.update(game=g["game"] + 1) for g in r["games"]]))
write("shard-zero.json", edited(one, lambda r: r["settings"].update(shard="0/0")))
write("shard-negative.json", edited(one, lambda r: r["settings"].update(shard="-1/-1")))
write("huge-score.json", edited(one, lambda r: r["games"][0].update(score=2**62)))
write("wrapping-game.json", edited(one, lambda r: r["games"][0].update(game=2**32)))
write("sums-wrong.json", edited(one, lambda r: r["games"][0]["points"].__setitem__(0, r["games"][0]["points"][0] + 1)))
write("negative-depth.json", edited(one, lambda r: r["games"][0]["depths"].__setitem__(1, -5)))
write("other-seed-row.json", edited(one, lambda r: r["games"][0].update(seed=r["games"][0]["seed"] ^ 1)))
write("huge-count.json", edited(one, lambda r: r["settings"].update(games=2**31 - 1)))
PY
while IFS='|' read -r name args; do
    rm -f out.json out.csv
    eval "set -- $args"
    "$playtest" "$@" --json out.json --csv out.csv >stdout.txt 2>stderr.txt
    status=$?
    [ $status -eq 2 ] || fail "$name: status $status, not 2"
    [ "$(wc -l <stderr.txt)" -eq 1 ] || fail "$name: stderr is not one line: $(cat stderr.txt)"
    [ -e out.json ] || [ -e out.csv ] && fail "$name: wrote an output file"
done <<'CASES'
missing database|--db nowhere.db --games 1
unreadable database|--db junk.db --games 1
database that is a FIFO|--db fifo.db --games 1
database without patterns|--db empty.db --games 1
size zero|--db "$db" --size 0x10
size too large|--db "$db" --size 10x65
size not WxH|--db "$db" --size 10
board that has no move|--db "$db" --size 2x2 --games 1
unknown persona|--db "$db" --persona random,clever
shard beyond count|--db "$db" --shard 3/2
shard zero|--db "$db" --shard 0/2
games zero|--db "$db" --games 0
unknown option|--db "$db" --fast
missing value|--db "$db" --games
bad replay|--db "$db" --replay random
verbose without a replay|--db "$db" --verbose
moves without a replay|--db "$db" --moves m.txt
persona parameter of a persona without one|--db "$db" --persona random:3
search budget zero|--db "$db" --persona search:0
tile types too few|--db "$db" --tiles 2
until-ci of zero|--db "$db" --until-ci 0
time limit not a number|--db "$db" --time-limit soon
until-ci with a shard|--db "$db" --until-ci 10 --shard 1/2
sweep with a backward size range|sweep --db "$db" --size 8x8..4x4
sweep with too few tile types|sweep --db "$db" --tiles 2..5
sweep against a second database|sweep --db "$db" --against "$db"
merge of different seeds|merge s1.json otherseed.json
merge of a shard twice|merge s1.json s1.json
merge with a shard missing|merge s1.json
merge of a file that is not a result|merge bad.json
merge of a shard holding another shard's rows|merge holds-other.json s2.json
merge of a shard cut short|merge cut-short.json s2.json
merge of a shard whose rows are out of order|merge out-of-order.json s2.json
merge of a shard holding a row twice|merge row-twice.json s2.json
merge of shards that overlap|merge s1.json overlapping.json
merge of a shard with other games' numbers|merge other-numbers.json s2.json
merge of a shard marked 0/0|merge shard-zero.json
merge of a shard marked -1/-1|merge shard-negative.json
merge of a score beyond any game|merge huge-score.json s2.json
merge of a game number that would wrap|merge wrapping-game.json s2.json
merge of a row whose points are not its score|merge sums-wrong.json s2.json
merge of a negative depth count|merge negative-depth.json s2.json
merge of a row with another seed|merge other-seed-row.json s2.json
merge of a shard claiming two billion games|merge huge-count.json s2.json
CASES
# Option conflicts and outputs that cannot be written: one line, status 2, refused before
# anything is played (so quickly, with nothing printed and no file touched).
mkdir folder
mkfifo unread.fifo
cp "$db" mine.db
ln -s mine.db alias.db
ln -s nowhere/out.json dangling.json
printf 'notes\n' >notes.txt
ln -s notes.txt notes.json
printf 'XXX\n---\n' >sheet.txt
"$playtest" --db "$db" --games 2 --persona random --max-moves 5 --csv earlier.csv >/dev/null || fail "earlier output"
ln -s earlier.csv again.csv
while IFS='|' read -r name args; do
    eval "set -- $args"
    before=$(sha256sum mine.db notes.txt sheet.txt s1.json)
    start=$(date +%s%N)
    "$playtest" "$@" >stdout.txt 2>stderr.txt
    status=$?
    took=$((($(date +%s%N) - start) / 1000000))
    [ $status -eq 2 ] || fail "$name: status $status, not 2"
    [ "$(wc -l <stderr.txt)" -eq 1 ] || fail "$name: stderr is not one line: $(cat stderr.txt)"
    [ -s stdout.txt ] && fail "$name: played before refusing"
    [ $took -lt 3000 ] || fail "$name: refused only after $took ms"
    [ "$(sha256sum mine.db notes.txt sheet.txt s1.json)" = "$before" ] || fail "$name: changed an input"
done <<'CASES'
one file for two outputs|--db "$db" --games 400 --csv same.out --json same.out
one file for two outputs through a link|--db "$db" --games 400 --csv again.csv --json earlier.csv
an output over the database played|--db mine.db --games 400 --json mine.db
an output over the database played through a link|--db mine.db --games 400 --json alias.db
an output over the database compared with|--db "$db" --against mine.db --games 400 --csv mine.db
an output over the sheet|--sheet sheet.txt --games 400 --html sheet.txt
an output over a merged result|merge s1.json s2.json --json s1.json
against the database played|--db mine.db --against mine.db --games 400
against the database played through a link|--db mine.db --against alias.db --games 400
an output in a folder that cannot be|--db "$db" --games 400 --html /proc/nope/report.html
an output that is a folder|--db "$db" --games 400 --csv folder
an output that is a FIFO nobody reads|--db "$db" --games 400 --json unread.fifo
an output that is a dangling link|--db "$db" --games 400 --json dangling.json
an output linked to a file that is no output|--db "$db" --games 400 --json notes.json
games beyond memory|--db "$db" --games 2147483647
an option given twice|--db "$db" --games 4 --games 5
an option a replay ignores|--db "$db" --replay random:1 --games 3
an output a replay ignores|--db "$db" --replay random:1 --csv r.csv
a run option merge ignores|merge s1.json s2.json --seed 3
the database named twice|--db "$db" --sheet sheet.txt
CASES
[ -e same.out ] || [ -e r.csv ] && fail "a refused run wrote an output"

# Devices and FIFOs are written as they are, after the summary already on standard output.
"$playtest" --db "$db" --games 2 --persona random --max-moves 5 --json /dev/stdout --csv /dev/null >devices.txt ||
    fail "outputs to /dev/stdout and /dev/null exited $?"
grep -q '^== random' devices.txt && grep -q '"playtest": 1' devices.txt || fail "/dev/stdout lost the summary or the JSON"
# An output linked to an earlier output is written through the link, which stays.
"$playtest" --db "$db" --games 3 --persona random --max-moves 5 --csv again.csv >/dev/null || fail "through a link $?"
[ -L again.csv ] && [ "$(grep -c '^random,' earlier.csv)" -eq 3 ] || fail "the link to an earlier output"

# A sheet played as it is: built in memory by the build's own check and compiler, its
# patterns named. A sheet with mistakes is refused with the check's lines.
printf 'XXXX.\n--- four in a row\nXXX..\n--- three in a row\nX....\nX....\nX....\n--- three down\n' >mine.txt
"$playtest" --sheet mine.txt --games 3 --persona random --max-moves 20 --json sheet.json >sheet.out 2>sheet.err ||
    fail "--sheet exited $?"
grep -q 'three in a row #1' sheet.out || fail "--sheet does not name the patterns: $(head -c 300 sheet.out)"
[ -s sheet.err ] && fail "--sheet of a sound sheet printed: $(cat sheet.err)"
# A sheet whose only pattern is a line of five: nearly every accepted swap matches nothing and
# the boards never change, so every game runs into the cap; both are said on stderr, and the
# summary is what it would be without them.
printf 'XXXXX\n--- five in a row\n' >five.txt
"$playtest" --sheet five.txt --games 3 --persona random --max-moves 20 >five.out 2>five.err ||
    fail "--sheet five.txt exited $?"
grep -q '^playtest: warning: five.txt, random: [0-9]* of [0-9]* accepted swaps (.* %) matched no pattern$' five.err ||
    fail "no warning about swaps that matched no pattern: $(cat five.err)"
grep -q '^playtest: warning: five.txt, random: 3 of 3 games ran into the cap of 20 moves$' five.err ||
    fail "no warning about games that ran into the cap: $(cat five.err)"
printf 'OOO..\n-- two\n---\n' >broken.txt
"$playtest" --sheet broken.txt --games 3 >/dev/null 2>broken.err
[ $? -eq 2 ] || fail "--sheet of a broken sheet was not refused with status 2"
grep -q '^broken.txt:1: "O" in column 1' broken.err && grep -q '^broken.txt:2: "--" is not "---"' broken.err ||
    fail "--sheet of a broken sheet: $(cat broken.err)"

# The default database is refused when the sheet beside it changed since it was built.
mkdir -p stale/build stale/tools
cp "$db" stale/build/gameDB.db
printf 'XXX\n---\n' >stale/tools/patterns.txt
(cd stale && "$playtest" --games 2 --persona random --max-moves 5 >out.txt 2>err.txt)
[ $? -eq 2 ] && grep -q 'build/gameDB.db is older than tools/patterns.txt' stale/err.txt ||
    fail "a stale default database was played: $(cat stale/err.txt)"
(cd stale && "$playtest" --allow-stale --games 2 --persona random --max-moves 5 >/dev/null) ||
    fail "--allow-stale does not play the old database"

# Workers end with their parent, and a worker that dies or stops ends the run at once.
slow=(--db "$db" --games 100000 --persona search --budget 2000 --jobs 2)
# The workers of a run, once it has started them (up to 10 s on a loaded machine).
workersOf() {
    local i
    for i in $(seq 100); do pgrep -P "$1" >/dev/null && break; sleep 0.1; done
    pgrep -P "$1" | tr '\n' ' '
}
# A dead worker may stay a zombie where nothing reaps orphans (pid 1 of a container).
alive() { local state; state=$(ps -o stat= -p "$1" 2>/dev/null); [ -n "$state" ] && [ "${state:0:1}" != Z ]; }
for signal in TERM INT KILL; do
    "$playtest" "${slow[@]}" >/dev/null 2>&1 &
    parent=$!
    workers=$(workersOf $parent)
    [ -n "$workers" ] || fail "no workers seen for the $signal case"
    kill -$signal $parent
    wait $parent 2>/dev/null
    sleep 0.3
    for w in $workers; do alive "$w" && fail "worker $w outlived its parent's SIG$signal" && kill -9 "$w"; done
done
for signal in KILL STOP; do
    "$playtest" "${slow[@]}" >/dev/null 2>worker.err &
    parent=$!
    first=$(workersOf $parent | cut -d' ' -f1)
    start=$(date +%s%N)
    kill -$signal "$first"
    wait $parent
    status=$?
    took=$((($(date +%s%N) - start) / 1000000))
    [ $status -eq 1 ] || fail "a worker's SIG$signal: status $status"
    [ $took -lt 2000 ] || fail "a worker's SIG$signal noticed only after $took ms"
    grep -qE "^playtest: worker [0-9]+ of [0-9]+ \(process $first\) " worker.err || fail "a worker's SIG$signal: $(cat worker.err)"
done

ls | grep -qE '\.(json|csv|html)\.[A-Za-z0-9]{6}$' && fail "a temporary file was left behind"
[ "$(wc -c <junk.db)" -eq 14 ] || fail "the unreadable database was changed"

[ $failures -eq 0 ] && echo "all playtest checks passed"
exit $((failures > 0))
