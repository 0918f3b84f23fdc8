#!/usr/bin/env bash
# The rankings through the real program and the real sorter: the echo lines
# of the three passes, the work file left in downloads order, the sorter found
# beside the program, a missing sorter or command processor, sorters whose
# result is out of order or is their own, a sorter that leaves a broken work
# file, and a board of fewer than twenty users.
source "$(dirname "$0")/lib.sh" "$1"
unset COMSPEC

# The banner: its two lines (54 and 47 characters) and the working line.
BANNER=$'ranklist 1.0 - Top User Bulletin maker for BBS sysops.\r\n\r\n'
BANNER+=$'For help type: man ranklist, or ranklist --help\r\n\r\nWorking, Please wait...\r\n'
COMMANDS=("QSORT USERTEMP.PRN /-1:5" "QSORT USERTEMP.PRN /-16:5" "QSORT USERTEMP.PRN /-30:5")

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

write_board() {  # FOLDER USERS: the user file of users 0..USERS-1 (the fields nothing
  # reads hold 0xEE) and the configuration
  local i
  for ((i = 0; i < $2; i++)); do
    user_record --fill '\356' "${NAMES[i]}" "${CALLS[i]}" "${UPLOADS[i]}" "${DOWNLOADS[i]}" \
      "Springfield, IL"
  done >"$1/USERS.DAT"
  board_config 'Top Board' BLT users.dat >"$1/RANKLIST.CFG"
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

# own_sorter FOLDER BODY: a sorter of the sysop's own, FOLDER/sorter/QSORT, a shell
# script of the lines BODY; runs find it first with PATH=FOLDER/sorter:/usr/bin:/bin.
own_sorter() {
  mkdir "$1/sorter"
  printf '#!/bin/sh\n%s\n' "$2" >"$1/sorter/QSORT"
  chmod 755 "$1/sorter/QSORT"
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
own_sorter "$S" "printf 'sorting %s\\r\\n' \"\$2\"
exec \"$BIN/QSORT\" \"\$@\""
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

# old_bulletins FOLDER: bulletins of an earlier run, kept in FOLDER/old/ to
# compare with; listing FOLDER: its entries, one a line, sorted.
old_bulletins() {
  mkdir "$1/old"
  printf 'Last week'"'"'s bulletin\r\n' >"$1/BLT"
  printf '\033[1;33mLast week'"'"'s colour bulletin\033[0m\r\n' >"$1/BLTC"
  cp "$1/BLT" "$1/BLTC" "$1/old/"
}
listing() { (cd "$1" && ls -A) | sort; }
# new_listing FOLDER: its entries once a run has added its output and the work file.
new_listing() { (listing "$1" && printf 'out\nerr\nUSERTEMP.PRN\n') | sort -u; }
# expect_nothing_new FOLDER LISTING_BEFORE: the old bulletins byte for byte,
# and no entry added (nothing written beside them either).
expect_nothing_new() {
  expect_file_bytes "$1/BLT" "$1/old/BLT"
  expect_file_bytes "$1/BLTC" "$1/old/BLTC"
  [ "$(listing "$1")" = "$2" ] || fail "entries now: $(listing "$1" | tr '\n' ' ')"
}

# The diagnosis line of a pass whose read-back is out of order.
order_diagnosis() {
  printf 'ranklist: the sort in pass %s left USERTEMP.PRN (%s/USERTEMP.PRN) out of order, ' "$1" "$2"
  printf 'or without the greatest counts the scan wrote at its top: the sort program was not '
  printf 'found, failed (a full disk, say), sorted smallest first or on another key, or left '
  printf 'lines out; the old bulletins are kept\n'
}

scenario "no sorter anywhere: the shell says so, and pass 1 refuses the scan order"
write_board "$S" 20
old_bulletins "$S"
mkdir "$S/bin" "$S/probe"
cp "$REAL_BIN/ranklist" "$S/bin/ranklist"
before=$(new_listing "$S")
# shellcheck disable=SC2069  # the shell's message alone: its stderr kept, its stdout dropped
(cd "$S/probe" && env PATH="/usr/bin:/bin:$S/bin" /bin/sh -c "${COMMANDS[0]}" 2>&1 >/dev/null) \
  >"$S/want.err"
grep -q 'QSORT' "$S/want.err" || fail "the shell gave no message: $(cat "$S/want.err")"
order_diagnosis 1 "$S" >>"$S/want.err"
run_ranklist "$S" "$S/bin/ranklist"
expect_status 5 $?
{
  printf '%s' "$BANNER"
  echo_lines 1 "${SCAN_ORDER[@]}"
  report "Illegal function call" 0005:0015
} >"$S/want.out"
expect_file_bytes "$S/out" "$S/want.out"
expect_file_bytes "$S/err" "$S/want.err"
work_lines "${SCAN_ORDER[@]}" >"$S/want.prn"
expect_file_bytes "$S/USERTEMP.PRN" "$S/want.prn"
rm "$S/want.out" "$S/want.err" "$S/want.prn"
expect_nothing_new "$S" "$before"

# Sorters whose result is not in the pass's order: the pass echoes what it
# read, then the run stops at 0005:00p5 with the old bulletins in place and
# the work file as the sorter left it. Each case: pass|what the pass reads|
# script body. The full disk is the bundled sorter under a file size limit,
# its temporary file's write refused (SIGXFSZ ignored, so the write fails).
REVERSED_DOWNLOADS=()
for ((i = 19; i >= 0; i--)); do REVERSED_DOWNLOADS+=("${BY_DOWNLOADS[i]}"); done
cases=(
  "1|SCAN_ORDER|exit 0"
  "1|SCAN_ORDER|trap '' XFSZ; ulimit -f 1; exec \"$REAL_BIN/QSORT\" \"\$@\""
  "2|BY_CALLS|exec \"$REAL_BIN/QSORT\" \"\$1\" /-1:5"
  "3|REVERSED_DOWNLOADS|[ \"\$2\" = /-30:5 ] && exec \"$REAL_BIN/QSORT\" \"\$1\" /+30:5; exec \"$REAL_BIN/QSORT\" \"\$@\""
)
for entry in "${cases[@]}"; do
  IFS='|' read -r pass order body <<<"$entry"
  scenario "a sorter whose pass $pass is out of order: $body"
  write_board "$S" 20
  old_bulletins "$S"
  own_sorter "$S" "$body"
  before=$(new_listing "$S")
  run_ranklist "$S" "$BIN/ranklist" PATH="$S/sorter:/usr/bin:/bin"
  expect_status 5 $?
  declare -n read_order=$order
  {
    printf '%s' "$BANNER"
    [ "$pass" -gt 1 ] && echo_lines 1 "${BY_CALLS[@]}"
    [ "$pass" -gt 2 ] && echo_lines 2 "${BY_UPLOADS[@]}"
    echo_lines "$pass" "${read_order[@]}"
    report "Illegal function call" "0005:00${pass}5"
  } >"$S/want.out"
  expect_file_bytes "$S/out" "$S/want.out"
  case $body in
    *XFSZ*)
      grep -q QSORT "$S/err" || fail "the sorter said nothing of its failure"
      [ "$(tail -n 1 "$S/err")" = "$(order_diagnosis "$pass" "$S")" ] ||
        fail "diagnosis: $(tail -n 1 "$S/err")"
      ;;
    *) expect_bytes "$S/err" '%s\n' "$(order_diagnosis "$pass" "$S")" ;;
  esac
  work_lines "${read_order[@]}" >"$S/want.prn"
  expect_file_bytes "$S/USERTEMP.PRN" "$S/want.prn"
  unset -n read_order
  rm "$S/want.out" "$S/want.prn"
  expect_nothing_new "$S" "$before"
done

# A sorter of the sysop's own may write lines of its own: in order, and no lower
# than the lines the scan wrote (here none qualify: every user is new), they are
# ranked. Its file has keys of bytes from 128, ties,
# a NUL inside a key and one inside a name (both dropped as the lines are
# read; the raw bytes would be out of order), lines that end inside the keys
# (a key cut short ranks below the whole one) and an end-of-file mark inside
# line 20. The same file with two lines swapped is refused.
own_line() {  # CALLS UPLOADS DOWNLOADS NAME: keys in columns 1, 16 and 30, the name at 43
  printf '%5s%10s%5s%9s%5s%8s%s\r\n' "$1" '' "$2" '' "$3" '' "$4"
}
own_file() {  # SWAP: 1 swaps lines 18 and 19
  local k count
  own_line $'\xff\xfe\x80AB' $'\xff\xfe\x80AB' $'\xff\xfe\x80AB' 'High Bytes of the Sysop'
  for ((k = 2; k <= 15; k++)); do
    count=$((9000 - 100 * k))
    [ "$k" = 5 ] && count=8600  # the same as line 4
    own_line "$count" "$count" "$count" "Own Line $k of the sorter"
  done
  printf '  500%10s  500%9s  500%8sNul\0Inside Name\r\n' '' '' ''
  printf '  \000400%10s  400%9s  400%8sNul In Key\r\n' '' '' ''
  if [ "$1" = 1 ]; then printf '  200%10s  200\r\n' ''; fi
  printf '  300%10s  300%9s  30\r\n' '' ''
  if [ "$1" != 1 ]; then printf '  200%10s  200\r\n' ''; fi
  printf '  1\03299999 never read\r\n'
}
own_echo() {  # PASS [SWAP]: the echo lines of own_file
  local pass=$1 k count key
  printf 'High Bytes of the Sy\xff\xfe\x80AB\r\n'
  for ((k = 2; k <= 15; k++)); do
    count=$((9000 - 100 * k))
    [ "$k" = 5 ] && count=8600
    printf '%-20.20s%5s\r\n' "Own Line $k of the sorter" "$count"
  done
  printf 'NulInside Name  500\r\nNul In Key  400\r\n'
  key=("" "  200" "  200" "")
  [ "${2:-0}" = 1 ] && printf '%s\r\n' "${key[pass]}"
  key=("" "  300" "  300" "  30")
  printf '%s\r\n' "${key[pass]}"
  key=("" "  200" "  200" "")
  [ "${2:-0}" = 1 ] || printf '%s\r\n' "${key[pass]}"
  key=("" "  1" "" "")
  printf '%s\r\n' "${key[pass]}"
}
for swap in 0 1; do
  scenario "a sorter of its own writes its own lines (swapped: $swap)"
  write_board "$S" 20
  for ((i = 0; i < 20; i++)); do
    user_record --fill '\356' "NEW USER $i" 9999 9999 9999 "Springfield, IL"
  done >"$S/USERS.DAT"
  old_bulletins "$S"
  own_file "$swap" >"$S/own.prn"
  own_sorter "$S" "cp \"$S/own.prn\" \"\$1\""
  before=$(new_listing "$S")
  run_ranklist "$S" "$BIN/ranklist" PATH="$S/sorter:/usr/bin:/bin"
  status=$?
  if [ "$swap" = 0 ]; then
    expect_bytes "$S/err" ''
  else
    expect_bytes "$S/err" '%s\n' "$(order_diagnosis 1 "$S")"
  fi
  expect_file_bytes "$S/USERTEMP.PRN" "$S/own.prn"
  if [ "$swap" = 0 ]; then
    expect_status 0 "$status"
    {
      printf '%s' "$BANNER"
      own_echo 1
      own_echo 2
      own_echo 3
    } >"$S/want.out"
    expect_start "$S/out" "$S/want.out"
    grep -q 'High Bytes of the Sy' "$S/BLT" || fail "the new bulletin does not rank the sorter's lines"
  else
    expect_status 5 "$status"
    {
      printf '%s' "$BANNER"
      own_echo 1 1
      report "Illegal function call" 0005:0015
    } >"$S/want.out"
    expect_file_bytes "$S/out" "$S/want.out"
    rm "$S/want.out"
    expect_nothing_new "$S" "$before"
  fi
done

# Sorters whose twenty lines are in order but not the top twenty: the pass
# checks them against the greatest counts the scan wrote. The board: twenty
# users who share the smallest counts (0) and twenty above them, all distinct;
# with ORDERED, twenty in order followed by one above them all. Each case:
# board|status|script body (the bundled sorter is $REAL_BIN/QSORT).
shared_board() {  # FOLDER [ORDERED]
  local i
  for ((i = 0; i < 40; i++)); do
    if [ -n "${2:-}" ]; then
      [ "$i" -le 20 ] || break
      [ "$i" = 20 ] && user_record --fill '\356' "Caller Above All" 9000 32000 900 "Reno, NV" && break
      user_record --fill '\356' "Ordered Caller $i" $((2000 - 50 * i)) $((30000 - 1000 * i)) \
        $((500 - 20 * i)) "Reno, NV"
    elif [ "$i" -lt 20 ]; then
      user_record --fill '\356' "Quiet Caller $i" 0 0 0 "Reno, NV"
    else
      user_record --fill '\356' "Busy Caller $i" $((100 * i)) $((200 * i)) $((30 * i)) "Reno, NV"
    fi
  done >"$1/USERS.DAT"
  board_config 'Top Board' BLT users.dat >"$1/RANKLIST.CFG"
}
cases=(
  "shared|5|exec \"$REAL_BIN/QSORT\" \"\$1\" \"/+\${2#/-}\""
  "ordered|5|exit 0"
  "shared|5|\"$REAL_BIN/QSORT\" \"\$@\" && tail -n +2 \"\$1\" >\"\$1.own\" && mv \"\$1.own\" \"\$1\""
  "shared|0|\"$REAL_BIN/QSORT\" \"\$@\" && { printf '%5s%10s%5s%9s%5s%8s%s\\r\\n' 9999 '' 9999 '' 9999 '' 'Sysop Own Line'; cat \"\$1\"; } >\"\$1.own\" && mv \"\$1.own\" \"\$1\""
)
for entry in "${cases[@]}"; do
  IFS='|' read -r board status body <<<"$entry"
  scenario "the top twenty checked, $board board: $body"
  board_arg=() && [ "$board" = ordered ] && board_arg=(ordered)
  shared_board "$S" "${board_arg[@]}"
  old_bulletins "$S"
  own_sorter "$S" "$body"
  before=$(new_listing "$S")
  run_ranklist "$S" "$BIN/ranklist" PATH="$S/sorter:/usr/bin:/bin"
  expect_status "$status" $?
  if [ "$status" = 0 ]; then
    expect_bytes "$S/err" ''
    grep -q 'Sysop Own Line.*9999' "$S/BLT" || fail "the sorter's own line is not ranked"
  else
    report "Illegal function call" 0005:0015 >"$S/want.tail"
    tail -c "$(stat -c %s "$S/want.tail")" "$S/out" >"$S/got.tail"
    expect_file_bytes "$S/got.tail" "$S/want.tail"
    expect_bytes "$S/err" '%s\n' "$(order_diagnosis 1 "$S")"
    rm "$S/want.tail" "$S/got.tail"
    expect_nothing_new "$S" "$before"
  fi
done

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
  own_sorter "$S" "$body"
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
