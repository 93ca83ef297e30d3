#!/usr/bin/env bash
# Builds Empty Streets for the browser on this machine, into build-web/ (or the folder given):
# installs what is missing (Debian's emscripten and node, which runs its tools and the tests, and
# rsvg-convert, which draws the page's icons), then
# builds with emscripten's CMake: the game's page folder, its release zip
# (empty-streets-<version>-web.zip), the runtime's and the screen's tests for node and the test
# pages. Extra arguments go to CMake's configure step. The last line printed is the page folder:
# index.html and the files it loads, to serve as it is (tools/serve-web.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-web}
shift || true
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

tools/install-deps.sh emscripten nodejs librsvg2-bin >&2
# Debian's emscripten runs some of its tools under node, which finds their modules here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

emcmake cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DES_WERROR=ON "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)" >&2
echo "$dir/empty-streets-web"
