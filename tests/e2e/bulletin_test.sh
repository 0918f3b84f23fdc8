#!/usr/bin/env bash
# Whole runs that write the Top User Bulletin beside a generated board: the
# two files and the screen copy, a full disk, an unwritable folder, and a
# bulletin path that names the user file.
source "$(dirname "$0")/lib.sh" "$1"

TITLE="The Test Board"
HEADER="Top Callers         Calls Top Uploaders       Files  Top Downloaders     Files"
CREDIT="                     Made by RANKLIST 1.0 (December 2026)                     "

# test_board DIR BULLETIN_PATH: a 500-user board and its configuration.
test_board() {
  make_board "$1" --count 500 --seed 7 --users BBS/USERS.DAT --title "$TITLE" --bulletin "$2"
}

# rule N1 TEE N2 TEE N3: box-drawing bytes, runs of C4 joined by tee bytes (octal escapes).
c4() { head -c "$1" /dev/zero | tr '\0' '\304'; }
rule() {
  # shellcheck disable=SC2059
  { c4 "$1"; printf "$2"; c4 "$3"; printf "$4"; c4 "$5"; }
}

# expect_lines FILE N: N lines, each ending with CR LF, nothing after the last.
expect_lines() {
  local lf cr
  lf=$(tr -cd '\n' <"$1" | wc -c)
  cr=$(tr -cd '\r' <"$1" | wc -c)
  if [ "$lf" != "$2" ] || [ "$cr" != "$2" ] || [ "$(grep -c $'\r$' "$1")" != "$2" ] ||
    [ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' \n')" != 0d0a ]; then
    fail "$1: expected $2 CR LF lines (LF $lf, CR $cr)"
  fi
}

# expect_report OUT STATUS_MESSAGE LOCATION: OUT ends with exactly one report line.
expect_report() {
  [ "$(grep -c 'in module RANKLIST' "$1")" = 1 ] || fail "not one report line in $1"
  tail -c $((${#2} + 44)) "$1" >"$SCRATCH/report"
  expect_bytes "$SCRATCH/report" '\r\n%s in module RANKLIST at address %s\r\n' "$2" "$3"
}

scenario "complete run"
test_board "$S" BLT5
guard_files "$S/BBS/USERS.DAT" "$S/RANKLIST.CFG"
# The title holds the local date, here on another day than UTC's: 14 hours
# behind UTC before its noon, 14 ahead after.
now=$(date +%s)
if [ "$(date -u -d "@$now" +%H)" -lt 12 ]; then export TZ=WEST+14; else export TZ=EAST-14; fi
[ "$(date -d "@$now" +%m-%d-%Y)" != "$(date -u -d "@$now" +%m-%d-%Y)" ] ||
  fail "TZ=$TZ gives the UTC date"
before=$(date +%m-%d-%Y)
(cd "$S" && "$BIN/ranklist" >out 2>err </dev/null)
expect_status 0 $?
after=$(date +%m-%d-%Y)
unset TZ
expect_bytes "$S/err" ''
check_guarded
expect_lines "$S/BLT5" 21
expect_lines "$S/BLT5C" 22
[ "$(stat -c %s "$S/BLT5")" = $((1588 + ${#TITLE})) ] || fail "plain bulletin size"
[ "$(stat -c %s "$S/BLT5C")" = $((2240 + ${#TITLE})) ] || fail "colour bulletin size"

# Title (the date of the run), headings, rules and credit line, byte for byte.
date=$before
[ "$(head -n 1 "$S/BLT5")" = "$(printf '%16s%s Top User Bulletin  (%s)\r' '' "$TITLE" "$after")" ] &&
  date=$after
{
  printf '%16s%s Top User Bulletin  (%s)\r\n\r\n%s\r\n' '' "$TITLE" "$date" "$HEADER"
  rule 25 '\302' 26 '\302' 25
  printf '\r\n'
} >"$SCRATCH/head"
{
  rule 25 '\301' 26 '\301' 26
  printf '\r\n%s\r\n' "$CREDIT"
} >"$SCRATCH/tail"
head -n 4 "$S/BLT5" >"$SCRATCH/got.head"
tail -n 2 "$S/BLT5" >"$SCRATCH/got.tail"
expect_file_bytes "$SCRATCH/got.head" "$SCRATCH/head"
expect_file_bytes "$SCRATCH/got.tail" "$SCRATCH/tail"

# The work file is left in downloads order; the rows hold its entries.
[ "$(wc -l <"$S/USERTEMP.PRN")" -gt 20 ] || fail "work file too short"
awk 'NR > 1 && substr($0, 30, 5) > last { bad = 1 } { last = substr($0, 30, 5) }
     END { exit bad }' "$S/USERTEMP.PRN" || fail "work file not in downloads order"
sed -n 5,19p "$S/BLT5" | cut -b 55-81 >"$SCRATCH/got.downloads"
head -n 15 "$S/USERTEMP.PRN" | awk '{ printf "%s%s\r\n", substr($0, 43, 20), substr($0, 30, 5) }' \
  >"$SCRATCH/downloads"
expect_file_bytes "$SCRATCH/got.downloads" "$SCRATCH/downloads"
# Calls and uploads: bars in place, counts the top fifteen of the work file,
# every entry one of its lines.
check_column() {  # name first_column work_count_column
  sed -n 5,19p "$S/BLT5" | cut -b "$(($2 + 20))-$(($2 + 24))" >"$SCRATCH/got.$1"
  cut -b "$3-$(($3 + 4))" "$S/USERTEMP.PRN" | sort -r | head -n 15 >"$SCRATCH/$1"
  expect_file_bytes "$SCRATCH/got.$1" "$SCRATCH/$1"
  local entry
  while IFS= read -r entry; do
    WANT=$entry awk -v at="$3" '
      substr($0, 43, 20) substr($0, at, 5) == ENVIRON["WANT"] { found = 1 }
      END { exit !found }' "$S/USERTEMP.PRN" || fail "$1 entry not in the work file: $entry"
  done < <(sed -n 5,19p "$S/BLT5" | cut -b "$2-$(($2 + 24))")
}
check_column callers 1 1
check_column uploaders 28 16
[ "$(sed -n 5,19p "$S/BLT5" | cut -b 26-27,53-54 | sort -u)" = $'\263 \263 ' ] ||
  fail "column bars"
[ "$(sed -n 5,19p "$S/BLT5" | awk '{ print length($0) }' | sort -u)" = 80 ] || fail "row width"

# The colour file is the plain one with its codes.
awk 'BEGIN { e = "\033"; w = e "[37;40m"; b = e "[34;40m" }
  { sub(/\r$/, "") }
  NR == 1 { t = substr($0, 17); sub(/ Top User Bulletin  \(/, " Top User Bulletin (", t)
            printf "%s[1;33;40m%19s%s\r\n", e, "", t }
  NR == 2 { printf "\r\n" }
  NR == 3 { printf "%s[1;36;40m%s\r\n", e, $0 }
  NR == 4 || NR == 20 { printf "%s%s\r\n", b, $0 }
  NR >= 5 && NR <= 19 { printf "%s%s%s%s%s%s%s%s%s%s\r\n", w, substr($0, 1, 25), b,
    substr($0, 26, 2), w, substr($0, 28, 25), b, substr($0, 53, 2), w, substr($0, 55) }
  NR == 21 { printf "%s[32;40m%s\r\n", e, $0 }
  END { printf "%s[0m\r\n", e }' "$S/BLT5" >"$SCRATCH/colour"
expect_file_bytes "$S/BLT5C" "$SCRATCH/colour"

# The screen copy ends standard output: the screen title, then lines 2-21.
tail -n 20 "$S/out" >"$SCRATCH/got.screen"
tail -n 20 "$S/BLT5" >"$SCRATCH/screen"
expect_file_bytes "$SCRATCH/got.screen" "$SCRATCH/screen"
[ "$(tail -n 21 "$S/out" | head -n 1)" = "$(printf '%16s%s Top User Bulletin   (%s)\r' '' "$TITLE" "$date")" ] ||
  fail "screen title: $(tail -n 21 "$S/out" | head -n 1)"

# The plain bulletin a link into a small tmpfs that is full (in a mount namespace of the
# run's own, so the mount goes with it).
scenario "plain bulletin on a full disk"
test_board "$S" BLT5
mkdir "$S/small"
if have_private_mounts "$S/small" 16k; then
  ln -s small/BLT5 "$S/BLT5"
  guard_files "$S/BBS/USERS.DAT" "$S/RANKLIST.CFG"
  (cd "$S" && "${NAMESPACE[@]}" sh -c 'mount -t tmpfs -o size=16k tmpfs small &&
    { dd if=/dev/zero of=small/FILL bs=4k 2>/dev/null; true; } &&
    exec "$1" >out 2>err </dev/null' sh "$BIN/ranklist")
  expect_status 61 $?
  expect_report "$S/out" "Disk full" 0007:0001
  expect_diagnosis "$S/err"
  expect_missing "$S/BLT5C"  # a failed run puts no bulletin in place
  check_guarded
fi

scenario "bulletin folder not writable"
test_board "$S" 'OUT\BLT5'
mkdir "$S/OUT"
chmod 555 "$S/OUT"
guard_files "$S/BBS/USERS.DAT" "$S/RANKLIST.CFG"
(cd "$S" && as_nobody "$BIN/ranklist" >"$SCRATCH/nobody.out" 2>"$SCRATCH/nobody.err" </dev/null)
expect_status 75 $?
expect_report "$SCRATCH/nobody.out" "Path/File access error" 0006:0004
expect_diagnosis "$SCRATCH/nobody.err"
[ -z "$(ls -A "$S/OUT")" ] || fail "files made in the unwritable folder"
check_guarded

scenario "bulletin path names the user file"
test_board "$S" 'bbs\users.dat'
guard_files "$S/BBS/USERS.DAT" "$S/RANKLIST.CFG"
(cd "$S" && "$BIN/ranklist" >out 2>err </dev/null)
expect_status 55 $?
expect_report "$S/out" "File already open" 0006:0003
check_guarded
[ "$(ls "$S/BBS")" = USERS.DAT ] || fail "a file was made beside the user file"

finish
