#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs them side by side for the given number of seconds each, then prints the
# executions and findings per target. Findings (crashing inputs) are kept under
# build-fuzz/findings/<target>/; the exit status is 1 when there are any.
#   scripts/fuzz.sh [seconds] [target ...]     targets: png sheet state settings gamedb patterns merge
#                                              sheetdb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(png sheet state settings gamedb patterns merge sheetdb)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DSWAPGRID_FUZZ=ON -DSWAPGRID_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target $(printf 'fuzz_%s ' "${targets[@]}")

# Findings of earlier runs stay for reproduction; only those of this run are counted.
mkdir -p build-fuzz/findings
touch build-fuzz/findings/.run-start
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
  cp -n "fuzz/corpus/$t/"* "build-fuzz/corpus/$t/" 2>/dev/null || true
  "$PWD/build-fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$PWD/build-fuzz/findings/$t/" "$PWD/build-fuzz/corpus/$t" >"build-fuzz/findings/$t.log" 2>&1 &
done
wait || true

status=0
printf '%-10s %14s %9s\n' target executions findings
for t in "${targets[@]}"; do
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/findings/$t.log" | tail -n 1)
  # A target stopped by a finding prints no final statistics: take its last status line.
  [ -n "$execs" ] || execs=$(grep -aoE '#[0-9]+[[:space:]]+(INITED|NEW|REDUCE|pulse|DONE)' "build-fuzz/findings/$t.log" |
                               tail -n 1 | sed 's/^#\([0-9]*\).*/\1/')
  found=$(find "build-fuzz/findings/$t" -maxdepth 1 -type f -newer build-fuzz/findings/.run-start \
            \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  printf '%-10s %14s %9s\n' "$t" "${execs:-?}" "$found"
  [ "$found" -eq 0 ] || status=1
done
exit $status
