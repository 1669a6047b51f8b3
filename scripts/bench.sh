#!/usr/bin/env bash
# Builds the project and runs every benchmark program (bench/bench_*.cpp), or the ones
# named: scripts/bench.sh [canvas game frontend ...]. Extra Google Benchmark flags can be
# passed in BENCH_FLAGS, e.g. BENCH_FLAGS=--benchmark_repetitions=5.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh test
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in bench/bench_*.cpp; do n=$(basename "$f" .cpp); names+=("${n#bench_}"); done
fi
for n in "${names[@]}"; do
  echo "== bench_$n"
  build/"bench_$n" ${BENCH_FLAGS:-}
done
