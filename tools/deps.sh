#!/usr/bin/env bash
# The libraries a released program links statically, built once into
# DIR/prefix: SDL2 and libpng from Debian's source packages, for Windows
# (the MinGW-w64 compiler of TOOLCHAIN_FILE), for Linux (TOOLCHAIN_FILE
# "native": the system's compiler) or for the browser (TOOLCHAIN_FILE
# "web": Debian's emscripten, with zlib from its source package too). The sources come through an apt state
# of our own inside DIR (its own sources list, lists and cache, made from
# the system's Debian sources with their deb-src form), so the user's apt
# configuration is never touched. A stamp naming the versions built keeps a
# second run from building again.
#   tools/deps.sh DIR TOOLCHAIN_FILE|native JOBS
set -euo pipefail
dir=$(realpath -m "$1")
web=0
if [ "$2" = native ]; then
  toolchain=()
elif [ "$2" = web ]; then
  web=1
  # emcc finds its own JavaScript modules among Debian's.
  export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
  toolchain=(-DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
else
  toolchain=(-DCMAKE_TOOLCHAIN_FILE="$(realpath "$2")")
fi
jobs=${3:-2}
sdl_version=2.26.5
prefix=$dir/prefix
stamp=$prefix/.built-SDL2-$sdl_version-libpng1.6
if [ $web = 1 ]; then stamp=$stamp-zlib; fi
if [ -f "$stamp" ]; then exit 0; fi

apt_dir=$dir/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d" "$apt_dir/preferences.d"
: > "$apt_dir/sources.list"
# The system's Debian sources, as deb-src entries.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed -E 's/^Types:.*/Types: deb-src/' "$f"
  echo
done > "$apt_dir/sources.list.d/debian.sources"
if [ -f /etc/apt/sources.list ]; then
  sed -nE 's/^deb[[:space:]]+/deb-src /p' /etc/apt/sources.list > "$apt_dir/sources.list"
fi
apt_opts=(-o "Dir::State=$apt_dir" -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::State::status=/var/lib/dpkg/status"
          -o "Dir::Cache=$apt_dir/cache" -o "Dir::Etc::SourceList=$apt_dir/sources.list"
          -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d" -o "Dir::Etc::Preferences=$apt_dir/preferences"
          -o "Dir::Etc::PreferencesParts=$apt_dir/preferences.d" -o "APT::Sandbox::User=root" -qq)
src=$dir/src
rm -rf "$src"
mkdir -p "$src"
apt-get "${apt_opts[@]}" update
# SDL2 at the version named (Debian's revision of it), libpng as the suite has it.
sdl_full=$(apt-cache "${apt_opts[@]}" showsrc libsdl2 | sed -n "s/^Version: \($sdl_version[+-].*\)/\1/p" | head -1)
[ -n "$sdl_full" ] || { echo "deps.sh: no source package of SDL2 $sdl_version" >&2; exit 1; }
sources=("libsdl2=$sdl_full" libpng1.6)
[ $web = 1 ] && sources+=(zlib)
(cd "$src" && apt-get "${apt_opts[@]}" source --only-source "${sources[@]}" >/dev/null)
sdl_src=$(find "$src" -maxdepth 1 -type d -name 'libsdl2-*' | head -1)
png_src=$(find "$src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -1)
[ -n "$sdl_src" ] && [ -n "$png_src" ] || { echo "deps.sh: the sources did not unpack" >&2; exit 1; }

rm -rf "$prefix" "$dir/build-sdl2" "$dir/build-png" "$dir/build-zlib"
# The place of the build is not written into the libraries (SDL2 names its
# source files in messages), so that a program built anywhere is the same.
toolchain+=(-DCMAKE_C_FLAGS="-ffile-prefix-map=$dir=.")
# SDL2: video, events and timers; no audio, joystick, haptic, sensors or
# the like, and no SDL2main (the program keeps its own entry). On Linux its
# X11 and Wayland drivers load their libraries when the program starts (as
# SDL does by default), so the program needs none of them to start.
cmake -S "$sdl_src" -B "$dir/build-sdl2" -G "Unix Makefiles" "${toolchain[@]}" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
  -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF \
  -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
  -DSDL_FILESYSTEM=OFF -DSDL_VIDEO=ON -DSDL_EVENTS=ON -DSDL_TIMERS=ON -DSDL_RENDER=OFF >/dev/null
cmake --build "$dir/build-sdl2" -j "$jobs" -- --no-print-directory >/dev/null
cmake --install "$dir/build-sdl2" >/dev/null
# zlib for the browser, its sources compiled as they are (its CMake file
# wants a file that Debian's source leaves out).
if [ $web = 1 ]; then
  zlib_src=$(find "$src" -maxdepth 1 -type d -name 'zlib-*' | head -1)
  [ -n "$zlib_src" ] || { echo "deps.sh: the zlib sources did not unpack" >&2; exit 1; }
  mkdir -p "$dir/build-zlib" "$prefix/lib" "$prefix/include"
  objects=()
  for c in adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil; do
    emcc -O2 -ffile-prefix-map="$dir=." -c "$zlib_src/$c.c" -o "$dir/build-zlib/$c.o"
    objects+=("$dir/build-zlib/$c.o")
  done
  emar rcs "$prefix/lib/libz.a" "${objects[@]}"
  cp "$zlib_src/zlib.h" "$zlib_src/zconf.h" "$prefix/include/"
  zlib_args=(-DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" -DPNG_HARDWARE_OPTIMIZATIONS=OFF)
else
  zlib_args=()
fi
# libpng over the target's zlib (MinGW's libz-mingw-w64-dev, or the
# system's zlib1g-dev), which the program links statically.
cmake -S "$png_src" -B "$dir/build-png" -G "Unix Makefiles" "${toolchain[@]}" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
  -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF -DSKIP_INSTALL_PROGRAMS=ON "${zlib_args[@]}" >/dev/null
cmake --build "$dir/build-png" -j "$jobs" -- --no-print-directory >/dev/null
cmake --install "$dir/build-png" >/dev/null
# The licence texts of what is linked in, for the release archive.
mkdir -p "$prefix/licences"
cp "$sdl_src/LICENSE.txt" "$prefix/licences/SDL2.txt"
cp "$png_src/LICENSE" "$prefix/licences/libpng.txt"
if [ $web = 1 ]; then
  cp "$zlib_src/LICENSE" "$prefix/licences/zlib.txt" 2>/dev/null || sed -n '/Copyright/,$p' "$zlib_src/README" > "$prefix/licences/zlib.txt"
elif [ ${#toolchain[@]} -gt 0 ]; then
  cp /usr/share/doc/libz-mingw-w64-dev/copyright "$prefix/licences/zlib.txt"
  cp /usr/share/doc/mingw-w64-common/copyright "$prefix/licences/mingw-w64.txt" 2>/dev/null || true
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$prefix/licences/gcc-runtime.txt" 2>/dev/null || true
else
  cp /usr/share/doc/zlib1g-dev/copyright "$prefix/licences/zlib.txt"
  runtime=$(ls /usr/share/doc/libstdc++-*-dev/copyright | sort -V | tail -1)
  cp "$runtime" "$prefix/licences/gcc-runtime.txt"
fi
echo "SDL2 $sdl_full, libpng $(basename "$png_src")" > "$stamp"
