#!/usr/bin/env bash
# A run started by root in a board folder of another user acts as that user: every file it
# makes is his, his folder's writers cannot steer root's rights (a link to a root-only file
# is refused as it would be for him), and nothing is opened before the identity is taken.
# A folder of root's keeps the run root; where the identity cannot be taken the run stops
# with "Permission denied" before it opens anything.
source "$(dirname "$0")/lib.sh" "$1"
unset COMSPEC
# A process that has changed its identity may not be traced, not even by itself, which is how
# LeakSanitizer stops a process to look for leaks at its end: in the sanitized build the runs
# here keep the other checks and go without that one.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

if [ "$(id -u)" != 0 ]; then
  scenario "root in another user's board folder"
  cannot_run "only root can start a run that takes another user's identity"
  finish
fi

# owned_board DIR UID: a board whose folder and files belong to UID (65534 has an account
# here; 4242 none, so the folder's group serves).
owned_board() {
  make_board "$1" --count 100 --seed 3 --title 'Owned Board'
  chown -R "$2:$2" "$1"
  chmod 755 "$1"
}

for uid in 65534 4242; do
  scenario "root in a board folder of uid $uid"
  owned_board "$S/board" "$uid"
  mkdir "$S/root-only"
  chmod 700 "$S/root-only"
  printf 'root secret\r\n' >"$S/root-only/SECRET"
  (cd "$S/board" && env PATH=/usr/bin:/bin strace -f -qq -o "$S/trace" \
    -e trace=openat,setuid,setresuid,setgid,setgroups "$REAL_BIN/ranklist" >out 2>err </dev/null)
  expect_status 0 $?
  expect_bytes "$S/board/err" ''
  for name in BLT5 BLT5C USERTEMP.PRN; do
    [ "$(stat -c %u:%g "$S/board/$name")" = "$uid:$uid" ] ||
      fail "$name belongs to $(stat -c %u:%g "$S/board/$name")"
  done
  # No file of the board (nor anything below the scratch folder) is opened before the
  # process is the owner's.
  first_open=$(grep -n "openat(.*\"$SCRATCH" "$S/trace" | head -n 1 | cut -d: -f1)
  became=$(grep -n "setuid($uid)\|setresuid($uid" "$S/trace" | head -n 1 | cut -d: -f1)
  [ -n "$became" ] || fail "the run never took uid $uid"
  [ -n "$first_open" ] && [ "$became" -lt "$first_open" ] ||
    fail "a file was opened before the identity was taken (line $first_open, setuid at $became)"
  # His folder's writers cannot lead root's rights: a link to a root-only file as the
  # user file is read with his rights, so refused.
  printf 'Owned Board\r\nSysop\r\nBLT5\r\nSECRET.DAT\r\n' >"$S/board/RANKLIST.CFG"
  ln -s ../root-only/SECRET "$S/board/SECRET.DAT"
  chown -h "$uid:$uid" "$S/board/SECRET.DAT" "$S/board/RANKLIST.CFG"
  cp "$S/board/BLT5" "$S/before"
  (cd "$S/board" && env PATH=/usr/bin:/bin "$REAL_BIN/ranklist" >out 2>err </dev/null)
  expect_status 75 $?
  tail -n 1 "$S/board/out" | grep -q $'^Path/File access error in module RANKLIST at address 0004:0002\r$' ||
    fail "report: $(tail -n 1 "$S/board/out")"
  expect_file_bytes "$S/board/BLT5" "$S/before"
done

scenario "root in a folder of its own stays root"
make_board "$S" --count 100 --seed 3 --title 'Root Board'
chmod 755 "$S"
(cd "$S" && env PATH=/usr/bin:/bin "$REAL_BIN/ranklist" >out 2>err </dev/null)
expect_status 0 $?
[ "$(stat -c %u "$S/BLT5")" = 0 ] || fail "BLT5 belongs to $(stat -c %u "$S/BLT5")"

# Root without the right to change its identity (CAP_SETUID and CAP_SETGID out of its
# bounding set): the run stops before it opens anything, saying whose folder it is.
scenario "root that cannot take the owner's identity"
owned_board "$S/board" 65534
cp "$S/board/RANKLIST.CFG" "$S/cfg.before"
(cd "$S/board" && setpriv --bounding-set=-setuid,-setgid --inh-caps=-setuid,-setgid \
  env PATH=/usr/bin:/bin "$REAL_BIN/ranklist" >"$S/out" 2>"$S/err" </dev/null)
expect_status 70 $?
tail -n 1 "$S/out" | grep -q $'^Permission denied in module RANKLIST at address 0001:0003\r$' ||
  fail "report: $(tail -n 1 "$S/out")"
expect_bytes "$S/err" '%s\n' "ranklist: this run of root's could not become user nobody (uid 65534), who owns the board folder $S/board, so it opened nothing: run it as that user, or let root change its identity (CAP_SETUID and CAP_SETGID)"
expect_missing "$S/board/USERTEMP.PRN"
expect_missing "$S/board/BLT5"

finish
