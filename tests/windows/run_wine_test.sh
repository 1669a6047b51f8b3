#!/usr/bin/env bash
# Cross-builds the Windows programs and packages and plays them under Wine:
#   run_wine_test.sh GAMEDB NATIVE_PATTERNTOOL NATIVE_PLAYTEST SCREENSHOT_DIR
# Exits 77 (skipped) when mingw-w64, Wine or NSIS are not installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
gamedb=$1
patterntool=$2
playtest=$3
screens=$4

for tool in x86_64-w64-mingw32-g++-posix /usr/lib/wine/wine64 makensis; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/deps.sh installs it)"
    exit 77
  fi
done

mkdir -p "$screens"
if ! SWAPGRID_GAMEDB=$gamedb "$source/scripts/windows.sh" >"$screens/windows.log" 2>&1; then
  cat "$screens/windows.log"
  exit 1
fi
exec python3 -B "$here/wine_e2e.py" "$source/build-windows" "$source/data" "$gamedb" "$screens" "$patterntool" \
  "$source" "$playtest"
