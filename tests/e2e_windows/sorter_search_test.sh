#!/bin/bash
# Which QSORT ranklist.exe runs: never one dropped into the board folder (cmd.exe looks in the
# current folder first, and the board folder is current), the bundled one beside ranklist.exe
# or a sysop's own on PATH; a failed order check names the one found:
#   bash tests/e2e_windows/sorter_search_test.sh WINDOWS_BIN_DIR [NATIVE_BIN_DIR]
source "$(dirname "$0")/wine_lib.sh" "$1" "${2:-}"

# planted DIR: a QSORT.BAT in DIR that leaves DIR/MARKER when it runs, and sorts nothing.
planted() {
  printf '@echo ran %%*>>"%%~dp0MARKER"\r\n' >"$1/QSORT.BAT"
}
# native_bulletins: the native build's bulletins of the same board, in $S/native.
native_bulletins() {
  board "$S/native"
  nrun "$S/native"
  expect_status 0 $?
}

scenario "a QSORT.BAT in the board folder never runs"
# "." first on PATH names the board folder too: an element found from the current folder is
# not searched either.
board "$S/win"
planted "$S/win"
wrun "$S/win" 'PATH=.;%PATH%'
expect_status 0 $?
expect_missing "$S/win/MARKER"
if native_or_note; then
  native_bulletins
  for file in BLT5 BLT5C out; do expect_file_bytes "$S/win/$file" "$S/native/$file"; done
fi

scenario "a sysop's own sorter on PATH serves, with the current folder kept out of its searches"
# It records the environment it was given, then hands its work to the bundled sorter.
mkdir -p "$S/own dir (x86)"
bundled=$(winepath -w "$WIN_BIN/QSORT.exe" 2>/dev/null)
printf '@set NoDefaultCurrentDirectoryInExePath>>"%%~dp0ENV"\r\n@"%s" %%*\r\n' "$bundled" \
  >"$S/own dir (x86)/QSORT.BAT"
own=$(winepath -w "$S/own dir (x86)" 2>/dev/null)
board "$S/win"
planted "$S/win"
wrun "$S/win" "PATH=C:\\windows\\system32;$own"
expect_status 0 $?
expect_missing "$S/win/MARKER"
expect_bytes "$S/own dir (x86)/ENV" 'NoDefaultCurrentDirectoryInExePath=1\r\n%.0s' 1 2 3
if native_or_note; then
  native_bulletins
  for file in BLT5 BLT5C out; do expect_file_bytes "$S/win/$file" "$S/native/$file"; done
fi

scenario "a sorter that leaves the order is named by the diagnosis"
mkdir -p "$S/own"
printf '@rem sorts nothing\r\n' >"$S/own/QSORT.CMD"
own=$(winepath -w "$S/own" 2>/dev/null)
board "$S/win"
wrun "$S/win" "PATH=C:\\windows\\system32;$own"
expect_status 5 $?
expect_diagnosis "$S/win/err"
grep -qiF "; the QSORT found on PATH is $own\\QSORT.CMD" "$S/win/err" ||
  fail "the sorter is not named: $(cat "$S/win/err")"
tail -c 80 "$S/win/out" | grep -q 'Illegal function call in module RANKLIST at address 0005:0015' ||
  fail "report: $(tail -n 1 "$S/win/out")"

finish
