#!/usr/bin/env bash
# Measures what a school meets on a stock Debian 12: a minimal root made with
# debootstrap in build/fresh/NAME, this tree copied in, and the README's two
# commands run there with no locale set, as a fresh root has none: as root
# (./run.sh, then ./test.sh) or as a user without sudo (each command prints the
# one su -c line of packages, root runs that line, then the command again).
# ./run.sh is asked for --version, as the root has no display for its window.
# Prints each command's time and the number of packages installed before and
# after; fails unless every command ends with status 0. Run as root; CPUS limits
# the cores used (taskset list, default 0-5).
#
#   bench/fresh_debian.sh root|user [NAME]
set -euo pipefail
cd "$(dirname "$0")/.."
who="${1:?root or user}"
name="${2:-$who}"
cpus="${CPUS:-0-5}"
root="$PWD/build/fresh/$name"
[ "$(id -u)" -eq 0 ] || { echo "fresh_debian: run as root" >&2; exit 1; }
tools/ensure-packages.sh debootstrap

mounted=()
cleanup() { for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" || true; done; }
trap cleanup EXIT
mount_in() { mkdir -p "$root$2"; mount "${@:3}" "$1" "$root$2"; mounted+=("$root$2"); }

mkdir -p "$(dirname "$root")"
if [ -e "$root" ]; then echo "fresh_debian: $root exists; remove it first" >&2; exit 1; fi
start=$(date +%s)
debootstrap --variant=minbase bookworm "$root" >"$root.debootstrap.log" 2>&1
echo "debootstrap: $(($(date +%s) - start)) s"
mount_in proc /proc -t proc
mount_in sysfs /sys -t sysfs
mount_in /dev /dev --bind
mount_in devpts /dev/pts -t devpts
mount_in tmpfs /dev/shm -t tmpfs
cp /etc/resolv.conf "$root/etc/resolv.conf"
# Where this machine reaches the package registries through a proxy with a
# certificate of its own, the root trusts what this machine trusts.
cp /etc/ssl/certs/ca-certificates.crt "$root/etc/host-ca-certificates.crt"
trusted=(NODE_EXTRA_CA_CERTS=/etc/host-ca-certificates.crt npm_config_cafile=/etc/host-ca-certificates.crt)

home=/root
if [ "$who" = user ]; then
  chroot "$root" useradd --create-home --shell /bin/bash pupil
  home=/home/pupil
fi
# The tree as committed plus what is changed but not committed yet.
mkdir -p "$root$home/velkora"
git ls-files -z --cached --others --exclude-standard | tar -c --null -T - | tar -x -C "$root$home/velkora"
[ "$who" = user ] && chroot "$root" chown -R pupil:pupil "$home/velkora"

packages() { chroot "$root" dpkg-query -W -f='${Status}\n' | grep -c "install ok installed"; }
# Runs a command line in the root, as its user, on the chosen cores; prints its time.
run() {
  local as="$1" line="$2" began=$(date +%s) status=0
  if [ "$as" = root ]; then
    taskset -c "$cpus" chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin "${trusted[@]}" \
      /bin/bash -c "cd $home/velkora && $line" || status=$?
  else
    taskset -c "$cpus" chroot --userspec=pupil:pupil "$root" /usr/bin/env -i HOME="$home" "${trusted[@]}" \
      PATH=/usr/bin:/bin /bin/bash -c "cd $home/velkora && $line" || status=$?
  fi
  echo "$as: $line: status $status, $(($(date +%s) - began)) s, $(packages) packages installed"
  [ "$status" -eq 0 ] || failed+=("$as: $line")
}
failed=()
# A user runs a README command, which stops with the one line for root to run;
# root runs that line as printed, and the user runs the command again.
as_user() {
  local log="${1%% *}.log" printed
  # This first try is meant to stop: its status is not counted.
  local counted=("${failed[@]}")
  run user "./$1 2>&1 | tee ../$log"
  failed=("${counted[@]}")
  printed="$(grep -A1 'Install them with' "$root$home/$log" | tail -1 | sed 's/^  //')"
  echo "the line printed: $printed"
  [ -n "$printed" ] && run root "$printed"
  run user "./$1"
}

echo "fresh root: $(packages) packages installed"
if [ "$who" = root ]; then
  run root "./run.sh --version"
  run root "./test.sh"
else
  as_user "run.sh --version"
  as_user "test.sh"
fi
if [ ${#failed[@]} -gt 0 ]; then
  printf 'fresh_debian: failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "fresh_debian: every command ended with status 0"
