#!/bin/bash
# End-to-end runs of ranklist.exe under wine, compared byte for byte with the native build:
#   bash tests/e2e_windows/run_test.sh WINDOWS_BIN_DIR [NATIVE_BIN_DIR]
source "$(dirname "$0")/wine_lib.sh" "$1" "${2:-}"

# same_run WIN NATIVE: the two boards hold the same bulletins, work file and output.
same_run() {
  local file
  for file in BLT5 BLT5C USERTEMP.PRN out err; do expect_file_bytes "$1/$file" "$2/$file"; done
  [ -z "$(find "$1" -maxdepth 1 -name '.QSORT.*')" ] || fail "temporary files left in $1"
}

scenario "a complete run as the native build's"
# Each sort replaces the work file while ranklist still holds the previous read-back open;
# wine refuses the move then, so passes 2 and 3 are QSORT's in-place writes.
board "$S/win"
wrun "$S/win"
expect_status 0 $?
if native_or_note; then
  board "$S/native"
  nrun "$S/native"
  expect_status 0 $?
  same_run "$S/win" "$S/native"
  expect_file_bytes "$S/win/BBS/USERS.DAT" "$S/native/BBS/USERS.DAT"
fi

# same_data: the data of $S/win and $S/native alike. The data says when it was made, to the
# second: the two runs may fall in two seconds. That line is held to its form, the rest byte
# for byte.
same_data() {
  local stamp='"generated": "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}",'
  local side
  for side in win native; do
    [ "$(grep -cE "^ *$stamp\$" "$S/$side/top.json")" = 1 ] || fail "$side: no one time the data was made"
    sed -E "s/$stamp/\"generated\": \"\",/" "$S/$side/top.json" >"$S/$side/top.untimed.json"
  done
  expect_file_bytes "$S/win/top.untimed.json" "$S/native/top.untimed.json"
}

# both_builds ARGS: ranklist.exe on a board in $S/win and, where it is given, the native build
# on one in $S/native, each run with ARGS (the data at top.json); true when both ran and wrote
# the same bulletins, work file, output and data.
both_builds() {
  board "$S/win"
  program=$(winepath -w "$WIN_BIN/ranklist.exe" 2>/dev/null)
  (cd "$S/win" && wine_run cmd /C "$program $1" >out 2>err)
  expect_status 0 $?
  native_or_note || return 1
  board "$S/native"
  # shellcheck disable=SC2086
  (cd "$S/native" && PATH=/usr/bin:/bin "$NATIVE_BIN/ranklist" $1 >out 2>err)
  expect_status 0 $?
  same_run "$S/win" "$S/native"
  same_data
}

scenario "the page and the data as the native build's"
if both_builds "--html top.html --json top.json"; then
  expect_file_bytes "$S/win/top.html" "$S/native/top.html"
fi
expect_exists "$S/win/top.html"

scenario "the history as the native build's, and a damaged one refused"
if both_builds "--history HISTORY --period 7 --json top.json"; then
  expect_file_bytes "$S/win/HISTORY" "$S/native/HISTORY"
fi
expect_exists "$S/win/HISTORY"
truncate -s -3 "$S/win/HISTORY"
cp "$S/win/HISTORY" "$S/win/cut" && cp "$S/win/BLT5" "$S/win/blt5.before"
(cd "$S/win" && wine_run cmd /C "$program --history HISTORY" >out 2>err)
expect_status 57 $?
expect_file_bytes "$S/win/HISTORY" "$S/win/cut"
expect_file_bytes "$S/win/BLT5" "$S/win/blt5.before"
grep -q "cannot be used: it is cut short in snapshot 1" "$S/win/err" ||
  fail "the diagnosis: $(cat "$S/win/err")"

scenario "two runs started together in one folder"
# The second waits for the first (the lock of RANKLIST.CFG), then runs; both write what a
# lone run writes.
board "$S/win"
program=$(winepath -w "$WIN_BIN/ranklist.exe" 2>/dev/null)
runs=()
for run in 1 2; do
  (cd "$S/win" && wine_run cmd /C "$program" >"out$run" 2>"err$run"; echo $? >"status$run") &
  runs+=($!)
done
for run in 1 2; do wait_for "${runs[run - 1]}" "run $run"; done
for run in 1 2; do
  expect_bytes "$S/win/status$run" '0\n'
  expect_bytes "$S/win/err$run" ''
done
if native_or_note; then
  board "$S/native"
  nrun "$S/native"
  for file in BLT5 BLT5C USERTEMP.PRN; do expect_file_bytes "$S/win/$file" "$S/native/$file"; done
  # The run that had to wait says so once, before its screen.
  { printf 'Waiting for another run in this folder to end (15 minutes at most)\r\n'
    cat "$S/native/out"; } >"$S/native.waited"
  for run in 1 2; do
    cmp -s "$S/win/out$run" "$S/native/out" ||
      expect_file_bytes "$S/win/out$run" "$S/native.waited"
  done
fi
[ "$(ls -A "$S/win" | tr '\n' ' ')" = "BBS BLT5 BLT5C RANKLIST.CFG USERTEMP.PRN err1 err2 out1 out2 status1 status2 " ] ||
  fail "files: $(ls -A "$S/win")"

scenario "a configuration saved as a new file while a hung node holds the old one's lock"
# The run asks again of the file the name leads to: it ranks with the saved configuration at
# once instead of waiting out the bound behind the old file's holder.
board "$S"
hold RANKLIST.CFG rwdl
program=$(winepath -w "$WIN_BIN/ranklist.exe" 2>/dev/null)
(cd "$S" && wine_run cmd /C "$program" >out 2>err 3>&-; echo $? >status) &
waiting=$!
sleep 3
[ ! -e "$S/status" ] || fail "the run did not wait for the lock: status $(cat "$S/status")"
printf 'The Saved Board\r\nSysop\r\nBLT5\r\nBBS\\USERS.DAT\r\n' >"$S/new.cfg"
mv "$S/new.cfg" "$S/RANKLIST.CFG"
wait_for "$waiting" "the run after the save"
expect_bytes "$S/status" '0\n'
grep -q 'The Saved Board' "$S/BLT5" || fail "the saved configuration was not used"
release

scenario "without COMSPEC, cmd.exe from the system folder"
board "$S/win"
wrun "$S/win" COMSPEC=
expect_status 0 $?
if native_or_note; then
  board "$S/native"
  nrun "$S/native"
  same_run "$S/win" "$S/native"
fi

scenario "COMSPEC naming no program"
# "Illegal function call" at the first pass, as the native build reports it.
board "$S/win"
wrun "$S/win" 'COMSPEC=C:\NOWHERE\CMD.EXE'
expect_status 5 $?
expect_diagnosis "$S/win/err"
if native_or_note; then
  board "$S/native"
  (cd "$S/native" && COMSPEC=/nowhere/cmd "$NATIVE_BIN/ranklist" >out 2>err)
  expect_status 5 $?
  expect_file_bytes "$S/win/out" "$S/native/out"
fi
[ -z "$(find "$S/win" -maxdepth 1 -name 'BLT5*')" ] || fail "bulletins written"

# same_words WIN NATIVE: the two texts are the same once each host's spelling of the
# scratch folder is taken out (a drive letter and "\" on Windows, the run's own folder).
same_words() {
  local file
  for file in "$1" "$2"; do
    sed -e 's#Z:##g' -e 's#\\#/#g' -e 's#/win/#/native/#g' -e 's#/win$#/native#' -e 's#\r$##' \
      "$file" >"$file.words"
  done
  expect_file_bytes "$1.words" "$2.words"
}

scenario "no QSORT reachable"
# ranklist.exe alone in its folder: cmd's own message, then the first pass refuses the scan
# order ("Illegal function call" at 0005:0015) and no bulletin is written.
mkdir "$S/alone"
cp "$WIN_BIN/ranklist.exe" "$S/alone/"
board "$S/win"
RANKLIST_EXE="$S/alone/ranklist.exe" wrun "$S/win" "PATH=C:\\windows\\system32"
expect_status 5 $?
# wine's cmd words it so; a Windows cmd.exe in its own words.
printf "Can't recognize 'QSORT USERTEMP.PRN /-1:5' as an internal or external command, or batch script.\r\n" \
  >"$S/want.err"
head -n 1 "$S/win/err" >"$S/win/err.first"
expect_file_bytes "$S/win/err.first" "$S/want.err"
tail -n +2 "$S/win/err" >"$S/win/err.diagnosis"
expect_diagnosis "$S/win/err.diagnosis"
# The Windows line adds where it looked; the rest is the native build's.
grep -q $'; no QSORT was found on PATH or beside ranklist\r\\?$' "$S/win/err.diagnosis" ||
  fail "the search is not told: $(cat "$S/win/err.diagnosis")"
sed -i $'s/; no QSORT was found on PATH or beside ranklist\\(\r\\?\\)$/\\1/' "$S/win/err.diagnosis"
tail -c 80 "$S/win/out" | grep -q 'Illegal function call in module RANKLIST at address 0005:0015' ||
  fail "report: $(tail -n 1 "$S/win/out")"
[ -z "$(find "$S/win" -maxdepth 1 -name 'BLT5*')" ] || fail "bulletins written"
if native_or_note; then
  board "$S/native"
  mkdir "$S/nalone"
  cp "$NATIVE_BIN/ranklist" "$S/nalone/"
  (cd "$S/native" && PATH=/usr/bin:/bin "$S/nalone/ranklist" >out 2>err)
  expect_status 5 $?
  expect_file_bytes "$S/win/out" "$S/native/out"
  expect_file_bytes "$S/win/USERTEMP.PRN" "$S/native/USERTEMP.PRN"
  tail -n 1 "$S/native/err" >"$S/native/err.diagnosis"
  same_words "$S/win/err.diagnosis" "$S/native/err.diagnosis"
fi

scenario "the console copy in an 80x25 window"
# wine draws the console on the terminal; the screen must read as the native build's.
board "$S/win"
on_console() {
  local socket="ranklist-wine-$$" program=$1
  tmux -L "$socket" kill-server 2>/dev/null
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -c "$S/$2" \
    "env LC_ALL=C.UTF-8 TERM=xterm PATH=/usr/bin:/bin $program; echo \$? >status; tmux -L $socket wait-for -S done; sleep 60"
  timeout 120 tmux -L "$socket" wait-for done || fail "$program on a terminal did not end within 120 s"
  tmux -L "$socket" capture-pane -p >"$S/$2/screen.txt"
  tmux -L "$socket" capture-pane -p -J >"$S/$2/screen.joined"
  tmux -L "$socket" kill-server 2>/dev/null
}
on_console "wine $WIN_BIN/ranklist.exe" win
expect_bytes "$S/win/status" '0\n'
if native_or_note; then
  board "$S/native"
  on_console "$NATIVE_BIN/ranklist" native
  expect_file_bytes "$S/win/screen.txt" "$S/native/screen.txt"
fi

# The diagnosis line shows the board folder as each host spells it.
scenario "a failure report on the console"
mkdir "$S/win" "$S/native"
printf 'The Demo Board\r\nSysop\r\nBLT5\r\nBBS\\MISSING\\USERS.DAT\r\n' >"$S/win/RANKLIST.CFG"
cp "$S/win/RANKLIST.CFG" "$S/native/RANKLIST.CFG"
on_console "wine $WIN_BIN/ranklist.exe" win
if native_or_note; then
  on_console "$NATIVE_BIN/ranklist" native
  expect_file_bytes "$S/win/status" "$S/native/status"
  # wine's console breaks the long line at column 80 itself, so the lines are joined whole.
  for host in win native; do tr -d '\n' <"$S/$host/screen.joined" >"$S/$host/screen.flat"; done
  same_words "$S/win/screen.flat" "$S/native/screen.flat"
fi

scenario "a failure report and its status"
mkdir "$S/win" "$S/native"
printf 'The Demo Board\r\nSysop\r\nBLT5\r\nBBS\\MISSING\\USERS.DAT\r\n' >"$S/win/RANKLIST.CFG"
cp "$S/win/RANKLIST.CFG" "$S/native/RANKLIST.CFG"
wrun "$S/win"
status=$?
if native_or_note; then
  nrun "$S/native"
  expect_status $? "$status"
  expect_file_bytes "$S/win/out" "$S/native/out"
  expect_diagnosis "$S/win/err"
  same_words "$S/win/err" "$S/native/err"
  grep -q 'Z:\\' "$S/win/err" || fail "the folder is not in the host's spelling: $(cat "$S/win/err")"
fi
[ "$status" != 0 ] || fail "a missing user file folder ended with status 0"

finish
