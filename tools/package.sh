#!/usr/bin/env bash
# Installs what is missing, builds the game without its tests and makes its Debian package,
# build/empty-streets_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh build -DES_TESTS=OFF
(cd build && cpack)
