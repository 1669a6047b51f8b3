#!/usr/bin/env bash
# Cross-builds the game for 64-bit Windows in build-windows/: swapgrid.exe, patterntool.exe
# and playtest.exe, each linked statically (no DLL beside it), then the zip to unpack
# anywhere and the installer, and prints the paths of those two last.
#   scripts/windows.sh
# Installs what it needs (mingw-w64, NSIS, the Debian sources of SDL2, zlib, libpng and
# SQLite) and keeps those four libraries, compiled with mingw-w64, in
# ${XDG_CACHE_HOME:-~/.cache}/swapgrid-windows, keyed by the compiler's and the libraries'
# versions, so later runs and fresh clones reuse them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ -n "${1:-}" ]; then
  echo "usage: scripts/windows.sh" >&2
  exit 2
fi

scripts/deps.sh windows

host=x86_64-w64-mingw32
cc=$host-gcc-posix
installed() { dpkg-query -W -f='${Version}' "$1" | tr ':~+' '___'; }
cache=${XDG_CACHE_HOME:-$HOME/.cache}/swapgrid-windows
cache=$cache/mingw-$($cc -dumpversion)_sdl-$(installed libsdl2-2.0-0)_zlib-$(installed zlib1g)_png-$(installed libpng16-16)_sqlite-$(installed libsqlite3-0)
libs=$cache/prefix

. scripts/debian_sources.sh

build_libs() {
  local work=$cache/work
  rm -rf "$work" "$libs"
  mkdir -p "$libs/include" "$libs/lib/pkgconfig"
  echo "fetching the sources of SDL2, zlib, libpng and SQLite"
  debian_sources_init "$work"
  (cd "$work" && fetch_source libsdl2 libsdl2-2.0-0 && fetch_source zlib zlib1g \
     && fetch_source libpng1.6 libpng16-16 && fetch_source sqlite3 libsqlite3-0)
  local cflags=(-O2)
  local jobs
  jobs=$(nproc)

  echo "compiling SDL2"
  local sdl
  sdl=$(echo "$work"/libsdl2-*/)
  # The game uses video, audio, events and timers only.
  (mkdir -p "$sdl/windows" && cd "$sdl/windows" \
     && ../configure --host=$host CC=$cc --prefix="$libs" --disable-shared --enable-static \
          --disable-joystick --disable-haptic --disable-hidapi --disable-sensor --disable-power \
          >configure.log 2>&1 \
     && make -j"$jobs" >make.log 2>&1 && make install >install.log 2>&1) \
     || { tail -n 30 "$sdl"/windows/*.log >&2; return 1; }

  echo "compiling zlib"
  local z
  z=$(echo "$work"/zlib-*/)
  (cd "$z" && $cc "${cflags[@]}" -DHAVE_UNISTD_H -DHAVE_STDARG_H -c adler32.c compress.c crc32.c \
     deflate.c gzclose.c gzlib.c gzread.c gzwrite.c infback.c inffast.c inflate.c inftrees.c \
     trees.c uncompr.c zutil.c \
     && $host-ar rcs "$libs/lib/libz.a" ./*.o && cp zlib.h zconf.h "$libs/include/")

  echo "compiling libpng"
  local p
  p=$(echo "$work"/libpng1.6-*/)
  (cd "$p" && cp scripts/pnglibconf.h.prebuilt pnglibconf.h \
     && $cc "${cflags[@]}" -I"$libs/include" -c png.c pngerror.c pngget.c pngmem.c pngpread.c \
        pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c \
        pngwtran.c pngwutil.c \
     && $host-ar rcs "$libs/lib/libpng.a" ./*.o && cp png.h pngconf.h pnglibconf.h "$libs/include/")

  echo "compiling SQLite"
  local s
  s=$(echo "$work"/sqlite3-*/)
  sqlite_amalgamation "$s"
  (cd "$s/amalgamation" && $cc "${cflags[@]}" -DSQLITE_OMIT_LOAD_EXTENSION -c sqlite3.c \
     && $host-ar rcs "$libs/lib/libsqlite3.a" sqlite3.o && cp sqlite3.h "$libs/include/")

  (cd "$work" && ls -d libsdl2-* zlib-* libpng1.6-* sqlite3-*) > "$libs/SOURCES"
  rm -rf "$work"
  touch "$libs/complete"
}

cached_libraries "$cache"
native_gamedb

# --- the programs and their packages ----------------------------------------------------------
export SWAPGRID_WINDOWS_PREFIX=$libs
export PKG_CONFIG_LIBDIR=$libs/lib/pkgconfig
# CMake keeps what it found: a build made against other libraries starts afresh.
if [ "$(cat build-windows/libraries.txt 2>/dev/null)" != "$libs" ]; then
  rm -rf build-windows
  mkdir -p build-windows
  echo "$libs" > build-windows/libraries.txt
fi
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$root/packaging/windows/toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DSWAPGRID_PLATFORM=sdl -DSWAPGRID_TESTS=OFF \
  -DSWAPGRID_GAMEDB="$gamedb" >/dev/null
cmake --build build-windows -j "$(nproc)"
cmake --build build-windows --target windows_packages
cat build-windows/packages.txt
