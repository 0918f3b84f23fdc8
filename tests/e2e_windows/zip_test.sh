#!/bin/bash
# The Windows zip as a sysop gets it: made by scripts/dist_windows.sh, unpacked into
# C:\RANKLIST as its README.TXT says, and its own NIGHTLY.BAT run for a board in C:\BBS (the
# wine prefix's drive C:), from another folder:
#   bash tests/e2e_windows/zip_test.sh WINDOWS_BIN_DIR [NATIVE_BIN_DIR]
source "$(dirname "$0")/wine_lib.sh" "$1" "${2:-}"
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
DRIVE_C="$WINEPREFIX/drive_c"
NAMES="LICENSE.TXT NIGHTLY.BAT QSORT.exe RANKLIST.CFG README.TXT mkusers.exe ranklist.css ranklist.exe ranklist.schema.json"

scenario "the zip holds the programs and the texts, with no folder around them"
zip=$(bash "$ROOT/scripts/dist_windows.sh" "$WIN_BIN/.." "$S" | tail -n 1)
[ -f "$zip" ] || fail "no zip made"
expect_bytes <(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ') '%s ' $NAMES
rm -rf "$DRIVE_C/RANKLIST" "$DRIVE_C/BBS"
mkdir -p "$DRIVE_C/RANKLIST" "$DRIVE_C/BBS"
unzip -q "$zip" -d "$DRIVE_C/RANKLIST" || fail "unzip"

scenario "the texts are for Notepad and cmd, and speak of what Windows has"
for text in README.TXT RANKLIST.CFG NIGHTLY.BAT LICENSE.TXT ranklist.schema.json ranklist.css; do
  file="$DRIVE_C/RANKLIST/$text"
  # Every line ends in CR LF, and nothing follows the last one.
  [ "$(grep -c $'\r$' "$file")" = "$(wc -l <"$file")" ] && [ -z "$(tail -c 1 "$file" | tr -d '\n')" ] ||
    fail "$text has a line without CR LF"
done
# Of the source tree's ways: no manual pages, package manager or build tool.
if grep -inE 'man ranklist|\<apt|cmake|make (install|test|windows)|debian' "$DRIVE_C/RANKLIST/README.TXT"; then
  fail "README.TXT speaks of what a Windows machine has not"
fi
expect_bytes "$DRIVE_C/RANKLIST/RANKLIST.CFG" 'My Board\r\nSysop\r\nBLT5\r\nUSERS.DAT\r\n'
grep -qF 'C:\RANKLIST\ranklist.exe -C C:\BBS' "$DRIVE_C/RANKLIST/README.TXT" ||
  fail "README.TXT has no Task Scheduler line with -C"
wine_run "$DRIVE_C/RANKLIST/ranklist.exe" --version >"$S/version" 2>/dev/null
expect_status 0 $?
expect_bytes "$S/version" '%s\r\n' "ranklist 1.0" "Copyright (c) 2026 the ranklist authors" \
  "Released under the MIT License (LICENSE.TXT); it comes with no warranty."
wine_run "$DRIVE_C/RANKLIST/ranklist.exe" '/?' >"$S/help" 2>/dev/null
expect_status 0 $?
[ "$(tail -n 1 "$S/help")" = $'Any other argument is ignored. More: README.TXT beside ranklist.exe\r' ] ||
  fail "help ends: $(tail -n 1 "$S/help")"

# nightly: NIGHTLY.BAT as unpacked, started through cmd from a folder that is not the board's;
# keeps its stdout and stderr in $S/out and $S/err. Wine has no eventcreate: the one found
# on its PATH here (C:\FAKES) keeps its arguments in C:\FAKES\EVENTS.TXT, so that what the
# batch gives the Application event log is seen; only Windows shows the log itself.
mkdir -p "$DRIVE_C/FAKES"
printf '%s\r\n' '@echo %*>>C:\FAKES\EVENTS.TXT' >"$DRIVE_C/FAKES/eventcreate.bat"
# events: what the fake eventcreate was given, its lines without the blanks the command
# line's redirections leave at their end.
events() { sed 's/ *\r$//' "$DRIVE_C/FAKES/EVENTS.TXT"; }
nightly() {
  rm -f "$DRIVE_C/FAKES/EVENTS.TXT"
  (cd "$S" && WINEPATH='C:\FAKES' wine_run cmd /C 'C:\RANKLIST\NIGHTLY.BAT' >"$S/out" 2>"$S/err")
}

scenario "the sample batch ranks a board made as README.TXT says"
cp "$DRIVE_C/RANKLIST/RANKLIST.CFG" "$DRIVE_C/BBS/"
(cd "$DRIVE_C/BBS" && wine_run 'C:\RANKLIST\mkusers.exe' USERS.DAT) || fail "mkusers.exe"
nightly
expect_status 0 $?
expect_bytes "$S/err" ''
expect_exists "$DRIVE_C/BBS/BLT5"
expect_exists "$DRIVE_C/BBS/BLT5C"
expect_exists "$DRIVE_C/BBS/LASTRUN.TXT"
[ ! -s "$DRIVE_C/BBS/RANKLIST.LOG" ] || fail "RANKLIST.LOG after a complete run: $(cat "$DRIVE_C/BBS/RANKLIST.LOG")"
if native_or_note; then
  mkdir -p "$S/native"
  "$NATIVE_BIN/mkusers" "$S/native/USERS.DAT"
  cp "$DRIVE_C/RANKLIST/RANKLIST.CFG" "$S/native/"
  (cd "$S/native" && PATH=/usr/bin:/bin "$NATIVE_BIN/ranklist" >"$S/native/out")
  expect_status 0 $?
  for file in BLT5 BLT5C; do expect_file_bytes "$DRIVE_C/BBS/$file" "$S/native/$file"; done
  expect_file_bytes "$DRIVE_C/BBS/LASTRUN.TXT" "$S/native/out"
fi

[ ! -e "$DRIVE_C/FAKES/EVENTS.TXT" ] || fail "an event after a complete run"

WHY="ranklist: there is no RANKLIST.CFG in C:\\BBS: run ranklist in the board's folder (cd there first, or give it with -C DIR)"
scenario "a failed night: the batch passes the status on and logs it, with its date"
rm "$DRIVE_C/BBS/RANKLIST.CFG"
cp "$DRIVE_C/BBS/BLT5" "$S/BLT5.before"
nightly
expect_status 53 $?
expect_file_bytes "$DRIVE_C/BBS/BLT5" "$S/BLT5.before"
tail -n 1 "$DRIVE_C/BBS/LASTRUN.TXT" | grep -q '^File not found in module RANKLIST at address 0002:0001' ||
  fail "LASTRUN.TXT ends: $(tail -n 1 "$DRIVE_C/BBS/LASTRUN.TXT")"
[ ! -e "$DRIVE_C/BBS/LASTRUN.NEW" ] || fail "LASTRUN.NEW is left"
# A date, a time, then the failure.
grep -qF " ranklist failed with status 53: $WHY" "$DRIVE_C/BBS/RANKLIST.LOG" &&
  grep -q '^[0-9][0-9/.-]* [0-9][0-9:.,]*.* ranklist failed' "$DRIVE_C/BBS/RANKLIST.LOG" ||
  fail "RANKLIST.LOG: $(cat "$DRIVE_C/BBS/RANKLIST.LOG")"
grep -qF "ranklist failed with status 53: $WHY" "$S/err" || fail "stderr: $(cat "$S/err")"
events >"$S/events"
expect_bytes "$S/events" '%s\n' "/L APPLICATION /T ERROR /SO RANKLIST /ID 1 /D \"ranklist failed with status 53 in C:\\BBS; its line: $(wine_run cmd /C 'echo %TEMP%' 2>/dev/null | tr -d '\r')\\RANKLIST.ERR\""
grep -rqF "$WHY" "$DRIVE_C/users" --include=RANKLIST.ERR || fail "no RANKLIST.ERR in the TEMP folder"

scenario "no BOARD folder: the batch says so where Windows keeps it"
sed -i 's/^set BOARD=C:\\BBS\r$/set BOARD=C:\\NOBOARD\r/' "$DRIVE_C/RANKLIST/NIGHTLY.BAT"
grep -q '^set BOARD=C:\\NOBOARD' "$DRIVE_C/RANKLIST/NIGHTLY.BAT" || fail "BOARD line not changed"
nightly
expect_status 1 $?
grep -qF 'NIGHTLY.BAT failed with status 1: there is no folder C:\NOBOARD' "$S/err" ||
  fail "stderr: $(cat "$S/err")"
events >"$S/events"
expect_bytes "$S/events" '%s\n' '/L APPLICATION /T ERROR /SO RANKLIST /ID 1 /D "NIGHTLY.BAT failed with status 1 in C:\NOBOARD"'

# C:\RANKLIST and C:\BBS belong to this test alone: gone once it has passed.
[ -s "$FAILED" ] || rm -rf "$DRIVE_C/RANKLIST" "$DRIVE_C/BBS" "$DRIVE_C/FAKES"
finish
