# Runs ranklist ($RANKLIST_REAL) with its arguments and exit status, and
# records a failure in $RANKLIST_GUARD_FAILURES when the run changed
# RANKLIST.CFG or the user file that its fourth line names. lib.sh puts a
# `ranklist` that runs this in $BIN, so every end-to-end run is guarded.
# RANKLIST_GUARD_CONFIG_ONLY=1 leaves the user file out, for a scenario in
# which another process writes it on purpose; RANKLIST_GUARD_NOFILE=N runs
# ranklist with no more than N open files.

# find_entry DIR NAME: the entry of DIR named NAME in any letter case.
find_entry() {
  if [ -e "$1/$2" ]; then
    printf '%s\n' "$1/$2"
    return
  fi
  local entry want
  want=$(printf '%s' "$2" | tr a-z A-Z)
  for entry in "$1"/*; do
    if [ "$(printf '%s' "${entry##*/}" | tr a-z A-Z)" = "$want" ]; then
      printf '%s\n' "$entry"
      return
    fi
  done
  return 1
}

# host_path PATH: a configuration path found on the host (drive letter
# dropped, "\" or "/" between folders), or nothing.
host_path() {
  local path=$1 dir=. part
  [[ "$path" =~ ^[A-Za-z]: ]] && path=${path:2}
  case "$path" in [\\/]*) dir= ;; esac
  local -a parts
  IFS='\/' read -r -a parts <<<"$path"
  for part in "${parts[@]}"; do
    [ -n "$part" ] || continue
    dir=$(find_entry "${dir:-/}" "$part") || return 1
  done
  printf '%s\n' "$dir"
}

snapshot() {
  local file
  for file in "$@"; do
    if [ -f "$file" ] && [ -r "$file" ]; then
      sha256sum <"$file"
    else
      ls -ldL "$file" 2>/dev/null
    fi
  done
}

guarded=()
if config=$(find_entry . RANKLIST.CFG) && [ -f "$config" ]; then
  guarded+=("$config")
  # NUL bytes dropped, as the run drops them (a configuration saved as UTF-16 holds them).
  user=$(tr -d '\000' <"$config" | awk 'BEGIN { RS = "\r" } NR == 4 { sub(/^\n/, ""); print; exit }' 2>/dev/null)
  if [ -z "${RANKLIST_GUARD_CONFIG_ONLY:-}" ] && [ -n "$user" ] && user_file=$(host_path "$user") && [ -f "$user_file" ]; then
    guarded+=("$user_file")
  fi
fi
before=$(snapshot "${guarded[@]}")
if [ -n "${RANKLIST_GUARD_NOFILE:-}" ]; then
  # At most that many open files, with only the standard streams open at the start.
  (
    # No redirection around the loop: bash would keep standard error's copy in a
    # descriptor above 2, which the loop closes, and the run's standard error would be lost.
    for fd in /proc/$BASHPID/fd/*; do
      fd=${fd##*/}
      [ "$fd" -le 2 ] || eval "exec $fd>&-"
    done
    ulimit -n "$RANKLIST_GUARD_NOFILE" && exec "$RANKLIST_REAL" "$@"
  )
else
  "$RANKLIST_REAL" "$@"
fi
status=$?
if [ "$before" != "$(snapshot "${guarded[@]}")" ]; then
  echo "guard: the run changed ${guarded[*]} in $PWD" >>"$RANKLIST_GUARD_FAILURES"
fi
exit "$status"
