#!/usr/bin/env bash
# playtest's speed: games per second on one core for each persona (10 x 10, the shipped
# patterns), then the --jobs scaling table (1, 2, 4, ... all cores) for one persona, every
# figure measured in this one run. Needs a normal build (scripts/build.sh). With BEFORE set to
# another build's playtest, each persona is also timed with it, alternately, and the ratio shown.
#   [BEFORE=other/playtest] scripts/bench_playtest.sh [GAMES_PER_PERSONA] [SCALING_PERSONA] [SCALING_GAMES]
set -euo pipefail
cd "$(dirname "$0")/.."
games=${1:-400}
persona=${2:-random}
scalingGames=${3:-20000}
playtest=build/playtest
db=build/gameDB.db
cores=$(nproc)

seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

echo "games per second on one core (--jobs 1, $games games each, search a tenth of that with --budget 16)"
if [ -n "${BEFORE:-}" ]; then
    printf '%-14s %10s %12s %14s %8s\n' persona games/s "ms per game" "before games/s" ratio
else
    printf '%-14s %10s %12s\n' persona games/s "ms per game"
fi
for p in random greedy-score least-score most-moves fewest-moves biggest-match search; do
    n=$games
    [ "$p" = search ] && n=$((games / 10 > 0 ? games / 10 : 1))
    t=$(seconds "$playtest" --db "$db" --persona "$p" --games "$n" --jobs 1 --budget 16)
    if [ -n "${BEFORE:-}" ]; then
        b=$(seconds "$BEFORE" --db "$db" --persona "$p" --games "$n" --jobs 1 --budget 16)
        printf '%-14s %10.1f %12.3f %14.1f %8.2f\n' "$p" "$(echo "$n / $t" | bc -l)" "$(echo "1000 * $t / $n" | bc -l)" \
            "$(echo "$n / $b" | bc -l)" "$(echo "$b / $t" | bc -l)"
    else
        printf '%-14s %10.1f %12.3f\n' "$p" "$(echo "$n / $t" | bc -l)" "$(echo "1000 * $t / $n" | bc -l)"
    fi
done

echo
echo "scaling of --jobs ($persona, $scalingGames games, $cores cores; load average $(cut -d' ' -f1 /proc/loadavg))"
echo "(efficiency: games/s over jobs x games/s of one job; per CPU-second: the same with CPU time,"
echo " which stays near 1 when the workers do not slow each other down, whatever else runs)"
printf '%6s %10s %10s %14s %10s\n' jobs games/s efficiency "games/CPU-s" "per CPU-s"
base=
cpuBase=
jobs=1
while :; do
    TIMEFORMAT='%R %U %S'
    read -r real user sys < <({ time "$playtest" --db "$db" --persona "$persona" --games "$scalingGames" \
        --jobs "$jobs" >/dev/null; } 2>&1)
    rate=$(echo "$scalingGames / $real" | bc -l)
    cpuRate=$(echo "$scalingGames / ($user + $sys)" | bc -l)
    [ -z "$base" ] && base=$rate && cpuBase=$cpuRate
    printf '%6d %10.1f %10.2f %14.1f %10.2f\n' "$jobs" "$rate" "$(echo "$rate / ($base * $jobs)" | bc -l)" \
        "$cpuRate" "$(echo "$cpuRate / $cpuBase" | bc -l)"
    [ "$jobs" -ge "$cores" ] && break
    jobs=$((jobs * 2 > cores ? cores : jobs * 2))
done
