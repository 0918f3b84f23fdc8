#!/usr/bin/env bash
# Whole runs under hostile conditions: two runs in one folder at once, a node
# reading the bulletins while a run replaces them, a full disk at the
# bulletin write, files in other letters or with longer names beside the
# program's own, a work file that is the configuration, and callers' names
# that would break the work file's lines.
source "$(dirname "$0")/lib.sh" "$1"
export LC_ALL=C

# run_alone DIR: one run in DIR, expected to end well and silently.
run_alone() {
  (cd "$1" && "$BIN/ranklist" >out 2>err </dev/null)
  expect_status 0 $?
  expect_bytes "$1/err" ''
}

# expect_entries DIR NAME...: DIR holds exactly these entries.
expect_entries() {
  local dir=$1
  shift
  local want got
  want=$(printf '%s\n' "$@" | sort)
  got=$(find "$dir" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
  [ "$got" = "$want" ] || fail "$dir holds: ${got//$'\n'/ }, expected: ${want//$'\n'/ }"
}

# expect_tail FILE PRINTF_FORMAT [ARGS...]: FILE ends with exactly what printf gives.
expect_tail() {
  local file=$1
  shift
  # shellcheck disable=SC2059
  printf "$@" >"$SCRATCH/tail.want"
  tail -c "$(wc -c <"$SCRATCH/tail.want")" "$file" >"$SCRATCH/tail.got"
  expect_file_bytes "$SCRATCH/tail.got" "$SCRATCH/tail.want"
}

# Runs in one folder never overlap: the second waits for the first, so both
# write the bulletins a lone run writes, whatever the timing.
scenario "two runs started together"
make_board "$S" --count 50000 --seed 11 --title 'Hostile Board'
run_alone "$S"
cp "$S/BLT5" "$SCRATCH/lone.plain"
cp "$S/BLT5C" "$SCRATCH/lone.colour"
cp "$S/USERTEMP.PRN" "$SCRATCH/lone.work"
for round in 1 2 3 4 5 6 7 8; do
  rm -f "$S/BLT5" "$S/BLT5C"
  (cd "$S" && "$BIN/ranklist" >out1 2>err1 </dev/null; echo $? >status1) &
  first=$!
  (cd "$S" && "$BIN/ranklist" >out2 2>err2 </dev/null; echo $? >status2) &
  second=$!
  wait_for "$first" "round $round: the first run"
  wait_for "$second" "round $round: the second run"
  for n in 1 2; do
    [ "$(cat "$S/status$n")" = 0 ] || fail "round $round: run $n ended with $(cat "$S/status$n")"
    expect_bytes "$S/err$n" ''
  done
  expect_file_bytes "$S/BLT5" "$SCRATCH/lone.plain"
  expect_file_bytes "$S/BLT5C" "$SCRATCH/lone.colour"
  expect_file_bytes "$S/USERTEMP.PRN" "$SCRATCH/lone.work"
done
expect_entries "$S" RANKLIST.CFG USERS.DAT USERTEMP.PRN BLT5 BLT5C out err \
  out1 err1 status1 out2 err2 status2

# A node showing the bulletins while runs replace them reads a whole old or a
# whole new bulletin, never a part. The runs alternate between two boards so
# each one changes the bulletins.
scenario "a polling reader sees only whole bulletins"
make_board "$S/a" --count 500 --seed 21 --title 'Hostile Board'
make_board "$S/b" --count 500 --seed 22 --title 'Hostile Board'
run_alone "$S/a"
run_alone "$S/b"
for f in BLT5 BLT5C; do
  cmp -s "$S/a/$f" "$S/b/$f" && fail "the two boards give the same $f"
done
mkdir "$S/node"
cp "$S/a/RANKLIST.CFG" "$S/a/BLT5" "$S/a/BLT5C" "$S/node/"
(
  for round in $(seq 1 40); do
    if ((round % 2)); then board=b; else board=a; fi
    cp "$S/$board/USERS.DAT" "$S/node/USERS.DAT"
    (cd "$S/node" && "$REAL_BIN/ranklist" >/dev/null 2>>"$S/run.err" </dev/null) ||
      fail "round $round failed"
  done
  touch "$S/done"
) &
runs=$!
reads=0
deadline=$((SECONDS + 4 * WAIT_SECONDS))
while [ ! -e "$S/done" ] && [ "$SECONDS" -lt "$deadline" ]; do
  for f in BLT5 BLT5C; do
    cat "$S/node/$f" >"$S/read" 2>/dev/null || { fail "$f could not be read"; continue; }
    cmp -s "$S/read" "$S/a/$f" || cmp -s "$S/read" "$S/b/$f" ||
      fail "a reader saw a part of $f ($(wc -c <"$S/read") bytes)"
    reads=$((reads + 1))
  done
done
wait_for "$runs" "the 40 runs the reader watched"
[ "$reads" -gt 100 ] || fail "only $reads reads during the runs"
expect_bytes "$S/run.err" ''
expect_entries "$S/node" RANKLIST.CFG USERS.DAT USERTEMP.PRN BLT5 BLT5C

# A full disk at the bulletin write leaves the previous bulletins byte for
# byte and nothing beside them. The file size limit makes the host refuse the
# bulletins' bytes (EFBIG, the same "Disk full"), for root too; the signal
# that limit sends is ignored, as a board's scheduler may have it. A long
# title makes each bulletin larger than the limit, the work file smaller.
scenario "disk full at the bulletin write"
for i in $(seq 1 20); do
  user_record --raw "$(printf 'Caller %-24d' "$i")" $((100 + i)) "$i" $((40 - i)) 'Reno, NV                '
done >"$S/USERS.DAT"
printf 'Hostile Board %04000d\r\nSysop\r\nBLT5\r\nUSERS.DAT\r\n' 0 >"$S/RANKLIST.CFG"
printf 'previous plain bulletin\r\n' >"$S/BLT5"
printf 'previous colour bulletin\r\n' >"$S/BLT5C"
cp "$S/BLT5" "$SCRATCH/old.plain"
cp "$S/BLT5C" "$SCRATCH/old.colour"
cp "$S/USERS.DAT" "$S/RANKLIST.CFG" "$SCRATCH/"
# Standard output goes through a pipe, so the limit never touches the report.
# SIGXFSZ at its default action: the run ignores it itself, so the write fails instead.
(cd "$S" && trap - XFSZ && ulimit -f 3 && exec "$BIN/ranklist" 2>err </dev/null) | cat >"$S/out"
expect_status 61 "${PIPESTATUS[0]}"
expect_tail "$S/out" '\r\nDisk full in module RANKLIST at address %s\r\n' 0007:0001 0000:0002
expect_diagnosis "$S/err"
expect_file_bytes "$S/BLT5" "$SCRATCH/old.plain"
expect_file_bytes "$S/BLT5C" "$SCRATCH/old.colour"
expect_entries "$S" RANKLIST.CFG USERS.DAT USERTEMP.PRN BLT5 BLT5C out err

# The same on a disk that is really full (a small tmpfs in a mount namespace of its own):
# filled, then three pages freed, room for the work file and the sorter's copy but not for
# both bulletins.
scenario "really full disk at the bulletin write"
mkdir -p "$S/disk"
if have_private_mounts "$S/disk" 256k; then
  "${NAMESPACE[@]}" bash -c '
    mount -t tmpfs -o size=256k tmpfs "$1/disk" || exit 1
    cp "$2/USERS.DAT" "$2/RANKLIST.CFG" "$1/disk/"
    cp "$2/old.plain" "$1/disk/BLT5"
    cp "$2/old.colour" "$1/disk/BLT5C"
    head -c 1M /dev/zero >"$1/disk/fill" 2>/dev/null
    truncate -s -12K "$1/disk/fill"
    (cd "$1/disk" && timeout 120 "$3/ranklist" >"$1/out" 2>"$1/err" </dev/null)
    echo $? >"$1/status"
    cp "$1/disk/BLT5" "$1/after.plain" && cp "$1/disk/BLT5C" "$1/after.colour"
    ls -A "$1/disk" | tr "\n" " " >"$1/entries"' _ "$S" "$SCRATCH" "$BIN" ||
    fail "the disk could not be made"
  findmnt --mountpoint "$S/disk" >/dev/null && fail "the disk is still mounted"
  expect_status 61 "$(cat "$S/status")"
  expect_diagnosis "$S/err"
  expect_file_bytes "$S/after.plain" "$SCRATCH/old.plain"
  expect_file_bytes "$S/after.colour" "$SCRATCH/old.colour"
  expect_bytes "$S/entries" 'BLT5 BLT5C RANKLIST.CFG USERS.DAT USERTEMP.PRN fill '
fi

# Fixed names are found in any letter case, and only so: a work file left as
# usertemp.prn by another system is written, sorted and ranked.
# NEEDS the bundled QSORT to find FILE in other letters as ranklist does
# (branch qsortwin). Until that QSORT is in the tree this scenario says so
# and is not judged; with it, it runs in full.
scenario "usertemp.prn in other letters is sorted and ranked"
make_board "$S/lone" --count 500 --seed 31 --title 'Hostile Board'
run_alone "$S/lone"
make_board "$S" --count 500 --seed 31 --title 'Hostile Board'
printf 'an old work file\r\n' >"$S/usertemp.prn"
mkdir "$S/probe"
printf '    1\r\n    2\r\n' >"$S/probe/usertemp.prn"
if (cd "$S/probe" && "$REAL_BIN/QSORT" USERTEMP.PRN /-1:5 2>/dev/null) &&
  [ "$(cat "$S/probe/usertemp.prn")" = $'    2\r\n    1\r' ]; then
  (cd "$S" && "$BIN/ranklist" >out 2>err </dev/null)
  expect_status 0 $?
  expect_bytes "$S/err" ''
  expect_file_bytes "$S/usertemp.prn" "$S/lone/USERTEMP.PRN"
  expect_file_bytes "$S/BLT5" "$S/lone/BLT5"
  expect_file_bytes "$S/BLT5C" "$S/lone/BLT5C"
  expect_missing "$S/USERTEMP.PRN"
else
  echo "NOT JUDGED [$CURRENT]: this QSORT does not find FILE in other letters yet" >&2
fi

# A longer name that would be cut to a fixed one is another file: never read
# or written for it.
scenario "longer names beside the fixed ones are left alone"
make_board "$S" --count 500 --seed 41 --title 'Hostile Board'
printf 'Hostile Board\r\nSysop\r\nBULLETIN.AN\r\nUSERS.DAT\r\n' >"$S/RANKLIST.CFG"
printf 'not the work file\r\n' >"$S/usertemp.prnold"
printf 'not the user file' >"$S/userfile.data"
printf 'not the colour bulletin\r\n' >"$S/bulletin.ancient"
for f in usertemp.prnold userfile.data bulletin.ancient; do cp "$S/$f" "$SCRATCH/$f"; done
run_alone "$S"
for f in usertemp.prnold userfile.data bulletin.ancient; do
  expect_file_bytes "$S/$f" "$SCRATCH/$f"
done
expect_entries "$S" RANKLIST.CFG USERS.DAT USERTEMP.PRN BULLETIN.AN BULLETIN.ANC out err \
  usertemp.prnold userfile.data bulletin.ancient
# A user file named USERFILE.DAT is not userfile.data: it is made anew, empty, and the
# rankings meet the end of an empty work file.
printf 'Hostile Board\r\nSysop\r\nBULLETIN.AN\r\nuserfile.dat\r\n' >"$S/RANKLIST.CFG"
(cd "$S" && "$BIN/ranklist" >out 2>err </dev/null)
expect_status 62 $?
expect_tail "$S/out" '\r\nInput past end of file in module RANKLIST at address 0005:0014\r\n'
expect_file_bytes "$S/userfile.data" "$SCRATCH/userfile.data"
expect_bytes "$S/USERFILE.DAT" ''

# A work file that is the configuration (a link, a second name) stops the run
# at the work file's open, before anything is written.
for kind in symbolic hard; do
  scenario "work file is a $kind link of the configuration"
  make_board "$S" --count 500 --seed 51 --title 'Hostile Board'
  cp "$S/RANKLIST.CFG" "$SCRATCH/config"
  if [ "$kind" = symbolic ]; then
    ln -s RANKLIST.CFG "$S/usertemp.prn"
  else
    ln "$S/RANKLIST.CFG" "$S/USERTEMP.PRN"
  fi
  (cd "$S" && "$BIN/ranklist" >out 2>err </dev/null)
  expect_status 55 $?
  expect_tail "$S/out" '\r\nFile already open in module RANKLIST at address 0004:0004\r\n'
  expect_diagnosis "$S/err"
  expect_file_bytes "$S/RANKLIST.CFG" "$SCRATCH/config"
  expect_missing "$S/BLT5"
done

# Callers' names with CR LF (a forged entry after it) and with a byte 26 give a
# complete run, with the bulletins of the same names with blanks in their place.
scenario "names that would break the work file's lines"
write_hostile() {  # FILE FORGED_NAME FORGED_EXTRA MARKED_NAME MARKED_EXTRA
  {
    user_record --raw "$2" 5 1 1 "$3"
    user_record --raw "$4" 30000 30000 30000 "$5"
    for i in $(seq 1 25); do
      user_record --raw "$(printf 'Caller %-24d' "$i")" $((100 + i)) $((50 + i)) $((200 - i)) 'Reno, NV                '
    done
  } >"$1"
}
mkdir -p "$S/twin"
write_hostile "$S/USERS.DAT" 'EVE\r\n99999   FORGED            ' 'Eve Town\r\n99999 X       ' \
  'Zoe\032Marked                     ' 'Zed\032City                ' 
write_hostile "$S/twin/USERS.DAT" 'EVE  99999   FORGED            ' 'Eve Town  99999 X       ' \
  'Zoe Marked                     ' 'Zed City                '
for f in "$S/USERS.DAT" "$S/twin/USERS.DAT"; do
  [ "$(wc -c <"$f")" = $((27 * 128)) ] || fail "$f is not 27 whole records"
done
board_config 'Hostile Board' BLT5 USERS.DAT >"$S/RANKLIST.CFG"
cp "$S/RANKLIST.CFG" "$S/twin/"
run_alone "$S"
run_alone "$S/twin"
expect_file_bytes "$S/BLT5" "$S/twin/BLT5"
expect_file_bytes "$S/BLT5C" "$S/twin/BLT5C"
expect_file_bytes "$S/USERTEMP.PRN" "$S/twin/USERTEMP.PRN"
# The data of the same board: valid, and the names as blanked, each with its own record.
(cd "$S" && "$BIN/ranklist" --json top.json >/dev/null 2>&1 </dev/null)
expect_status 0 $?
expect_valid_data "$S/top.json"
if command -v jq >/dev/null; then
  [ "$(jq -r '.calls[0] | [.id, .full_name, .stored_count] | map(tostring) | join("|")' "$S/top.json")" = \
    "2|Zoe Marked|30000" ] || fail "the marked caller: $(jq -c '.calls[0]' "$S/top.json")"
  [ "$(jq -r '.calls[1] | [.id, .full_name] | map(tostring) | join("|")' "$S/top.json")" = \
    "27|Caller 25" ] || fail "the second caller: $(jq -c '.calls[1]' "$S/top.json")"
fi

# Only plain files are read or written: a FIFO (whose open would wait for ever for its
# other end, holding the folder's lock) or a device where a file of the run should be is
# refused at once with "Device unavailable", and the old bulletins stay.
scenario "a FIFO or a device where a file of the run should be"
make_board "$S" --count 60 --seed 5 --title 'Hostile Board'
mkdir "$S/www" "$S/before"
(cd "$S" && "$BIN/ranklist" --html www/top.html --json www/top.json >/dev/null 2>&1 </dev/null)
expect_status 0 $?
cp -p "$S/RANKLIST.CFG" "$S/USERS.DAT" "$S/USERTEMP.PRN" "$S/BLT5" "$S/BLT5C" "$S/www/"* "$S/before/"
# NAME|ADDRESS
while IFS='|' read -r name address; do
  for kind in FIFO device; do
    CURRENT="a $kind as $name"
    rm "$S/$name"
    if [ "$kind" = FIFO ]; then mkfifo "$S/$name"; else ln -s /dev/zero "$S/$name"; fi
    (cd "$S" && timeout 20 "$BIN/ranklist" --html www/top.html --json www/top.json >out 2>err \
      </dev/null)
    expect_status 68 $?
    expect_tail "$S/out" '\r\nDevice unavailable in module RANKLIST at address %s\r\n' "$address"
    grep -q '^ranklist: Device unavailable .*: it is a FIFO, a socket or a device' "$S/err" ||
      fail "stderr: $(cat "$S/err")"
    rm "$S/$name"
    cp -p "$S/before/${name#www/}" "$S/$name"
    for old in BLT5 BLT5C www/top.html www/top.json; do
      expect_file_bytes "$S/$old" "$S/before/${old#www/}"
    done
  done
done <<'CASES'
RANKLIST.CFG|0002:0001
USERS.DAT|0004:0002
USERTEMP.PRN|0004:0004
BLT5|0006:0004
BLT5C|0006:0005
www/top.html|0006:0009
www/top.json|0006:000B
CASES

# Anyone who may read the board's folder may hold its lock (a reader's lock is enough): the
# run says once that it waits, does nothing else meanwhile, and runs once the holder lets go.
scenario "another user holding the lock"
make_board "$S" --count 60 --seed 5 --title 'Hostile Board'
run_alone "$S"
cp "$S/BLT5" "$S/BLT5C" "$SCRATCH/"
rm "$S/BLT5" "$S/BLT5C"
# One process from the start (setpriv and bash exec on), so its id is the holder's.
hold=(bash -c 'exec 9<"$1" && flock -s 9 && exec sleep 60' holder "$S")
[ "$(id -u)" = 0 ] && hold=(setpriv --reuid=65534 --regid=65534 --clear-groups -- "${hold[@]}")
"${hold[@]}" &
holder=$!
for _ in $(seq 1000); do flock -n -x "$S" true || break; sleep 0.01; done
(cd "$S" && exec timeout 60 "$BIN/ranklist" >out 2>err </dev/null) &
run=$!
for _ in $(seq 1000); do [ -s "$S/out" ] && break; sleep 0.01; done
sleep 0.5
expect_bytes "$S/out" 'Waiting for another run in this folder to end (15 minutes at most)\r\n'
expect_missing "$S/BLT5"
kill "$holder"
wait "$holder" 2>/dev/null
wait "$run"
expect_status 0 $?
expect_bytes "$S/err" ''
expect_file_bytes "$S/BLT5" "$SCRATCH/BLT5"
expect_file_bytes "$S/BLT5C" "$SCRATCH/BLT5C"

finish
