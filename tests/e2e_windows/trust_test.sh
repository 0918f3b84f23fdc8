#!/bin/bash
# The trust rule of ranklist.exe under wine, which gives a file another Unix user owns an
# owner SID that is not the runner's (Anonymous) and a folder whose mode lets others write an
# access list that grants Everyone the right to add files; a symbolic link to a folder is a
# reparse point there (wine reports its target's owner, where Windows reports the link's):
#   bash tests/e2e_windows/trust_test.sh WINDOWS_BIN_DIR [NATIVE_BIN_DIR]
source "$(dirname "$0")/wine_lib.sh" "$1" "${2:-}"

scenario "a FIFO where a file of the run should be"
# Refused at once ("Device unavailable", 68), never opened in a way that waits for a writer:
# RANKLIST.CFG (whose lock is not waited for either) and the user file.
program=$(winepath -w "$WIN_BIN/ranklist.exe" 2>/dev/null)
for name in RANKLIST.CFG BBS/USERS.DAT; do
  dir="$S/${name//\//_}"
  board "$dir"
  rm "$dir/$name"
  mkfifo "$dir/$name"
  (cd "$dir" && timeout 120 env LC_ALL=C.UTF-8 wine cmd /C "$program" >out 2>err)
  status=$?
  [ "$status" = 68 ] || fail "$name: status $status, expected 68"
  tail -n 1 "$dir/out" | grep -q '^Device unavailable in module RANKLIST' ||
    fail "$name: $(tail -n 1 "$dir/out")"
done

if [ "$(id -u)" != 0 ]; then
  scenario "the trust rule"
  cannot_run "giving files to another user (65534) needs root here"
  finish
fi
OTHER=65534

# both HOST_SETUP: runs HOST_SETUP DIR for $S/win and $S/native, then each build there;
# their statuses in $S/win/status and $S/native/status (the native one only when there is a
# native build).
both() {
  local host
  for host in win native; do
    [ "$host" = win ] || native_or_note || return 0
    board "$S/$host"
    "$1" "$S/$host"
    if [ "$host" = win ]; then wrun "$S/win"; else nrun "$S/native"; fi
    echo $? >"$S/$host/status"
  done
}

# same_status WANT: both builds ended with WANT, and the Windows one wrote no bulletin where
# WANT is a failure.
same_status() {
  expect_bytes "$S/win/status" '%s\n' "$1"
  [ -z "$NATIVE_BIN" ] || expect_file_bytes "$S/win/status" "$S/native/status"
  if [ "$1" != 0 ]; then
    expect_diagnosis "$S/win/err"
    [ -z "$(find "$S/win" -maxdepth 1 -name 'BLT5*')" ] || fail "bulletins written"
  fi
}

scenario "another user's RANKLIST.CFG in a board folder others may write"
theirs_config() {
  chmod 1777 "$1"
  chown "$OTHER:$OTHER" "$1/RANKLIST.CFG"
}
both theirs_config
same_status 75

scenario "another user's RANKLIST.CFG in a board folder only its owner may write"
theirs_closed() {
  chmod 755 "$1"
  chown "$OTHER:$OTHER" "$1/RANKLIST.CFG"
}
both theirs_closed
same_status 0

scenario "another user's link to his folder on the bulletin's way"
# Nothing is written into his folder.
their_link() {
  chmod 1777 "$1"
  mkdir -m 777 "$1/outside"
  chown "$OTHER:$OTHER" "$1/outside"
  ln -s outside "$1/GEN"
  chown -h "$OTHER:$OTHER" "$1/GEN"
  printf 'The Demo Board\r\nSysop\r\nGEN\\BLT5\r\nBBS\\USERS.DAT\r\n' >"$1/RANKLIST.CFG"
}
both their_link
same_status 75
[ -z "$(ls -A "$S/win/outside")" ] || fail "written into the other user's folder: $(ls -A "$S/win/outside")"

scenario "the runner's own link to his folder on the bulletin's way"
own_link() {
  chmod 1777 "$1"
  mkdir "$1/gen.d"
  ln -s gen.d "$1/GEN"
  printf 'The Demo Board\r\nSysop\r\nGEN\\BLT5\r\nBBS\\USERS.DAT\r\n' >"$1/RANKLIST.CFG"
}
both own_link
same_status 0
expect_exists "$S/win/gen.d/BLT5"

finish
