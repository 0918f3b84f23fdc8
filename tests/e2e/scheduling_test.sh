#!/usr/bin/env bash
# The README's first night, run as written: its mkdir and printf make the configuration,
# and its crontab line keeps a failed night's status and line off the board's disk (the
# system log through logger, and cron's mail through logger -s), even when that disk is
# full. The line is taken from README.md itself, with the program's and the board's paths
# put in for /usr/bin/ranklist and /srv/bbs, and run as cron runs it (/bin/sh -c); a fake
# logger stands in for the system log.
source "$(dirname "$0")/lib.sh" "$1"
unset COMSPEC
README="$E2E_DIR/../../README.md"

# readme_lines PATTERN: the README's indented command lines that match PATTERN, as written.
readme_lines() { grep -E "^ {7,}$1" "$README" | sed -E 's/^ +//'; }

CRON_LINE=$(readme_lines '15 4 \* \* \* out=' | head -n 1)
[ -n "$CRON_LINE" ] || fail "README.md has no crontab line with logger"
CRON_COMMAND=$(printf '%s\n' "$CRON_LINE" | cut -d' ' -f6-)

# A logger on PATH that keeps what it is given, as the system log would, outside the board;
# with -s it writes the message on stderr too, as the real one does.
LOGBIN="$SCRATCH/logbin"
mkdir -p "$LOGBIN"
cat >"$LOGBIN/logger" <<'LOGGER'
#!/bin/sh
echo_too=
tag=
while [ $# -gt 1 ]; do
  case $1 in
    -s) echo_too=1 ;;
    -t) tag=$2; shift ;;
    *) break ;;
  esac
  shift
done
printf '%s: %s\n' "$tag" "$1" >>"$SYSTEM_LOG"
[ -z "$echo_too" ] || printf '<%s> %s\n' "$tag" "$1" >&2
LOGGER
chmod 755 "$LOGBIN/logger"

# cron_night BOARD: the README's crontab command for BOARD, as cron runs it; the mail cron
# would send (what the line writes) in $S/mail, the system log in $S/syslog, status in RC.
cron_night() {
  local command=${CRON_COMMAND//\/usr\/bin\/ranklist/$BIN/ranklist}
  command=${command//\/srv\/bbs/$1}
  SYSTEM_LOG="$S/syslog" PATH="$LOGBIN:$PATH" /bin/sh -c "$command" >"$S/mail" 2>&1 </dev/null
  RC=$?
}
export SYSTEM_LOG

scenario "the README's configuration lines make the file the run reads"
# Its mkdir and printf, as written, into a board of their own.
while IFS= read -r line; do
  (cd "$S" && /bin/sh -c "${line//\/srv\/bbs/$S/bbs}") || fail "README line failed: $line"
done < <(readme_lines '(mkdir -p|printf) .*/srv/bbs')
expect_bytes "$S/bbs/RANKLIST.CFG" 'My Board\r\nSysop\r\nBLT5\r\nUSERS.DAT\r\n'

scenario "a complete night under the README's crontab line writes nothing"
make_board "$S/bbs" --count 50 --seed 3
: >"$S/syslog"
cron_night "$S/bbs"
expect_status 0 "$RC"
expect_bytes "$S/mail" ''
expect_bytes "$S/syslog" ''
expect_exists "$S/bbs/BLT5C"

scenario "a failed night under it: the status kept, the line in the log and the mail"
make_board "$S/bbs" --count 50 --seed 3
printf 'My Board\r\nSysop\r\nBLT5\r\nUSER.DAT\r\n' >"$S/bbs/RANKLIST.CFG"
cron_night "$S/bbs"
expect_status 62 "$RC"
line="ranklist: the user file \"USER.DAT\" (RANKLIST.CFG line 4) did not exist, so this run created it empty as $(cd "$S/bbs" && pwd -P)/USER.DAT: check the name on line 4"
expect_bytes "$S/syslog" 'ranklist: failed with status 62: %s\n' "$line"
expect_bytes "$S/mail" '<ranklist> failed with status 62: %s\n' "$line"

# The board's disk full: a small tmpfs in a mount namespace of its own, the board on it and
# the rest of it filled. The night fails at the work file, and its line still reaches the
# log, which is not on that disk.
scenario "a failed night on a full board disk is still seen"
make_board "$S/source" --count 50 --seed 3
mkdir -p "$S/bbs"
if have_private_mounts "$S/bbs" 64k; then
  export BIN S CRON_COMMAND LOGBIN
  export -f cron_night
  "${NAMESPACE[@]}" bash -c '
    mount -t tmpfs -o size=64k tmpfs "$S/bbs" || exit 90
    cp "$S/source/RANKLIST.CFG" "$S/source/USERS.DAT" "$S/bbs/"
    dd if=/dev/zero of="$S/bbs/FILL" bs=4096 2>/dev/null
    cron_night "$S/bbs"
    echo "$RC" >"$S/status"
    ls -A "$S/bbs" | tr "\n" " " >"$S/names"
  '
  expect_status 0 $?
  expect_bytes "$S/status" '61\n'
  grep -q '^ranklist: failed with status 61: ranklist: Disk full writing out USERTEMP.PRN' "$S/syslog" ||
    fail "the log: $(cat "$S/syslog")"
  grep -q '^<ranklist> failed with status 61: ranklist: Disk full' "$S/mail" ||
    fail "the mail: $(cat "$S/mail")"
  expect_bytes "$S/names" 'FILL RANKLIST.CFG USERS.DAT USERTEMP.PRN '
fi

finish
