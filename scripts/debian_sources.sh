# Libraries of Debian's sources compiled for another platform, the steps windows.sh and
# web.sh share; sourced by both.
#   debian_sources_init WORK   a private list of the source archives the machine's apt uses,
#                              read from its configuration now, and its index in WORK/apt
#   fetch_source PKG BIN       the source package PKG into the current folder
#   sqlite_amalgamation SRC [CONFIGURE_ARGS...]
#                              SQLite's single-file form in SRC/amalgamation
#   cached_libraries CACHE     runs build_libs (the caller's) unless CACHE/prefix is complete
#   native_gamedb              sets gamedb: $SWAPGRID_GAMEDB, or build/'s, made if need be

# Sets apt_opts for fetch_source.
debian_sources_init() {
  local work=$1
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources.list.d"
  : > "$work/apt/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb[[:space:]]/deb-src /p' /etc/apt/sources.list > "$work/apt/sources.list"
  fi
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" > "$work/apt/sources.list.d/$(basename "$f")"
  done
  apt_opts=(-o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
            -o "Dir::Etc::SourceList=$work/apt/sources.list"
            -o "Dir::Etc::SourceParts=$work/apt/sources.list.d"
            -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)")
  apt-get "${apt_opts[@]}" update >/dev/null
}

# Tries first the version the machine has installed as the binary package BIN, then every
# version the archive lists, newest first (a mirror may list an update whose files it lacks).
fetch_source() {
  local pkg=$1 want
  want=$(dpkg-query -W -f='${source:Version}' "$2")
  if apt-get "${apt_opts[@]}" source "$pkg=$want" >/dev/null 2>&1; then return 0; fi
  local v
  for v in $(apt-cache "${apt_opts[@]}" showsrc "$pkg" | sed -n 's/^Version: //p' | sort -u \
             | sort -r -V); do
    if apt-get "${apt_opts[@]}" source "$pkg=$v" >/dev/null 2>&1; then return 0; fi
  done
  echo "error: could not fetch the source of $pkg" >&2
  return 1
}

# SQLite's single-file form sqlite3.c, generated in SRC/amalgamation by the native build's
# tools (tclsh among them) from the source package unpacked in SRC; CONFIGURE_ARGS (such as
# CFLAGS with SQLITE_OMIT_ options) reach the generation, whose parser then follows them.
sqlite_amalgamation() {
  local src=$1
  shift
  (mkdir -p "$src/amalgamation" && cd "$src/amalgamation" \
     && ../configure --disable-tcl "$@" >/dev/null && make -j"$(nproc)" sqlite3.c >/dev/null)
}

# One builder at a time: a second run waits, then finds the libraries made.
cached_libraries() {
  mkdir -p "$(dirname "$1")"
  exec 9>"$1.lock"
  flock 9
  if [ ! -f "$1/prefix/complete" ]; then
    build_libs
  fi
  exec 9>&-
}

# The rule database comes from the native tools: SWAPGRID_GAMEDB names one already built
# (the test suite's); otherwise build/ makes it.
native_gamedb() {
  gamedb=${SWAPGRID_GAMEDB:-}
  if [ -z "$gamedb" ]; then
    cmake -S . -B build >/dev/null
    cmake --build build -j "$(nproc)" --target gamedb >/dev/null
    gamedb=$(pwd)/build/gameDB.db
  fi
}
