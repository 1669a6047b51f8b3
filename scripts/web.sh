#!/usr/bin/env bash
# Builds the game as a static web site in build-web/site/ (index.html, swapgrid.js,
# swapgrid.wasm, swapgrid.data, the manifest, icons and service worker, each file's .br
# and .gz beside it) and prints the site's path last.
#   scripts/web.sh                 build only
#   scripts/web.sh --serve [PORT]  build, then serve the site on 127.0.0.1 (default port 8080),
#                                  each file precompressed as the browser accepts it
# Installs what it needs (emscripten, the Debian sources of zlib, libpng and SQLite) and keeps
# those three libraries, compiled with emcc, in ${XDG_CACHE_HOME:-~/.cache}/swapgrid-web,
# keyed by the compiler's and the libraries' versions, so later runs and fresh clones reuse them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

serve=""
port=8080
if [ "${1:-}" = "--serve" ]; then
  serve=1
  if [ -n "${2:-}" ]; then port=$2; fi
elif [ -n "${1:-}" ]; then
  echo "usage: scripts/web.sh [--serve [PORT]]" >&2
  exit 2
fi

# Debian's emscripten finds its JavaScript modules only there.
export NODE_PATH=/usr/share/nodejs

scripts/deps.sh web

# --- zlib, libpng and SQLite compiled with emcc, cached outside the build tree ------------
# The three run only at start-up (the pictures and the rule database are read once), so they
# are compiled for size. SQLite is also made without what the game's two queries never use
# ("select * from" each table, on a read-only file): the options go to the generation of its
# single source too, whose parser then leaves out the grammar they remove.
lib_cflags=(-Oz)
sqlite_flags=(
  -DSQLITE_THREADSAFE=0 -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_MAX_EXPR_DEPTH=0
  -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_UNTESTABLE -DSQLITE_DEFAULT_LOOKASIDE=0,0
  -DSQLITE_OMIT_ALTERTABLE -DSQLITE_OMIT_ANALYZE -DSQLITE_OMIT_AUTHORIZATION
  -DSQLITE_OMIT_AUTOINCREMENT -DSQLITE_OMIT_AUTOMATIC_INDEX -DSQLITE_OMIT_AUTORESET
  -DSQLITE_OMIT_AUTOVACUUM -DSQLITE_OMIT_BETWEEN_OPTIMIZATION -DSQLITE_OMIT_BLOB_LITERAL
  -DSQLITE_OMIT_CAST -DSQLITE_OMIT_CHECK -DSQLITE_OMIT_COMPILEOPTION_DIAGS -DSQLITE_OMIT_COMPLETE
  -DSQLITE_OMIT_COMPOUND_SELECT -DSQLITE_OMIT_CTE -DSQLITE_OMIT_DATETIME_FUNCS
  -DSQLITE_OMIT_DECLTYPE -DSQLITE_OMIT_DEPRECATED -DSQLITE_OMIT_DESERIALIZE
  -DSQLITE_OMIT_EXPLAIN -DSQLITE_OMIT_FLAG_PRAGMAS -DSQLITE_OMIT_FLOATING_POINT
  -DSQLITE_OMIT_FOREIGN_KEY -DSQLITE_OMIT_GENERATED_COLUMNS -DSQLITE_OMIT_GET_TABLE
  -DSQLITE_OMIT_HEX_INTEGER -DSQLITE_OMIT_INCRBLOB -DSQLITE_OMIT_INTEGRITY_CHECK
  -DSQLITE_OMIT_INTROSPECTION_PRAGMAS -DSQLITE_OMIT_JSON -DSQLITE_OMIT_LIKE_OPTIMIZATION
  -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_LOCALTIME -DSQLITE_OMIT_LOOKASIDE
  -DSQLITE_OMIT_MEMORYDB -DSQLITE_OMIT_OR_OPTIMIZATION -DSQLITE_OMIT_POPEN -DSQLITE_OMIT_PRAGMA
  -DSQLITE_OMIT_PROGRESS_CALLBACK -DSQLITE_OMIT_QUICKBALANCE -DSQLITE_OMIT_REINDEX
  -DSQLITE_OMIT_SCHEMA_PRAGMAS -DSQLITE_OMIT_SCHEMA_VERSION_PRAGMAS -DSQLITE_OMIT_SEH
  -DSQLITE_OMIT_SHARED_CACHE -DSQLITE_OMIT_TCL_VARIABLE -DSQLITE_OMIT_TEMPDB
  -DSQLITE_OMIT_TRACE -DSQLITE_OMIT_TRIGGER -DSQLITE_OMIT_TRUNCATE_OPTIMIZATION
  -DSQLITE_OMIT_UPSERT -DSQLITE_OMIT_UTF16 -DSQLITE_OMIT_VACUUM -DSQLITE_OMIT_VIEW
  -DSQLITE_OMIT_VIRTUALTABLE -DSQLITE_OMIT_WAL -DSQLITE_OMIT_WINDOWFUNC -DSQLITE_OMIT_XFER_OPT
)

# Fetches the Debian source package $1 into the current folder, trying first the version the
# machine has installed as $2, then every version the archive lists, newest first (a mirror
# may list an update whose files it lacks).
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

build_libs() {
  local work=$cache/work
  rm -rf "$work" "$libs"
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources.list.d" \
           "$libs/include" "$libs/lib"
  # A private list of source archives: the same archives the machine's apt uses, read from
  # its configuration now; the machine's own apt state is left alone.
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
  echo "fetching the sources of zlib, libpng and SQLite"
  apt-get "${apt_opts[@]}" update >/dev/null
  (cd "$work" && fetch_source zlib zlib1g && fetch_source libpng1.6 libpng16-16 \
     && fetch_source sqlite3 libsqlite3-0)
  local cflags=("${lib_cflags[@]}")

  echo "compiling zlib"
  local z
  z=$(echo "$work"/zlib-*/)
  (cd "$z" && emcc "${cflags[@]}" -DHAVE_UNISTD_H -DHAVE_STDARG_H -c adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c \
     gzread.c gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c \
     && emar rcs "$libs/lib/libz.a" ./*.o && cp zlib.h zconf.h "$libs/include/")

  echo "compiling libpng"
  local p
  p=$(echo "$work"/libpng1.6-*/)
  (cd "$p" && cp scripts/pnglibconf.h.prebuilt pnglibconf.h \
     && emcc "${cflags[@]}" -DPNG_ARM_NEON_OPT=0 -I"$libs/include" -c png.c pngerror.c pngget.c \
        pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c \
        pngwio.c pngwrite.c pngwtran.c pngwutil.c \
     && emar rcs "$libs/lib/libpng.a" ./*.o && cp png.h pngconf.h pnglibconf.h "$libs/include/")

  echo "compiling SQLite"
  local s
  s=$(echo "$work"/sqlite3-*/)
  # The single-file form is generated by the native build's tools (tclsh among them).
  (mkdir -p "$s/amalgamation" && cd "$s/amalgamation" \
     && ../configure --disable-tcl CFLAGS="-O2 ${sqlite_flags[*]}" >/dev/null \
     && make -j"$(nproc)" sqlite3.c >/dev/null \
     && emcc "${cflags[@]}" "${sqlite_flags[@]}" -c sqlite3.c \
     && emar rcs "$libs/lib/libsqlite3.a" sqlite3.o && cp sqlite3.h "$libs/include/")

  (cd "$work" && ls -d zlib-* libpng1.6-* sqlite3-*) > "$libs/SOURCES"
  rm -rf "$work"
  touch "$libs/complete"
}

emcc_version=$(emcc -dumpversion)
installed() { dpkg-query -W -f='${Version}' "$1" | tr ':~+' '___'; }
# Keyed by the versions and by the recipe itself, so that changed flags build anew.
recipe=$( { declare -f build_libs fetch_source; echo "${lib_cflags[*]} ${sqlite_flags[*]}"; } | sha256sum | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/swapgrid-web
cache=$cache/emcc-${emcc_version}_zlib-$(installed zlib1g)_png-$(installed libpng16-16)_sqlite-$(installed libsqlite3-0)_$recipe
libs=$cache/prefix

mkdir -p "$(dirname "$cache")"
# One builder at a time: a second run waits, then finds the libraries made.
exec 9>"$cache.lock"
flock 9
if [ ! -f "$libs/complete" ]; then
  build_libs
fi
exec 9>&-

# --- the rule database comes from the native tools ------------------------------------------
# SWAPGRID_GAMEDB names one already built (the test suite's); otherwise build/ makes it.
gamedb=${SWAPGRID_GAMEDB:-}
if [ -z "$gamedb" ]; then
  cmake -S . -B build >/dev/null
  cmake --build build -j "$(nproc)" --target gamedb >/dev/null
  gamedb=$root/build/gameDB.db
fi

# --- the game --------------------------------------------------------------------------------
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DSWAPGRID_PLATFORM=web \
  -DSWAPGRID_TESTS=OFF -DSWAPGRID_GAMEDB="$gamedb" \
  -DZLIB_INCLUDE_DIR="$libs/include" -DZLIB_LIBRARY="$libs/lib/libz.a" \
  -DPNG_PNG_INCLUDE_DIR="$libs/include" -DPNG_LIBRARY="$libs/lib/libpng.a" \
  -DSQLite3_INCLUDE_DIR="$libs/include" -DSQLite3_LIBRARY="$libs/lib/libsqlite3.a" >/dev/null
cmake --build build-web -j "$(nproc)" --target swapgrid

site=$root/build-web/site
if [ -n "$serve" ]; then
  echo "$site"
  exec python3 scripts/web_serve.py "$site" "$port"
fi
echo "$site"
