# Helpers for the end-to-end tests of the Windows programs under wine. Source it from a
# *_test.sh script:   source "$(dirname "$0")/wine_lib.sh" "$1" "$2"
# It sets WIN_BIN (the cross-built programs) and NATIVE_BIN (the native build's, or empty when
# there is none: comparisons with it are then reported as not made), makes a scratch folder
# (kept on failure) and gives scenario, fail, expect_status, expect_bytes, expect_file_bytes
# and finish as the native end-to-end tests have them.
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

scenario() {
  CURRENT=$1
  S="$SCRATCH/$(printf '%s' "$1" | tr -c 'A-Za-z0-9_.-' '_')"
  mkdir -p "$S"
}
fail() {
  echo "FAIL [$CURRENT]: $*" >>"$FAILED"
  echo "FAIL [$CURRENT]: $*" >&2
}
expect_status() {
  [ "$1" = "$2" ] || fail "exit status $2, expected $1"
}
expect_file_bytes() {
  if ! cmp -s "$1" "$2"; then
    fail "$1 differs from expected bytes"
    diff <(od -An -c "$2") <(od -An -c "$1") | head -20 >&2 || true
  fi
}
# expect_bytes FILE FORMAT [ARG...]: FILE holds exactly what printf FORMAT ARG... gives.
expect_bytes() {
  local file=$1
  shift
  # shellcheck disable=SC2059
  printf "$@" >"$SCRATCH/want"
  expect_file_bytes "$file" "$SCRATCH/want"
}
# wine_run PROGRAM ARG...: runs a Windows program. Wine reads the arguments and file names in
# the locale's character set, so UTF-8 it is (the scripts' own tools keep the C locale).
wine_run() {
  LC_ALL=C.UTF-8 wine "$@"
}
# native_or_note: true when the native build is there to compare with; else says so.
native_or_note() {
  [ -n "$NATIVE_BIN" ] && return 0
  echo "NOTE [$CURRENT]: no native build given; comparison with it not made" >&2
  return 1
}
finish() {
  local failures
  failures=$(grep -c '' "$FAILED")
  if [ "$failures" -eq 0 ]; then
    rm -rf "$SCRATCH"
    echo "all scenarios passed"
    exit 0
  fi
  cat "$FAILED" >&2
  echo "$failures failure(s); scratch kept in $SCRATCH" >&2
  exit 1
}
