#!/usr/bin/env bash
# Builds a sample board in BUILD/demo-board and runs ranklist there.
set -euo pipefail
build=${1:-build}
bin=$(cd "$build/bin" && pwd)
board="$build/demo-board"
rm -rf "$board"
mkdir -p "$board/BBS"
"$bin/mkusers" --count 500 --seed 7 "$board/BBS/USERS.DAT"
printf 'The Demo Board\r\nSysop\r\nBLT5\r\nBBS\\USERS.DAT\r\n' >"$board/RANKLIST.CFG"
status=0
(cd "$board" && "$bin/ranklist") || status=$?
# The bulletin fills rows 1-21 of the screen; two lines here and the shell's prompt
# still leave its title on an 80x25 terminal.
if [ "$status" -eq 0 ]; then
  echo "Written: $board/BLT5 (plain) and BLT5C (colour). To see it again:"
  echo "iconv -f CP437 -t UTF-8 $board/BLT5C"
else
  echo "ranklist stopped with status $status (see the report line above)."
fi
exit "$status"
