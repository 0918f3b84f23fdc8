#!/usr/bin/env bash
# The trust rule: in a board folder that others may write, a link another user
# planted (a file's final name or a folder on the way) is not followed, and a
# RANKLIST.CFG of another user is not used: the open fails with "Path/File
# access error" and nothing outside the board is touched. A link of the runner,
# or of the folder's owner, serves as any link does.
#
# Each planting is run in a folder of the runner's own that no one else may
# write (the reference: the link serves), then in folders 0777, 1777 and 0775
# (its group may write) with the link another user's (refused), in folders
# 0755 and 1777 of that other user with the link his (trusted: as the
# reference), and in a 0777 folder with the link the runner's own (trusted: as
# the reference).
source "$(dirname "$0")/lib.sh" "$1"
unset COMSPEC
OTHER=65534
# Its name, as the line on standard error gives it.
OTHER_NAME=$(getent passwd "$OTHER" | cut -d: -f1)
OTHER_NAME=${OTHER_NAME:-$OTHER}

# The plantings: name|refused at|what is planted (shell text run in the board
# folder; OUT is the folder outside the board, LINK makes a link owned by the
# planting user, OWNED makes a file owned by him from standard input).
PLANTINGS=(
  "BLT5 to a file|0006:0001|LINK OUT/FILE BLT5"
  "BLT5C to a file|0006:0002|LINK OUT/FILE BLT5C"
  "blt5 to a file|0006:0001|LINK OUT/FILE blt5"
  "blt5c to a file|0006:0002|LINK OUT/FILE blt5c"
  "USERTEMP.PRN to a file|0004:0004|LINK OUT/FILE USERTEMP.PRN"
  "usertemp.prn to a file|0004:0004|LINK OUT/FILE usertemp.prn"
  "dangling BLT5|0006:0001|LINK OUT/NEW BLT5"
  "dangling BLT5C|0006:0002|LINK OUT/NEW BLT5C"
  "dangling USERTEMP.PRN|0004:0004|LINK OUT/NEW USERTEMP.PRN"
  "user file to another|0004:0002|CONFIG BLT5 LINKED.DAT >RANKLIST.CFG; LINK OUT/USERS.DAT LINKED.DAT"
  "dangling user file|0004:0002|CONFIG BLT5 LINKED.DAT >RANKLIST.CFG; LINK OUT/NEW LINKED.DAT"
  "folder on the bulletin's way|0006:0001|CONFIG 'VIA\\BLT5' USERS.DAT >RANKLIST.CFG; LINK OUT/DIR VIA"
  "folder on the user file's way|0004:0002|CONFIG BLT5 'VIA\\USERS.DAT' >RANKLIST.CFG; LINK OUT VIA"
  "RANKLIST.CFG swapped|0002:0001|rm RANKLIST.CFG; CONFIG '..\\OUTSIDE\\FILE' USERS.DAT | OWNED RANKLIST.CFG"
  "ranklist.cfg swapped|0002:0001|rm RANKLIST.CFG; CONFIG '..\\OUTSIDE\\FILE' USERS.DAT | OWNED ranklist.cfg"
  "RANKLIST.CFG to another|0002:0001|rm RANKLIST.CFG; LINK OUT/CFG RANKLIST.CFG"
)

# CONFIG BULLETIN USERS: a configuration naming them, on standard output.
CONFIG() {
  board_config 'Trust Board' "$1" "$2"
}
LINK() {
  ln -s "${1/#OUT/$OUTSIDE}" "$2"
  chown -h "$PLANTER" "$2"
}
OWNED() {
  cat >"$1"
  chown "$PLANTER" "$1"
}

# state DIR: every file under DIR with its bytes' checksum, link target and owner.
state() {
  (cd "$1" && find . -printf '%p %y %U %l\n' | sort &&
    find . -type f -exec sha256sum {} + | sort)
}

# try PLANTING MODE FOLDER_OWNER PLANTER: plants (the shell text) in a fresh board folder beside
# a fresh OUTSIDE folder, runs ranklist as the runner; sets RC, BEFORE and AFTER
# (the state of the outside folder) and B (the board folder).
try() {
  local planting=$1 mode=$2 owner=$3
  PLANTER=$4
  local base="$SCRATCH/try"
  rm -rf "$base"
  mkdir -p "$base/board" "$base/OUTSIDE/DIR"
  B=$base/board
  cp "$BOARD/USERS.DAT" "$BOARD/RANKLIST.CFG" "$B/"
  printf 'a file of the runner, outside the board\r\n' >"$base/OUTSIDE/FILE"
  cp "$BOARD/USERS.DAT" "$base/OUTSIDE/USERS.DAT"
  printf 'Outside\r\nSysop\r\n..\\OUTSIDE\\FILE\r\nUSERS.DAT\r\n' >"$base/OUTSIDE/CFG"
  OUTSIDE=$base/OUTSIDE
  (cd "$B" && eval "$planting")
  chown "$owner" "$B"
  chmod "$mode" "$B"
  BEFORE=$(state "$base/OUTSIDE")
  (cd "$B" && env PATH=/usr/bin:/bin "$REAL_BIN/ranklist" >"$base/out" 2>"$base/err" </dev/null)
  RC=$?
  AFTER=$(state "$base/OUTSIDE")
  REPORT=$(tail -n 1 "$base/out" | tr -d '\r')
  ERR=$(cat "$base/err")
}

scenario "a board to plant in"
BOARD=$S
make_board "$S" --count 300 --seed 5 --title 'Trust Board'

if [ "$(id -u)" != 0 ]; then
  scenario "links of another user"
  cannot_run "only root can make links and files that belong to another user"
  finish
fi

for entry in "${PLANTINGS[@]}"; do
  name=${entry%%|*}
  rest=${entry#*|}
  address=${rest%%|*}
  planting=${rest#*|}
  scenario "$name"
  try "$planting" 700 0 0
  want_rc=$RC want_after=$AFTER want_report=$REPORT
  [ "$RC" = 75 ] && [ "${REPORT#* at address }" = "$address" ] &&
    fail "the reference run is refused as an untrusted one would be"
  for folder in 777 1777 775; do
    CURRENT="$name, folder $folder, the other user's link"
    try "$planting" "$folder" 0 "$OTHER"
    expect_status 75 "$RC"
    [ "$REPORT" = "Path/File access error in module RANKLIST at address $address" ] ||
      fail "report: $REPORT"
    [ "$AFTER" = "$BEFORE" ] || fail "outside the board: $(diff <(echo "$BEFORE") <(echo "$AFTER") | head -5)"
    case $ERR in
      "ranklist: "*" is reached through the link $B/"*", which belongs to $OTHER_NAME: neither to this user nor to the owner of its folder, so the run does not follow it") ;;
      "ranklist: RANKLIST.CFG ($B/"*") belongs to $OTHER_NAME: neither to this user nor to the owner of its folder, which others may write, so the run does not use it") ;;
      *) fail "stderr: $ERR" ;;
    esac
  done
  for owners in "755 $OTHER $OTHER" "1777 $OTHER $OTHER" "777 0 0"; do
    read -r folder owner planter <<<"$owners"
    CURRENT="$name, folder $folder of uid $owner, link of uid $planter"
    try "$planting" "$folder" "$owner" "$planter"
    expect_status "$want_rc" "$RC"
    [ "$REPORT" = "$want_report" ] || fail "report: $REPORT, expected $want_report"
    [ "$AFTER" = "$want_after" ] || fail "outside the board differs from the reference run's"
  done
done

finish
