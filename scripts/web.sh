#!/usr/bin/env bash
# Builds the game as a static web site in build-web/site/ (index.html, swapgrid.js,
# swapgrid.wasm, swapgrid.data, the manifest, icons and service worker, each file's .br
# and .gz beside it) and prints the site's path last.
#   scripts/web.sh                 build only
#   scripts/web.sh --serve [PORT]  build, then serve the site on 127.0.0.1 (default port 8080),
#                                  each file precompressed as the browser accepts it
# Installs what it needs (emscripten, the Debian sources of zlib, libpng and SQLite, the Closure
# Compiler from npm) and keeps those three libraries, compiled with emcc, and the compiler in
# ${XDG_CACHE_HOME:-~/.cache}/swapgrid-web, keyed by their versions and recipes, so later runs
# and fresh clones reuse them.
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
# single source too, whose parser then leaves out the grammar they remove. Its file layer is
# the page's own read-only one (scripts/web_sqlite/page_vfs.c) instead of the unix layer;
# temporary storage stays in memory and no file is mapped. Its grammar is without the
# statements that write (scripts/web_sqlite/read_only_grammar.py), so their code goes too;
# leaving out ATTACH takes a function the rest still calls, given back by db_is_named.c.
lib_cflags=(-Oz)
sqlite_vfs=scripts/web_sqlite/page_vfs.c
sqlite_grammar=scripts/web_sqlite/read_only_grammar.py
sqlite_attach=scripts/web_sqlite/db_is_named.c
sqlite_flags=(
  -DSQLITE_OS_OTHER=1 -DSQLITE_TEMP_STORE=3 -DSQLITE_MAX_MMAP_SIZE=0
  -DSQLITE_THREADSAFE=0 -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_MAX_EXPR_DEPTH=0
  -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_UNTESTABLE -DSQLITE_DEFAULT_LOOKASIDE=0,0
  -DSQLITE_OMIT_ALTERTABLE -DSQLITE_OMIT_ANALYZE -DSQLITE_OMIT_ATTACH -DSQLITE_OMIT_AUTHORIZATION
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
  -DSQLITE_OMIT_SHARED_CACHE -DSQLITE_OMIT_SUBQUERY -DSQLITE_OMIT_TCL_VARIABLE -DSQLITE_OMIT_TEMPDB
  -DSQLITE_OMIT_TRACE -DSQLITE_OMIT_TRIGGER -DSQLITE_OMIT_TRUNCATE_OPTIMIZATION
  -DSQLITE_OMIT_UPSERT -DSQLITE_OMIT_UTF16 -DSQLITE_OMIT_VACUUM -DSQLITE_OMIT_VIEW
  -DSQLITE_OMIT_VIRTUALTABLE -DSQLITE_OMIT_WAL -DSQLITE_OMIT_WINDOWFUNC -DSQLITE_OMIT_XFER_OPT
)

# libpng as the game's reader uses it: reading row by row from memory with the expansions to
# 8-bit RGBA; no writing, no progressive reading, no text, colour-space or other chunks
# (skipped as unknown), no gamma. Handed to libpng's own configuration script.
png_options=(
  "everything = off"
  "option SEQUENTIAL_READ on" "option SETJMP on" "option SET_USER_LIMITS on" "option EASY_ACCESS on"
  "option WARNINGS on" "option BENIGN_ERRORS on" "option BENIGN_READ_ERRORS on"
  "option READ_CHECK_FOR_INVALID_INDEX on" "option READ_tRNS on" "option READ_16BIT on"
  "option READ_EXPAND on" "option READ_FILLER on" "option READ_GRAY_TO_RGB on"
  "option READ_SCALE_16_TO_8 on"
)

. scripts/debian_sources.sh

build_libs() {
  local work=$cache/work
  rm -rf "$work" "$libs"
  mkdir -p "$libs/include" "$libs/lib"
  echo "fetching the sources of zlib, libpng and SQLite"
  debian_sources_init "$work"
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
  (cd "$p" && printf '%s\n' "${png_options[@]}" > swapgrid.dfa \
     && { make -f scripts/pnglibconf.mak srcdir=. DFA_XTRA=swapgrid.dfa CPP="emcc -E" \
            CPPFLAGS="-I$libs/include" pnglibconf.h >pnglibconf.log 2>&1 \
          || { cat pnglibconf.log >&2; false; }; } \
     && emcc "${cflags[@]}" -DPNG_ARM_NEON_OPT=0 -I"$libs/include" -c png.c pngerror.c pngget.c \
        pngmem.c pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c \
     && emar rcs "$libs/lib/libpng.a" ./*.o && cp png.h pngconf.h pnglibconf.h "$libs/include/")

  echo "compiling SQLite"
  local s
  s=$(echo "$work"/sqlite3-*/)
  python3 "$root/$sqlite_grammar" "$s/src/parse.y" "${sqlite_flags[@]}"
  sqlite_amalgamation "$s" CFLAGS="-O2 ${sqlite_flags[*]}"
  (cd "$s/amalgamation" && cat "$root/$sqlite_attach" >> sqlite3.c \
     && emcc "${cflags[@]}" "${sqlite_flags[@]}" -c sqlite3.c \
     && emcc "${cflags[@]}" -I. -c "$root/$sqlite_vfs" -o page_vfs.o \
     && emar rcs "$libs/lib/libsqlite3.a" sqlite3.o page_vfs.o && cp sqlite3.h "$libs/include/")

  (cd "$work" && ls -d zlib-* libpng1.6-* sqlite3-*) > "$libs/SOURCES"
  rm -rf "$work"
  touch "$libs/complete"
}

emcc_version=$(emcc -dumpversion)
installed() { dpkg-query -W -f='${Version}' "$1" | tr ':~+' '___'; }
# Keyed by the versions and by the recipe itself, so that changed flags build anew.
recipe=$( { declare -f build_libs debian_sources_init fetch_source sqlite_amalgamation
            echo "${lib_cflags[*]} ${sqlite_flags[*]} ${png_options[*]}"
            cat "$sqlite_vfs" "$sqlite_grammar" "$sqlite_attach"; } \
          | sha256sum | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/swapgrid-web
cache=$cache/emcc-${emcc_version}_zlib-$(installed zlib1g)_png-$(installed libpng16-16)_sqlite-$(installed libsqlite3-0)_$recipe
libs=$cache/prefix

cached_libraries "$cache"
native_gamedb

# --- the Closure Compiler for the page's JavaScript, from npm as its lock file pins it -------
closure_src=src/platform/closure
closure=${XDG_CACHE_HOME:-$HOME/.cache}/swapgrid-web/closure-$(sha256sum "$closure_src/package-lock.json" | cut -c1-12)
if [ ! -x "$closure/node_modules/google-closure-compiler-linux/compiler" ]; then
  echo "installing the Closure Compiler"
  # Installed beside, then moved into place in one step: a second run never sees half of it.
  mkdir -p "$(dirname "$closure")"
  fresh=$(mktemp -d "$closure.XXXXXX")
  cp "$closure_src/package.json" "$closure_src/package-lock.json" "$closure_src/.npmrc" "$fresh/"
  (cd "$fresh" && npm ci --no-audit --no-fund >/dev/null)
  mv -T "$fresh" "$closure" 2>/dev/null || rm -rf "$fresh"
fi
# Debian's emscripten names a closure-compiler of its own (a Java one, years older) in its
# settings; this one is the native build of the version emscripten was released with.
export EM_CLOSURE_COMPILER=$closure/node_modules/google-closure-compiler-linux/compiler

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
