#!/usr/bin/env bash
# The user file scan through the real program: the work file's exact bytes,
# the user file left as it was, and the one-line report when the scan fails.
#
# After a successful scan the later steps run: with fewer than 20 qualifying
# users the rankings stop with "Input past end of file" (62) after sorting
# the work file on the calls column. The users below are kept in falling
# calls order with distinct keys, so that sort leaves the file exactly as the
# scan wrote it. A successful scan is therefore checked as: status 0, or a
# report from a later step (address 0005: and on), and the work file's bytes.
source "$(dirname "$0")/lib.sh" "$1"

# The banner: its two lines (54 and 47 characters) and the working line.
BANNER=$'ranklist 1.0 - Top User Bulletin maker for BBS sysops.\r\n\r\n'
BANNER+=$'For help type: man ranklist, or ranklist --help\r\n\r\nWorking, Please wait...\r\n'

# expect_report FILE MESSAGE LOCATION: the banner, then the one-line report.
expect_report() {
  expect_bytes "$1" '%s\r\n%s in module RANKLIST at address %s\r\n' "$BANNER" "$2" "$3"
}

# expect_scan_passed STATUS OUT: the run got past the scan.
expect_scan_passed() {
  [ "$1" = 0 ] && return
  tail -c 40 "$2" | grep -q 'at address 000[5-7]:' ||
    fail "exit status $1 and a report from the scan or before: $(tail -c 60 "$2" | tr -d '\r\n')"
}

line() {  # CALLS UPLOADS DOWNLOADS NAME EXTRA, for a name without control bytes
  printf '%s         %s        %s        %-31s           %-24s\r\n' "$@"
}

CONTROL_NAME=$'Eve\033[5mX\rYZ'
write_users() {  # FILE; the fields nothing reads hold 0xEE
  {
    user_record --fill '\356' "Alice Archer" 32768 12345 65535 "Boston, MA"
    user_record --fill '\356' "NEW USER" 20000 1 1 "left out: NEW"
    user_record --fill '\356' "Bob Baker" 12345 0 1234 "Austin, TX"
    user_record --fill '\356' "" 9999 1 1 "left out: blank"
    user_record --fill '\356' "The Sysop" 30000 1 1 "left out: excluded"
    user_record --fill '\356' "$CONTROL_NAME" 1234 64302 32767 "Reno, NV"
    user_record --fill '\356' " Newton" 65535 53191 7 "Salem, OR"
    user_record --fill '\356' "Zed Zero" 7 32767 0 ""
    printf '%-44s' "Yves Partial, never read"
  } >"$1"
}
write_expected() {  # FILE
  {
    line "32768" " 12345" "    -1" "Alice Archer" "Boston, MA"
    line "12345" "     0" "  1234" "Bob Baker" "Austin, TX"
    # ESC uncounted, CR written as a counted blank: 42 + 30 = 72, so 12 blanks follow.
    printf '%s         %s        %s        %-31s%s%-24s\r\n' \
      " 1234" " -1234" " 32767" "${CONTROL_NAME/$'\r'/ }" "            " "Reno, NV"
    line "   -1" "-12345" "     7" " Newton" "Salem, OR"
    line "    7" " 32767" "     0" "Zed Zero" ""
  } >"$1"
}
write_config() {  # FOLDER USER_FILE_PATH
  board_config 'Top Board' BLT "$2" >"$1/RANKLIST.CFG"
}
write_expected "$SCRATCH/expected.prn"

scenario "hand-built user file gives the exact work file"
write_users "$S/USERS.DAT"
write_config "$S" 'users.dat'
printf 'an older and longer work file\r\n%.0s' {1..20} >"$S/USERTEMP.PRN"
guard_files "$S/USERS.DAT" "$S/RANKLIST.CFG"
(cd "$S" && "$BIN/ranklist" >out 2>/dev/null </dev/null)
expect_scan_passed $? "$S/out"
expect_file_bytes "$S/USERTEMP.PRN" "$SCRATCH/expected.prn"
check_guarded

scenario "read-only user file is scanned by an unprivileged user"
write_users "$S/USERS.DAT"
write_config "$S" 'USERS.DAT'
chmod 444 "$S/USERS.DAT"
guard_files "$S/USERS.DAT"
(cd "$S" && as_nobody "$BIN/ranklist" >"$SCRATCH/nobody-read.out" 2>/dev/null </dev/null)
expect_scan_passed $? "$SCRATCH/nobody-read.out"
expect_file_bytes "$S/USERTEMP.PRN" "$SCRATCH/expected.prn"
check_guarded

# /proc/self/cwd is the run's own folder, so this absolute path reaches the
# scenario's board from the root with every component a valid name.
scenario "absolute user file path, from the root"
mkdir "$S/BBS"
write_users "$S/BBS/USERS.DAT"
write_config "$S" 'C:\proc\self\cwd\BBS\users.dat'
guard_files "$S/BBS/USERS.DAT" "$S/RANKLIST.CFG"
(cd "$S" && "$BIN/ranklist" >out 2>/dev/null </dev/null)
expect_scan_passed $? "$S/out"
expect_file_bytes "$S/USERTEMP.PRN" "$SCRATCH/expected.prn"
check_guarded

# check_scan_failure STATUS MESSAGE LOCATION: runs in $S, expects the report
# and every guarded file unchanged.
check_scan_failure() {
  (cd "$S" && "${RUNNER[@]}" "$BIN/ranklist" >"$SCRATCH/out" 2>"$SCRATCH/err" </dev/null)
  expect_status "$1" $?
  expect_report "$SCRATCH/out" "$2" "$3"
  expect_diagnosis "$SCRATCH/err"
  check_guarded
}
RUNNER=(env)

scenario "user file is a folder"
mkdir "$S/BBS"
write_config "$S" 'bbs'
printf 'old work file\r\n' >"$S/USERTEMP.PRN"
guard_files "$S/USERTEMP.PRN"
check_scan_failure 75 "Path/File access error" 0004:0002

scenario "folder of the user file is missing"
write_config "$S" 'C:NOWHERE\USERS.DAT'
printf 'old work file\r\n' >"$S/USERTEMP.PRN"
guard_files "$S/USERTEMP.PRN"
check_scan_failure 76 "Path not found" 0004:0002
expect_missing "$S/NOWHERE"

scenario "user file names the work file"
write_users "$S/USERTEMP.PRN"
write_config "$S" 'usertemp.prn'
guard_files "$S/USERTEMP.PRN"
check_scan_failure 55 "File already open" 0004:0004

scenario "read-only work file and an unprivileged user"
write_users "$S/USERS.DAT"
write_config "$S" 'USERS.DAT'
printf 'old work file\r\n' >"$S/USERTEMP.PRN"
# Root-owned, so that the unprivileged user cannot remake the file (as root;
# any other user owns them and is refused the read-only file all the same).
[ "$(id -u)" != 0 ] || chown root:root "$S" "$S"/*
chmod 755 "$S"
chmod 644 "$S/RANKLIST.CFG" "$S/USERS.DAT"
chmod 444 "$S/USERTEMP.PRN"
guard_files "$S/USERS.DAT" "$S/USERTEMP.PRN"
RUNNER=(as_nobody)
check_scan_failure 75 "Path/File access error" 0004:0004
RUNNER=(env)

scenario "work file on a full disk"
user_record --fill '\356' "Many Users" 5 6 7 "Anywhere" >"$S/one.rec"
cp "$S/one.rec" "$S/USERS.DAT"
for _ in 1 2 3 4 5 6 7 8 9 10; do  # 1024 records: more than the write buffer holds
  cat "$S/USERS.DAT" "$S/USERS.DAT" >"$S/twice" && mv "$S/twice" "$S/USERS.DAT"
done
rm "$S/one.rec"
write_config "$S" 'USERS.DAT'
guard_files "$S/USERS.DAT"
# A file size limit stands for the full disk: the run ignores SIGXFSZ, so the write fails.
RUNNER=(bash -c 'ulimit -f 16 && exec "$@"' limited)
check_scan_failure 61 "Disk full" 0004:0006
RUNNER=(env)

finish
