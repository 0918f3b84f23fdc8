# The expect_ helpers and the end of every end-to-end script, native or under wine.
# Sourced by lib.sh and wine_lib.sh once they have set SCRATCH (the scratch folder),
# FAILED (the file that collects failures) and CURRENT (the scenario's name).

# fail MESSAGE: counts a failure (also from subshells).
fail() {
  echo "FAIL [$CURRENT]: $*" >>"$FAILED"
  echo "FAIL [$CURRENT]: $*" >&2
}

# cannot_run WHY: a check that this host or user cannot make; says so in the
# output, and fails under CI (CI=true), where every check must run.
cannot_run() {
  echo "NOT RUN [$CURRENT]: $*"
  [ "${CI:-}" != true ] || fail "could not run here: $*"
}

# expect_status WANT GOT
expect_status() {
  [ "$1" = "$2" ] || fail "exit status $2, expected $1"
}

# expect_file_bytes FILE EXPECTED_FILE: byte-for-byte comparison.
expect_file_bytes() {
  if ! cmp -s "$1" "$2"; then
    fail "$1 differs from expected bytes"
    diff <(od -An -c "$2") <(od -An -c "$1") | head -20 >&2 || true
  fi
}

# expect_bytes FILE PRINTF_FORMAT [ARGS...]: FILE holds exactly what printf gives.
expect_bytes() {
  local file=$1
  shift
  local want
  want=$(mktemp "$SCRATCH/want.XXXXXX")
  # shellcheck disable=SC2059
  printf "$@" >"$want"
  expect_file_bytes "$file" "$want"
}

expect_missing() {
  [ ! -e "$1" ] || fail "$1 exists but should not"
}

expect_exists() {
  [ -e "$1" ] || fail "$1 is missing"
}

# finish: call at the end; reports and sets the exit status.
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

# expect_diagnosis FILE: FILE (a failed run's standard error) holds exactly one line, the
# diagnosis "ranklist: ..." (tests/e2e/diagnostics_test.sh checks the words).
expect_diagnosis() {
  if [ "$(grep -c '' "$1")" != 1 ] || [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" != '\n' ] ||
    ! head -n 1 "$1" | grep -q '^ranklist: .'; then
    fail "$1 is not one diagnosis line: $(head -c 300 "$1")"
  fi
}
