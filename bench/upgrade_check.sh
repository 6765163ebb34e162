#!/usr/bin/env bash
# Checks, in a Debian 12 root made by bench/fresh_debian.sh, that a server
# running the single package velkora of 2.0 moves to the two packages with
# nothing lost: its changed serve.conf kept (dpkg asks about it where this
# release's serve.conf differs from 2.0's; answered as an unattended upgrade
# does, keeping the school's), the service's unit and its enabled link, the
# user velkora and every class file as they were; once with velkora-server
# alone (apt removes the old velkora), once with both new packages. OLD.deb is 2.0's package (./package.sh at that release);
# the new ones are build/package's. Run as root.
#
#   bench/upgrade_check.sh ROOT OLD.deb
set -euo pipefail
cd "$(dirname "$0")/.."
root="${1:?a root made by bench/fresh_debian.sh}"
old="${2:?the package velkora 2.0}"
[ "$(id -u)" -eq 0 ] || { echo "upgrade_check: run as root" >&2; exit 1; }
mkdir -p "$root/tmp/upgrade"
cp "$old" "$root/tmp/upgrade/velkora_old.deb"
cp build/package/velkora_*.deb build/package/velkora-server_*.deb "$root/tmp/upgrade/"
mount -t proc proc "$root/proc"
trap 'umount -l "$root/proc"' EXIT

cat >"$root/tmp/upgrade/check.sh" <<'INSIDE'
set -euo pipefail
cd /tmp/upgrade
export DEBIAN_FRONTEND=noninteractive
failed=0
keep=(-o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold)
expect() { if eval "$2"; then echo "  ok: $1"; else echo "  FAILED: $1"; failed=1; fi; }
files() { (cd /var/lib/velkora && find . -exec stat -c '%n %U:%G %a %s %Y' {} + | sort | md5sum); }
start_from_old() {
  dpkg --purge velkora-server velkora >/dev/null 2>&1 || true
  rm -rf /etc/velkora /var/lib/velkora /etc/systemd/system/multi-user.target.wants/velkora-server.service
  apt-get install -y -q ./velkora_old.deb >/dev/null 2>&1
  sed -i 's/^VELKORA_LISTEN=.*/VELKORA_LISTEN=0.0.0.0:9090/' /etc/velkora/serve.conf
  printf 'sakura-2024\n' | velkora password 4b --data /var/lib/velkora >/dev/null 2>&1
  printf 'x' >/var/lib/velkora/4b/HDATA1
  chown velkora:velkora /var/lib/velkora/4b/HDATA1
  mkdir -p /etc/systemd/system/multi-user.target.wants
  ln -sf /lib/systemd/system/velkora-server.service /etc/systemd/system/multi-user.target.wants/
  before="$(files)"
}
after_upgrade() {
  expect "velkora-server installed" "dpkg-query -W -f='\${Status}' velkora-server | grep -q 'install ok installed'"
  expect "serve.conf kept as the school changed it" "grep -q '^VELKORA_LISTEN=0.0.0.0:9090' /etc/velkora/serve.conf"
  expect "serve.conf belongs to velkora-server" "dpkg -S /etc/velkora/serve.conf | grep -q '^velkora-server:'"
  expect "the service's enabled link leads to its unit" "test -e /etc/systemd/system/multi-user.target.wants/velkora-server.service"
  expect "the unit starts velkora-server" "grep -q '^ExecStart=/usr/bin/velkora-server serve' /lib/systemd/system/velkora-server.service"
  expect "the user velkora kept" "getent passwd velkora >/dev/null"
  expect "every class file as it was" '[ "$(files)" = "$before" ]'
}
echo "velkora-server alone over 2.0:"
start_from_old
apt-get install -y -q "${keep[@]}" ./velkora-server_*.deb >/dev/null 2>&1 </dev/null
after_upgrade
expect "the old velkora removed" "! dpkg-query -W -f='\${Status}' velkora | grep -q 'install ok installed'"
dpkg --purge velkora >/dev/null
expect "serve.conf kept when the old velkora is purged" "grep -q '^VELKORA_LISTEN=0.0.0.0:9090' /etc/velkora/serve.conf"
echo "both new packages over 2.0:"
start_from_old
apt-get install -y -q "${keep[@]}" ./velkora_2*.deb ./velkora-server_*.deb >/dev/null 2>&1 </dev/null
after_upgrade
expect "velkora upgraded" "dpkg -S /usr/bin/velkora | grep -q '^velkora:'"
exit $failed
INSIDE
chroot "$root" /bin/bash /tmp/upgrade/check.sh
