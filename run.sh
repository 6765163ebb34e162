#!/usr/bin/env bash
# Builds Velkora and opens its window.
set -euo pipefail
cd "$(dirname "$0")"
tools/ensure-packages.sh cmake g++ make python3 libsdl2-dev libpng-dev xfonts-shinonome
cmake --preset release >/dev/null
cmake --build --preset release --target velkora -j "$(nproc)"
exec build/release/velkora "$@"
