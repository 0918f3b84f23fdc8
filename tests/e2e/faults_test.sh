#!/usr/bin/env bash
# Faults injected into whole runs of the real programs: full disks and
# failing devices, a user file that changes under the scan, files the run may
# not touch, a read-only file system, no free file handle, a sorter killed
# mid-sort, a missing command processor and Ctrl-C during the sort.
# Every fault must end in a correct result or in the one-line report with its
# code as exit status; the user file and RANKLIST.CFG never change, and the
# work file is always whole: the scan's bytes or those of a finished sort.
source "$(dirname "$0")/lib.sh" "$1"
unset COMSPEC
PASS_KEYS=(/-1:5 /-16:5 /-30:5)

# fault_board DIR COUNT [BULLETIN_PATH]: a generated board and its configuration.
fault_board() {
  make_board "$1" --count "$2" --seed 11 --title 'Fault Board' --bulletin "${3:-BLT5}" \
    --config-users users.dat
}

# run_in DIR [NAME=VALUE...]: runs ranklist there through RUNNER (nothing,
# or as_nobody), with the bundled sorter found only through the program's own
# folder; RC holds the exit status.
RUNNER=()
run_in() {
  local dir=$1
  shift
  (cd "$dir" && "${RUNNER[@]}" env PATH=/usr/bin:/bin "$@" "$BIN/ranklist" \
    >"$dir/out" 2>"$dir/err" </dev/null)
  RC=$?
}

# expect_report DIR CODE MESSAGE LOCATION: exit status CODE, standard output
# ending in exactly one report line, one diagnosis line on standard error.
expect_report() {
  expect_status "$2" "$RC"
  [ "$(grep -c 'in module RANKLIST' "$1/out")" = 1 ] || fail "not one report line in $1/out"
  local want
  want=$(printf '\r\n%s in module RANKLIST at address %s\r\n' "$3" "$4" | od -An -tx1)
  [ "$(tail -c $((${#3} + 44)) "$1/out" | od -An -tx1)" = "$want" ] ||
    fail "report: $(tail -n 1 "$1/out" | tr -d '\r')"
  expect_diagnosis "$1/err"
}

# expect_same DIR NAME...: each file is byte for byte the one of the clean run.
expect_same() {
  local dir=$1 name
  shift
  for name in "$@"; do expect_file_bytes "$dir/$name" "$BASE/$name"; done
}

# work_states DIR: the checksums a whole work file may have after the scan of
# DIR's board: the scan's own bytes (a do-nothing command processor leaves
# them, and the first pass refuses them as out of order; kept in
# DIR/states/SCAN.PRN) and each finished sort after it.
work_states() {
  local dir=$1 key
  mkdir "$dir/states"
  cp "$dir/USERS.DAT" "$dir/RANKLIST.CFG" "$dir/states/"
  printf '#!/bin/sh\nexit 0\n' >"$dir/states/nothing.sh"
  chmod 755 "$dir/states/nothing.sh"
  guard_files "$dir/states/USERS.DAT" "$dir/states/RANKLIST.CFG"
  run_in "$dir/states" COMSPEC="$dir/states/nothing.sh"
  expect_report "$dir/states" 5 "Illegal function call" 0005:0015
  check_guarded
  cp "$dir/states/USERTEMP.PRN" "$dir/states/SCAN.PRN"
  STATES=("$(sha256sum <"$dir/states/USERTEMP.PRN")")
  for key in "${PASS_KEYS[@]}"; do
    "$BIN/QSORT" "$dir/states/USERTEMP.PRN" "$key" || fail "QSORT $key failed"
    STATES+=("$(sha256sum <"$dir/states/USERTEMP.PRN")")
  done
}

# expect_whole FILE: FILE has one of the checksums in STATES.
expect_whole() {
  local now state
  now=$(sha256sum <"$1")
  for state in "${STATES[@]}"; do [ "$now" = "$state" ] && return; done
  fail "$1 is neither the scan's bytes nor a finished sort"
}

# expect_no_sorter_files DIR: the sorter left no temporary file behind.
expect_no_sorter_files() {
  local left
  left=$(find "$1" -maxdepth 1 -name '.QSORT.*' | wc -l)
  [ "$left" = 0 ] || fail "the sorter left $left temporary file(s) in $1"
}

# expect_outcome DIR: a run that ended either completely or in one report.
expect_outcome() {
  if [ "$RC" = 0 ]; then
    expect_bytes "$1/err" ''
    expect_exists "$1/BLT5"
    expect_exists "$1/BLT5C"
    return
  fi
  [ "$RC" -lt 128 ] || fail "exit status $RC: the run crashed or was killed"
  expect_diagnosis "$1/err"
  local report='^[A-Za-z/ -]+ in module RANKLIST at address [0-9A-F]{4}:[0-9A-F]{4}'$'\r''$'
  if [ "$(grep -c "in module RANKLIST" "$1/out")" != 1 ] ||
    ! tail -n 1 "$1/out" | grep -Eq "$report"; then
    fail "exit status $RC without one report line"
  fi
}

scenario "clean run of the board that the faults below spoil"
BASE=$S
fault_board "$S" 500
guard_files "$S/USERS.DAT" "$S/RANKLIST.CFG"
run_in "$S"
expect_status 0 "$RC"
expect_bytes "$S/err" ''
check_guarded

# A device where a file the run writes should be is refused at its open (only plain
# files are written); a file whose writes fail with an I/O error (the start of
# /proc/self/mem, which is never mapped) fails where the bytes go out: the work
# file's when the scan's last buffer is written out at the close, a bulletin's at
# the final close, and the other bulletin is then not put in place either.
eio_here=0
(printf x >/proc/self/mem) 2>&1 | grep -q 'Input/output error' && eio_here=1
for entry in "/dev/full|USERTEMP.PRN|0004:0004|" "/dev/full|BLT5|0006:0004|USERTEMP.PRN" \
  "/dev/full|BLT5C|0006:0005|USERTEMP.PRN" "/proc/self/mem|USERTEMP.PRN|0005:0003|" \
  "/proc/self/mem|BLT5|0007:0001|USERTEMP.PRN"; do
  IFS='|' read -r device name location complete <<<"$entry"
  status=68 message="Device unavailable"
  [ "$device" = /dev/full ] || status=57 message="Device I/O error"
  scenario "$message for $name"
  if [ "$device" = /proc/self/mem ] && [ "$eio_here" = 0 ]; then
    cannot_run "a write at the start of /proc/self/mem does not fail with EIO on this host"
    continue
  fi
  fault_board "$S" 500
  ln -s "$device" "$S/$name"
  guard_files "$S/USERS.DAT" "$S/RANKLIST.CFG"
  run_in "$S"
  expect_report "$S" "$status" "$message" "$location"
  # shellcheck disable=SC2086
  expect_same "$S" $complete
  [ "$name" = BLT5 ] || expect_missing "$S/BLT5"
  [ "$name" = BLT5C ] || expect_missing "$S/BLT5C"
  check_guarded
done

scenario "user file is a folder"
fault_board "$S" 20
rm "$S/USERS.DAT"
mkdir "$S/USERS.DAT"
guard_files "$S/RANKLIST.CFG"
run_in "$S"
expect_report "$S" 75 "Path/File access error" 0004:0002
expect_missing "$S/USERTEMP.PRN"
[ -z "$(ls -A "$S/USERS.DAT")" ] || fail "files made inside the user file's folder"
check_guarded

# Root reads and writes anything, so these run as an unprivileged user.
scenario "unreadable user file"
fault_board "$S" 500
chmod 000 "$S/USERS.DAT"
guard_files "$S/USERS.DAT" "$S/RANKLIST.CFG"
RUNNER=(as_nobody)
run_in "$S"
RUNNER=()
expect_report "$S" 75 "Path/File access error" 0004:0002
expect_missing "$S/USERTEMP.PRN"
check_guarded

scenario "unwritable bulletin folder"
fault_board "$S" 500 'OUT\BLT5'
mkdir -m 555 "$S/OUT"
guard_files "$S/USERS.DAT" "$S/RANKLIST.CFG"
RUNNER=(as_nobody)
run_in "$S"
RUNNER=()
expect_report "$S" 75 "Path/File access error" 0006:0004
expect_same "$S" USERTEMP.PRN
[ -z "$(ls -A "$S/OUT")" ] || fail "files made in the unwritable folder"
check_guarded

# An existing bulletin that is read-only (owned by root when root runs the
# tests) in a folder the user may write: refused, never replaced.
for entry in BLT5:0006:0004 BLT5C:0006:0005; do
  name=${entry%%:*} location=${entry#*:}
  scenario "read-only $name"
  fault_board "$S" 500
  chmod 644 "$S/USERS.DAT"
  printf 'old bulletin\r\n' >"$S/$name"
  chmod 444 "$S/$name"
  guard_files "$S/USERS.DAT" "$S/RANKLIST.CFG" "$S/$name"
  RUNNER=(as_nobody)
  run_in "$S"
  RUNNER=()
  expect_report "$S" 75 "Path/File access error" "$location"
  expect_same "$S" USERTEMP.PRN
  [ "$(stat -c %a "$S/$name")" = 444 ] || fail "$name lost its mode"
  check_guarded
done

# The board on a read-only file system (a small tmpfs mounted read-only in a
# mount namespace of the run's own): the work file cannot be made.
scenario "read-only file system"
mkdir "$S/ro"
if have_private_mounts "$S/ro" 8m; then
  fault_board "$S" 500
  guard_files "$S/USERS.DAT" "$S/RANKLIST.CFG"
  (cd "$S" && "${NAMESPACE[@]}" sh -c 'mount -t tmpfs -o size=8m tmpfs ro &&
    cp USERS.DAT RANKLIST.CFG ro/ && mount -o remount,bind,ro ro && cd ro && exec "$@"' \
    sh env PATH=/usr/bin:/bin "$BIN/ranklist" >"$S/out" 2>"$S/err" </dev/null)
  RC=$?
  expect_report "$S" 70 "Permission denied" 0004:0004
  [ -z "$(ls -A "$S/ro")" ] || fail "files made in the mount point"
  check_guarded
fi

# No free file handle: at most five open files, the standard streams, the
# folder lock and the user file, so the work file cannot be opened.
# Not under UBSan: its vptr check opens a pipe for each type it has not met,
# and reports a false fault without two free handles; the plain build's pass
# runs this.
scenario "no free file handle"
if grep -q __ubsan_handle_dynamic_type_cache_miss "$REAL_BIN/ranklist"; then
  echo "NOT RUN [$CURRENT]: a build with UBSan's vptr check, which needs free file handles"
else
  fault_board "$S" 500
  guard_files "$S/USERS.DAT" "$S/RANKLIST.CFG"
  run_in "$S" RANKLIST_GUARD_NOFILE=5
  expect_report "$S" 67 "Too many files" 0004:0004
  expect_missing "$S/USERTEMP.PRN"
  check_guarded
fi

scenario "command processor that does not exist"
fault_board "$S" 500
work_states "$S"
guard_files "$S/USERS.DAT" "$S/RANKLIST.CFG"
run_in "$S" COMSPEC=/nonexistent
expect_report "$S" 5 "Illegal function call" 0005:0011
[ "$(sha256sum <"$S/USERTEMP.PRN")" = "${STATES[0]}" ] || fail "work file is not the scan's"
expect_missing "$S/BLT5"
check_guarded

# A large board for the faults below, and what its work file may be.
scenario "large board"
LARGE=$S
fault_board "$S" 100000
work_states "$S"
guard_files "$S/USERS.DAT" "$S/RANKLIST.CFG"
run_in "$S"
expect_status 0 "$RC"
check_guarded

# The board appends users and rewrites its file while runs scan it. The scan
# takes the file's length once and reads that many records whatever happens.
scenario "user file appended to and rewritten during the scan"
cp "$LARGE/USERS.DAT" "$LARGE/RANKLIST.CFG" "$S/"
cp "$S/USERS.DAT" "$S/base.dat"
head -c $((128 * 5000)) "$S/USERS.DAT" >"$S/more.dat"
guard_files "$S/RANKLIST.CFG"
(
  while [ ! -e "$S/stop" ]; do
    cat "$S/more.dat" >>"$S/USERS.DAT"
    cp "$S/base.dat" "$S/USERS.DAT"
  done
) &
board=$!
for _ in 1 2 3; do
  rm -f "$S/BLT5" "$S/BLT5C"
  # Another process writes the user file here on purpose: only RANKLIST.CFG is guarded.
  run_in "$S" RANKLIST_GUARD_CONFIG_ONLY=1
  expect_outcome "$S"
done
touch "$S/stop"
wait_for "$board" "the board's writer, told to stop"
expect_file_bytes "$S/USERS.DAT" "$S/base.dat"
check_guarded

# Records appended once the scan has begun (its work file is there, and the
# count was taken before it is made) are not in the work file: the run ends
# as on the board without them. Tried until an append lands while the scan
# still writes (the work file shorter than the scan's whole).
scan_size=$(stat -c %s "$LARGE/states/SCAN.PRN")
landed=0
for try in 1 2 3 4 5 6 7 8 9 10; do
  rm -rf "$S/late"
  mkdir "$S/late"
  cp "$S/base.dat" "$S/late/USERS.DAT"
  cp "$S/RANKLIST.CFG" "$S/late/"
  (
    deadline=$((SECONDS + WAIT_SECONDS))
    until [ -e "$S/late/USERTEMP.PRN" ] || [ -e "$S/late/ended" ] || [ "$SECONDS" -ge "$deadline" ]; do :; done
    cat "$S/more.dat" >>"$S/late/USERS.DAT"
    [ "$(stat -c %s "$S/late/USERTEMP.PRN")" -lt "$scan_size" ] && touch "$S/late/landed"
  ) &
  appender=$!
  run_in "$S/late" RANKLIST_GUARD_CONFIG_ONLY=1
  touch "$S/late/ended"
  wait_for "$appender" "try $try: the appender"
  expect_status 0 "$RC"
  [ "$(sha256sum <"$S/late/USERTEMP.PRN")" = "${STATES[3]}" ] ||
    fail "try $try: the work file is not that of the board without the appended records"
  expect_file_bytes "$S/late/BLT5" "$LARGE/BLT5"
  expect_file_bytes "$S/late/BLT5C" "$LARGE/BLT5C"
  [ -e "$S/late/landed" ] && landed=1 && break
done
[ "$landed" = 1 ] || fail "no append landed while the scan wrote, in $try tries"

# The sorter writes a temporary file and renames it over the work file, so a
# sorter killed at any moment leaves the old bytes or the new ones: killed at
# five moments of a timed sort, then as soon as its temporary file holds
# bytes, until a kill lands while it is written (the file left, not empty,
# and the work file still the old one).
scenario "sorter killed mid-sort"
cp "$LARGE/states/SCAN.PRN" "$S/USERTEMP.PRN"
start=$(date +%s%N)
"$BIN/QSORT" "$S/USERTEMP.PRN" /-1:5
took=$((($(date +%s%N) - start) / 1000000))
for tenth in 1 3 5 7 9; do
  cp "$LARGE/states/SCAN.PRN" "$S/USERTEMP.PRN"
  "$BIN/QSORT" "$S/USERTEMP.PRN" /-1:5 &
  sorter=$!
  sleep "$(awk "BEGIN { print $took * $tenth / 10000 }")"
  kill -9 "$sorter" 2>/dev/null
  wait_for "$sorter" "the sorter killed at $tenth/10" 2>/dev/null
  state=$(sha256sum <"$S/USERTEMP.PRN")
  [ "$state" = "${STATES[0]}" ] || [ "$state" = "${STATES[1]}" ] ||
    fail "work file killed at $tenth/10 of the sort is neither old nor new"
  # A killed process cannot clean up: its temporary file may stay.
  rm -f "$S"/.QSORT.*
done
# sorter_writing: a temporary file of the sorter holds bytes.
sorter_writing() {
  local file
  for file in "$S"/.QSORT.*; do [ -s "$file" ] && return 0; done
  return 1
}
during=0
for try in $(seq 1 20); do
  cp "$LARGE/states/SCAN.PRN" "$S/USERTEMP.PRN"
  "$BIN/QSORT" "$S/USERTEMP.PRN" /-1:5 &
  sorter=$!
  deadline=$((SECONDS + WAIT_SECONDS))
  while kill -0 "$sorter" 2>/dev/null && ! sorter_writing && [ "$SECONDS" -lt "$deadline" ]; do :; done
  kill -9 "$sorter" 2>/dev/null
  wait_for "$sorter" "try $try: the sorter killed while it wrote" 2>/dev/null
  state=$(sha256sum <"$S/USERTEMP.PRN")
  [ "$state" = "${STATES[0]}" ] || [ "$state" = "${STATES[1]}" ] ||
    fail "work file killed while the sorter wrote is neither old nor new"
  sorter_writing && [ "$state" = "${STATES[0]}" ] && during=1
  rm -f "$S"/.QSORT.*
  [ "$during" = 1 ] && break
done
[ "$during" = 1 ] || fail "no kill landed while the sorter wrote its temporary file, in $try tries"

# Ctrl-C during each pass's sort: SIGINT to the run's process group, as a
# terminal sends it, at the moment the sorter is writing its new version of
# the work file. The default action ends every process of the group at once;
# the work file stays whole and no half-written temporary file stays behind.
scenario "Ctrl-C during the sort"
cat >"$S/slowcmd.sh" <<'EOF_CMD'
#!/bin/sh
# A slow command processor: notes the command, waits a little, runs it.
printf '%s\n' "$2" >>commands
sleep 0.1
exec /bin/sh -c "$2"
EOF_CMD
chmod 755 "$S/slowcmd.sh"
# count_commands: GIVEN = how many commands the run has handed over so far
# (no subshell, so that the polling below is quick).
count_commands() {
  local lines=()
  [ -e "$S/run/commands" ] && mapfile -t lines <"$S/run/commands"
  GIVEN=${#lines[@]}
}
# Each pass is tried until the signal comes while the sorter writes (its
# temporary file there just before the signal and the run ended by it); every
# try's result counts.
for pass in 1 2 3; do
  interrupted=0
  for try in $(seq 1 10); do
    rm -rf "$S/run"
    mkdir "$S/run"
    cp "$LARGE/USERS.DAT" "$LARGE/RANKLIST.CFG" "$S/run/"
    guard_files "$S/run/USERS.DAT" "$S/run/RANKLIST.CFG"
    set -m  # the run gets a process group of its own, as under a terminal
    (cd "$S/run" && exec env PATH=/usr/bin:/bin COMSPEC="$S/slowcmd.sh" "$BIN/ranklist" \
      >out 2>err </dev/null) &
    group=$!
    set +m
    # Wait for this pass's sort to start writing, without sleeping through it.
    deadline=$((SECONDS + WAIT_SECONDS))
    while kill -0 "$group" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
      count_commands
      [ "$GIVEN" -gt "$pass" ] && break
      [ "$GIVEN" = "$pass" ] && compgen -G "$S/run/.QSORT.*" >/dev/null && break
      [ "$GIVEN" -lt "$pass" ] && sleep 0.01
    done
    writing=$(compgen -G "$S/run/.QSORT.*" | wc -l)
    kill -INT -- "-$group" 2>/dev/null
    wait_for "$group" "pass $pass, try $try: the run sent Ctrl-C" 30
    RC=$?
    if [ "$RC" = 130 ] && [ "$writing" -gt 0 ]; then
      interrupted=1
    elif [ "$RC" != 130 ] && [ "$RC" != 0 ]; then
      fail "pass $pass: exit status $RC after Ctrl-C"
    fi
    expect_whole "$S/run/USERTEMP.PRN"
    expect_no_sorter_files "$S/run"
    check_guarded
    rm "$S/run/USERS.DAT"  # a copy of the large board's
    [ "$interrupted" = 1 ] && break
  done
  [ "$interrupted" = 1 ] || fail "pass $pass: Ctrl-C never came while the sorter was writing, in $try tries"
done

finish
