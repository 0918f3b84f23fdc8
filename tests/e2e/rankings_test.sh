#!/usr/bin/env bash
# The rankings through the real program and the real sorter: the echo lines
# of the three passes, the work file left in downloads order, the sorter found
# beside the program, a missing sorter or command processor, a sorter that
# leaves a broken work file, and a board of fewer than twenty users.
source "$(dirname "$0")/lib.sh" "$1"
unset COMSPEC

# The banner: its two lines (54 and 47 characters) and the working line.
BANNER=$'ranklist 1.0 - Top User Bulletin maker for BBS sysops.\r\n\r\n'
BANNER+=$'For help type: man ranklist, or ranklist --help\r\n\r\nWorking, Please wait...\r\n'
COMMANDS=("QSORT USERTEMP.PRN /-1:5" "QSORT USERTEMP.PRN /-16:5" "QSORT USERTEMP.PRN /-30:5")

# Bytes of a user record; the fields nothing reads hold 0xEE.
filler() {
  local i
  for ((i = 0; i < $1; i++)); do printf '\356'; done
}
count() {  # a stored 16-bit value, low byte first
  printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $((($1 >> 8) & 255)))"
}
record() {  # NAME CALLS UPLOADS DOWNLOADS
  printf '%-31.31s' "$1"
  filler 17
  count "$2"
  filler 12
  printf '%-24.24s' "Springfield, IL"
  filler 36
  count "$4"
  count "$3"
  filler 2
}

# User i of a board: calls, uploads and downloads all rank differently, and
# names run past the twenty bytes a ranking keeps.
NAMES=() CALLS=() UPLOADS=() DOWNLOADS=()
for ((i = 0; i < 20; i++)); do
  NAMES[i]=$(printf 'Caller %02d of the Board' "$i")
  CALLS[i]=$(((i * 7) % 20 * 100 + 5))
  UPLOADS[i]=$(((i * 3) % 20 * 1000 + 1))
  DOWNLOADS[i]=$(((i * 11) % 20 + 20))
done
# BY_CALLS etc.: the users greatest first (every key is distinct).
BY_CALLS=() BY_UPLOADS=() BY_DOWNLOADS=()
for ((i = 0; i < 20; i++)); do
  BY_CALLS[19 - (i * 7) % 20]=$i
  BY_UPLOADS[19 - (i * 3) % 20]=$i
  BY_DOWNLOADS[19 - (i * 11) % 20]=$i
done

write_board() {  # FOLDER USERS: the user file of users 0..USERS-1 and the configuration
  local i
  for ((i = 0; i < $2; i++)); do
    record "${NAMES[i]}" "${CALLS[i]}" "${UPLOADS[i]}" "${DOWNLOADS[i]}"
  done >"$1/USERS.DAT"
  printf 'Top Board\r\nSysop\r\nBLT\r\nusers.dat\r\n' >"$1/RANKLIST.CFG"
}
work_lines() {  # USER...: their work lines
  local i
  for i in "$@"; do
    printf '%5s         %6s        %6s        %-31s           %-24s\r\n' \
      "${CALLS[i]}" "${UPLOADS[i]}" "${DOWNLOADS[i]}" "${NAMES[i]}" "Springfield, IL"
  done
}
echo_lines() {  # PASS USER...: the screen lines of a pass for these users
  local columns=(CALLS UPLOADS DOWNLOADS) i
  local -n counts=${columns[$1 - 1]}
  shift
  for i in "$@"; do printf '%-20.20s%5s\r\n' "${NAMES[i]}" "${counts[i]}"; done
}
report() {  # MESSAGE LOCATION
  printf '\r\n%s in module RANKLIST at address %s\r\n' "$1" "$2"
}
SCAN_ORDER=({0..19})

# expect_start FILE EXPECTED_FILE: FILE begins with exactly the expected bytes
# (the bulletin that follows has tests of its own).
expect_start() {
  head -c "$(stat -c %s "$2")" "$1" >"$1.start"
  expect_file_bytes "$1.start" "$2"
}

# run_ranklist FOLDER PROGRAM [ENV...]: runs it there with PATH=/usr/bin:/bin
# unless ENV says otherwise; output in FOLDER/out and FOLDER/err.
run_ranklist() {
  local folder=$1 program=$2
  shift 2
  (cd "$folder" && env PATH=/usr/bin:/bin "$@" "$program" >out 2>err </dev/null)
}

scenario "twenty users: the bundled sorter beside the program ranks three ways"
write_board "$S" 20
guard_files "$S/USERS.DAT"
run_ranklist "$S" "$BIN/ranklist"
expect_status 0 $?
{
  printf '%s' "$BANNER"
  echo_lines 1 "${BY_CALLS[@]}"
  echo_lines 2 "${BY_UPLOADS[@]}"
  echo_lines 3 "${BY_DOWNLOADS[@]}"
} >"$S/want.out"
expect_start "$S/out" "$S/want.out"
expect_bytes "$S/err" ''
work_lines "${BY_DOWNLOADS[@]}" >"$S/want.prn"
expect_file_bytes "$S/USERTEMP.PRN" "$S/want.prn"
check_guarded

scenario "the sorter's own output comes between the passes"
write_board "$S" 20
mkdir "$S/sorter"
# shellcheck disable=SC2016  # the script's own "$2" and "$@"
printf '#!/bin/sh\nprintf "sorting %%s\\r\\n" "$2"\nexec "%s/QSORT" "$@"\n' "$BIN" >"$S/sorter/QSORT"
chmod 755 "$S/sorter/QSORT"
run_ranklist "$S" "$BIN/ranklist" PATH="$S/sorter:/usr/bin:/bin"
expect_status 0 $?
{
  printf '%s' "$BANNER"
  printf 'sorting /-1:5\r\n'
  echo_lines 1 "${BY_CALLS[@]}"
  printf 'sorting /-16:5\r\n'
  echo_lines 2 "${BY_UPLOADS[@]}"
  printf 'sorting /-30:5\r\n'
  echo_lines 3 "${BY_DOWNLOADS[@]}"
} >"$S/want.out"
expect_start "$S/out" "$S/want.out"
expect_bytes "$S/err" ''

scenario "no sorter anywhere: the shell says so in each pass and the run completes"
write_board "$S" 20
mkdir "$S/bin" "$S/probe"
cp "$REAL_BIN/ranklist" "$S/bin/ranklist"
for command in "${COMMANDS[@]}"; do
  # shellcheck disable=SC2069  # the shell's message alone: its stderr kept, its stdout dropped
  (cd "$S/probe" && env PATH="/usr/bin:/bin:$S/bin" /bin/sh -c "$command" 2>&1 >/dev/null)
done >"$S/want.err"
grep -q 'QSORT' "$S/want.err" || fail "the shell gave no message: $(cat "$S/want.err")"
run_ranklist "$S" "$S/bin/ranklist"
expect_status 0 $?
{
  printf '%s' "$BANNER"
  echo_lines 1 "${SCAN_ORDER[@]}"
  echo_lines 2 "${SCAN_ORDER[@]}"
  echo_lines 3 "${SCAN_ORDER[@]}"
} >"$S/want.out"
expect_start "$S/out" "$S/want.out"
expect_file_bytes "$S/err" "$S/want.err"
work_lines "${SCAN_ORDER[@]}" >"$S/want.prn"
expect_file_bytes "$S/USERTEMP.PRN" "$S/want.prn"
expect_exists "$S/BLT"

scenario "missing command processor stops pass 1 before any echo line"
write_board "$S" 20
run_ranklist "$S" "$BIN/ranklist" COMSPEC="$S/NOCMD.COM"
expect_status 5 $?
{
  printf '%s' "$BANNER"
  report "Illegal function call" 0005:0011
} >"$S/want.out"
expect_file_bytes "$S/out" "$S/want.out"
expect_diagnosis "$S/err"
work_lines "${SCAN_ORDER[@]}" >"$S/want.prn"
expect_file_bytes "$S/USERTEMP.PRN" "$S/want.prn"
expect_missing "$S/BLT"

scenario "fewer than twenty users stop after their echo lines"
write_board "$S" 7
run_ranklist "$S" "$BIN/ranklist"
expect_status 62 $?
{
  printf '%s' "$BANNER"
  echo_lines 1 5 2 4 1 6 3 0  # calls 1505, 1405, 805, 705, 205, 105, 5
  report "Input past end of file" 0005:0014
} >"$S/want.out"
expect_file_bytes "$S/out" "$S/want.out"
expect_diagnosis "$S/err"
expect_missing "$S/BLT"
expect_missing "$S/BLTC"

# Sorters that leave a broken work file: the run stops with one report and
# never crashes or grows without bound. Each case: status|message|script body.
cases=(
  "14|Out of string space|head -c 5000000 /dev/zero | tr -c x x >\"\$1\""
  "62|Input past end of file|: >\"\$1\""
  "53|File not found|rm \"\$1\""
)
for entry in "${cases[@]}"; do
  IFS='|' read -r want message body <<<"$entry"
  scenario "a sorter that leaves: $message"
  write_board "$S" 20
  mkdir "$S/sorter"
  printf '#!/bin/sh\n%s\n' "$body" >"$S/sorter/QSORT"
  chmod 755 "$S/sorter/QSORT"
  run_ranklist "$S" "$BIN/ranklist" PATH="$S/sorter:/usr/bin:/bin"
  expect_status "$want" $?
  location=0005:0014
  [ "$want" = 53 ] && location=0005:0013
  {
    printf '%s' "$BANNER"
    report "$message" "$location"
  } >"$S/want.out"
  expect_file_bytes "$S/out" "$S/want.out"
  expect_diagnosis "$S/err"
  expect_missing "$S/BLT"
done

finish
