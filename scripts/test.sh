#!/usr/bin/env bash
# Builds everything and runs every test: first the normal build in build/, then the whole
# suite again built with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/,
# where any sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/build.sh test
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -DSWAPGRID_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$jobs"
