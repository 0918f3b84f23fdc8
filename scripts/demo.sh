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
board=$(cd "$board" && pwd)
echo
if [ "$status" -eq 0 ]; then
  echo "Plain bulletin:  $board/BLT5"
  echo "Colour bulletin: $board/BLT5C"
  echo "Work file:       $board/USERTEMP.PRN"
else
  echo "ranklist stopped with status $status (see the report line above)."
fi
exit "$status"
