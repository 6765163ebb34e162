#!/usr/bin/env bash
# Builds Velkora's Debian package from this tree: build/package/velkora_VERSION_ARCH.deb.
# With --install it also installs it with apt (as root), menu entry included.
set -euo pipefail
cd "$(dirname "$0")"
# CPack reads the libraries the program needs with file and dpkg-shlibdeps; the
# page's packages are asked for here too, so that one line names them all.
tools/ensure-packages.sh cmake g++ make python3 libsdl2-dev libpng-dev xfonts-shinonome dpkg-dev file \
  pkg-config libmicrohttpd-dev zlib1g-dev libsodium-dev libqrencode-dev emscripten
# The page the class server serves, built by em++.
./web.sh >/dev/null
cmake --preset package -DVELKORA_PAGE_DIR="$PWD/build/web/site" >/dev/null
cmake --build --preset package -j "$(nproc)"
(cd build/package && cpack -G DEB >/dev/null)
deb="$(ls build/package/velkora_*.deb)"
echo "Built $deb"
if [ "${1:-}" = "--install" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then
      echo "Install it with:  sudo apt install ./$deb" >&2
    else
      echo "Install it with:  su -c 'apt install ./$deb'" >&2
    fi
    exit 1
  fi
  apt-get install -y "./$deb"
fi
