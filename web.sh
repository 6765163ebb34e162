#!/usr/bin/env bash
# Builds the browser page: build/web/site/ for any static web server (index.html,
# index.js, index.wasm) and build/web/velkora.html, the same page in one file that
# also works opened straight from a USB stick. `./web.sh serve` then serves the
# folder on this computer at http://127.0.0.1:8080/.
set -euo pipefail
cd "$(dirname "$0")"
tools/ensure-packages.sh @web
# Debian's emscripten runs its JavaScript tools with the node found on PATH,
# which may not look in Debian's own folder of node modules.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
tools/configure.sh web
cmake --build --preset web -j "$(nproc)"
echo "The page: build/web/site/ (serve the folder) and build/web/velkora.html (one file)."
if [ "${1:-}" = serve ]; then
  exec python3 -m http.server --bind 127.0.0.1 --directory build/web/site 8080
fi
