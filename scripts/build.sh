#!/usr/bin/env bash
# Configures and builds everything in build/ at the repository root (the game reads
# build/gameDB.db from there). Extra arguments go to the CMake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build "$@" >/dev/null
cmake --build build -j "$(nproc)"
