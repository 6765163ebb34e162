#!/usr/bin/env bash
# The teacher's report, checked as a teacher meets it. Simulated pupils take
# whole tests and the report's verdicts are measured against what they did
# (velkora_pupils fails a case below its target): one steady test for each
# catalogued error and without one; three tests with the error only in the
# newest, and with it mended in the newest; a test left with ESC after 20
# problems; an error followed on 60 % of the problems; pupils without an error
# slipping on a fifth of their digits; a school term of 8 to 12 tests in seven
# scenarios (velkora_term). The steady class is then reported and
# opened in Debian's chromium: no console error, no network, no English, one A4
# page per learner, no heading alone at a page's foot, the class page, a
# chosen pupil and a practice sheet printed alone. A smaller class of pupils
# who took three tests (each kept an error throughout, or mended it) gives the
# screenshots of a pupil and a practice sheet, a class of 30 at the end of a
# term that of the class page, written to the folder SCREENSHOTS when given
# (docs/ for the README: report-learner.png, report-class.png, practice-sheet.png).
# VELKORA_NODE names the node to run it with (node on PATH by default).
#
#   tools/report-check/run.sh [BUILD-FOLDER] [SCREENSHOTS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/debug}"
screenshots="${2:-}"

node="${VELKORA_NODE:-node}"

tools/ensure-packages.sh chromium nodejs fonts-ipafont-gothic poppler-utils
npm ci --no-audit --no-fund --loglevel=error

# Each test waits on the disk for its records: the pupils play in memory where
# the machine has a memory file system (what is measured is the diagnosis, not
# the disk), and several at once.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then work="$(mktemp -d -p /dev/shm)"; else work="$(mktemp -d)"; fi
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"
jobs=4

"$build/velkora_pupils" --pupils 20 --jobs "$jobs" --folder "$work/measured"
"$build/velkora_pupils" --case appears --pupils 6 --jobs "$jobs"
"$build/velkora_pupils" --case mended --pupils 6 --jobs "$jobs"
"$build/velkora_pupils" --case esc --pupils 10 --jobs "$jobs"
"$build/velkora_pupils" --case half --pupils 10 --jobs "$jobs"
"$build/velkora_pupils" --case slips --pupils 20 --jobs "$jobs"
# A school term in seven scenarios, the report made after every test.
"$build/velkora_term" --pupils 10 --jobs "$jobs"
"$build/velkora" report --data "$work/measured" --out "$work/measured.html"
"$node" tools/report-check/check-report.mjs "$work/measured.html" "$work/measured.png" 1

# One pupil an error is too few for the figures: only the folder counts here.
"$build/velkora_pupils" --pupils 1 --tests 3 --jobs "$jobs" --folder "$work/demo" >/dev/null || true
"$build/velkora_pupils" --case mended --pupils 1 --jobs "$jobs" --prefix Q --folder "$work/demo" >/dev/null || true
"$build/velkora" report --data "$work/demo" --out "$work/demo.html"
shots="${screenshots:-$work}"
# The seventh learner follows "0 - 3 is 3" through all three tests.
"$node" tools/report-check/check-report.mjs "$work/demo.html" "$shots/report-learner.png" 7 \
  "$work/demo-class.png" "$shots/practice-sheet.png"
# A class of 30 at the end of a term gives the class page's screenshot.
"$build/velkora_term" --pupils 5 --jobs "$jobs" --folder "$work/term" --scenario switching --scenario zero-tens \
  --scenario mending --scenario one-mended --scenario left-early --scenario away >/dev/null || true
"$build/velkora" report --data "$work/term" --out "$work/term.html"
"$node" tools/report-check/check-report.mjs "$work/term.html" "$work/term-learner.png" 1 \
  "$shots/report-class.png" "$work/term-sheet.png"
echo "The teacher's report renders in chromium."
