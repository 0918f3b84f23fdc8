#!/usr/bin/env bash
# The history (--history FILE, --period DAYS) of whole runs: two nights on one board give
# movement and gains in the data and on the page while the bulletins stay byte for byte those
# of a run without the options; a history that is cut short, has a byte changed, is no
# history, is a FIFO or is another user's in a folder others may write is refused with its
# failure and diagnosis, the old history and bulletins kept byte for byte.
source "$(dirname "$0")/lib.sh" "$1"
unset COMSPEC

# The two nights' time zones: the first a local date before the second's, whatever the hour.
if [ "$(date -u +%H)" -ge 12 ]; then
  FIRST=UTC0 SECOND=XXX-23
else
  FIRST=XXX23 SECOND=UTC0
fi

# night DIR TZ ARGS...: one run in DIR in time zone TZ; screen copy in DIR/out, stderr in
# DIR/err, status in RC.
night() {
  local dir=$1 zone=$2
  shift 2
  (cd "$dir" && TZ=$zone timeout 120 "$BIN/ranklist" "$@" >out 2>err </dev/null)
  RC=$?
}

# add_calls DIR RECORD N: adds N to the calls count of RECORD (from 0) of DIR/USERS.DAT.
add_calls() {
  local at=$(($2 * 128 + 48)) old
  old=$(od -An -tu2 -j "$at" -N 2 "$1/USERS.DAT" | tr -d ' ')
  user_count $((old + $3)) | put_bytes "$1/USERS.DAT" "$at"
}

scenario "two nights: movement and gains beside bulletins unchanged by the options"
make_board "$S/plain" --count 300 --seed 31
make_board "$S/kept" --count 300 --seed 31
night "$S/plain" "$FIRST"
night "$S/kept" "$FIRST" --history HISTORY --period 7
expect_status 0 "$RC"
expect_bytes "$S/kept/err" ''
for f in BLT5 BLT5C USERTEMP.PRN out; do expect_file_bytes "$S/kept/$f" "$S/plain/$f"; done
expect_exists "$S/kept/HISTORY"
[ "$(head -c 8 "$S/kept/HISTORY")" = RANKHIST ] || fail "the history does not begin RANKHIST"
for dir in plain kept; do add_calls "$S/$dir" 7 900; done
night "$S/plain" "$SECOND" --json top.json
night "$S/kept" "$SECOND" --history HISTORY --period 7 --json top.json --html top.html
expect_status 0 "$RC"
expect_bytes "$S/kept/err" ''
expect_valid_data "$S/kept/top.json"
for f in BLT5 BLT5C USERTEMP.PRN out; do expect_file_bytes "$S/kept/$f" "$S/plain/$f"; done
# Record 7, who called 900 times more: the period's first caller.
name=$(dd if="$S/kept/USERS.DAT" bs=1 skip=$((7 * 128)) count=20 2>/dev/null | sed 's/ *$//')
if command -v jq >/dev/null 2>&1; then
  expect_status 0 "$(jq -e . "$S/kept/top.json" >/dev/null; echo $?)"
  # The two runs are a moment apart: the time each was made is held to its form by the schema.
  jq 'del(.history, .generated)' "$S/kept/top.json" >"$S/kept.json"
  jq 'del(.generated)' "$S/plain/top.json" >"$S/plain.json"
  expect_file_bytes "$S/kept.json" "$S/plain.json"
  [ "$(jq -r --arg n "$name" '.history.period.calls[0] | "\(.name)|\(.gain)"' "$S/kept/top.json")" = \
    "$name|900" ] || fail "the period's first caller: $(jq -c '.history.period.calls[0]' "$S/kept/top.json")"
  rank=$(jq -r --arg n "$name" '[.calls[].name] | index($n) // empty' "$S/kept/top.json")
  if [ -n "$rank" ]; then
    [ "$(jq -r ".history.calls[$rank] | \"\(.movement)|\(.gain)\"" "$S/kept/top.json")" = "up|900" ] ||
      fail "the climber's movement: $(jq -c ".history.calls[$rank]" "$S/kept/top.json")"
  else
    fail "record 7 with 900 more calls is not among the top callers"
  fi
  [ "$(jq -r '.history.period.since_iso == .history.previous_date_iso' "$S/kept/top.json")" = true ] ||
    fail "the period does not count from the previous night"
fi
if command -v tidy >/dev/null 2>&1; then
  tidy -q -e "$S/kept/top.html" >"$S/tidy.out" 2>&1
  expect_status 0 $?
fi
grep -q '<section class="ranklist-history">' "$S/kept/top.html" || fail "the page has no movement tables"
# Chromium here is only a renderer of a local file: no network, no profile of the user's.
if command -v chromium >/dev/null 2>&1; then
  sandbox=()
  [ "$(id -u)" != 0 ] || sandbox=(--no-sandbox)
  mkdir "$S/profile"
  browser_tmp=$(mktemp -d /tmp/rl-chromium.XXXXXX)
  TMPDIR=$browser_tmp timeout 120 chromium --headless --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$S/profile" "${sandbox[@]}" --dump-dom "file://$S/kept/top.html" \
    >"$S/dom.html" 2>"$S/chromium.err"
  expect_status 0 $?
  rm -rf "$browser_tmp"
  grep -q "<tr><td>1</td><td>$name</td><td>+900</td></tr>" "$S/dom.html" ||
    fail "the browser does not show the period's first caller: $(grep -c '<tr>' "$S/dom.html") rows"
else
  cannot_run "chromium is not installed"
fi

# refused DIR CODE ADDRESS: the run in DIR failed with CODE at ADDRESS, its diagnosis on
# stderr, and the history and bulletins are as kept in DIR/before.
refused() {
  expect_status "$2" "$RC"
  grep -q "in module RANKLIST at address $3" "$1/out" || fail "no report at $3: $(tail -2 "$1/out")"
  expect_diagnosis "$1/err"
  local f
  for f in BLT5 BLT5C; do expect_file_bytes "$1/$f" "$1/before/$f"; done
  [ -z "$(find "$1" -maxdepth 1 -name '.*.*' ! -name . ! -name ..)" ] ||
    fail "a file written beside is left: $(find "$1" -maxdepth 1 -name '.*.*')"
}

# kept_board DIR: a board after one night with a history; its files kept in DIR/before.
kept_board() {
  make_board "$1" --count 300 --seed 32
  night "$1" "$FIRST" --history HISTORY
  expect_status 0 "$RC"
  mkdir -p "$1/before"
  cp "$1/BLT5" "$1/BLT5C" "$1/HISTORY" "$1/before/"
}

for damage in "cut short#truncate -s -7 HISTORY#it is cut short in snapshot 1" \
  "a byte changed#printf 'Z' | dd of=HISTORY bs=1 seek=60 conv=notrunc 2>/dev/null#the checksum of snapshot 1 does not match" \
  "no history#printf 'Sysop notes\r\n' >HISTORY#it is not a history file of ranklist"; do
  IFS='#' read -r what how why <<<"$damage"
  scenario "a history $what is refused and kept"
  kept_board "$S"
  (cd "$S" && eval "$how")
  cp "$S/HISTORY" "$S/damaged"
  add_calls "$S" 3 50
  night "$S" "$SECOND" --history HISTORY --period 7
  refused "$S" 57 0006:0011
  expect_file_bytes "$S/HISTORY" "$S/damaged"
  grep -q "cannot be used: $why" "$S/err" || fail "the diagnosis: $(cat "$S/err")"
  grep -q "move the file aside" "$S/err" || fail "the diagnosis does not say how to start afresh"
done

scenario "a FIFO as the history is refused at once"
kept_board "$S"
rm "$S/HISTORY"
mkfifo "$S/HISTORY"
night "$S" "$SECOND" --history HISTORY
refused "$S" 68 0006:0010
[ -p "$S/HISTORY" ] || fail "the FIFO was replaced"

scenario "another user's history in a folder others may write is not used"
kept_board "$S"
chown 65534 "$S/HISTORY" 2>/dev/null || cannot_run "cannot give the history to another user"
chmod 777 "$S"
if [ "$(stat -c %u "$S/HISTORY")" = 65534 ]; then
  night "$S" "$SECOND" --history HISTORY
  refused "$S" 75 0006:0010
  expect_file_bytes "$S/HISTORY" "$S/before/HISTORY"
  grep -qF "(uid 65534), belongs neither to this user nor to the owner of its folder" "$S/err" ||
    fail "the diagnosis: $(cat "$S/err")"
fi

finish
