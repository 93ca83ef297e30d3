#!/usr/bin/env bash
# Serves the game's page folder (build-web/empty-streets-web, or the folder given) on 127.0.0.1
# with the headers the game's threads need, and prints the address to open in a browser. Ctrl+C
# stops it. Options after the folder go to tools/serve-web.py (--port N; --no-isolation-headers
# serves it as a plain static host would, which the page's service worker makes up for).
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build-web/empty-streets-web}
shift || true
[ -f "$folder/index.html" ] || { echo "no page in $folder: build it with tools/web.sh" >&2; exit 1; }
exec python3 tools/serve-web.py "$folder" "$@"
