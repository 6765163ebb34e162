#!/usr/bin/env bash
# Builds Velkora's two Debian packages from this tree, in build/package/:
# velkora_VERSION_ARCH.deb, the drill and the report for the pupils' and
# teachers' PCs, and velkora-server_VERSION_ARCH.deb, the class server for the
# school's server. With --install it also installs both with apt (as root).
set -euo pipefail
cd "$(dirname "$0")"
# The page's packages are asked for here too, so that one line names them all.
tools/ensure-packages.sh @drill @server @web @package
# The page the class server serves, built by em++.
./web.sh >/dev/null
tools/configure.sh package -DVELKORA_PAGE_DIR="$PWD/build/web/site"
cmake --build --preset package -j "$(nproc)"
rm -f build/package/velkora*.deb
(cd build/package && cpack -G DEB >/dev/null)
debs=(build/package/velkora_*.deb build/package/velkora-server_*.deb)
echo "Built ${debs[*]}"
if [ "${1:-}" = "--install" ]; then
  install="apt install ./${debs[0]} ./${debs[1]}"
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then
      echo "Install them with:  sudo $install" >&2
    else
      echo "Install them with:  su -c '$install'" >&2
    fi
    exit 1
  fi
  apt-get install -y "./${debs[0]}" "./${debs[1]}"
fi
