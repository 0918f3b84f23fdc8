#!/bin/bash
# End-to-end tests of QSORT.exe and mkusers.exe under wine:
#   bash tests/e2e_windows/qsort_test.sh WINDOWS_BIN_DIR [NATIVE_BIN_DIR]
source "$(dirname "$0")/wine_lib.sh" "$1" "${2:-}"

USAGE='usage: QSORT FILE /[+|-]S:L [/[+|-]S:L ...]'

# work_lines N SEED: N work lines of 110 bytes (calls 1-5, uploads 15-20, downloads 29-34,
# name 43-73, CR LF) with many equal counts, so the order of ties shows.
work_lines() {
  awk -v n="$1" -v seed="$2" 'BEGIN { srand(seed); for (i = 0; i < n; i++)
    printf "%5d%9s%6d%8s%6d%8s%-31s%11s%-24s\r\n", int(rand() * 50), "", int(rand() * 20) - 1,
      "", int(rand() * 300), "", "USER " i, "", "SPRINGFIELD, IL" }'
}

# wsort ARGS...: runs QSORT.exe in $S, keeping stdout and stderr in $S/out and $S/err.
wsort() {
  (cd "$S" && wine_run "$WIN_BIN/QSORT.exe" "$@" >"$S/out" 2>"$S/err")
}

# left_temporaries: the temporary files QSORT left in $S.
left_temporaries() {
  find "$S" -maxdepth 1 -name '.QSORT.*' | wc -l
}

scenario "the three passes, as the native QSORT sorts them"
work_lines 3000 11 >"$S/USERTEMP.PRN"
cp "$S/USERTEMP.PRN" "$S/native.prn"
for key in /-1:5 /-16:5 /-30:5; do
  wsort USERTEMP.PRN "$key"
  expect_status 0 $?
  expect_bytes "$S/out" ''
  expect_bytes "$S/err" ''
  if native_or_note; then
    "$NATIVE_BIN/QSORT" "$S/native.prn" "$key"
    expect_file_bytes "$S/USERTEMP.PRN" "$S/native.prn"
  fi
done
# Sorted on downloads, greatest first, after the other two passes.
cut -c 29-34 "$S/USERTEMP.PRN" | sort -c -r -n || fail "not sorted on downloads"
[ "$(left_temporaries)" = 0 ] || fail "temporary files left"

scenario "FILE held open by another program"
# With every sharing, as ranklist holds the previous read-back: the sort must land (wine
# refuses the move, so this is the in-place write); without write sharing it cannot, and
# QSORT says so and leaves FILE.
work_lines 500 5 >"$S/F"
work_lines 500 5 >"$S/want"
(cd "$S" && LC_ALL=C sort -s -r -k1.1,1.5 want >want.sorted) && mv "$S/want.sorted" "$S/want"
for sharing in rwd rw; do
  work_lines 500 5 >"$S/F"
  hold F "$sharing"
  wsort F /-1:5
  expect_status 0 $?
  expect_bytes "$S/err" ''
  release
  expect_file_bytes "$S/F" "$S/want"
  [ "$(left_temporaries)" = 0 ] || fail "temporary files left ($sharing)"
done
work_lines 500 5 >"$S/F"
cp "$S/F" "$S/before"
hold F r
wsort F /-1:5
expect_status 1 $?
expect_bytes "$S/err" 'QSORT: F: cannot replace the file: Permission denied\n'
release
expect_file_bytes "$S/F" "$S/before"
[ "$(left_temporaries)" = 0 ] || fail "temporary files left (r)"

scenario "reports as on every host"
wsort USERTEMP.PRN /-1:5
expect_status 1 $?
expect_bytes "$S/err" 'QSORT: USERTEMP.PRN: No such file or directory\n'
printf 'b\r\na\r\n' >"$S/F"
wsort F /0:5
expect_status 2 $?
expect_bytes "$S/err" '%s\n' "QSORT: bad key '/0:5'; $USAGE"
expect_bytes "$S/F" 'b\r\na\r\n'
mkdir "$S/DIR"
wsort DIR /1:1
expect_status 1 $?
expect_bytes "$S/err" 'QSORT: DIR: not a regular file\n'

scenario "names in other letters and in code page 437"
printf 'b\r\na\r\n' >"$S/usertemp.prn"
wsort USERTEMP.PRN /1:1
expect_status 0 $?
expect_bytes "$S/usertemp.prn" 'a\r\nb\r\n'
# "TÄST" is the bytes 54 8E 53 54 in code page 437; wine shows the host the name in UTF-8.
printf 'b\r\na\r\n' >"$S/TÄST.PRN"
wsort 'TÄST.PRN' /-1:1
expect_status 0 $?
expect_bytes "$S/TÄST.PRN" 'b\r\na\r\n'
printf 'y\r\nz\r\n' >"$S/TÄST.PRN"
wsort 'TÄST.PRN' /-1:1
expect_status 0 $?
expect_bytes "$S/TÄST.PRN" 'z\r\ny\r\n'
[ "$(ls -A "$S" | tr '\n' ' ')" = "TÄST.PRN err out usertemp.prn " ] || fail "files: $(ls -A "$S")"

scenario "mkusers writes the native build's bytes"
(cd "$S" && wine_run "$WIN_BIN/mkusers.exe" --count 700 --seed 42 USERS.DAT >"$S/out" 2>"$S/err")
expect_status 0 $?
expect_bytes "$S/err" ''
[ "$(stat -c %s "$S/USERS.DAT")" = $((700 * 128)) ] || fail "USERS.DAT is not 700 records"
(cd "$S" && wine_run "$WIN_BIN/mkusers.exe" --help >"$S/help" 2>&1)
expect_status 0 $?
if native_or_note; then
  "$NATIVE_BIN/mkusers" --count 700 --seed 42 "$S/native.dat"
  expect_file_bytes "$S/USERS.DAT" "$S/native.dat"
  "$NATIVE_BIN/mkusers" --help >"$S/native.help"
  expect_file_bytes "$S/help" "$S/native.help"
fi

finish
