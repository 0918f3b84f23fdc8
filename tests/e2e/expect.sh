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

# Bounds. Every wait of a script has one: wait_for and wait_until for what a scenario waits
# on, and the watchdog below for the script as a whole, so that a hang fails its scenario,
# saying where it stood, instead of holding the whole test run until ctest's limit.
WAIT_SECONDS=${WAIT_SECONDS:-120}

# descendants PID [SPARED]: the processes PID started, and theirs, from /proc (no procps
# needed), all but SPARED and what it started.
descendants() {
  local stat line rest ppid pid
  for stat in /proc/[0-9]*/stat; do
    line=$(cat "$stat" 2>/dev/null) || continue
    rest=${line##*) }
    ppid=${rest#* }
    ppid=${ppid%% *}
    pid=${stat#/proc/}
    pid=${pid%/stat}
    if [ "$ppid" = "$1" ] && [ "$pid" != "${2:-}" ]; then
      descendants "$pid" "${2:-}"
      echo "$pid"
    fi
  done
}

# kill_tree PID [SPARED]: PID stopped, then killed with everything it started, all but SPARED
# and what that started.
kill_tree() {
  kill -STOP "$1" 2>/dev/null
  # shellcheck disable=SC2046
  kill -KILL $(descendants "$1" "${2:-}") "$1" 2>/dev/null
}

# wait_for PID WHAT [SECONDS]: the exit status of PID, a process this shell started, waited
# for at most SECONDS (WAIT_SECONDS unless given). Past that, PID is killed with all it
# started, the scenario fails saying what it waited for, and the status is 124.
wait_for() {
  local pid=$1 what=$2 limit=${3:-$WAIT_SECONDS}
  local deadline=$((SECONDS + limit))
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      fail "$what: still running after $limit s; killed"
      kill_tree "$pid"
      wait "$pid" 2>/dev/null
      return 124
    fi
    sleep 0.02
  done
  wait "$pid"
}

# wait_until SECONDS COMMAND...: true as soon as COMMAND succeeds (tried every 0.02 s),
# false once SECONDS have passed without it.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.02
  done
}

# The script's own deadline, SCRIPT_SECONDS, below ctest's limit for it: past it, the watchdog
# kills whatever the script started and the script itself, and the failure names the scenario
# it stood in (scenario() notes it in $SCRATCH/scenario). It ends with the script.
SCRIPT_SECONDS=${SCRIPT_SECONDS:-480}
start_watchdog() {
  local script=$$
  (
    watchdog=$BASHPID
    deadline=$((SECONDS + SCRIPT_SECONDS))
    while kill -0 "$script" 2>/dev/null; do
      if [ "$SECONDS" -ge "$deadline" ]; then
        CURRENT=$(cat "$SCRATCH/scenario" 2>/dev/null || echo "(none)")
        fail "the script was still running after $SCRIPT_SECONDS s, in this scenario; killed"
        echo "scratch kept in $SCRATCH" >&2
        kill_tree "$script" "$watchdog"
        exit 1
      fi
      sleep 1
    done
  ) </dev/null >/dev/null &
  WATCHDOG=$!
}

# finish: call at the end; reports and sets the exit status.
finish() {
  [ -z "${WATCHDOG:-}" ] || kill "$WATCHDOG" 2>/dev/null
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
