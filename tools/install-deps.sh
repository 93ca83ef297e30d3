#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing Empty Streets need, and only
# those that are missing: a machine that has them all pays one dpkg query and nothing more.
# Packages named as arguments are installed the same way, beside the list (tools/windows.sh adds
# its own). Then, once, the browser tests' accessibility checker from npm (tests/browser).
set -euo pipefail

packages=(
  g++ cmake make pkg-config git clang-format python3
  freeglut3-dev libgl-dev libx11-dev    # the window, OpenGL and the X11 layer beneath FreeGLUT
  console-data                          # the console fonts the glyph tables are generated from
  xfonts-base                           # larger "fixed" fonts for the message box at scale 2 and up
  googletest libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev              # the fuzz build: clang and its libFuzzer
  xvfb xauth libxtst-dev openbox wmctrl faketime   # real-window tests
  libncurses-dev                        # the terminal front end (ncursesw)
  tmux ncurses-term                     # terminal tests: a real terminal, terminals of 16 and
                                        # direct colours
  x11-xkb-utils xkb-data                # a second keyboard layout (setxkbmap) in them
  librsvg2-bin                          # the icon's PNGs, drawn from its SVG
  dpkg-dev desktop-file-utils appstream lintian    # the Debian package and its checks
  "$@"
)
# npm, which installs the browser tests' accessibility checker (below), where node came without it.
command -v npm >/dev/null || packages+=(npm)

# axe-core, the accessibility checker that the browser tests load into the page, as
# tests/browser/package-lock.json pins it, once.
browser_checker() {
  local dir
  dir="$(cd "$(dirname "$0")/.." && pwd)/tests/browser"
  [ -f "$dir/node_modules/axe-core/axe.min.js" ] && return 0
  npm ci --prefix "$dir" --no-audit --no-fund >&2
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  browser_checker
  exit 0
fi

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq -o DPkg::Lock::Timeout=600
# Another install running on the machine holds dpkg's lock: wait for it rather than fail.
"${sudo[@]}" apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 \
    "${missing[@]}" </dev/null
browser_checker
