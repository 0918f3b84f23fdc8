#!/bin/bash
# A full disk while ranklist.exe puts its bulletins in place under wine, with the old colour
# bulletin held open by a node (hold_file.exe), on a drive Y: that is a small tmpfs:
#   bash tests/e2e_windows/full_disk_test.sh WINDOWS_BIN_DIR [NATIVE_BIN_DIR]
# Each case runs in a mount namespace of its own, with a wine prefix of its own (a copy of the
# shared one's registry, C: the shared C:, Y: the tmpfs) and so a wineserver of its own, which
# opens the files itself and must see the mount.
source "$(dirname "$0")/wine_lib.sh" "$1" "${2:-}"

PAGE=4096
# Bulletins of a board with a 7,000-character title: about 8.6 KB plain and 9.2 KB in colour,
# three pages each, where the old ones hold one page each.
title=$(head -c 7000 /dev/zero | tr '\0' 'T')

scenario "the bulletins of a clean run"
board "$S"
printf '%s\r\nSysop\r\nBLT5\r\nBBS\\USERS.DAT\r\n' "$title" >"$S/RANKLIST.CFG"
wrun "$S"
expect_status 0 $?
CLEAN=$S
for name in BLT5 BLT5C; do
  [ "$(($(stat -c %s "$CLEAN/$name") / PAGE + 1))" = 3 ] || fail "$name is not three pages long"
done

# on_drive CASE_DIR FREE_PAGES SHARING, inside the namespace: mounts the drive (old bulletins
# of one page each, the rest filled but FREE_PAGES), holds Y:\BLT5C with SHARING while the run
# runs, and keeps what the drive holds afterwards in CASE_DIR (status, after-BLT5, after-BLT5C,
# drive: every name on it).
on_drive() {
  local dir=$1 S=$1
  mount -t tmpfs -o size=64k tmpfs "$dir/drive" || return 1
  printf 'old plain\r\n' >"$dir/drive/BLT5"
  printf 'old colour\r\n' >"$dir/drive/BLT5C"
  dd if=/dev/zero of="$dir/drive/FILL" bs=$PAGE 2>/dev/null
  truncate -s "-$(($2 * PAGE))" "$dir/drive/FILL"
  hold 'Y:\BLT5C' "$3"
  wrun "$dir"
  echo $? >"$dir/status"
  release
  cp "$dir/drive/BLT5" "$dir/after-BLT5"
  cp "$dir/drive/BLT5C" "$dir/after-BLT5C"
  find "$dir/drive" -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ' >"$dir/drive-names"
  wineserver -k
}
export -f on_drive wine_run wrun hold holding release fail wait_for wait_until kill_tree descendants
export PAGE WIN_BIN FAILED WAIT_SECONDS

# Each case: FREE_PAGES SHARING WANT, where WANT is "old" (status 61 at the final close, both
# bulletins as they were) or "new" (status 0, both the clean run's).
#  - Held without delete sharing, the colour bulletin is written in place: its room (two more
#    pages) is asked for before any rename, once the plain one (three pages) is written
#    beside. With four pages free that room is missing: nothing new anywhere.
#  - With six pages free it is there, and both are new (the node reads the new text through
#    its handle). Had the colour one been written beside as well (three more pages) and over
#    the old file only once the move was refused, the plain one would be new and the colour
#    one old.
#  - Held with delete sharing, the colour bulletin is written beside too (three pages), but
#    wine refuses to move anything over an open file, delete sharing or not, and has no
#    rename with POSIX semantics: that is settled before anything is put in place, and the
#    colour bulletin's room in the old file (two more pages) asked for then. With six pages
#    free it is missing, and both bulletins stay old, nothing left beside or at the drive's
#    root; with nine it is there, and both are new.
cases=("4 rw old" "6 rw new" "6 rwd old" "9 rwd new")
if [ "$(id -u)" != 0 ]; then
  scenario "full disk while a held-open bulletin is written"
  cannot_run "a mount namespace whose wineserver sees its tmpfs needs root here"
  cases=()
fi
SHARED_PREFIX=$WINEPREFIX
for case in "${cases[@]}"; do
  read -r free sharing want <<<"$case"
  scenario "full disk, $free pages free, the colour bulletin held with sharing $sharing"
  mkdir -p "$S/BBS" "$S/drive" "$S/prefix/dosdevices"
  cp "$CLEAN/BBS/USERS.DAT" "$S/BBS/"
  printf '%s\r\nSysop\r\nY:\\BLT5\r\nBBS\\USERS.DAT\r\n' "$title" >"$S/RANKLIST.CFG"
  cp "$SHARED_PREFIX"/*.reg "$SHARED_PREFIX/.update-timestamp" "$S/prefix/"
  ln -s "$SHARED_PREFIX/drive_c" "$S/prefix/dosdevices/c:"
  ln -s / "$S/prefix/dosdevices/z:"
  ln -s "$S/drive" "$S/prefix/dosdevices/y:"
  if ! WINEPREFIX="$S/prefix" CURRENT="$CURRENT" unshare --mount --propagation private \
    bash -c 'on_drive "$@"' on_drive "$S" "$free" "$sharing"; then
    fail "the drive could not be made"
    continue
  fi
  findmnt --mountpoint "$S/drive" >/dev/null && fail "the drive is still mounted"
  [ "$(cat "$S/drive-names")" = "BLT5 BLT5C FILL " ] || fail "on the drive: $(cat "$S/drive-names")"
  case $want in
    new)
      expect_status 0 "$(cat "$S/status")"
      expect_file_bytes "$S/after-BLT5" "$CLEAN/BLT5"
      expect_file_bytes "$S/after-BLT5C" "$CLEAN/BLT5C"
      { printf 'held\n' && cat "$CLEAN/BLT5C"; } >"$S/want-held"
      expect_file_bytes "$S/held" "$S/want-held"
      ;;
    *)
      expect_status 61 "$(cat "$S/status")"
      tail -n 1 "$S/out" | grep -q $'^Disk full in module RANKLIST at address 0007:0001\r$' ||
        fail "report: $(tail -n 1 "$S/out")"
      expect_bytes "$S/after-BLT5C" 'old colour\r\n'
      expect_bytes "$S/after-BLT5" 'old plain\r\n'
      ;;
  esac
done

# NIGHTLY.BAT on a full board disk: Y:\BBS on a small tmpfs, filled once the board, the last
# good screen copy and the log are on it. The batch, ranklist.exe and QSORT.exe are on T:, off
# that disk, as C:\RANKLIST would be; the fake eventcreate (wine has none) keeps what it is
# given. The night fails, the last LASTRUN.TXT and RANKLIST.LOG keep their bytes, and the
# failure with its status reaches the event log and the exit status.
nightly_on_full_drive() {
  local dir=$1
  mount -t tmpfs -o size=256k tmpfs "$dir/drive" || return 1
  mkdir "$dir/drive/BBS"
  cp "$CLEAN/BBS/USERS.DAT" "$dir/drive/BBS/"
  printf 'The Demo Board\r\nSysop\r\nBLT5\r\nUSERS.DAT\r\n' >"$dir/drive/BBS/RANKLIST.CFG"
  printf 'the last good screen\r\n' >"$dir/drive/BBS/LASTRUN.TXT"
  printf 'the old log\r\n' >"$dir/drive/BBS/RANKLIST.LOG"
  dd if=/dev/zero of="$dir/drive/FILL" bs=$PAGE 2>/dev/null
  (cd "$dir" && WINEPATH='T:\FAKES' wine_run cmd /C 'T:\NIGHTLY.BAT' >"$dir/out" 2>"$dir/err")
  echo $? >"$dir/status"
  cp "$dir/drive/BBS/LASTRUN.TXT" "$dir/drive/BBS/RANKLIST.LOG" "$dir/"
  ls -A "$dir/drive/BBS" | tr '\n' ' ' >"$dir/names"
  wineserver -k
}
export -f nightly_on_full_drive
export CLEAN
if [ "$(id -u)" = 0 ]; then
  scenario "NIGHTLY.BAT on a full board disk"
  mkdir -p "$S/drive" "$S/tools/FAKES" "$S/prefix/dosdevices"
  sed -e 's/\r$//' -e 's/^set BOARD=.*/set BOARD=Y:\\BBS/' -e 's/$/\r/' \
    "$(dirname "$0")/../../packaging/windows/NIGHTLY.BAT" >"$S/tools/NIGHTLY.BAT"
  cp "$WIN_BIN/ranklist.exe" "$WIN_BIN/QSORT.exe" "$S/tools/"
  printf '%s\r\n' '@echo %*>>T:\FAKES\EVENTS.TXT' >"$S/tools/FAKES/eventcreate.bat"
  cp "$SHARED_PREFIX"/*.reg "$SHARED_PREFIX/.update-timestamp" "$S/prefix/"
  ln -s "$SHARED_PREFIX/drive_c" "$S/prefix/dosdevices/c:"
  ln -s / "$S/prefix/dosdevices/z:"
  ln -s "$S/drive" "$S/prefix/dosdevices/y:"
  ln -s "$S/tools" "$S/prefix/dosdevices/t:"
  if WINEPREFIX="$S/prefix" unshare --mount --propagation private \
    bash -c 'nightly_on_full_drive "$@"' nightly_on_full_drive "$S"; then
    findmnt --mountpoint "$S/drive" >/dev/null && fail "the drive is still mounted"
    expect_bytes "$S/status" '61\n'
    expect_bytes "$S/LASTRUN.TXT" 'the last good screen\r\n'
    head -c 13 "$S/RANKLIST.LOG" | cmp -s - <(printf 'the old log\r\n') ||
      fail "RANKLIST.LOG lost its old lines: $(cat "$S/RANKLIST.LOG")"
    [ "$(cat "$S/names")" = "LASTRUN.TXT RANKLIST.CFG RANKLIST.LOG USERS.DAT USERTEMP.PRN " ] ||
      fail "in the board's folder: $(cat "$S/names")"
    grep -q '^ranklist failed with status 61: ranklist: Disk full' "$S/err" ||
      fail "stderr: $(cat "$S/err")"
    sed 's/ *\r$//' "$S/tools/FAKES/EVENTS.TXT" | grep -qx \
      '/L APPLICATION /T ERROR /SO RANKLIST /ID 1 /D "ranklist failed with status 61 in Y:\\BBS; its line: .*\\RANKLIST.ERR"' ||
      fail "the event: $(cat "$S/tools/FAKES/EVENTS.TXT" 2>/dev/null)"
  else
    fail "the drive could not be made"
  fi
fi

finish
