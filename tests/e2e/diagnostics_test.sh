#!/usr/bin/env bash
# The line on standard error after a failure report: for each common mistake the report on
# standard output is the one it always was, byte for byte, and standard error holds one
# line that names the file and the cause. A complete run writes nothing on standard error.
source "$(dirname "$0")/lib.sh" "$1"
unset COMSPEC

# users FILE: 22 records (each byte but the name 0), 15 of them qualifying: three names beginning with NEW (one of
# them the board's top caller), two blank, two holding the excluded name "Sysop".
users() {
  local i
  {
    user_record "NEWTON HARRIS" 0 0 0
    user_record "NEW USER" 0 0 0
    user_record "NEWUSER" 0 0 0
    user_record "" 0 0 0
    user_record "    LEADING BLANKS" 0 0 0
    user_record "Sysop" 0 0 0
    user_record "Assistant Sysop" 0 0 0
    for ((i = 1; i <= 15; i++)); do user_record "Caller $i" 0 0 0; done
  } >"$1"
}

config() { printf "$@" >"$S/RANKLIST.CFG"; }
board() { make_board "$S" --count 50 --seed 5; }
# unicode_config TEXT: RANKLIST.CFG as Notepad saves it as "Unicode": UTF-16, low byte first,
# after its byte-order mark.
unicode_config() { { printf '\xff\xfe'; printf "$@" | iconv -f ASCII -t UTF-16LE; } >"$S/RANKLIST.CFG"; }
# night: one run whose outcome is not the case's.
night() { (cd "$S" && "$BIN/ranklist" >/dev/null 2>&1 </dev/null); }

# Each case: NAME | SETUP (shell text run with $S made) | STATUS | REPORT MESSAGE | ADDRESS |
# the stderr line, in which @ stands for the board folder's host path.
CASES=(
  "no RANKLIST.CFG|:|53|File not found|0002:0001|ranklist: there is no RANKLIST.CFG in @: run ranklist in the board's folder (cd there first, or give it with -C DIR)"
  "lines ended by LF alone|board; config 'Board\nSysop\nBLT5\nUSERS.DAT\n'|62|Input past end of file|0002:0003|ranklist: RANKLIST.CFG (@/RANKLIST.CFG) ends after line 1 where four are needed: its lines end with LF alone, which does not end a line; end each line with CR LF"
  "only the last line ended by LF alone|board; config 'Board\r\nSysop\r\nBLT5\r\nUSERS.DAT\n'|64|Bad file name|0004:0002|ranklist: Bad file name opening the user file \"USERS.DAT?\" (RANKLIST.CFG line 4): RANKLIST.CFG line 4 ends with LF alone, which is read as part of the line; end each line with CR LF"
  "three lines|board; config 'Board\r\nSysop\r\nBLT5\r\n'|62|Input past end of file|0002:0005|ranklist: RANKLIST.CFG (@/RANKLIST.CFG) ends after line 3; it needs four lines (the title, the name to leave out, the bulletin path, the user file path), each ended by CR LF"
  "a user file name with a typo|board; config 'Board\r\nSysop\r\nBLT5\r\nUSER.DAT\r\n'|62|Input past end of file|0005:0014|ranklist: the user file \"USER.DAT\" (RANKLIST.CFG line 4) did not exist, so this run created it empty as @/USER.DAT: check the name on line 4"
  "a user file name with a typo, the second night|board; config 'Board\r\nSysop\r\nBLT5\r\nUSER.DAT\r\n'; night|62|Input past end of file|0005:0014|ranklist: the user file \"USER.DAT\" (RANKLIST.CFG line 4, @/USER.DAT) is empty: a run makes an empty one where the name on line 4 matches no file, so check that name (and remove the empty file), or the board has not written its users yet"
  "a configuration saved by Notepad as Unicode|board; unicode_config 'Board\r\nSysop\r\nBLT5\r\nUSERS.DAT\r\n'|64|Bad file name|0004:0002|ranklist: RANKLIST.CFG (@/RANKLIST.CFG) is saved as UTF-16 (Notepad's \"Unicode\"), which ranklist does not read: save it as plain text (in Notepad: Save As, Encoding \"ANSI\")"
  "a missing folder|board; config 'Board\r\nSysop\r\nBLT5\r\nBBS\\\\DATA\\\\USERS.DAT\r\n'|76|Path not found|0004:0002|ranklist: the folder @/BBS does not exist: RANKLIST.CFG line 4 names the user file \"BBS\\DATA\\USERS.DAT\" in it"
  "a missing bulletin folder, and a byte-order mark|board; config '\xef\xbb\xbfBoard\r\nSysop\r\nOUT\\\\BLT5\r\nUSERS.DAT\r\n'|76|Path not found|0006:0001|ranklist: the folder @/OUT does not exist: RANKLIST.CFG line 3 names the plain bulletin \"OUT\\BLT5\" in it; RANKLIST.CFG begins with a UTF-8 byte-order mark, which shows before the title: save it without one"
  "fewer than twenty qualifying users|users \"\$S/USERS.DAT\"; config 'Board\r\nSysop\r\nBLT5\r\nusers.dat\r\n'|62|Input past end of file|0005:0014|ranklist: the user file \"users.dat\" (RANKLIST.CFG line 4, @/USERS.DAT) holds 22 records, of which 15 qualify; the rankings need at least 20 (names beginning with \"NEW\", blank names and names holding \"Sysop\" are left out)"
  "a user file that is a folder|board; rm \"\$S/USERS.DAT\"; mkdir \"\$S/USERS.DAT\"|75|Path/File access error|0004:0002|ranklist: Path/File access error opening the user file \"USERS.DAT\" (RANKLIST.CFG line 4, @/USERS.DAT): this user may not open it, or it is a folder"
)

for entry in "${CASES[@]}"; do
  IFS='|' read -r name setup status message address want <<<"$entry"
  scenario "$name"
  eval "$setup"
  here=$(cd "$S" && pwd -P)
  (cd "$S" && "$BIN/ranklist" >out 2>err </dev/null)
  expect_status "$status" $?
  printf '\r\n%s in module RANKLIST at address %s\r\n' "$message" "$address" >"$SCRATCH/report"
  tail -c "$(wc -c <"$SCRATCH/report")" "$S/out" | cmp -s - "$SCRATCH/report" &&
    [ "$(grep -c 'in module' "$S/out")" = 1 ] || fail "report: $(tail -n 1 "$S/out" | tr -d '\r')"
  printf '%s\n' "${want//@/$here}" >"$SCRATCH/want"
  expect_file_bytes "$S/err" "$SCRATCH/want"
done

# Root's trial run by hand left the work file as root's; the owner's own night is refused it,
# and the line says whose it is and what to do. Root ignores permissions, so the night runs as
# an unprivileged user in a board folder of its own.
scenario "a work file another user left: the line names its owner"
if [ "$(id -u)" != 0 ]; then
  echo "note: not root, so no file of another user can be made here: scenario not run" >&2
else
  board
  printf 'root trial\r\n' >"$S/USERTEMP.PRN"
  chown -R 65534:65534 "$S"
  chown 0:0 "$S/USERTEMP.PRN"
  here=$(cd "$S" && pwd -P)
  (cd "$S" && as_nobody "$BIN/ranklist" >out 2>err </dev/null)
  expect_status 75 $?
  grep -q 'Path/File access error in module RANKLIST at address 0004:0004' "$S/out" ||
    fail "report: $(tail -n 1 "$S/out" | tr -d '\r')"
  printf 'ranklist: Path/File access error opening for writing USERTEMP.PRN (%s): it belongs to root, and this user (nobody) may not write it; as root, give it to nobody (chown nobody %s) or remove it\n' \
    "$here/USERTEMP.PRN" "$here/USERTEMP.PRN" >"$SCRATCH/want"
  expect_file_bytes "$S/err" "$SCRATCH/want"
  expect_bytes "$S/USERTEMP.PRN" 'root trial\r\n'
fi

scenario "the typo's user file: created empty under the name written"
board
config 'Board\r\nSysop\r\nBLT5\r\nUSER.DAT\r\n'
(cd "$S" && "$BIN/ranklist" >/dev/null 2>&1 </dev/null)
[ -f "$S/USER.DAT" ] && [ ! -s "$S/USER.DAT" ] || fail "USER.DAT is not an empty file"
expect_missing "$S/BLT5"

# The report on standard output is the same whether or not standard error is kept.
scenario "the screen copy and report are those of a run whose stderr goes nowhere"
board
config 'Board\r\nSysop\r\nBLT5\r\nBBS\\USERS.DAT\r\n'
(cd "$S" && "$BIN/ranklist" >out.kept 2>err </dev/null)
(cd "$S" && "$BIN/ranklist" >out.dropped 2>&- </dev/null)
expect_status 76 $?
expect_file_bytes "$S/out.dropped" "$S/out.kept"

scenario "a complete run writes nothing on standard error"
board
(cd "$S" && "$BIN/ranklist" >out 2>err </dev/null)
expect_status 0 $?
expect_bytes "$S/err" ''
expect_exists "$S/BLT5C"

finish
