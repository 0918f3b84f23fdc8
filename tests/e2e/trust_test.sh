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
# planting user, OWNED makes a file owned by him from standard input, FOLDER a
# folder of his). Where the name is not the one written, the letter-case lookup
# passes the planting over: "refused at" is then 0 (the run ends well) or the
# status, message and address of what the run meets without it.
PLANTINGS=(
  "BLT5 to a file|0006:0001|LINK OUT/FILE BLT5"
  "BLT5C to a file|0006:0002|LINK OUT/FILE BLT5C"
  "blt5 to a file|0|LINK OUT/FILE blt5"
  "blt5c to a file|0|LINK OUT/FILE blt5c"
  "USERTEMP.PRN to a file|0004:0004|LINK OUT/FILE USERTEMP.PRN"
  "usertemp.prn to a file|0|LINK OUT/FILE usertemp.prn"
  "dangling BLT5|0006:0001|LINK OUT/NEW BLT5"
  "dangling BLT5C|0006:0002|LINK OUT/NEW BLT5C"
  "dangling USERTEMP.PRN|0004:0004|LINK OUT/NEW USERTEMP.PRN"
  "user file to another|0004:0002|CONFIG BLT5 LINKED.DAT >RANKLIST.CFG; LINK OUT/USERS.DAT LINKED.DAT"
  "dangling user file|0004:0002|CONFIG BLT5 LINKED.DAT >RANKLIST.CFG; LINK OUT/NEW LINKED.DAT"
  "folder on the bulletin's way|0006:0001|CONFIG 'VIA\\BLT5' USERS.DAT >RANKLIST.CFG; LINK OUT/DIR VIA"
  "folder on the user file's way|0004:0002|CONFIG BLT5 'VIA\\USERS.DAT' >RANKLIST.CFG; LINK OUT VIA"
  "RANKLIST.CFG swapped|0002:0001|rm RANKLIST.CFG; CONFIG '..\\OUTSIDE\\FILE' USERS.DAT | OWNED RANKLIST.CFG"
  "ranklist.cfg swapped|53 File not found 0002:0001|rm RANKLIST.CFG; CONFIG '..\\OUTSIDE\\FILE' USERS.DAT | OWNED ranklist.cfg"
  "RANKLIST.CFG to another|0002:0001|rm RANKLIST.CFG; LINK OUT/CFG RANKLIST.CFG"
  "a folder of his on the bulletin's way|0006:0001|CONFIG 'VIA\\BLT5' USERS.DAT >RANKLIST.CFG; FOLDER VIA; LINK OUT/FILE VIA/BLT5"
  "a folder of his on the user file's way|0004:0002|CONFIG BLT5 'VIA\\USERS.DAT' >RANKLIST.CFG; FOLDER VIA; LINK OUT/USERS.DAT VIA/USERS.DAT"
  "a work file of his|0004:0004|OWNED USERTEMP.PRN </dev/null"
  "a bulletin of his|0006:0001|OWNED BLT5 </dev/null"
  "a user file of his|0004:0002|rm USERS.DAT; OWNED USERS.DAT <\"\$OUTSIDE/USERS.DAT\""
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
FOLDER() {
  mkdir "$1"
  chown "$PLANTER" "$1"
}

# state DIR: every file under DIR with its bytes' checksum, link target and owner.
state() {
  (cd "$1" && find . -printf '%p %y %U %l\n' | sort &&
    find . -type f -exec sha256sum {} + | sort)
}

# owners_left_out STATE: the state without the owners (a run in another user's folder is his).
owners_left_out() { sed -E 's/^([^ ]+ [^ ]+) [0-9]+ /\1 - /' <<<"$1"; }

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
  # The board's own files are its folder's owner's.
  chown "$owner" "$B/USERS.DAT" "$B/RANKLIST.CFG"
  (cd "$B" && eval "$planting")
  chown "$owner" "$B"
  chmod "$mode" "$B"
  # A run of root's in another user's folder acts as him (he may write outside as root may).
  [ "$owner" = 0 ] || chown -R "$owner" "$OUTSIDE"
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
  # Entries of another user's whose names match a path without regard to letter case are
# passed over where the sysop's own match too: his "gen" folder (with a link inside) when
# line 3 says "gen\BLT5" and the sysop's is GEN; his "users.dat" when line 4 says
# "users.dat" and the sysop's is USERS.DAT. The run ranks the sysop's board into the
# sysop's folder, as it does without them.
PASSED_OVER=(
  "gen\\BLT5|users.dat|mkdir GEN; FOLDER gen; LINK OUT/FILE gen/BLT5"
  "BLT5|users.dat|: ; OWNED users.dat <\"$SCRATCH/forged.dat\""
)
"$BIN/mkusers" --count 300 --seed 9 "$SCRATCH/forged.dat" || fail "mkusers failed"
for entry in "${PASSED_OVER[@]}"; do
  IFS='|' read -r bulletin users planting <<<"$entry"
  scenario "passed over: $planting"
  try "CONFIG '$bulletin' '$users' >RANKLIST.CFG; ${planting%%;*}" 700 0 0
  expect_status 0 "$RC"
  bulletin_path=${bulletin//\\/\/}
  bulletin_path=${bulletin_path/gen/GEN}
  cp "$B/$bulletin_path" "$SCRATCH/want"
  for folder in 777 1777 775; do
    CURRENT="passed over, folder $folder: $planting"
    try "CONFIG '$bulletin' '$users' >RANKLIST.CFG; $planting" "$folder" 0 "$OTHER"
    expect_status 0 "$RC"
    [ -z "$ERR" ] || fail "stderr: $ERR"
    [ "$AFTER" = "$BEFORE" ] || fail "outside the board: $(diff <(echo "$BEFORE") <(echo "$AFTER") | head -5)"
    expect_file_bytes "$B/$bulletin_path" "$SCRATCH/want"
  done
done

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
    [ "$AFTER" = "$BEFORE" ] || fail "outside the board: $(diff <(echo "$BEFORE") <(echo "$AFTER") | head -5)"
    if [ "$address" = 0 ]; then
      expect_status 0 "$RC"
      [ -z "$ERR" ] || fail "stderr: $ERR"
      continue
    elif [[ $address == *" "* ]]; then
      read -r status message <<<"${address% *}"
      expect_status "$status" "$RC"
      [ "$REPORT" = "$message in module RANKLIST at address ${address##* }" ] || fail "report: $REPORT"
      continue
    fi
    expect_status 75 "$RC"
    [ "$REPORT" = "Path/File access error in module RANKLIST at address $address" ] ||
      fail "report: $REPORT"
    case $ERR in
      "ranklist: "*" is reached through the link $B/"*", of "*"uid $OTHER"*", which belongs neither to this user nor to the owner of its folder, so the run does not follow it") ;;
      "ranklist: "*" is reached through $B/"*", of "*"uid $OTHER"*", which belongs neither to this user nor to the owner of its folder, which others may write, so the run does not use it") ;;
      "ranklist: "*", $B/"*", of "*"uid $OTHER"*", belongs neither to this user nor to the owner of its folder, which others may write, so the run does not use it") ;;
      *) fail "stderr: $ERR" ;;
    esac
  done
  for owners in "755 $OTHER $OTHER" "1777 $OTHER $OTHER" "777 0 0"; do
    read -r folder owner planter <<<"$owners"
    CURRENT="$name, folder $folder of uid $owner, link of uid $planter"
    try "$planting" "$folder" "$owner" "$planter"
    expect_status "$want_rc" "$RC"
    [ "$REPORT" = "$want_report" ] || fail "report: $REPORT, expected $want_report"
    [ "$(owners_left_out "$AFTER")" = "$(owners_left_out "$want_after")" ] ||
      fail "outside the board differs from the reference run's"
  done
done

finish
