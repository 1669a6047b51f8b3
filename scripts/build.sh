#!/usr/bin/env bash
# Configures and builds in build/ at the repository root (the game reads build/gameDB.db
# from there), after installing what the profile needs (scripts/deps.sh):
#   scripts/build.sh PROFILE [CMake configure arguments]
# play builds the game and its rule database only; package everything that is installed;
# test everything, the tests and benchmarks included.
set -euo pipefail
cd "$(dirname "$0")/.."
profile=${1:?usage: scripts/build.sh play|package|test [CMake configure arguments]}
shift
scripts/deps.sh "$profile"
case $profile in
  play)
    cmake -S . -B build "$@" >/dev/null
    cmake --build build -j "$(nproc)" --target swapgrid gamedb
    ;;
  package)
    cmake -S . -B build "$@" >/dev/null
    cmake --build build -j "$(nproc)"
    ;;
  test)
    cmake -S . -B build -DSWAPGRID_TESTS=ON "$@" >/dev/null
    cmake --build build -j "$(nproc)"
    ;;
  *)
    echo "scripts/build.sh: no profile '$profile' (play, package or test)" >&2
    exit 2
    ;;
esac
