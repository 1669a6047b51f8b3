#!/usr/bin/env bash
# Builds the page and plays it in headless Chromium:
#   run_page_test.sh DRIVER_DIR GAMEDB [page_test.mjs options]
# DRIVER_DIR receives the driver and its npm packages (installed again only when the lock
# file changes). Exits 77 (skipped) when emscripten, Chromium or npm are not installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
driver=$1
gamedb=$2
shift 2

for tool in emcc chromium npm node; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/deps.sh test installs it)"
    exit 77
  fi
done

mkdir -p "$driver"
if ! SWAPGRID_GAMEDB=$gamedb "$here/../../scripts/web.sh" >"$driver/web.log" 2>&1; then
  cat "$driver/web.log"
  exit 1
fi
site=$(tail -n 1 "$driver/web.log")
cp "$here/page_test.mjs" "$here/package.json" "$here/.npmrc" "$driver/"
if ! cmp -s "$here/package-lock.json" "$driver/package-lock.json" || [ ! -d "$driver/node_modules" ]; then
  cp "$here/package-lock.json" "$driver/"
  # A failed install is tried again next time rather than taken as done.
  if ! (cd "$driver" && npm ci --no-audit --no-fund >/dev/null); then
    rm -f "$driver/package-lock.json"
    exit 1
  fi
fi
SWAPGRID_WEB_SERVE=$here/../../scripts/web_serve.py exec node "$driver/page_test.mjs" "$site" "$@"
