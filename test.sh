#!/usr/bin/env bash
# Builds Velkora with its tests and runs every test. The default is the sanitizer
# build (clang with AddressSanitizer and UndefinedBehaviorSanitizer, which also
# holds the fuzzers), the one CI runs; `./test.sh debug` takes gcc's debug build.
# Both also test the browser page in Debian's chromium. VELKORA_NODE names the
# node that runs the browser tests (node on PATH by default).
set -euo pipefail
cd "$(dirname "$0")"
preset="${1:-sanitize}"
node="${VELKORA_NODE:-node}"

# Every package of every stage is asked for at once, before anything is built
# (tools/packages.txt names them).
stages=(@drill @server @tests)
case "$preset" in
  debug) browser_tests=yes ;;
  # The sanitizer build is clang's, for its fuzzers.
  sanitize) browser_tests=yes; stages+=(@sanitize) ;;
  *) browser_tests=no ;;
esac
[ "$browser_tests" = yes ] && stages+=(@web @browser)
tools/ensure-packages.sh "${stages[@]}"

# Includes point down only: no loop among the folders of src/ or within one.
tools/check-includes.py
tools/configure.sh "$preset"
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"

if [ "$browser_tests" = yes ]; then
  ./web.sh
  npm ci --no-audit --no-fund --loglevel=error
  VELKORA_BINARY="build/$preset/velkora" "$node" --test --test-concurrency=1 src/host/web/ src/server/
fi
