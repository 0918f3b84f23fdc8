# Shared helpers for the end-to-end tests. Source it from a *_test.sh script:
#   source "$(dirname "$0")/lib.sh" "$1"
# It makes a scratch folder (kept on failure, removed on success), gives
# expect_ helpers and the record and board builders of board.sh, and sets
#   REAL_BIN  a folder in the scratch folder with copies of the built programs,
#             so that an unprivileged user can run them wherever the checkout
#             lies (a folder closed to others above it is common);
#   BIN       a folder whose `ranklist` runs the real one under a guard: any
#             run that changes RANKLIST.CFG or the user file it names is a
#             failure of the scenario, whatever the run's outcome. QSORT and
#             mkusers there are the real ones.
# Every script runs in the C locale and makes files others may read, whatever
# the caller's locale and umask.
set -u
export LC_ALL=C
umask 022
BUILT=$(cd "${1:?usage: script BIN_DIR}" && pwd)
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# as_nobody CMD...: runs a command as an unprivileged user, since root ignores
# permissions; any other user lacks them already and runs it as itself.
as_nobody() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
  else
    "$@"
  fi
}

# The scratch folder in TMPDIR, or in /tmp where the unprivileged user cannot
# reach TMPDIR.
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/ranklist-e2e.XXXXXX")
chmod 755 "$SCRATCH"
if ! as_nobody test -x "$SCRATCH"; then
  rmdir "$SCRATCH"
  echo "note: uid 65534 cannot enter ${TMPDIR:-/tmp}; the scratch folder is made in /tmp" >&2
  SCRATCH=$(mktemp -d /tmp/ranklist-e2e.XXXXXX)
  chmod 755 "$SCRATCH"
  if ! as_nobody test -x "$SCRATCH"; then
    rmdir "$SCRATCH"
    echo "FAIL: uid 65534 cannot enter /tmp either; the end-to-end tests need a scratch folder it can reach" >&2
    exit 1
  fi
fi
FAILED="$SCRATCH/failures"  # shared with subshells and the guard
: >"$FAILED"
chmod 666 "$FAILED"
CURRENT="(none)"

REAL_BIN="$SCRATCH/bin"
mkdir "$REAL_BIN"
cp "$BUILT/ranklist" "$BUILT/QSORT" "$BUILT/mkusers" "$E2E_DIR/guard.sh" "$REAL_BIN/"
chmod 755 "$REAL_BIN"/*
BIN="$SCRATCH/guarded-bin"
mkdir "$BIN"
ln -s "$REAL_BIN/QSORT" "$BIN/QSORT"
ln -s "$REAL_BIN/mkusers" "$BIN/mkusers"
cat >"$BIN/ranklist" <<GUARD
#!/usr/bin/env bash
RANKLIST_REAL=$REAL_BIN/ranklist RANKLIST_GUARD_FAILURES=$FAILED exec bash $REAL_BIN/guard.sh "\$@"
GUARD
chmod 755 "$BIN/ranklist"

source "$E2E_DIR/expect.sh"
source "$E2E_DIR/board.sh"
start_watchdog

# scenario NAME: starts a labelled block with a fresh folder $S inside the scratch folder.
scenario() {
  CURRENT=$1
  printf '%s\n' "$1" >"$SCRATCH/scenario"
  S="$SCRATCH/$(printf '%s' "$1" | tr -c 'A-Za-z0-9_.-' '_')"
  mkdir -p "$S"
  chmod 777 "$S"
}

# TRACED_ASAN: the environment setting for a run under strace. LeakSanitizer cannot stop a
# traced process to look for its leaks, so a sanitized build's traced runs go without that one
# check (env "$TRACED_ASAN" strace ...); other builds ignore it.
TRACED_ASAN="ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# NAMESPACE: runs its arguments in a mount namespace of their own (mapped to root for a
# plain user), so a scenario may mount a small tmpfs without touching the machine's mounts.
NAMESPACE=(unshare --mount --propagation private)
[ "$(id -u)" = 0 ] || NAMESPACE=(unshare --map-root-user --mount --propagation private)

# have_private_mounts DIR SIZE: whether a tmpfs of SIZE can be mounted on DIR inside
# NAMESPACE (tried in one that ends at once); says NOT RUN, a failure under CI, when not.
have_private_mounts() {
  "${NAMESPACE[@]}" mount -t tmpfs -o size="$2" tmpfs "$1" 2>/dev/null && return 0
  cannot_run "no mount namespace for this user here ('${NAMESPACE[*]} mount' failed)"
  return 1
}


# guard_files FILE...: remembers checksums (size, time and mode of a file the
# user may not read); check_guarded fails if any changed.
GUARDED=()
file_state() {
  if [ -r "$1" ]; then
    sha256sum <"$1" | cut -d' ' -f1
  else
    stat -c '%s %y %a' "$1"
  fi
}
guard_files() {
  GUARDED=()
  local f
  for f in "$@"; do
    GUARDED+=("$f" "$(file_state "$f")")
  done
}
check_guarded() {
  local i
  for ((i = 0; i < ${#GUARDED[@]}; i += 2)); do
    local now
    now=$(file_state "${GUARDED[i]}")
    [ "$now" = "${GUARDED[i + 1]}" ] || fail "${GUARDED[i]} changed during the run"
  done
}

# on_terminal [REDIRECTIONS]: runs $BIN/ranklist in $S on an 80x25 tmux pane
# (with REDIRECTIONS, shell text such as "</dev/null", after it), waits for it
# to end and leaves the pane as text ($S/screen.txt), with lines the terminal wrapped
# joined ($S/screen.joined), with colours ($S/screen.ansi), its title ($S/title) and the
# exit status ($S/status).
TMUX_SOCKET="ranklist-e2e-$$"
on_terminal() {
  tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null
  SHELL=/bin/sh tmux -f /dev/null -L "$TMUX_SOCKET" new-session -d -x 80 -y 25 -c "$S" \
    "env LANG=C.UTF-8 TERM=xterm '$BIN/ranklist' ${1:-}; echo \$? >status; tmux -L '$TMUX_SOCKET' wait-for -S done; sleep 60"
  timeout 120 tmux -L "$TMUX_SOCKET" wait-for 'done' || fail "ranklist on a terminal did not end within 120 s"
  tmux -L "$TMUX_SOCKET" capture-pane -p >"$S/screen.txt"
  tmux -L "$TMUX_SOCKET" capture-pane -p -J >"$S/screen.joined"
  tmux -L "$TMUX_SOCKET" capture-pane -p -e >"$S/screen.ansi"
  tmux -L "$TMUX_SOCKET" display -p '#{pane_title}' >"$S/title"
  tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null
}

# expect_valid_data FILE: the data (--json) validates against the schema in the tree
# (docs/ranklist.schema.json), by python3's jsonschema.
DATA_SCHEMA="$E2E_DIR/../../docs/ranklist.schema.json"
# The python3 on PATH may be another installation than Debian's (a pyenv, say), without it.
SCHEMA_PYTHON=""
for python in python3 /usr/bin/python3; do
  if "$python" -c 'import jsonschema' 2>/dev/null; then
    SCHEMA_PYTHON=$python
    break
  fi
done
expect_valid_data() {
  if [ -z "$SCHEMA_PYTHON" ]; then
    cannot_run "python3's jsonschema is missing (Debian: python3-jsonschema)"
    return
  fi
  "$SCHEMA_PYTHON" - "$DATA_SCHEMA" "$1" >"$SCRATCH/schema.out" 2>&1 <<'PY' || fail "$1 does not validate: $(tail -3 "$SCRATCH/schema.out")"
import json, sys, jsonschema
schema = json.load(open(sys.argv[1]))
jsonschema.Draft202012Validator.check_schema(schema)
jsonschema.Draft202012Validator(schema, format_checker=jsonschema.FormatChecker()).validate(
    json.load(open(sys.argv[2], encoding="utf-8")))
PY
}
