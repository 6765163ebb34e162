#!/usr/bin/env bash
# Builds Velkora with its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
tools/ensure-packages.sh cmake g++ make python3 libsdl2-dev libpng-dev xfonts-shinonome \
  libgtest-dev libbenchmark-dev
preset="${1:-debug}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"
