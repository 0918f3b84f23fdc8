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
# keeps its stdout and stderr in $S/out and $S/err.
nightly() {
  (cd "$S" && wine_run cmd /C 'C:\RANKLIST\NIGHTLY.BAT' >"$S/out" 2>"$S/err")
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

scenario "a failed night: the batch passes the status on and logs it"
rm "$DRIVE_C/BBS/RANKLIST.CFG"
cp "$DRIVE_C/BBS/BLT5" "$S/BLT5.before"
nightly
expect_status 53 $?
expect_file_bytes "$DRIVE_C/BBS/BLT5" "$S/BLT5.before"
tail -n 1 "$DRIVE_C/BBS/LASTRUN.TXT" | grep -q '^File not found in module RANKLIST at address 0002:0001' ||
  fail "LASTRUN.TXT ends: $(tail -n 1 "$DRIVE_C/BBS/LASTRUN.TXT")"
grep -q 'ranklist failed with status 53, screen in LASTRUN.TXT' "$DRIVE_C/BBS/RANKLIST.LOG" ||
  fail "RANKLIST.LOG: $(cat "$DRIVE_C/BBS/RANKLIST.LOG")"

# C:\RANKLIST and C:\BBS belong to this test alone: gone once it has passed.
[ -s "$FAILED" ] || rm -rf "$DRIVE_C/RANKLIST" "$DRIVE_C/BBS"
finish
