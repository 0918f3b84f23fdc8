#!/usr/bin/env bash
# Installs the Debian package into a fresh minimal Debian root and ranks a board there with
# the installed programs, as an ordinary user:  bash scripts/deb_root_test.sh DEB
# Needs root, debootstrap, systemd-analyze (package systemd) and the network (the root's
# packages come from the host's first Debian mirror, or DEB_MIRROR). The root is made beside
# DEB and removed afterwards; every mount is made in a mount namespace of its own.
set -euo pipefail
deb=$(cd "$(dirname "${1:?usage: deb_root_test.sh DEB}")" && pwd)/$(basename "$1")
root=$(dirname "$deb")/root
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
# The mirror the host's own Debian packages come from (its lists name it), else Debian's.
mirror=${DEB_MIRROR:-$(apt-get indextargets --format '$(SITE) $(RELEASE) $(ORIGIN)' 2>/dev/null |
  awk -v suite="$suite" '$2 == suite && $3 == "Debian" { print $1; exit }' || true)}
mirror=${mirror:-http://deb.debian.org/debian}
export LC_ALL=C

# unmounted_or_stop: nothing may be mounted below the root when it is removed.
unmounted_or_stop() {
  if findmnt -rn -o TARGET | grep -q "^$root/"; then
    echo "deb_root_test.sh: still mounted below $root:" >&2
    findmnt -rn -o TARGET | grep "^$root/" >&2
    exit 1
  fi
}
unmounted_or_stop
rm -rf "$root"
mkdir -p "$root/dev"

# Inside the namespace: /dev a tmpfs (debootstrap makes its few nodes there), the root's
# packages, then proc and a devpts of its own for apt-get, dpkg and the runs.
inside() {
  set -euo pipefail
  mount -t tmpfs -o mode=0755,nosuid dev "$root/dev"
  # With systemd, whose units the package's own stand on (systemd-analyze verify below).
  echo "deb_root_test.sh: debootstrap --variant=minbase --include=systemd $suite from $mirror"
  debootstrap --variant=minbase --include=systemd "$suite" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
    tail -20 "$root.debootstrap.log" >&2
    exit 1
  }
  mount -t proc proc "$root/proc"
  mkdir -p "$root/dev/pts"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
  cp "$deb" "$root/tmp/"
  # The package's dependencies are part of every Debian root: nothing more is fetched.
  chroot "$root" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q "/tmp/$(basename "$deb")"
  chroot "$root" sh -eu -s <<'CHROOT'
fail() { echo "deb_root_test.sh: in the root: $*" >&2; exit 1; }
as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
# QSORT is beside the program, not on users' PATH.
[ -L /usr/bin/ranklist ] || fail "/usr/bin/ranklist is not a link"
[ -x /usr/libexec/ranklist/QSORT ] || fail "no /usr/libexec/ranklist/QSORT"
! command -v QSORT >/dev/null || fail "QSORT is on PATH: $(command -v QSORT)"
for page in ranklist QSORT mkusers; do
  [ -f "/usr/share/man/man1/$page.1.gz" ] || fail "no manual page $page.1.gz"
done
# The package explains itself: the sysop's guide, the data's schema, and a manual page that
# says how to schedule a board, try it now and see a failed night.
doc=/usr/share/doc/ranklist
zcat "$doc/README.md.gz" | grep -q '^## The first night' || fail "no guide in $doc"
grep -q '"\$schema"' "$doc/ranklist.schema.json" || fail "no JSON Schema in $doc"
zcat /usr/share/man/man1/ranklist.1.gz | sed -n '/^\.SH SCHEDULING/,/^\.SH /p' >/tmp/scheduling
for words in 'crontab' 'logger' 'systemctl enable' 'systemctl start' 'journalctl' \
  'systemctl \\-\\-failed' 'User='; do
  grep -q -- "$words" /tmp/scheduling || fail "the manual's SCHEDULING section lacks $words"
done
mkdir -p /srv/bbs /srv/elsewhere
chown 65534:65534 /srv/bbs /srv/elsewhere
cd /srv/bbs
as_user mkusers --count 500 --seed 7 USERS.DAT
printf 'The Demo Board\r\nSysop\r\nBLT5\r\nUSERS.DAT\r\n' >RANKLIST.CFG
# From another folder, as the timer's service runs it.
cd /srv/elsewhere
status=0
as_user sh -c 'cd /srv/elsewhere && exec ranklist -C /srv/bbs' >/srv/elsewhere/out 2>/srv/elsewhere/err ||
  status=$?
[ "$status" = 0 ] || fail "ranklist: status $status: $(cat /srv/elsewhere/out /srv/elsewhere/err)"
[ ! -s /srv/elsewhere/err ] || fail "ranklist wrote on stderr: $(cat /srv/elsewhere/err)"
for file in BLT5 BLT5C; do [ -s "/srv/bbs/$file" ] || fail "no $file"; done
# A board's timer enabled as the README says (systemctl works on the files in a root
# without a running systemd), with a drop-in of the sysop's own.
systemctl enable "ranklist@$(systemd-escape --path /srv/bbs).timer" 2>/dev/null
[ -L /etc/systemd/system/timers.target.wants/ranklist@srv-bbs.timer ] || fail "no timer link"
mkdir -p /etc/systemd/system/ranklist@srv-bbs.timer.d
printf '[Timer]\nOnCalendar=\nOnCalendar=*-*-* 03:30:00\n' >/etc/systemd/system/ranklist@srv-bbs.timer.d/time.conf
CHROOT
  # The units as installed, by the root's own systemd: the program they start is there.
  chroot "$root" systemd-analyze verify --man=no ranklist@srv-bbs.service ranklist@srv-bbs.timer
  # Purged as on a machine that runs systemd (here none answers, which the scripts bear).
  mkdir -p "$root/run/systemd/system"
  chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q ranklist >/dev/null
  if [ -e "$root/usr/libexec/ranklist" ] || [ -e "$root/usr/bin/ranklist" ]; then
    echo "deb_root_test.sh: files left after apt-get purge" >&2
    exit 1
  fi
  # What enabling left is gone; the sysop's own drop-in stays.
  if [ -L "$root/etc/systemd/system/timers.target.wants/ranklist@srv-bbs.timer" ]; then
    echo "deb_root_test.sh: the timer's link is left after apt-get purge" >&2
    exit 1
  fi
  [ -f "$root/etc/systemd/system/ranklist@srv-bbs.timer.d/time.conf" ] || {
    echo "deb_root_test.sh: apt-get purge removed the sysop's drop-in" >&2
    exit 1
  }
}
export -f inside
export root deb suite mirror
status=0
unshare --mount --propagation private bash -c inside || status=$?

# The bulletin made there is the one the same programs make here, so that the ranking went
# through QSORT (without it the tables would hold the scan order).
if [ "$status" = 0 ]; then
  here=$(dirname "$deb")/board-here
  rm -rf "$here"
  mkdir -p "$here"
  stage=$(dirname "$deb")/stage
  "$stage/usr/bin/mkusers" --count 500 --seed 7 "$here/USERS.DAT"
  printf 'The Demo Board\r\nSysop\r\nBLT5\r\nUSERS.DAT\r\n' >"$here/RANKLIST.CFG"
  (cd "$here" && env PATH=/usr/bin:/bin "$stage/usr/bin/ranklist" >/dev/null) || status=$?
  for file in BLT5 BLT5C; do
    cmp "$root/srv/bbs/$file" "$here/$file" || status=1
  done
  rm -rf "$here"
fi
unmounted_or_stop
rm -rf "$root" "$root.debootstrap.log"
[ "$status" = 0 ] && echo "deb_root_test.sh: installed, ranked a board, units verified, timer enabled, purged"
exit "$status"
