#!/usr/bin/env bash
# The run as a whole: configuration failures before the banner, exit statuses,
# and the closing line on a terminal.
source "$(dirname "$0")/lib.sh" "$1"

scenario "no configuration file"
(cd "$S" && "$BIN/ranklist" >out 2>err </dev/null)
expect_status 53 $?
expect_bytes "$S/out" '\r\nFile not found in module RANKLIST at address 0002:0001\r\n'
expect_diagnosis "$S/err"

scenario "three-line configuration"
printf 'Title\r\nSysop\r\nB5\r\n' >"$S/RANKLIST.CFG"
guard_files "$S/RANKLIST.CFG"
(cd "$S" && "$BIN/ranklist" >out 2>err </dev/null)
expect_status 62 $?
expect_bytes "$S/out" '\r\nInput past end of file in module RANKLIST at address 0002:0005\r\n'
check_guarded

scenario "bad configurations stop before the banner and change nothing"
# The folder's entries and its own times, to the nanosecond; not "..", whose times change
# whenever the scratch folder around it gains a file.
folder_listing() {
  ls -la --time-style=full-iso "$S" | grep -v ' \.\.$' | sort
}
check_config() {  # want_status want_message printf-format-of-config
  local want=$1 message=$2 location=$3
  shift 3
  rm -rf "$S"/*
  # shellcheck disable=SC2059
  printf "$@" >"$S/RANKLIST.CFG"
  guard_files "$S/RANKLIST.CFG"
  local before
  before=$(folder_listing)
  (cd "$S" && "$BIN/ranklist" >"$SCRATCH/out" 2>/dev/null </dev/null)
  expect_status "$want" $?
  expect_bytes "$SCRATCH/out" "\r\n$message in module RANKLIST at address $location\r\n"
  check_guarded
  [ "$before" = "$(folder_listing)" ] || fail "folder changed for: $message"
}
check_config 62 "Input past end of file" 0002:0002 ''
check_config 62 "Input past end of file" 0002:0003 'a\nb\nc\nd\n'
check_config 62 "Input past end of file" 0002:0005 'a\r\nb\r\nc\r\n\032d\r\n'
check_config 62 "Input past end of file" 0002:0004 'a\r\n\0b\0\r\n'
check_config 14 "Out of string space" 0002:0002 "%040000d\r\nb\r\nc\r\nd\r\n" 0

scenario "configuration folder and unreadable configuration"
mkdir "$S/RANKLIST.CFG"
(cd "$S" && "$BIN/ranklist" >out 2>/dev/null </dev/null)
expect_status 75 $?
expect_bytes "$S/out" '\r\nPath/File access error in module RANKLIST at address 0002:0001\r\n'
rmdir "$S/RANKLIST.CFG"
printf 'a\r\nb\r\nc\r\nd\r\n' >"$S/RANKLIST.CFG"
chmod 000 "$S/RANKLIST.CFG"
(cd "$S" && as_nobody "$BIN/ranklist" >"$SCRATCH/nobody.out" 2>/dev/null </dev/null)
expect_status 75 $?
expect_bytes "$SCRATCH/nobody.out" '\r\nPath/File access error in module RANKLIST at address 0002:0001\r\n'

scenario "empty user file path stops after the banner"
printf 'Title\r\nSysop\r\nB5\r\n\r\n' >"$S/RANKLIST.CFG"
(cd "$S" && "$BIN/ranklist" >out 2>/dev/null </dev/null)
expect_status 52 $?
expect_bytes "$S/out" '%s\r\n\r\n%s\r\n\r\nWorking, Please wait...\r\n\r\nBad file name or number in module RANKLIST at address 0004:0002\r\n' \
  "ranklist 1.0 - Top User Bulletin maker for BBS sysops." \
  "For help type: man ranklist, or ranklist --help"

scenario "a reader that goes away does not cut the bulletin short"
make_board "$S" --count 200 --users USERS
(cd "$S" && "$BIN/ranklist" 2>"$SCRATCH/pipe.err" </dev/null | head -c 10 >/dev/null; exit "${PIPESTATUS[0]}")
expect_status 0 $?
[ "$(wc -c <"$S/BLT5")" = $((1588 + 5)) ] || fail "plain bulletin is $(wc -c <"$S/BLT5") bytes"
[ "$(wc -c <"$S/BLT5C")" = $((2240 + 5)) ] || fail "colour bulletin is $(wc -c <"$S/BLT5C") bytes"
expect_bytes "$SCRATCH/pipe.err" ''

# The closing line on a terminal is tested in terminal_test.sh.
scenario "closing line absent when only stdin is redirected"
on_terminal "</dev/null"
expect_bytes "$S/status" '53\n'
[ "$(head -2 "$S/screen.txt")" = $'\nFile not found in module RANKLIST at address 0002:0001' ] ||
  fail "terminal shows: $(cat "$S/screen.txt")"
! grep -q 'Hit any key' "$S/screen.txt" || fail "closing line shown with stdin redirected"

finish
