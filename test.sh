#!/usr/bin/env bash
# Builds Velkora with its tests and runs every test; with the debug build (the
# default) also the browser page in Debian's chromium.
set -euo pipefail
cd "$(dirname "$0")"
tools/ensure-packages.sh cmake g++ make python3 libsdl2-dev libpng-dev xfonts-shinonome \
  libgtest-dev libbenchmark-dev \
  pkg-config libmicrohttpd-dev zlib1g-dev libsodium-dev libqrencode-dev
preset="${1:-debug}"
# Includes point down only: no loop among the folders of src/ or within one.
tools/check-includes.py
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"

if [ "$preset" = debug ]; then
  tools/ensure-packages.sh emscripten chromium nodejs
  # Some builds of nodejs bring npm along; Debian's has it apart.
  command -v npm >/dev/null || tools/ensure-packages.sh npm
  ./web.sh
  npm ci --no-audit --no-fund --loglevel=error
  VELKORA_BINARY="build/$preset/velkora" node --test --test-concurrency=1 src/host/web/ src/server/
fi
