#!/usr/bin/env bash
# Builds the fuzzers with clang's libFuzzer and both sanitizers (the sanitize
# build, which also holds the tests), and runs each for the given number of
# seconds (default 40) from its seed corpus in fuzz/corpus/, as many at once as
# there are processors. A crash, a sanitizer report or an input that hangs fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-40}"
tools/ensure-packages.sh @sanitize @drill @server
tools/configure.sh sanitize
cmake --build --preset sanitize --target fuzzers -j "$(nproc)"

# The fuzzers work in a folder of their own, so every path given them is absolute.
build="$(pwd)/build/sanitize"
fuzz() {
  local name="$1" seeds="$2"
  local found="$build/corpus-$name"
  mkdir -p "$found"
  "$build/velkora_${name}_fuzzer" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$build/$name-" "$found" "$seeds" >"$build/$name.log" 2>&1
}

names=()
for seeds in fuzz/corpus/*/; do names+=("$(basename "$seeds")"); done
echo "Fuzzing ${names[*]} for $seconds s each, $(nproc) at once"
declare -A running=() # the fuzzer of each process
failed=()
collect_one() {
  local pid
  if ! wait -n -p pid; then failed+=("${running[$pid]}"); fi
  unset "running[$pid]"
}
for name in "${names[@]}"; do
  [ ${#running[@]} -lt "$(nproc)" ] || collect_one
  fuzz "$name" "$(pwd)/fuzz/corpus/$name" &
  running[$!]="$name"
done
while [ ${#running[@]} -gt 0 ]; do collect_one; done

for name in "${names[@]}"; do
  grep -E "stat::number_of_executed_units" "$build/$name.log" | sed "s/^/  $name: /" || true
done
for name in "${failed[@]}"; do
  tail -n 60 "$build/$name.log"
  echo "The $name fuzzer failed; the input is in $build/$name-*" >&2
done
[ ${#failed[@]} -eq 0 ]
