#!/usr/bin/env bash
# The teacher's report, checked as a teacher meets it. Simulated pupils take
# whole tests (20 for each catalogued error and 20 without one; the
# measurement fails below 95 %), their class is reported, and the page is
# opened in Debian's chromium: no console error, no network, one A4 page per
# learner. A smaller class of pupils who took six tests each gives the
# screenshot of a learner's page, written to SCREENSHOT when given
# (docs/report-learner.png for the README).
#
#   tools/report-check/run.sh [BUILD-FOLDER] [SCREENSHOT]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/debug}"
screenshot="${2:-}"

tools/ensure-packages.sh chromium nodejs fonts-ipafont-gothic
# Some builds of nodejs bring npm along; Debian's has it apart.
command -v npm >/dev/null || tools/ensure-packages.sh npm
(cd tools/report-check && npm install --no-audit --no-fund --silent)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$build/velkora_pupils" --pupils 20 --folder "$work/measured"
"$build/velkora" report --data "$work/measured" --out "$work/measured.html"
node tools/report-check/check-report.mjs "$work/measured.html" "$work/measured.png" 1

"$build/velkora_pupils" --pupils 1 --tests 6 --folder "$work/demo" >/dev/null
"$build/velkora" report --data "$work/demo" --out "$work/demo.html"
# The seventh learner follows "0 - N is N" through all six tests.
node tools/report-check/check-report.mjs "$work/demo.html" "${screenshot:-$work/demo.png}" 7
echo "The teacher's report renders in chromium."
