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

# Every package of every stage is asked for at once, before anything is built.
packages=(cmake g++ make python3 libsdl2-dev libpng-dev xfonts-shinonome libgtest-dev libbenchmark-dev
  pkg-config libmicrohttpd-dev zlib1g-dev libsodium-dev libqrencode-dev)
case "$preset" in
  debug) browser_tests=yes ;;
  # The sanitizer build is clang's, for its fuzzers; their run-time libraries come apart
  # from clang where apt leaves out recommended packages.
  sanitize) browser_tests=yes; packages+=(clang libclang-rt-14-dev) ;;
  *) browser_tests=no ;;
esac
if [ "$browser_tests" = yes ]; then
  # zbar reads the class's QR code back as a camera would; zip, unzip and 7-Zip
  # make and check the archives that the page and the server exchange.
  packages+=(emscripten chromium nodejs zbar-tools zip unzip p7zip-full)
  # Some builds of nodejs bring npm along; Debian's has it apart.
  command -v npm >/dev/null || packages+=(npm)
fi
tools/ensure-packages.sh "${packages[@]}"

# Includes point down only: no loop among the folders of src/ or within one.
tools/check-includes.py
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"

if [ "$browser_tests" = yes ]; then
  ./web.sh
  npm ci --no-audit --no-fund --loglevel=error
  VELKORA_BINARY="build/$preset/velkora" "$node" --test --test-concurrency=1 src/host/web/ src/server/
fi
