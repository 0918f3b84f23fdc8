# Helpers for the end-to-end tests of the Windows programs under wine. Source it from a
# *_test.sh script:   source "$(dirname "$0")/wine_lib.sh" "$1" "$2"
# It sets WIN_BIN (the cross-built programs) and NATIVE_BIN (the native build's, or empty when
# there is none: comparisons with it are then reported as not made), makes a scratch folder
# (kept on failure), gives scenario, board, wrun, nrun, hold and release, and the expect_
# helpers and finish of the native end-to-end tests (tests/e2e/expect.sh).
set -u
export LC_ALL=C
WIN_BIN=$(cd "${1:?usage: script WINDOWS_BIN_DIR [NATIVE_BIN_DIR]}" && pwd)
NATIVE_BIN=""
if [ -n "${2:-}" ] && [ -x "$2/QSORT" ]; then NATIVE_BIN=$(cd "$2" && pwd); fi
if [ -z "${WINEPREFIX:-}" ]; then
  echo "WINEPREFIX is not set: run these through make test-windows (scripts/wine.sh)" >&2
  exit 1
fi
export WINEDEBUG=-all
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/ranklist-wine-e2e.XXXXXX")
FAILED="$SCRATCH/failures"
: >"$FAILED"
CURRENT="(none)"
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/expect.sh"
start_watchdog

scenario() {
  CURRENT=$1
  printf '%s\n' "$1" >"$SCRATCH/scenario"
  S="$SCRATCH/$(printf '%s' "$1" | tr -c 'A-Za-z0-9_.-' '_')"
  mkdir -p "$S"
}
# wine_run PROGRAM ARG...: runs a Windows program. Wine reads the arguments and file names in
# the locale's character set, so UTF-8 it is (the scripts' own tools keep the C locale).
wine_run() {
  LC_ALL=C.UTF-8 wine "$@"
}
# board DIR: a 500-user mkusers board in DIR with its configuration.
board() {
  mkdir -p "$1/BBS"
  wine_run "$WIN_BIN/mkusers.exe" --count 500 --seed 7 "$1/BBS/USERS.DAT" || fail "mkusers.exe"
  printf 'The Demo Board\r\nSysop\r\nBLT5\r\nBBS\\USERS.DAT\r\n' >"$1/RANKLIST.CFG"
}

# wrun DIR [SET...]: runs ranklist.exe in DIR, each SET ("NAME=value", or "NAME=" to remove it)
# applied inside wine first, which sets COMSPEC and PATH of its own; keeps stdout and stderr
# in DIR/out and DIR/err.
wrun() {
  local dir=$1 program sets=""
  shift
  program=$(winepath -w "${RANKLIST_EXE:-$WIN_BIN/ranklist.exe}" 2>/dev/null)
  for set in "$@"; do sets+="set $set&& "; done
  (cd "$dir" && wine_run cmd /C "$sets$program" >"$dir/out" 2>"$dir/err")
}

# nrun DIR: the native ranklist in DIR, with the bundled sorter on PATH.
nrun() {
  (cd "$1" && PATH=/usr/bin:/bin "$NATIVE_BIN/ranklist" >"$1/out" 2>"$1/err")
}

# hold FILE SHARING [ID_FILE]: starts hold_file.exe on $S/FILE and waits until it holds it
# (its Windows process id in $S/ID_FILE when given); release ends it and leaves what it read
# through its handle in $S/held.
hold() {
  rm -f "$S/go"
  mkfifo "$S/go"
  (cd "$S" && exec env LC_ALL=C.UTF-8 wine "$WIN_BIN/hold_file.exe" "$@" <"$S/go" >"$S/held") &
  HOLDER=$!
  exec 3>"$S/go"
  wait_until 120 holding && return 0
  fail "hold_file did not take $1 within 120 s"
}
holding() {
  [ "$(head -c 5 "$S/held" 2>/dev/null)" = held ]
}
release() {
  exec 3>&-
  wait_for "$HOLDER" "hold_file, released"
}

# native_or_note: true when the native build is there to compare with; else says so.
native_or_note() {
  [ -n "$NATIVE_BIN" ] && return 0
  echo "NOT RUN [$CURRENT]: no native build given; comparison with it not made" >&2
  # Under CI every comparison must be made.
  [ "${CI:-}" != true ] || fail "no native build to compare with"
  return 1
}
