#!/usr/bin/env bash
# Builds the fuzzers with clang's libFuzzer and both sanitizers, and runs each
# for the given number of seconds (default 40) from its seed corpus in
# fuzz/corpus/. A crash, a sanitizer report or an input that hangs fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-40}"
tools/ensure-packages.sh clang cmake make python3 libpng-dev libsdl2-dev xfonts-shinonome \
  pkg-config libmicrohttpd-dev zlib1g-dev libsodium-dev libqrencode-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

# The fuzzers work in a folder of their own, so every path given them is absolute.
build="$(pwd)/build/fuzz"
for seeds in fuzz/corpus/*/; do
  name="$(basename "$seeds")"
  found="$build/corpus-$name"
  mkdir -p "$found"
  echo "Fuzzing $name for $seconds s"
  if ! "$build/velkora_${name}_fuzzer" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$build/$name-" "$found" "$(pwd)/$seeds" >"$build/$name.log" 2>&1; then
    tail -n 60 "$build/$name.log"
    echo "The $name fuzzer failed; the input is in $build/$name-*" >&2
    exit 1
  fi
  grep -E "stat::number_of_executed_units" "$build/$name.log" | sed "s/^/  $name: /"
done
