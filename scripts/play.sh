#!/usr/bin/env bash
# Builds the game and starts it from the repository root: scripts/play.sh [width height]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh play
if [ ! -x build/swapgrid ]; then
  echo "the game is not built yet"
  exit 1
fi
exec build/swapgrid "$@"
