#!/bin/bash
# Records what the drill shows, sounds and writes over a fixed set of scenarios,
# so that a change meant to keep behaviour can be shown to keep it byte for byte:
#
#   tools/record-outputs.sh OUT [BUILD]      (BUILD: build/sanitize by default)
#   diff -r --no-dereference OUT-before OUT-after
#
# Each scenario runs the headless host in a folder of its own under OUT, which
# is also its class folder: every picture (.png) with its text cells (.txt),
# the sound logs (.sound), the learner's files (HDATA…, HLOG….csv, BAIKAI…)
# and the run's status and messages (run.txt). Beside them: the class folder
# of simulated pupils (tools/pupils), and the report over it as HTML and JSON.
# The last line printed counts the files recorded.
set -euo pipefail

out=${1:?usage: tools/record-outputs.sh OUT [BUILD]}
build=${2:-build/sanitize}
velkora=$(realpath "$build/velkora")
pupils=$(realpath "$build/velkora_pupils")
rm -rf "$out"
mkdir -p "$out"
out=$(realpath "$out")

start='clock 2024-04-08 09:00:00.00
idle'

# After each `look NAME`: the picture, the text cells and the sound log so far.
expand() {
  sed -E 's/^look (.*)$/shot \1.png\ntext \1.txt\nsound \1.sound/'
}

# Enters the learner NAME at the menu.
learner() {
  printf 'key GRPH+N\nidle\ntype %s\nkey RET\nidle\n' "$1"
}

# A diagnostic test from the menu, every column typed from 0 upward until
# right (a wrong digit first on most), `rounds` lines of keys, a look every ten.
typed_test() {
  local rounds=$1 name=$2
  printf 'key GRPH+1\nwait 0.7\nclock 2024-04-08 09:00:05.00\n'
  for ((i = 1; i <= rounds; ++i)); do
    printf 'type 0123456789\nidle\n'
    if ((i % 10 == 0)); then printf 'look %s-%03d\n' "$name" "$i"; fi
  done
}

# A test left with ESC after a few problems, for files to re-present and view.
short_test() {
  typed_test 12 "$1"
  printf 'key ESC\nidle\nlook %s-left\n' "$1"
}

run() {
  local name=$1 script=$2
  local folder="$out/$name"
  mkdir -p "$folder"
  expand <<<"$script" >"$folder/scenario.script"
  local status=0
  (cd "$folder" && "$velkora" --headless --script scenario.script --data . >run.out 2>&1) || status=$?
  { echo "status $status"; cat "$folder/run.out"; } >"$folder/run.txt"
  rm "$folder/run.out"
}

run test "$start
look menu
$(learner やまだ花子)
look menu-learner
$(typed_test 160 test)
look end"

for mode in 0 1; do
  run "representation-$mode" "$start
$(learner やまだ花子)
$(short_test first)
key GRPH+3
idle
look mode
key $mode
idle
look learner
type やまだ花子
key RET
idle
look first-problem
$(for ((i = 1; i <= 40; ++i)); do printf 'type 0123456789\nidle\n'; ((i % 5)) || printf 'look rep-%03d\n' "$i"; done)
look end"
done

run name-entry "$start
key GRPH+N
idle
look empty
type ﾔﾏﾀﾞ
idle
look half-width-kana
type やまだ
idle
look kana
type 花子
idle
look kanji
type 😀
idle
look emoji
key BS
idle
look backspace-1
key BS BS
idle
look backspace-3
key RET
idle
look menu"

# A name the entry refuses, the refusal and the entry again after Return.
refused_name() {
  printf '%s\nkey GRPH+N\nidle\ntype %s\nkey RET\nidle\nlook refused\nkey RET\nidle\nlook after\n' "$start" "$1"
}
run name-refused-slash "$(refused_name a/b)"
run name-refused-accent "$(refused_name café)"

run viewer "$start
$(learner やまだ花子)
$(short_test first)
key GRPH+2
idle
look learner
type やまだ花子
key RET
idle
look page-1
key SPACE
idle
look page-2
key x 7 ESC TAB BS UP
idle
look keys
key RET
idle
look menu"

run speed-form "$start
key GRPH+S
idle
look form
key GRPH+1
idle
look slower
key DOWN
idle
look down
key RET
idle
look menu"

# The wrong-answer file a link: refused, and the failure shown.
mkdir -p "$out/failure-wrong-answer-file"
ln -s elsewhere "$out/failure-wrong-answer-file/HDATAやまだ花子"
run failure-wrong-answer-file "$start
$(learner やまだ花子)
$(typed_test 3 test)
look failure
key RET
idle
look after"

# The answer log a folder: it cannot be opened, and the failure shown.
mkdir -p "$out/failure-answer-log/HLOGやまだ花子.csv"
run failure-answer-log "$start
$(learner やまだ花子)
$(typed_test 3 test)
look failure
key RET
idle
look after"

mkdir -p "$out/pupils"
for case in steady appears mended esc; do
  "$pupils" --case "$case" --pupils 3 --tests 2 --prefix "$case" --folder "$out/pupils" >"$out/pupils-$case.txt" 2>&1 || true
done
cd "$out"
"$velkora" report --data pupils --out report.html >report-html.txt 2>&1 || true
"$velkora" report --data pupils --json --out report.json >report-json.txt 2>&1 || true

echo "$(find . -type f -o -type l | wc -l) files recorded in $out"
