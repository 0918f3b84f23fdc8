#!/usr/bin/env bash
# The help and version requests of ranklist, QSORT and mkusers: the text on
# standard output, exit status 0, nothing on standard error, and no file of
# the folder read or written; bad arguments to QSORT and mkusers still stop
# with their one-line error and status 2.
source "$(dirname "$0")/lib.sh" "$1"
export LC_ALL=C
unset COMSPEC

VERSION_TAIL=$'Copyright (c) 2026 the ranklist authors\nReleased under the MIT License (the LICENSE file); it comes with no warranty.\n'

# tree DIR: every entry below DIR with its type, size, mode, change time to the
# nanosecond and checksum, so that any write, new file or removal shows.
tree() {
  (cd "$1" && find . -printf '%p %y %s %m %T@ %C@\n' | LC_ALL=C sort &&
    find . -type f -exec sha256sum {} + | LC_ALL=C sort)
}

# asks PROGRAM WANT_FILE ARGS...: runs PROGRAM ARGS in $S and expects WANT_FILE's
# bytes on stdout, nothing on stderr, status 0 and the folder as it was.
asks() {
  local program=$1 want=$2
  shift 2
  tree "$S" >"$SCRATCH/before"
  (cd "$S" && "$program" "$@" >"$SCRATCH/out" 2>"$SCRATCH/err" </dev/null)
  expect_status 0 $?
  expect_file_bytes "$SCRATCH/out" "$want"
  expect_bytes "$SCRATCH/err" ''
  tree "$S" >"$SCRATCH/after"
  cmp -s "$SCRATCH/before" "$SCRATCH/after" || fail "$program $* changed the folder:
$(diff "$SCRATCH/before" "$SCRATCH/after")"
}

# A board folder after a run: configuration, user file, both bulletins, work file.
run_board() {
  make_board "$S" --count 50 --seed 3 --users BBS/USERS.DAT
  (cd "$S" && "$REAL_BIN/ranklist" >/dev/null </dev/null) || fail "the board's first run failed"
  expect_exists "$S/BLT5C"
  expect_exists "$S/USERTEMP.PRN"
  # Times a run would change are set in the past, so a rewrite within the same
  # clock tick still shows.
  find "$S" -exec touch -h -d '2001-02-03 04:05:06' {} +
}

scenario "ranklist --help, -h, /? in a board folder change no file"
run_board
(cd "$S" && "$REAL_BIN/ranklist" --help >"$SCRATCH/help" 2>/dev/null </dev/null)
[ "$(head -n 1 "$SCRATCH/help")" = "usage: ranklist [-C DIR] [--html FILE] [--html-fragment FILE] [--json FILE]" ] ||
  fail "help begins: $(head -n 1 "$SCRATCH/help")"
grep -q 'Any other argument is ignored' "$SCRATCH/help" || fail "help does not say other arguments are ignored"
# Here the manual page is what comes with the programs (the Windows zip's: its README.TXT).
[ "$(tail -n 1 "$SCRATCH/help")" = "Any other argument is ignored. More: man ranklist" ] ||
  fail "help ends: $(tail -n 1 "$SCRATCH/help")"
for args in "--help" "-h" "/?" "/N1 --help" "-h --version" "x y /?"; do
  read -r -a argv <<<"$args"
  asks "$BIN/ranklist" "$SCRATCH/help" "${argv[@]}"
done

scenario "ranklist --version in a board folder changes no file"
run_board
printf 'ranklist 1.0\n%s' "$VERSION_TAIL" >"$SCRATCH/version"
asks "$BIN/ranklist" "$SCRATCH/version" --version
asks "$BIN/ranklist" "$SCRATCH/version" /N1 --version --help

# A folder whose configuration is a FIFO: opening it would block until a writer
# comes, so a request that finishes at once has not opened it.
scenario "ranklist --help and --version open no file"
mkfifo "$S/RANKLIST.CFG"
for flag in --help --version; do
  (cd "$S" && timeout 10 "$REAL_BIN/ranklist" "$flag" >"$SCRATCH/out" 2>&1 </dev/null)
  expect_status 0 $?
done
expect_missing "$S/USERTEMP.PRN"

scenario "other arguments to ranklist are ignored"
run_board
cp "$S/BLT5" "$SCRATCH/BLT5.before"
(cd "$S" && "$BIN/ranklist" /N1 --verbose -? >/dev/null 2>&1 </dev/null)
expect_status 0 $?
expect_file_bytes "$S/BLT5" "$SCRATCH/BLT5.before"
[ "$(stat -c %Y "$S/BLT5")" != "$(date -d '2001-02-03 04:05:06' +%s)" ] || fail "BLT5 was not written again"

# ranklist -C DIR from another folder: the same screen copy, bulletins and work file,
# byte for byte, as a run inside DIR; the folder it was started in is not read or written.
scenario "ranklist -C DIR ranks DIR as a run inside it"
run_board
mkdir "$S/inside" "$S/other" "$S/elsewhere"
mv "$S/BBS" "$S/RANKLIST.CFG" "$S/inside/"
rm "$S"/BLT5* "$S/USERTEMP.PRN"
cp -r "$S/inside/." "$S/other/"
printf 'Not this board\r\nx\r\nWRONG\r\nNONE.DAT\r\n' >"$S/elsewhere/RANKLIST.CFG"
(cd "$S/inside" && "$BIN/ranklist" >"$S/inside.out" 2>"$S/inside.err" </dev/null)
expect_status 0 $?
tree "$S/elsewhere" >"$SCRATCH/before"
for args in "-C ../other" "-C $S/other" "-C .. -C other /N1" "/N1 -C ../other --html" "-C / -C $S -C other"; do
  rm -f "$S/other"/BLT5* "$S/other/USERTEMP.PRN"
  read -r -a argv <<<"$args"
  # The guard looks for the configuration in the folder it starts in, so the real program.
  (cd "$S/elsewhere" && "$REAL_BIN/ranklist" "${argv[@]}" >"$S/other.out" 2>"$S/other.err" </dev/null)
  status=$?
  if [ "${argv[-1]}" = --html ]; then  # a value missing at the end: nothing is done
    expect_status 2 "$status"
    expect_missing "$S/other/BLT5"
    continue
  fi
  expect_status 0 "$status"
  expect_file_bytes "$S/other.out" "$S/inside.out"
  expect_bytes "$S/other.err" ''
  for name in BLT5 BLT5C USERTEMP.PRN; do expect_file_bytes "$S/other/$name" "$S/inside/$name"; done
done
tree "$S/elsewhere" >"$SCRATCH/after"
cmp -s "$SCRATCH/before" "$SCRATCH/after" || fail "-C read or wrote the folder it started in"

# Usage errors: one line on stderr, status 2, nothing on stdout, and no file of the folder
# read or written (RANKLIST.CFG is a FIFO, which an open would wait on). Each case: the
# expected line, then the arguments (D stands for a folder of the scratch tree).
scenario "ranklist usage errors: a value missing, a folder that cannot be entered"
mkfifo "$S/RANKLIST.CFG"
mkdir -m 000 "$S/closed"
printf 'x' >"$S/file"
USAGE='usage: ranklist [-C DIR] [--html FILE] [--html-fragment FILE] [--json FILE] [--history FILE [--period DAYS [--period-bulletin PATH]]]'
for entry in "-C needs a folder|-C" "--html needs a file name|/N1 --html" \
  "--json needs a file name|-C D/nowhere --json" "-C D/nowhere: cannot enter the folder: No such file or directory|-C D/nowhere" \
  "-C D/file: cannot enter the folder: Not a directory|-C . -C D/file" \
  "-C D/closed: cannot enter the folder: Permission denied|-C D/closed"; do
  want=${entry%%|*}
  read -r -a argv <<<"${entry#*|}"
  tree "$S" >"$SCRATCH/before"
  (cd "$S" && as_nobody timeout 10 "$REAL_BIN/ranklist" "${argv[@]//D/$S}" >"$SCRATCH/out" 2>"$SCRATCH/err" </dev/null)
  expect_status 2 $?
  expect_bytes "$SCRATCH/err" 'ranklist: %s; %s\n' "${want//D/$S}" "$USAGE"
  expect_bytes "$SCRATCH/out" ''
  tree "$S" >"$SCRATCH/after"
  cmp -s "$SCRATCH/before" "$SCRATCH/after" || fail "ranklist ${argv[*]} changed the folder"
done
rmdir "$S/closed"

scenario "QSORT --help, -h, /?, --version change no file"
printf 'b\r\na\r\n' >"$S/--help"
cp "$S/--help" "$S/-h"
(cd "$S" && "$REAL_BIN/QSORT" --help >"$SCRATCH/help" 2>/dev/null)
[ "$(head -n 1 "$SCRATCH/help")" = 'usage: QSORT FILE /[+|-]S:L [/[+|-]S:L ...]' ] ||
  fail "help begins: $(head -n 1 "$SCRATCH/help")"
for flag in --help -h /?; do asks "$BIN/QSORT" "$SCRATCH/help" "$flag"; done
printf 'QSORT (ranklist 1.0)\n%s' "$VERSION_TAIL" >"$SCRATCH/version"
asks "$BIN/QSORT" "$SCRATCH/version" --version

scenario "QSORT: beside a key these are file names, as before"
printf 'b\r\na\r\n' >"$S/--help"
(cd "$S" && "$BIN/QSORT" --help /1:1 2>"$SCRATCH/err")
expect_status 0 $?
expect_bytes "$S/--help" 'a\r\nb\r\n'
expect_bytes "$SCRATCH/err" ''

scenario "QSORT: bad arguments still stop with one line and status 2"
printf 'b\r\na\r\n' >"$S/F"
for entry in "no sort key|F" "bad key '/0:5'|F /0:5" "more than one file name ('F' and '--help')|F --help /1:1" \
  "no file name|/1:1"; do
  want=${entry%%|*}
  read -r -a argv <<<"${entry#*|}"
  (cd "$S" && "$BIN/QSORT" "${argv[@]}" >"$SCRATCH/out" 2>"$SCRATCH/err")
  expect_status 2 $?
  expect_bytes "$SCRATCH/err" 'QSORT: %s; usage: QSORT FILE /[+|-]S:L [/[+|-]S:L ...]\n' "$want"
  expect_bytes "$SCRATCH/out" ''
  expect_bytes "$S/F" 'b\r\na\r\n'
done

scenario "mkusers --help, -h, /?, --version change no file"
(cd "$S" && "$REAL_BIN/mkusers" --help >"$SCRATCH/help" 2>/dev/null)
[ "$(head -n 1 "$SCRATCH/help")" = 'usage: mkusers [--count N] [--seed S] [--days D] FILE' ] ||
  fail "help begins: $(head -n 1 "$SCRATCH/help")"
printf 'mkusers (ranklist 1.0)\n%s' "$VERSION_TAIL" >"$SCRATCH/version"
# Wherever it stands among the options, even beside a file name, which is then not written.
for args in "--help" "-h" "/?" "F /?" "--count 5 /? F" "/? --bad"; do
  read -r -a argv <<<"$args"
  asks "$BIN/mkusers" "$SCRATCH/help" "${argv[@]}"
done
for args in "--version" "F --version" "--version --help"; do
  read -r -a argv <<<"$args"
  asks "$BIN/mkusers" "$SCRATCH/version" "${argv[@]}"
done

scenario "mkusers: after -- they are file names, and bad arguments still fail"
(cd "$S" && "$BIN/mkusers" --count 1 -- --version)
expect_status 0 $?
[ "$(stat -c %s "$S/--version")" = 128 ] || fail "--version is not one record"
for entry in "unknown option: --versions|--versions F" "unknown option: -v|-v F" \
  "--count: not a number from 0 to 50000000: --help|--count --help F"; do
  want=${entry%%|*}
  read -r -a argv <<<"${entry#*|}"
  (cd "$S" && "$BIN/mkusers" "${argv[@]}" >"$SCRATCH/out" 2>"$SCRATCH/err")
  expect_status 2 $?
  expect_bytes "$SCRATCH/err" 'mkusers: %s\n' "$want"
  expect_bytes "$SCRATCH/out" ''
  expect_missing "$S/F"
done

finish
