#!/usr/bin/env bash
# Builds the Debian package (the game, patterntool, playtest, their data, menu entry, icons,
# AppStream metadata and manual pages) with CPack into build/ and prints its path last.
#   scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh package
out=$(cd build && cpack -G DEB --config CPackConfig.cmake)
printf '%s\n' "$out"
deb=$(printf '%s\n' "$out" | sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p')
if [ -z "$deb" ]; then
  echo "no package was made"
  exit 1
fi
echo "$deb"
