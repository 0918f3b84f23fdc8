#!/bin/bash
# What a run of ranklist.exe under wine leaves when it is killed or stopped with Ctrl-C, meets
# a device's name, a bulletin with a second name, leftovers of ended processes, a drive letter
# on a relative path, or a full disk:
#   bash tests/e2e_windows/whole_run_test.sh WINDOWS_BIN_DIR [NATIVE_BIN_DIR]
source "$(dirname "$0")/wine_lib.sh" "$1" "${2:-}"

# files DIR: the names in DIR, on one line.
files() {
  ls -A "$1" | tr '\n' ' '
}

scenario "a killed run takes its sorter with it"
# The sorter (a sysop's QSORT.BAT, first on PATH through wine's WINEPATH) holds a file
# without sharing and waits for the end of the run's input; once the run is killed, the file
# must be free: the job of the run ended the processor and the sorter with it.
board "$S"
: >"$S/HELD"
mkdir "$S/sorter"
printf '@"%s" HELD -\r\n' "$(winepath -w "$WIN_BIN/hold_file.exe" 2>/dev/null)" \
  >"$S/sorter/QSORT.BAT"
mkfifo "$S/input"
exec 4<>"$S/input"
(cd "$S" && exec env LC_ALL=C.UTF-8 WINEPATH="$(winepath -w "$S/sorter" 2>/dev/null)" \
  wine "$WIN_BIN/ranklist.exe" <"$S/input" >"$S/out" 2>"$S/err") &
run=$!
wait_until 120 grep -q held "$S/out" || fail "the sorter did not start within 120 s"
(cd "$S" && wine_run "$WIN_BIN/hold_file.exe" HELD - </dev/null >/dev/null 2>&1)
expect_status 1 $?  # held by the sorter while the run lives
kill -KILL "$run"
wait_for "$run" "the killed run" 2>/dev/null
held_free() {
  (cd "$S" && wine_run "$WIN_BIN/hold_file.exe" HELD - </dev/null >/dev/null 2>&1)
}
wait_until 60 held_free || fail "the sorter still held its file 60 s after its run was killed"
exec 4>&-

scenario "a device's name for a file of the run"
# Each is "Bad file name" (status 64) before anything is written under it: no bulletin, and
# nothing beside one.
for case in "3:PRN" "3:nul.tx" "3:Com1" "3:AUX." "3:lpt9.d" "3:NUL .TX" "4:CON" "4:BBS\\nul.dat"; do
  line=${case%%:*} name=${case#*:}
  dir="$S/$line-$(printf '%s' "$name" | tr -c 'A-Za-z0-9' '_')"
  board "$dir"
  if [ "$line" = 3 ]; then
    printf 'The Demo Board\r\nSysop\r\n%s\r\nBBS\\USERS.DAT\r\n' "$name" >"$dir/RANKLIST.CFG"
  else
    printf 'The Demo Board\r\nSysop\r\nBLT5\r\n%s\r\n' "$name" >"$dir/RANKLIST.CFG"
  fi
  wrun "$dir"
  status=$?
  [ "$status" = 64 ] || fail "$name on line $line: status $status, expected 64"
  grep -q '^Bad file name in module' "$dir/out" || fail "$name on line $line: $(tail -1 "$dir/out")"
  grep -q ', or names a device (CON, PRN, AUX, NUL, COM1-9 or LPT1-9)' "$dir/err" ||
    fail "$name on line $line: $(cat "$dir/err")"
  left=$(files "$dir")
  [ "$left" = "BBS RANKLIST.CFG USERTEMP.PRN err out " ] || [ "$left" = "BBS RANKLIST.CFG err out " ] ||
    fail "$name on line $line left: $left"
  [ "$(files "$dir/BBS")" = "USERS.DAT " ] || fail "$name on line $line left in BBS: $(files "$dir/BBS")"
done

scenario "a bulletin with a second name is written in place"
# Both names keep one file, which holds the new bulletin; nothing is left beside it.
board "$S/win"
printf 'old bulletin\r\n' >"$S/win/BLT5"
ln "$S/win/BLT5" "$S/win/SECOND"
wrun "$S/win"
expect_status 0 $?
expect_file_bytes "$S/win/SECOND" "$S/win/BLT5"
[ "$(stat -c %h "$S/win/BLT5")" = 2 ] || fail "BLT5 lost its second name"
[ "$(files "$S/win")" = "BBS BLT5 BLT5C RANKLIST.CFG SECOND USERTEMP.PRN err out " ] ||
  fail "files: $(files "$S/win")"
if native_or_note; then
  board "$S/native"
  nrun "$S/native"
  expect_file_bytes "$S/win/BLT5" "$S/native/BLT5"
  expect_file_bytes "$S/win/BLT5C" "$S/native/BLT5C"
fi

scenario "Ctrl-C while the bulletins are written"
# Wine turns SIGINT into a Ctrl-C event of the process it reaches. The run waits on its full
# output pipe inside the bulletin write, with both bulletins written beside: it must end within
# its bound with the pipe still full (a stop that needs the pipe would hang a scheduled task
# whose output nobody reads), with the status of a stopped program (STATUS_CONTROL_C_EXIT,
# 0xC000013A, whose low byte 58 wine gives as the exit status), nothing left beside and the old
# bulletins as they were. Wine may start the program directly or through its start.exe (as it
# does where its 32-bit loader is installed), so both are tried; the signal goes to the
# program's own process. (Ctrl-Break and a closed console reach the same handler; only a real
# Windows console sends them.)
title=$(head -c 20000 /dev/zero | tr '\0' 'T')  # a screen copy far longer than the pipe
for how in direct "start /exec"; do
  CURRENT="Ctrl-C while the bulletins are written, started $how"
  dir="$S/${how// /_}"
  board "$dir"
  printf '%s\r\nSysop\r\nBLT5\r\nBBS\\USERS.DAT\r\n' "$title" >"$dir/RANKLIST.CFG"
  printf 'old plain\r\n' >"$dir/BLT5"
  printf 'old colour\r\n' >"$dir/BLT5C"
  cp "$dir/BLT5" "$dir/want-plain"
  cp "$dir/BLT5C" "$dir/want-colour"
  launcher=()
  [ "$how" = direct ] || read -r -a launcher <<<"$how"
  result=$(timeout 300 perl "$(dirname "$0")/stop_run.pl" INT "$dir" ranklist.exe \
    env LC_ALL=C.UTF-8 wine "${launcher[@]}" "$WIN_BIN/ranklist.exe") ||
    fail "stop_run.pl did not end within 300 s"
  case $result in
    "status 58") ;;
    skip*)
      echo "NOT RUN [$CURRENT]: ${result#skip }"
      continue
      ;;
    *) fail "${result#fail }" ;;
  esac
  expect_file_bytes "$dir/BLT5" "$dir/want-plain"
  expect_file_bytes "$dir/BLT5C" "$dir/want-colour"
  [ -z "$(ls -A "$dir" | grep '^\.')" ] || fail "left beside: $(ls -A "$dir" | grep '^\.' | tr '\n' ' ')"
done

# Said, not failed, under CI too: this machine has no console that sends them.
echo "NOT RUN [Ctrl-Break or a closed console while the bulletins are written]: only Ctrl-C" \
  "is sent here (wine turns SIGINT into it); the other two events come from a real Windows" \
  "console, and reach the same handler"

scenario "leftovers of ended processes are removed"
# Beside files and sorter temporaries named with the id of a process that has ended go; those
# of a process that runs (a node holding a file) stay, as does every other name.
board "$S"
: >"$S/A"
: >"$S/B"
hold A rwd ENDED
release
hold B rwd LIVE
ended=$(tr -dc 0-9 <"$S/ENDED")
live=$(tr -dc 0-9 <"$S/LIVE")
[ -n "$ended" ] && [ -n "$live" ] && [ "$ended" != "$live" ] || fail "process ids: $ended $live"
for name in ".BLT5.$ended.0" ".BLT5C.$ended.7" ".QSORT.$ended.Zq3"; do : >"$S/$name"; done
kept=(".BLT5.$live.0" ".QSORT.$live.Zq3" ".BLT5.$ended.x" ".BLT5.$ended" ".QSORT-$ended")
for name in "${kept[@]}"; do : >"$S/$name"; done
wrun "$S"
expect_status 0 $?
release
want=$(printf '%s\n' "${kept[@]}" | sort)
[ "$(ls -A "$S" | grep '^\.' | sort)" = "$want" ] || fail "left: $(ls -A "$S" | grep '^\.' | tr '\n' ' ')"

scenario "a drive letter on a relative path of another drive"
# C:USERS.DAT, run from Z:, is USERS.DAT in the current folder of drive C (set by cmd's cd).
folder="RL$$"
board "$S/win"
mkdir -p "$WINEPREFIX/drive_c/$folder"
mv "$S/win/BBS/USERS.DAT" "$WINEPREFIX/drive_c/$folder/USERS.DAT"
printf 'The Demo Board\r\nSysop\r\nBLT5\r\nC:USERS.DAT\r\n' >"$S/win/RANKLIST.CFG"
program=$(winepath -w "$WIN_BIN/ranklist.exe" 2>/dev/null)
(cd "$S/win" && wine_run cmd /C "cd /d C:\\$folder&& cd /d $(winepath -w "$S/win" 2>/dev/null)&& $program" \
  >"$S/win/out" 2>"$S/win/err")
expect_status 0 $?
expect_bytes "$S/win/err" ''
if native_or_note; then
  board "$S/native"
  nrun "$S/native"
  expect_file_bytes "$S/win/BLT5" "$S/native/BLT5"
  expect_file_bytes "$WINEPREFIX/drive_c/$folder/USERS.DAT" "$S/native/BBS/USERS.DAT"
fi
rm -rf "${WINEPREFIX:?}/drive_c/$folder"

finish
