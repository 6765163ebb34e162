#!/usr/bin/env bash
# Makes sure the Debian packages named on the command line are installed: as
# root it installs what is missing, waiting for an apt that is busy (unattended
# upgrades at boot, for one); otherwise it prints the one line to run, with sudo
# where it is installed and su -c where it is not, and fails.
set -euo pipefail

missing=()
for package in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

wait_for_apt=(-o DPkg::Lock::Timeout=600)
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing ${missing[*]}"
  apt-get "${wait_for_apt[@]}" update -q
  DEBIAN_FRONTEND=noninteractive apt-get "${wait_for_apt[@]}" install -y -q "${missing[@]}"
else
  install="apt-get ${wait_for_apt[*]} install -y ${missing[*]}"
  echo "Velkora needs some Debian packages. Install them with:" >&2
  if command -v sudo >/dev/null; then
    echo "  sudo $install" >&2
  else
    echo "  su -c '$install'" >&2
  fi
  exit 1
fi
