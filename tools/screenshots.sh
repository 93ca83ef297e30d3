#!/usr/bin/env bash
# Makes the README's pictures of the game: docs/first-turn.png (the first turn, at its prompt) and
# docs/help.png (the HELP screen). The real game runs at scale 1 on a private X server of this
# script's own, keys are pressed through XTest (xdotool), and each screen is captured (xwd) once
# it has settled and written as an indexed PNG (netpbm: the screen has 16 colours at most, so a
# palette loses nothing). Run it by hand when the screens change; CI does not, and the countdown
# makes every run's first turn differ.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh xdotool x11-apps netpbm
tools/build.sh build -DES_TESTS=OFF

tmp=$(mktemp -d)
pids=()
# Stops what was started, the last first: the game before its X server.
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The X server picks a free display and writes its number to the file.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -1 "$tmp/display")

build/empty-streets --scale 1 &
pids+=($!)
window=$(timeout 10 xdotool search --sync --class "^EmptyStreets$" | head -1) ||
  { echo "the game opened no window" >&2; exit 1; }

# The window's client area (the server has no window manager, so no frame) as a PPM.
capture() { xwd -silent -id "$window" | xwdtopnm 2>/dev/null; }
# What a capture shows, as a checksum, leaving out row 2 of the 80x25 cells: the countdown.
shows() { { pamcut -height 16 "$1" && pamcut -top 32 "$1"; } | md5sum; }

# Waits at most 12 s for the window to show a picture other than the PPM $1 that stays the same
# (the countdown aside) over $3 more captures, a fifth of a second apart (1 by default), and leaves
# the last capture in the PPM $2.
settle() {
  local before last="" now same=0
  before=$(shows "$1")
  for _ in $(seq 60); do
    sleep 0.2
    capture >"$2" || continue
    now=$(shows "$2")
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
    last=$now
    [ "$now" != "$before" ] && [ "$same" -ge "${3:-1}" ] && return 0
  done
  echo "the window did not settle on a new screen" >&2
  exit 1
}

# Writes the PPM $1 as the indexed PNG $2 after checking that it is the 640x400 frame.
save() {
  local size
  size=$(pamfile -size "$1")
  [ "$size" = "640 400" ] || { echo "the window is $size, not 640 400" >&2; exit 1; }
  mkdir -p "$(dirname "$2")"
  pnmtopng -compression 9 "$1" >"$2"
  echo "wrote $2"
}

ppmmake black 640 400 >"$tmp/black.ppm"
settle "$tmp/black.ppm" "$tmp/introduction.ppm"
timeout 10 xdotool windowfocus --sync "$window"
xdotool key space
# A second on: in its first half second the countdown reads "10:0-.5" (the game rounds the minutes).
settle "$tmp/introduction.ppm" "$tmp/first-turn.ppm" 5
save "$tmp/first-turn.ppm" docs/first-turn.png
xdotool key h e l p Return
settle "$tmp/first-turn.ppm" "$tmp/help.ppm"
save "$tmp/help.ppm" docs/help.png
