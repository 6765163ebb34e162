#!/usr/bin/env bash
# Builds Velkora and opens its window. The pupils' files are kept in the folder
# this is started from.
set -euo pipefail
here="$(pwd)"
top="$(cd "$(dirname "$0")" && pwd)"
cd "$top"
tools/ensure-packages.sh @drill @server
tools/configure.sh release
cmake --build --preset release --target velkora -j "$(nproc)"
cd "$here"
exec "$top/build/release/velkora" "$@"
