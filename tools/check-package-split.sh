#!/usr/bin/env bash
# Checks the two packages in FOLDER: velkora (the PCs') depends on none of the
# class server's libraries, velkora-server (the school server's) on no window,
# display or sound library, and neither ships a file of the other.
#
#   tools/check-package-split.sh FOLDER
set -euo pipefail
folder="${1:?the folder of the .deb files}"
drill="$(ls "$folder"/velkora_*.deb)"
server="$(ls "$folder"/velkora-server_*.deb)"
status=0
refuse() {  # PACKAGE WHAT PATTERN
  local depends
  depends="$(dpkg-deb -f "$1" Depends)"
  if grep -Eq "$3" <<<"$depends"; then
    echo "check-package-split: $(basename "$1") depends on $2: $depends" >&2
    status=1
  fi
}
refuse "$drill" "the server's libraries" 'libmicrohttpd|libgnutls|libsodium|libqrencode|libcjose|libjansson|libcurl|libzip'
refuse "$server" "a window, display or sound library" 'libsdl|libx11|libwayland|libpulse|libasound|libgl|libpng'
both="$(comm -12 <(dpkg-deb -c "$drill" | awk '$1 !~ /^d/ {print $6}' | sort) \
  <(dpkg-deb -c "$server" | awk '$1 !~ /^d/ {print $6}' | sort))"
if [ -n "$both" ]; then
  echo "check-package-split: both packages ship: $both" >&2
  status=1
fi
for deb in "$drill" "$server"; do
  echo "$(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version): $(du -k "$deb" | cut -f1) KiB; Depends: $(dpkg-deb -f "$deb" Depends)"
done
exit $status
