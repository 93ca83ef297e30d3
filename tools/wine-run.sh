#!/usr/bin/env bash
# Runs a Windows program under wine for the cross build (its CMAKE_CROSSCOMPILING_EMULATOR):
#
#   tools/wine-run.sh PREFIX [--display :N] PROGRAM.exe [ARGUMENTS...]
#   tools/wine-run.sh PREFIX --stop
#
# in the wine prefix PREFIX, a folder of the build tree's own, made on first use. The program's
# exit code becomes this script's (wine passes on its low 8 bits).
# - WINEDEBUG=-all keeps wine's own messages out of the program's standard error;
#   WINEDLLOVERRIDES="mscoree,mshtml=" keeps wine from offering to install Mono and Gecko.
# - Without a window manager wine waits 2 s whenever a window is destroyed unless its X11 driver
#   draws the frames itself ("Managed"=N in the prefix).
# - The prefix's wine server, and the services wine starts with it (5 to 10 s), stay up while
#   programs come and go, until a minute after the last one or until --stop: programs started
#   one after another start in about 0.3 s each.
# - The programs get no X display unless --display names one: the headless tests need none.
#   Wine's desktop process belongs to the server and keeps the display of the program that
#   started it, so programs with windows need one X server for the server's whole life, and a
#   prefix that no program without a display shares meanwhile.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
if [ "${1:-}" = --display ]; then
    export DISPLAY=$2
    shift 2
fi

if [ "${1:-}" = --stop ]; then
    wineserver --kill 2>/dev/null || true
    exit 0
fi

# Made once, under a lock: the tests start many programs at once.
prepare_prefix() {
    [ -f "$prefix/.prepared" ] && return
    rm -rf "$prefix"
    mkdir -p "$prefix"
    wineboot --init >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wineserver --wait
    touch "$prefix/.prepared"
}
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
prepare_prefix
# The server, and the services that the first program after its start brings up, outlive this
# script: they must hold neither the lock nor the caller's output, which CTest reads to its end.
# So a new server's services are brought up here, with no output. Starting a server fails
# harmlessly when one is running.
if wineserver --persistent=60 </dev/null >/dev/null 2>&1 9>&-; then
    wine cmd /c exit 0 </dev/null >/dev/null 2>&1 9>&- || true
fi
flock -u 9
exec 9>&-

exec wine "$@"
