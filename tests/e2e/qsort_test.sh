#!/bin/bash
# End-to-end tests of the bundled sorter: bash tests/e2e/qsort_test.sh BIN_DIR
source "$(dirname "$0")/lib.sh" "$1"

USAGE='usage: QSORT FILE /[+|-]S:L [/[+|-]S:L ...]'

# work_line NAME: prints one 110-byte work line (calls 1-5, uploads 15-20, downloads 29-34,
# name 43-73, extra text 85-108, CR LF) for one of the users below.
work_line() {
  local calls uploads downloads
  case $1 in
    ALICE) calls=120 uploads=15 downloads=40 ;;
    BOB) calls=95 uploads=15 downloads=300 ;;
    CAROL) calls=120 uploads=0 downloads=7 ;;
    DAVE) calls=7 uploads=210 downloads=40 ;;
    ERIN) calls=12345 uploads=-1 downloads=0 ;;
  esac
  printf '%5s%9s%6s%8s%6s%8s%-31s%11s%-24s\r\n' "$calls" '' "$uploads" '' "$downloads" '' \
    "$1 SAMPLE" '' 'SPRINGFIELD, IL'
}

# work_file NAME...: the work lines of the users, in that order.
work_file() {
  local name
  for name in "$@"; do work_line "$name"; done
}

# sorts QSORT_ARGS...: runs QSORT in $S, keeping stdout and stderr in $S/out and $S/err.
sorts() {
  (cd "$S" && "$BIN/QSORT" "$@" >"$S/out" 2>"$S/err")
}

scenario "the three passes of a run"
work_file ALICE BOB CAROL DAVE ERIN >"$S/USERTEMP.PRN"
# Each pass sorts the previous pass's result; ties keep that order. Bytes decide, so the
# uploads text "   -1" sorts above "    0" (a minus sign is above a blank).
for pass in "/-1:5 ERIN ALICE CAROL BOB DAVE" "/-16:5 DAVE ALICE BOB ERIN CAROL" \
  "/-30:5 BOB DAVE ALICE CAROL ERIN"; do
  read -r key order <<<"$pass"
  sorts USERTEMP.PRN "$key"
  expect_status 0 $?
  # shellcheck disable=SC2086
  work_file $order >"$S/want"
  expect_file_bytes "$S/USERTEMP.PRN" "$S/want"
  expect_bytes "$S/out" ''
  expect_bytes "$S/err" ''
done
[ "$(ls -A "$S")" = "$(printf 'USERTEMP.PRN\nerr\nout\nwant')" ] || fail "files left: $(ls -A "$S")"

scenario "several keys, smallest first, end-of-file mark kept"
printf 'b2\r\na9\r\nb1\r\na1\r\n\032tail' >"$S/F"
sorts F /1:1 /-2:1
expect_status 0 $?
expect_bytes "$S/F" 'a9\r\na1\r\nb2\r\nb1\r\n\032tail'

scenario "missing file"
sorts USERTEMP.PRN /-1:5
expect_status 1 $?
expect_bytes "$S/err" 'QSORT: USERTEMP.PRN: No such file or directory\n'
expect_missing "$S/USERTEMP.PRN"

scenario "bad arguments"
work_file BOB ALICE >"$S/USERTEMP.PRN"
cp "$S/USERTEMP.PRN" "$S/before"
for args in "/0:5|bad key '/0:5'" "/1:0|bad key '/1:0'" "/x|bad key '/x'" "/-1:5x|bad key '/-1:5x'" \
  "/1:99999999999|bad key '/1:99999999999'" "|no sort key" "OTHER /1:5|more than one file name ('USERTEMP.PRN' and 'OTHER')"; do
  message=${args#*|}
  # shellcheck disable=SC2086
  sorts USERTEMP.PRN ${args%%|*}
  expect_status 2 $?
  expect_bytes "$S/err" '%s\n' "QSORT: $message; $USAGE"
  expect_file_bytes "$S/USERTEMP.PRN" "$S/before"
done
sorts /-1:5
expect_status 2 $?
expect_bytes "$S/err" '%s\n' "QSORT: no file name; $USAGE"

scenario "folder not writable"
mkdir "$S/locked"
work_file BOB ALICE >"$S/locked/USERTEMP.PRN"
cp "$S/locked/USERTEMP.PRN" "$S/before"
chmod 555 "$S/locked"
chmod 644 "$S/locked/USERTEMP.PRN"
(cd "$S/locked" && as_nobody "$BIN/QSORT" USERTEMP.PRN /-1:5 >"$S/out" 2>"$S/err")
expect_status 1 $?
expect_bytes "$S/err" 'QSORT: USERTEMP.PRN: cannot create a temporary file: Permission denied\n'
expect_file_bytes "$S/locked/USERTEMP.PRN" "$S/before"
[ "$(ls -A "$S/locked")" = USERTEMP.PRN ] || fail "files left: $(ls -A "$S/locked")"

scenario "symbolic link"
mkdir "$S/data"
work_file DAVE ERIN >"$S/data/REAL.PRN"
ln -s data/REAL.PRN "$S/USERTEMP.PRN"
sorts USERTEMP.PRN /-1:5
expect_status 0 $?
[ -L "$S/USERTEMP.PRN" ] && [ "$(readlink "$S/USERTEMP.PRN")" = data/REAL.PRN ] ||
  fail "the link was not kept"
work_file ERIN DAVE >"$S/want"
expect_file_bytes "$S/data/REAL.PRN" "$S/want"
[ "$(ls -A "$S/data")" = REAL.PRN ] || fail "files left: $(ls -A "$S/data")"

scenario "file mode kept"
for mode in 640 444 600; do
  work_file DAVE ERIN >"$S/M$mode"
  chmod "$mode" "$S/M$mode"
  sorts "M$mode" /-1:5
  expect_status 0 $?
  [ "$(stat -c %a "$S/M$mode")" = "$mode" ] || fail "mode $(stat -c %a "$S/M$mode"), expected $mode"
  work_file ERIN DAVE >"$S/want"
  expect_file_bytes "$S/M$mode" "$S/want"
done

scenario "empty and one-line files"
: >"$S/EMPTY"
sorts EMPTY /-1:5
expect_status 0 $?
expect_bytes "$S/EMPTY" ''
work_line ALICE >"$S/ONE"
cp "$S/ONE" "$S/want"
sorts ONE /-1:5
expect_status 0 $?
expect_file_bytes "$S/ONE" "$S/want"
printf 'no line end' >"$S/BARE"
sorts BARE /1:3
expect_status 0 $?
expect_bytes "$S/BARE" 'no line end'
expect_bytes "$S/err" ''

scenario "FILE in other letters"
# The work file left as usertemp.prn is the one sorted; an entry with a longer name is not
# FILE, and among several in other letters the first in byte order is taken.
work_file BOB ALICE ERIN >"$S/usertemp.prn"
work_file DAVE CAROL >"$S/usertemp.prnold"
cp "$S/usertemp.prnold" "$S/old"
sorts USERTEMP.PRN /-1:5
expect_status 0 $?
expect_bytes "$S/err" ''
work_file ERIN ALICE BOB >"$S/want"
expect_file_bytes "$S/usertemp.prn" "$S/want"
expect_file_bytes "$S/usertemp.prnold" "$S/old"
rm "$S/usertemp.prn"
sorts USERTEMP.PRN /-1:5
expect_status 1 $?
expect_bytes "$S/err" 'QSORT: USERTEMP.PRN: No such file or directory\n'
expect_file_bytes "$S/usertemp.prnold" "$S/old"
mkdir "$S/Work"
work_file DAVE ERIN >"$S/Work/Usertemp.prn"
work_file DAVE ERIN >"$S/Work/usertemp.PRN"
sorts work/USERTEMP.PRN /-1:5
expect_status 0 $?
work_file ERIN DAVE >"$S/want"
expect_file_bytes "$S/Work/Usertemp.prn" "$S/want"
work_file DAVE ERIN >"$S/want"
expect_file_bytes "$S/Work/usertemp.PRN" "$S/want"
[ "$(LC_ALL=C ls -A "$S/Work")" = "$(printf 'Usertemp.prn\nusertemp.PRN')" ] || fail "files left: $(ls -A "$S/Work")"

finish
