#!/usr/bin/env bash
# The manual pages as a reader gets them from man: the compressed pages of the
# build folder set out as they are installed, read with man (-L ja for the
# Japanese one) through col -b under a UTF-8 locale, as on a school's PC. Each
# must show its name line and the texts below, and the Japanese ones must name
# their coding on their first line, or man-db may read them as EUC-JP.
#
#   tools/check-manual-pages.sh BUILD-FOLDER
set -euo pipefail
build="${1:?the build folder holding velkora.1.gz}"
top="$(cd "$(dirname "$0")/.." && pwd)"
pages="$(mktemp -d)"
trap 'rm -rf "$pages"' EXIT
mkdir -p "$pages/man1" "$pages/ja/man1"
cp "$build/velkora.1.gz" "$build/velkora-server.1.gz" "$pages/man1/"
cp "$build/velkora.ja.1.gz" "$pages/ja/man1/velkora.1.gz"
cp "$build/velkora-server.ja.1.gz" "$pages/ja/man1/velkora-server.1.gz"

status=0
# PAGE LANGUAGE TEXT...: the page as man shows it holds every TEXT. col, too,
# reads UTF-8 only under a UTF-8 locale (else it writes \xe3... for each byte).
check() {
  local page="$1" language="$2" shown
  shift 2
  shown="$(env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 MANPATH="$pages" MANWIDTH=80 \
    man ${language:+-L "$language"} "$page" 2>"$pages/errors" | LC_ALL=C.UTF-8 col -b)"
  if grep -q "special character" "$pages/errors"; then
    echo "check-manual-pages: $page ${language}: man could not show some characters:" >&2
    head -3 "$pages/errors" >&2
    status=1
  fi
  for text in "$@"; do
    if ! grep -qF -- "$text" <<<"$shown"; then
      echo "check-manual-pages: $page ${language}: no \"$text\" in what man shows" >&2
      status=1
    fi
  done
}
check velkora "" "velkora - diagnostic drill in three-digit subtraction" "THE CLASS SERVER" "velkora-server(1)"
check velkora-server "" "velkora-server - class server of the Velkora subtraction drill" \
  "velkora-server password CLASS" "chown"
check velkora ja "velkora - 3けたのひき算の診断ドリル" "クラスのサーバー" "velkora-server(1)" "（テスト用。4 MB"
check velkora-server ja "velkora-server - 3けたのひき算の診断ドリル Velkora のクラスのサーバー" \
  "velkora-server password クラス" "サーバーは、クラスのフォルダを読み書きできるユーザーで動かします。"
for page in velkora.ja.1 velkora-server.ja.1; do
  if [ "$(head -1 "$top/packaging/$page")" != '.\" -*- coding: UTF-8 -*-' ]; then
    echo "check-manual-pages: packaging/$page does not name its coding on its first line" >&2
    status=1
  fi
done
exit $status
