#!/usr/bin/env bash
# The installed game, from an install into a scratch prefix or from the Debian package
# unpacked into a scratch root: it runs from / with scratch HOME and XDG_DATA_HOME (SDL's
# dummy drivers), loads every file, keeps its record where it should, and says clearly
# what is wrong when a file is missing or the record folder is unusable.
#   check_install.sh prefix BUILD_DIR
#   check_install.sh package BUILD_DIR
set -euo pipefail
mode=$1
build=$2
scratch=$(mktemp -d)
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*"
  exit 1
}

version=$(sed -n 's/^#define SWAPGRID_VERSION "\(.*\)"$/\1/p' "$build/generated/version.h")
[ -n "$version" ] || fail "no version in $build/generated/version.h"

if [ "$mode" = prefix ]; then
  root=$scratch/prefix
  cmake --install "$build" --prefix "$root" >/dev/null
  game=$root/bin/swapgrid
  tools=$root/bin
  share=$root/share
else
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack"; }
  deb=$scratch/cpack/swapgrid_${version}_$(dpkg --print-architecture).deb
  [ -f "$deb" ] || fail "no $deb"
  lintian "$deb" >"$scratch/lintian.log" 2>&1 || true
  # Errors never; a warning only when it is one we have weighed (the designer's tools stay
  # in /usr/bin although the package is in the section games).
  if grep -E '^(E|W):' "$scratch/lintian.log" | grep -v '^W: swapgrid: package-section-games-but-has-usr-bin$'; then
    fail "lintian"
  fi
  dpkg-deb -f "$deb" Depends | grep -q libsdl2 || fail "Depends lacks the libraries: $(dpkg-deb -f "$deb" Depends)"
  root=$scratch/root
  dpkg-deb -x "$deb" "$root"
  game=$root/usr/games/swapgrid
  tools=$root/usr/bin
  share=$root/usr/share
fi

app=org.swapgrid.Swapgrid
for f in "$game" "$tools/patterntool" "$tools/playtest" "$share/swapgrid/gameDB.db" \
         "$share/swapgrid/data/sprites-32x32.txt" "$share/applications/$app.desktop" \
         "$share/metainfo/$app.metainfo.xml" "$share/man/man6/swapgrid.6.gz" \
         "$share/man/man1/patterntool.1.gz" "$share/man/man1/playtest.1.gz"; do
  [ -f "$f" ] || fail "not installed: $f"
done
for size in 48 64 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/$app.png
  [ -f "$icon" ] || fail "not installed: $icon"
done
[ ! -e "$share/swapgrid/data/icons" ] || fail "the desktop icons are among the game's data"
grep -q "<release version=\"$version\"" "$share/metainfo/$app.metainfo.xml" || fail "metainfo lacks release $version"

# One line each, status 0 (the game's --help lists its keys too, after its usage line).
for program in "$game" "$tools/patterntool" "$tools/playtest"; do
  for option in --version --help; do
    out=$(cd / && "$program" "$option") || fail "$program $option: status $?"
    [ "$program $option" = "$game --help" ] && continue
    [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "$program $option printed: $out"
  done
done
# Whole outputs, not pipes into grep -q: a program still writing when grep has stopped
# reading dies of SIGPIPE, which pipefail reports as a failure.
[[ "$(cd / && "$game" --help)" == "usage: swapgrid "* ]] || fail "swapgrid --help"
grep -q "^StartupWMClass=swapgrid$" "$share/applications/$app.desktop" || fail "the desktop entry lacks StartupWMClass"
[ "$(cd / && "$game" --version)" = "swapgrid $version" ] || fail "swapgrid --version"
[ "$(cd / && "$tools/patterntool" --version)" = "patterntool $version" ] || fail "patterntool --version"
[ "$(cd / && "$tools/playtest" --version)" = "playtest $version" ] || fail "playtest --version"
# The installed simulator plays the installed rule database by default.
[[ "$(cd / && "$tools/playtest" --games 2 --persona random --jobs 1)" == "$share/swapgrid/gameDB.db "* ]] ||
  fail "playtest does not play the installed database"

# Starts the game in folder $1 with the environment that follows, waits until it has dealt
# its first board (and, for a record expected at $record, saved it), then ends it.
run_game() {
  local cwd=$1
  shift
  local log=$scratch/game.log
  (cd "$cwd" && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$@" "$game") >"$log" 2>&1 &
  game_pid=$!
  for _ in $(seq 300); do
    if grep -q '^New match3 board' "$log" && { [ -z "$record" ] || [ -s "$record" ]; }; then
      break
    fi
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$game_pid" 2>/dev/null || { cat "$log"; fail "the game ended on its own"; }
  kill -TERM "$game_pid"
  wait "$game_pid" || true
  game_pid=
}

expect_clean_start() {
  local log=$scratch/game.log
  grep -q '^New match3 board \[10x10\] 12$' "$log" || { cat "$log"; fail "no board dealt"; }
  if grep -E "Error opening|Error reading|Can't open database|SQL error|^swapgrid: " "$log"; then
    fail "the game did not load everything"
  fi
  # 81 sprites, then nine for each frame: every sheet was read.
  [ "$(grep -c '^next sprite' "$log")" -eq 99 ] || fail "not every sprite was read"
}

# From /, with XDG_DATA_HOME: the record in its swapgrid folder, made private.
home=$scratch/home
xdg=$scratch/xdg
mkdir -p "$home"
record=$xdg/swapgrid/save.txt
run_game / HOME="$home" XDG_DATA_HOME="$xdg"
expect_clean_start
grep -q '^highestScore = 0$' "$record" || fail "no record in $record"
[ "$(stat -c %a "$xdg/swapgrid")" = 700 ] || fail "record folder mode $(stat -c %a "$xdg/swapgrid")"
[ -z "$(ls -A "$home")" ] || fail "files in HOME: $(ls -A "$home")"

# A relative XDG_DATA_HOME is ignored: the default folder below HOME, nothing where it runs.
cwd=$scratch/cwd
mkdir -p "$cwd"
record=$home/.local/share/swapgrid/save.txt
run_game "$cwd" HOME="$home" XDG_DATA_HOME=relative
expect_clean_start
[ -s "$record" ] || fail "no record in $record"
[ -z "$(ls -A "$cwd")" ] || fail "files where the game ran: $(ls -A "$cwd")"
[ "$(stat -c %a "$home/.local")" = 700 ] || fail "made ~/.local with mode $(stat -c %a "$home/.local")"

# A record folder that cannot be made: said once, and the game plays on.
touch "$scratch/plain"
record=
run_game / HOME="$home" XDG_DATA_HOME="$scratch/plain"
[ "$(grep -c '^swapgrid: the record cannot be kept: ' "$scratch/game.log")" -eq 1 ] ||
  { cat "$scratch/game.log"; fail "the unusable record folder was not said once"; }
grep -qx "swapgrid: the record cannot be kept: XDG_DATA_HOME ($scratch/plain) is not a folder" "$scratch/game.log" ||
  { cat "$scratch/game.log"; fail "XDG_DATA_HOME that is a file is not named as such"; }
grep -q '^New match3 board' "$scratch/game.log" || fail "the game did not play on"

# A missing file: one line naming the path, status 1.
for missing in "$share/swapgrid/gameDB.db" "$share/swapgrid/data/title.png"; do
  mv "$missing" "$scratch/aside"
  status=0
  (cd / && env HOME="$home" XDG_DATA_HOME="$xdg" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$game") \
    >"$scratch/game.log" 2>&1 || status=$?
  mv "$scratch/aside" "$missing"
  [ "$status" -eq 1 ] || fail "status $status without $missing"
  grep -qx "swapgrid: missing [a-z ]* $(realpath "$missing")" "$scratch/game.log" ||
    { cat "$scratch/game.log"; fail "no line naming $missing"; }
done
# A folder or FIFO where a file should be: said as such, never waited for, status 1.
for planted in "$share/swapgrid/gameDB.db:folder" "$share/swapgrid/data/title.png:fifo" \
               "$share/swapgrid/data/dialog.txt:fifo"; do
  path=${planted%:*}
  mv "$path" "$scratch/aside"
  if [ "${planted##*:}" = folder ]; then mkdir "$path"; else mkfifo "$path"; fi
  status=0
  (cd / && timeout 10 env HOME="$home" XDG_DATA_HOME="$xdg" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$game") \
    >"$scratch/game.log" 2>&1 || status=$?
  rm -rf "$path"
  mv "$scratch/aside" "$path"
  [ "$status" -eq 1 ] || fail "status $status with ${planted##*:} $path"
  grep -qx "swapgrid: [a-z ]* $(realpath "$path") is not a regular file" "$scratch/game.log" ||
    { cat "$scratch/game.log"; fail "no line saying $path is not a regular file"; }
done
echo "the installed game ($mode) works"
