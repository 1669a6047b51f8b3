#!/usr/bin/env bash
# Installs the Debian packages a task needs, and only those that are missing:
#   scripts/deps.sh PROFILE...
# Profiles (a machine that runs several tasks names them all):
#   play     building and running the game and its tools
#   web      building the page (scripts/web.sh)
#   package  building and checking the Debian package (scripts/package.sh)
#   windows  cross-building the Windows programs and packages (scripts/windows.sh)
#   test     everything the whole suite needs (scripts/test.sh): the three above and more
# Runs apt-get through sudo when not root.
set -euo pipefail

# One list per profile. An entry @NAME takes in profile NAME's list; add a package to the
# profile of the task that needs it (the suite's own needs go to test).
profile_play=(
  build-essential cmake pkg-config
  libpng-dev libsqlite3-dev libsdl2-dev
)
profile_web=(
  @play
  emscripten nodejs
  dpkg-dev  # apt-get source of zlib, libpng and SQLite
  tcl       # SQLite's build
  brotli    # the site's precompressed files
)
profile_package=(
  @play
  dpkg-dev lintian desktop-file-utils appstream
)
profile_windows=(
  @play
  g++-mingw-w64-x86-64-posix  # the -posix compilers: the default thread model has no std::thread
  nsis
  dpkg-dev  # apt-get source of SDL2, zlib, libpng and SQLite
  tcl       # SQLite's build
)
profile_test=(
  @play @web @package @windows
  wine64                            # the Windows build's test
  git python3 bc
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  libx11-dev xvfb xdotool x11-apps  # the SDL binding's and the end-to-end tests' X server
  libfreetype-dev fonts-dejavu-core # the asset generator
  clang libclang-rt-14-dev          # the fuzz targets
  chromium                          # the page's test and the report's picture
  slurmctld slurmd slurm-client     # playtest's run on a one-node batch scheduler
)

usage() {
  echo "usage: scripts/deps.sh PROFILE...   (profiles: play, web, package, windows, test)" >&2
  exit 2
}
[ $# -gt 0 ] || usage

packages=()
wants_npm=
add_profile() {
  local name=$1 list entry
  case $name in
    play | web | package | windows | test) ;;
    *) echo "scripts/deps.sh: no profile '$name'" >&2; usage ;;
  esac
  [ "$name" = web ] && wants_npm=1
  list="profile_${name}[@]"
  for entry in "${!list}"; do
    if [ "${entry#@}" != "$entry" ]; then
      add_profile "${entry#@}"
    else
      packages+=("$entry")
    fi
  done
}
for profile in "$@"; do
  add_profile "$profile"
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# npm (for the page's Closure Compiler and the page test's driver) may come with another
# build of nodejs than Debian's; only its command counts.
if [ -n "$wants_npm" ] && ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "error: these Debian packages are missing and I am neither root nor able to use sudo:" >&2
  echo "  ${missing[*]}" >&2
  echo "install them as root with: apt-get install ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if ! "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
  "${as_root[@]}" apt-get update
  "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
