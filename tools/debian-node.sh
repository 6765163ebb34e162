#!/usr/bin/env bash
# Runs Debian 12's own Node.js (18), whatever other Node.js this machine has,
# so that CI shows the browser tests pass with the node a stock Debian PC gets.
# The packages come through apt (checked against the archive's signatures) and
# are unpacked into build/debian-node; Debian's node loads some of its own
# modules from /usr/share/nodejs, so it runs in a mount namespace of its own
# where that folder is the unpacked one. Needs root or user namespaces.
#
#   tools/debian-node.sh ARGUMENTS...   (as node ARGUMENTS...)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
root="$top/build/debian-node"
packages=(nodejs libnode108 node-acorn node-cjs-module-lexer node-undici)

if [ ! -x "$root/usr/bin/node" ]; then
  # Debian's version is the one built from its own "+dfsg" sources.
  version="$(apt-cache madison nodejs | awk '$3 ~ /dfsg/ { print $3; exit }')"
  if [ -z "$version" ]; then
    echo "debian-node: apt knows no Debian build of nodejs (run apt-get update)" >&2
    exit 1
  fi
  download="$(mktemp -d)"
  trap 'rm -rf "$download"' EXIT
  # apt fetches as its own user _apt where it may write.
  [ "$(id -u)" -eq 0 ] && chown _apt "$download" 2>/dev/null
  (cd "$download" && apt-get download -q "nodejs=$version" "libnode108=$version" "${packages[@]:2}" >/dev/null)
  rm -rf "$root.new" && mkdir -p "$root.new"
  for deb in "$download"/*.deb; do dpkg-deb -x "$deb" "$root.new"; done
  rm -rf "$root" && mv "$root.new" "$root"
fi

# The folder is made (empty) where no Debian node module was ever installed.
if [ "$(id -u)" -eq 0 ]; then enter=(unshare --mount --propagation private); else enter=(unshare --map-root-user --mount); fi
exec "${enter[@]}" /bin/sh -c 'mkdir -p /usr/share/nodejs 2>/dev/null; mount --bind "$0/usr/share/nodejs" /usr/share/nodejs &&
  LD_LIBRARY_PATH="$0/usr/lib/x86_64-linux-gnu" exec "$0/usr/bin/node" "$@"' "$root" "$@"
