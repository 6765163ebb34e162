#!/usr/bin/env bash
# Configures a CMake preset quietly: its output is shown only when it fails, so
# that a missing library is named on the screen.
#
#   tools/configure.sh PRESET [CMAKE-OPTION...]
set -euo pipefail
if ! output="$(cmake --preset "$@" 2>&1)"; then
  printf '%s\n' "$output" >&2
  echo "configure: cmake --preset $* failed (above)" >&2
  exit 1
fi
