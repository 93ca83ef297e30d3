#!/usr/bin/env bash
# Builds Empty Streets for Windows on this machine, into build-windows/ (or the folder given):
# installs what is missing (the mingw-w64 cross compiler, wine and Mesa's OpenGL for running the
# result, a deb-src entry for FreeGLUT's source), cross-builds FreeGLUT from Debian's source
# package as a static library, then cross-builds the project with cmake/mingw-w64.cmake. Extra
# arguments go to CMake's configure step. A second run redoes nothing that is done: the packages
# are checked with dpkg, FreeGLUT is kept in the build folder's cache, and the project's build is
# incremental.
#
# The tests then run under wine: (cd build-windows && ctest). The window tests of the .exe files
# run too when the configure step is given -DES_WINE_WINDOW_TESTS=<the Linux build's
# tests/windows_programs_tests>, as tools/check.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dir=${1:-build-windows}
shift || true
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive

# The cross compiler with posix threads (std::thread), wine to run what it makes, Mesa's OpenGL
# for wine, dpkg-dev to unpack a source package.
tools/install-deps.sh g++-mingw-w64-x86-64-posix wine64 wine libgl1-mesa-dri libglx-mesa0 \
    dpkg-dev

# apt-get source reads deb-src entries. Without one, a file of our own copies each stanza of the
# Debian entry (its URIs, suites, components and key) with Types: deb-src.
ensure_deb_src() {
    apt-cache showsrc freeglut 2>/dev/null | grep -q '^Package: freeglut' && return
    local entry=/etc/apt/sources.list.d/debian.sources
    local copy=/etc/apt/sources.list.d/debian-src.sources
    if ! grep -qsE '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources; then
        [ -f "$entry" ] || { echo "no Debian entry in $entry to copy for deb-src" >&2; exit 1; }
        awk '/^(URIs|Suites|Components|Signed-By):/ { if (!open) print "Types: deb-src"; open = 1; print }
             /^$/ { if (open) print ""; open = 0 }' "$entry" | "${sudo[@]}" tee "$copy" >/dev/null
        echo "added $copy"
    fi
    "${sudo[@]}" apt-get update -qq -o DPkg::Lock::Timeout=600
}

# FreeGLUT, built static for x86_64-w64-mingw32 from Debian's source package, in a cache folder
# of the build tree: source/ (apt-get source), build/, and the installed prefix install/.
freeglut_cache=$dir/freeglut
freeglut_prefix=$freeglut_cache/install
build_freeglut() {
    [ -f "$freeglut_prefix/lib/libfreeglut_static.a" ] && return
    ensure_deb_src
    mkdir -p "$freeglut_cache/source"
    local found="$freeglut_cache/source/freeglut-*/CMakeLists.txt"
    if ! compgen -G "$found" >/dev/null; then
        (cd "$freeglut_cache/source" && apt-get source freeglut) >"$freeglut_cache/source.log" 2>&1 \
            || { cat "$freeglut_cache/source.log" >&2; exit 1; }
    fi
    local source
    source=$(dirname "$(compgen -G "$found" | head -1)")
    cmake -S "$source" -B "$freeglut_cache/build" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$freeglut_prefix" \
        -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_BUILD_SHARED_LIBS=OFF \
        -DFREEGLUT_BUILD_DEMOS=OFF -DFREEGLUT_GLES=OFF >/dev/null
    cmake --build "$freeglut_cache/build" -j"$(nproc)" >"$freeglut_cache/build.log" 2>&1 \
        || { cat "$freeglut_cache/build.log" >&2; exit 1; }
    cmake --install "$freeglut_cache/build" >/dev/null
}
build_freeglut

# The project: the game's .exe and its release zip (empty-streets-<version>-win64.zip), the
# headless tests and the window tests' programs, with warnings as errors as on Linux.
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DFreeGLUT_DIR="$freeglut_prefix/lib/cmake/FreeGLUT" -DES_WERROR=ON "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
