#!/usr/bin/env bash
# Makes sure the Debian packages named on the command line are installed: as
# root it installs what is missing, waiting for an apt that is busy (unattended
# upgrades at boot, for one); otherwise it prints the one line to run, with sudo
# where it is installed and su -c where it is not, and fails. A name @STAGE
# stands for that stage's packages in tools/packages.txt.
set -euo pipefail
list="$(dirname "$0")/packages.txt"

wanted=()
for name in "$@"; do
  if [[ "$name" == @* ]]; then
    line="$(grep -E "^${name#@}:" "$list")" || { echo "ensure-packages: no stage ${name#@} in $list" >&2; exit 2; }
    read -r -a stage <<<"${line#*:}"
    wanted+=("${stage[@]}")
  else
    wanted+=("$name")
  fi
done
# Some builds of nodejs bring npm along; Debian's has it apart.
if [[ " ${wanted[*]} " == *" nodejs "* ]] && ! command -v npm >/dev/null; then wanted+=(npm); fi

missing=()
for package in "${wanted[@]}"; do
  [[ " ${missing[*]} " == *" $package "* ]] && continue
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
  # A fresh system's package lists may be older than the packages they name.
  install="apt-get ${wait_for_apt[*]} update -q && apt-get ${wait_for_apt[*]} install -y ${missing[*]}"
  echo "Velkora needs some Debian packages. Install them with:" >&2
  if command -v sudo >/dev/null; then
    echo "  sudo $install" >&2
  else
    echo "  su -c '$install'" >&2
  fi
  exit 1
fi
