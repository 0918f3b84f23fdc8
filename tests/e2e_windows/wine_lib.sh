# Helpers for the end-to-end tests of the Windows programs under wine. Source it from a
# *_test.sh script:   source "$(dirname "$0")/wine_lib.sh" "$1" "$2"
# It sets WIN_BIN (the cross-built programs) and NATIVE_BIN (the native build's, or empty when
# there is none: comparisons with it are then reported as not made), makes a scratch folder
# (kept on failure), gives scenario, and the expect_ helpers and finish of the native
# end-to-end tests (tests/e2e/expect.sh).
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

scenario() {
  CURRENT=$1
  S="$SCRATCH/$(printf '%s' "$1" | tr -c 'A-Za-z0-9_.-' '_')"
  mkdir -p "$S"
}
# wine_run PROGRAM ARG...: runs a Windows program. Wine reads the arguments and file names in
# the locale's character set, so UTF-8 it is (the scripts' own tools keep the C locale).
wine_run() {
  LC_ALL=C.UTF-8 wine "$@"
}
# native_or_note: true when the native build is there to compare with; else says so.
native_or_note() {
  [ -n "$NATIVE_BIN" ] && return 0
  echo "NOT RUN [$CURRENT]: no native build given; comparison with it not made" >&2
  # Under CI every comparison must be made.
  [ "${CI:-}" != true ] || fail "no native build to compare with"
  return 1
}
