#!/usr/bin/env bash
# Builds Velkora and opens its window. The pupils' files are kept in the folder
# this is started from.
set -euo pipefail
here="$(pwd)"
top="$(cd "$(dirname "$0")" && pwd)"
cd "$top"
tools/ensure-packages.sh cmake g++ make python3 libsdl2-dev libpng-dev xfonts-shinonome \
  libmicrohttpd-dev zlib1g-dev
cmake --preset release >/dev/null
cmake --build --preset release --target velkora -j "$(nproc)"
cd "$here"
exec "$top/build/release/velkora" "$@"
