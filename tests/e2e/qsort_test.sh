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

scenario "links of another user in a folder others may write"
# A link met while finding FILE (the name itself or a folder on the way) is followed only
# when it belongs to the user running QSORT or to the owner of the folder holding it,
# wherever others may write that folder. Only root can give a link to another user.
if [ "$(id -u)" != 0 ]; then
  echo "note: links of another user need root (chown -h); the refusals are not tried here" >&2
else
  mkdir "$S/outside"
  # case: folder mode|folder owner|link owner|FILE|link to make (name=target)|expected status
  for case in "0777|0|65534|USERTEMP.PRN|USERTEMP.PRN=../outside/REAL|1" \
    "1777|0|65534|USERTEMP.PRN|USERTEMP.PRN=../outside/REAL|1" \
    "0770|0|65534|USERTEMP.PRN|USERTEMP.PRN=../outside/REAL|1" \
    "0777|0|65534|sub/USERTEMP.PRN|sub=../outside|1" \
    "0777|0|0|USERTEMP.PRN|USERTEMP.PRN=../outside/REAL|0" \
    "1777|65534|65534|USERTEMP.PRN|USERTEMP.PRN=../outside/REAL|0" \
    "0755|0|65534|USERTEMP.PRN|USERTEMP.PRN=../outside/REAL|0" \
    "0777|0|0|sub/USERTEMP.PRN|sub=../outside|0"; do
    IFS='|' read -r mode owner linker file link want <<<"$case"
    rm -rf "$S/board"
    mkdir "$S/board"
    work_file DAVE ERIN >"$S/outside/REAL"
    cp "$S/outside/REAL" "$S/outside/USERTEMP.PRN"
    before=$(stat -c %i "$S/outside/REAL"):$(stat -c %i "$S/outside/USERTEMP.PRN")
    ln -s "${link#*=}" "$S/board/${link%%=*}"
    chown -h "$linker" "$S/board/${link%%=*}"
    chown "$owner" "$S/board"
    chmod "$mode" "$S/board"
    (cd "$S/board" && "$BIN/QSORT" "$file" /-1:5 >"$S/out" 2>"$S/err")
    rc=$?
    [ "$rc" = "$want" ] || fail "$case: exit status $rc, expected $want"
    target=$S/outside/REAL
    [ "${link%%=*}" = sub ] && target=$S/outside/USERTEMP.PRN
    if [ "$want" = 0 ]; then
      work_file ERIN DAVE >"$S/want"
      expect_bytes "$S/err" ''
    else
      work_file DAVE ERIN >"$S/want"
      expect_bytes "$S/err" '%s\n' "QSORT: $file: not following $(cd "$S/board" && pwd -P)/${link%%=*}, a link of another user in a folder others may write"
      [ "$(stat -c %i "$S/outside/REAL"):$(stat -c %i "$S/outside/USERTEMP.PRN")" = "$before" ] ||
        fail "$case: a file behind the refused link was replaced"
    fi
    expect_file_bytes "$target" "$S/want"
    [ "$(ls -A "$S/board")" = "${link%%=*}" ] || fail "$case: files left: $(ls -A "$S/board")"
    [ "$(ls -A "$S/outside")" = "$(printf 'REAL\nUSERTEMP.PRN')" ] || fail "$case: files left: $(ls -A "$S/outside")"
  done
fi

scenario "a large file"
# Over a megabyte the new version is placed in the temporary file from several threads (where
# the host has more than one processor for the sort); on one processor it is written in
# order. Both give the order of sort -s, pass after pass.
for _ in $(seq 1 3000); do work_file ALICE BOB CAROL DAVE ERIN; done >"$S/W0"
[ "$(stat -c %s "$S/W0")" -gt 1048576 ] || fail "the large file is not over a megabyte"
one_cpu=()
if command -v taskset >/dev/null && taskset -c 0 true 2>/dev/null; then
  one_cpu=(taskset -c 0)
else
  echo "note: no taskset here; the large file is sorted on every processor only" >&2
fi
for runner in all one; do
  rm -f "$S/LARGE"  # read-only from the round before: only root could copy over it
  cp "$S/W0" "$S/LARGE"
  # A mode that lets nobody write: the sort writes through its own descriptor all the same.
  chmod 444 "$S/LARGE"
  cp "$S/W0" "$S/want"
  for key in 1,5 16,20 30,34; do
    sort_run=("$BIN/QSORT")
    [ "$runner" = one ] && sort_run=("${one_cpu[@]}" "$BIN/QSORT")
    (cd "$S" && "${sort_run[@]}" LARGE "/-${key%,*}:5" >"$S/out" 2>"$S/err")
    expect_status 0 $?
    expect_bytes "$S/err" ''
    LC_ALL=C sort -s -r -t$'\001' -k1."${key%,*}",1."${key#*,}" -o "$S/want" "$S/want"
    expect_file_bytes "$S/LARGE" "$S/want"
    [ "$(stat -c %a "$S/LARGE")" = 444 ] || fail "mode $(stat -c %a "$S/LARGE"), expected 444"
  done
done
[ "$(ls -A "$S")" = "$(printf 'LARGE\nW0\nerr\nout\nwant')" ] || fail "files left: $(ls -A "$S")"

scenario "the temporary file cannot be written"
# A file size limit stops the write of the new version: FILE stays as it was, byte for byte,
# and what was written goes. With SIGXFSZ ignored by the caller and with its default action
# alike (QSORT ignores it itself, so that the write fails instead). A small file is written
# in order, one over a megabyte placed from several threads: each fails the same way.
for _ in $(seq 1 600); do work_file ALICE BOB CAROL DAVE ERIN; done >"$S/small"
for _ in $(seq 1 3000); do work_file ALICE BOB CAROL DAVE ERIN; done >"$S/large"
mkdir "$S/limited"
for size in small large; do
  for ignore in yes no; do
    cp "$S/$size" "$S/limited/USERTEMP.PRN"
    (
      cd "$S/limited" || exit 99
      [ "$ignore" = yes ] && trap '' XFSZ
      ulimit -f 100
      exec "$BIN/QSORT" USERTEMP.PRN /-1:5 >"$S/out" 2>"$S/err"
    )
    rc=$?
    [ "$rc" = 1 ] || fail "$size file, SIGXFSZ ignored by the caller: $ignore: exit status $rc, expected 1"
    expect_bytes "$S/err" 'QSORT: USERTEMP.PRN: cannot write the temporary file: File too large\n'
    expect_file_bytes "$S/limited/USERTEMP.PRN" "$S/$size"
    [ "$(ls -A "$S/limited")" = USERTEMP.PRN ] || fail "files left: $(ls -A "$S/limited")"
  done
done
# A full file system: a small one of its own, where the mount namespace allows one.
if [ "$(id -u)" = 0 ] && unshare --mount --propagation private true 2>/dev/null; then
  mkdir "$S/full"
  for size in small:400k large:2m; do
    unshare --mount --propagation private bash -c '
      mount -t tmpfs -o size="$3" tmpfs "$1/full" || exit 98
      cp "$1/$4" "$1/full/USERTEMP.PRN"
      (cd "$1/full" && "$2/QSORT" USERTEMP.PRN /-1:5 >"$1/out" 2>"$1/err")
      echo $? >"$1/status"
      cmp -s "$1/full/USERTEMP.PRN" "$1/$4" && echo same >"$1/kept"
      ls -A "$1/full" >"$1/left"
      umount "$1/full"' _ "$S" "$BIN" "${size#*:}" "${size%:*}"
    expect_bytes "$S/status" '1\n'
    expect_bytes "$S/err" 'QSORT: USERTEMP.PRN: cannot write the temporary file: No space left on device\n'
    expect_bytes "$S/kept" 'same\n'
    expect_bytes "$S/left" 'USERTEMP.PRN\n'
    rm -f "$S/status" "$S/err" "$S/kept" "$S/left"
  done
  # Another program fills the file system while a large file is sorted: the room made ahead
  # for the new version then fails, and QSORT stops with that failure and keeps FILE. A fill
  # that lands only once the copying has begun ends it by the bus-error stop instead, with
  # FILE kept as well; tried until one lands while the room is made.
  awk 'BEGIN { for (i = 0; i < 400000; i++)
    printf "%5d line %d %s\r\n", (i * 7919) % 100000, i, "................................................................................" }' >"$S/huge"
  huge=$(stat -c %s "$S/huge")
  roomy=$((2 * huge + (4 << 20)))
  timeout 300 unshare --mount --propagation private bash -c '
    mount -t tmpfs -o size="$3" tmpfs "$1/full" || exit 98
    for try in 1 2 3 4 5; do
      cp "$1/huge" "$1/full/USERTEMP.PRN"
      (cd "$1/full" && exec timeout 60 "$2/QSORT" USERTEMP.PRN /-1:5 >"$1/out" 2>"$1/err.$try") &
      sorter=$!
      deadline=$((SECONDS + 60))
      until compgen -G "$1/full/.QSORT.*" >/dev/null || ! kill -0 "$sorter" 2>/dev/null ||
        [ "$SECONDS" -ge "$deadline" ]; do :; done
      cat /dev/zero >"$1/full/filler" 2>/dev/null
      wait "$sorter"
      echo "$?" >"$1/status.$try"
      cmp -s "$1/full/USERTEMP.PRN" "$1/huge" && echo same >"$1/kept.$try"
      ls -A "$1/full" >"$1/left.$try"
      rm -f "$1/full/filler"
      grep -q "No space left" "$1/err.$try" && break
    done
    umount "$1/full"' _ "$S" "$BIN" "$roomy"
  room_failed=0
  for try in 1 2 3 4 5; do
    [ -e "$S/status.$try" ] || break
    expect_bytes "$S/status.$try" '1\n'
    expect_bytes "$S/kept.$try" 'same\n'
    expect_bytes "$S/left.$try" 'USERTEMP.PRN\nfiller\n'
    case $(cat "$S/err.$try") in
      "QSORT: USERTEMP.PRN: cannot write the temporary file: No space left on device") room_failed=1 ;;
      "QSORT: $S/full/USERTEMP.PRN: the file shrank, or its new version could not be written, while being sorted") ;;
      *) fail "try $try: $(cat "$S/err.$try")" ;;
    esac
  done
  [ "$room_failed" = 1 ] || fail "no fill landed while the room was made, or its failure was not reported"
else
  echo "note: no mount namespace here (needs root); the full file system is not tried" >&2
fi

finish
