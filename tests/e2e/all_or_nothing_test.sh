#!/usr/bin/env bash
# A run publishes its own whole bulletins or none: a sorter that outlives a
# killed run keeps the folder locked, a second run waits while one is inside
# its bulletin write, a full disk leaves an in-place bulletin as it was, stop
# signals remove what was written beside, and the next run removes what dead
# processes left. Bytes below the blank in a path are a bad file name.
source "$(dirname "$0")/lib.sh" "$1"
unset COMSPEC

# lock_board DIR SEED [USER_FILE]: a board of 300 generated users.
lock_board() {
  make_board "$1" --count 300 --seed "$2" --users "${3:-USERS.DAT}" --title 'Lock Board'
}

# run_in DIR [NAME=VALUE...]: the real ranklist there (these scenarios signal it, so no
# guard between), the bundled sorter found through its own folder; RC is the status.
run_in() {
  local dir=$1
  shift
  (cd "$dir" && env PATH=/usr/bin:/bin "$@" "$REAL_BIN/ranklist" >"$dir/out" 2>"$dir/err" </dev/null)
  RC=$?
}

# leftovers DIR: the names that a run writes beside its files, or that the sorter does.
leftovers() {
  find "$1" -maxdepth 1 \( -name '.BLT5*' -o -name '.QSORT*' \) -printf '%f\n' | sort
}

# The bulletins of the two boards the lock scenario swaps between, as clean runs make them.
scenario "clean runs of two boards"
mkdir "$S/one" "$S/two"
lock_board "$S/one" 1 ONE.DAT
lock_board "$S/two" 2 TWO.DAT
run_in "$S/one"
expect_status 0 "$RC"
run_in "$S/two"
expect_status 0 "$RC"
CLEAN=$S
cmp -s "$S/one/BLT5" "$S/two/BLT5" && fail "the two boards rank alike"

# A sorter on PATH ahead of the bundled one that takes its input, marks that,
# waits SORT_BEFORE seconds, puts its result in place and waits SORT_AFTER more.
SLOW=$SCRATCH/slow-sorter
mkdir -p "$SLOW"
cat >"$SLOW/QSORT" <<EOF
#!/bin/sh
cp "\$1" "\$1.\$\$"
: >started
sleep "\${SORT_BEFORE:-0}"
"$REAL_BIN/QSORT" "\$1.\$\$" "\$2" && mv "\$1.\$\$" "\$1"
sleep "\${SORT_AFTER:-0}"
EOF
chmod 755 "$SLOW/QSORT"

# ranklist killed with SIGKILL while its sorter runs, and at once a run of the
# same folder with the other user file: the sorter still holds the folder, so
# the second run waits for it and ranks its own board. (Were the folder free,
# the killed run's sorter would put its result in place while the second run
# waits after its own first sort, and the second run would rank the first
# board.)
scenario "a sorter outliving a killed run holds the folder"
cp "$CLEAN/one/ONE.DAT" "$CLEAN/two/TWO.DAT" "$S/"
for try in 1 2 3; do
  cp "$CLEAN/one/RANKLIST.CFG" "$S/RANKLIST.CFG"
  rm -f "$S/started" "$S/BLT5" "$S/BLT5C"
  (cd "$S" && exec env PATH="$SLOW:/usr/bin:/bin" SORT_BEFORE=0.4 "$REAL_BIN/ranklist" \
    >/dev/null 2>&1 </dev/null) &
  first=$!
  wait_until 120 test -e "$S/started" || fail "try $try: the sorter never started"
  kill -KILL "$first"
  wait_for "$first" "try $try: the killed run" 2>/dev/null
  # Rewritten in place, as a sysop's editor may: the same file, so the same lock.
  cat "$CLEAN/two/RANKLIST.CFG" >"$S/RANKLIST.CFG"
  run_in "$S" PATH="$SLOW:/usr/bin:/bin" SORT_AFTER=0.8
  expect_status 0 "$RC"
  expect_file_bytes "$S/BLT5" "$CLEAN/two/BLT5"
  expect_file_bytes "$S/BLT5C" "$CLEAN/two/BLT5C"
done

# An editor saves RANKLIST.CFG by renaming a new file over it (here the other
# board's configuration) while a run sorts: a run started then still waits for
# the first (the lock is the folder's, not the old file's), then ranks its board.
scenario "an editor's save while a run holds the folder"
cp "$CLEAN/one/ONE.DAT" "$CLEAN/two/TWO.DAT" "$CLEAN/one/RANKLIST.CFG" "$S/"
(cd "$S" && exec env PATH="$SLOW:/usr/bin:/bin" SORT_BEFORE=0.5 "$REAL_BIN/ranklist" \
  >"$S/out1" 2>&1 </dev/null) &
first=$!
wait_until 120 test -e "$S/started" || fail "the sorter never started"
cp "$CLEAN/two/RANKLIST.CFG" "$S/RANKLIST.NEW" && mv "$S/RANKLIST.NEW" "$S/RANKLIST.CFG"
run_in "$S" timeout 60
expect_status 0 "$RC"
wait_line='Waiting for another run in this folder to end (15 minutes at most)'
[ "$(head -n 1 "$S/out")" = "$wait_line"$'\r' ] || fail "the second run did not wait: $(head -c 80 "$S/out")"
wait_for "$first" "the first run"
expect_status 0 "$?"
expect_file_bytes "$S/BLT5" "$CLEAN/two/BLT5"
expect_file_bytes "$S/BLT5C" "$CLEAN/two/BLT5C"

# slowed_colour DIR SECONDS: the command prefix that holds each open of DIR/BLT5C
# SECONDS before it goes on (strace's delay injection), standing for a slow disk
# under the colour bulletin; BLT5C is made a second name of another file, so it is
# opened in place, after the plain bulletin's file beside it is made.
slowed_colour() {
  printf 'old colour\r\n' >"$1/COLOUR" && rm -f "$1/BLT5C" && ln "$1/COLOUR" "$1/BLT5C"
  SLOWED=(env "$TRACED_ASAN" strace -f -qq -o /dev/null -P "$1/BLT5C" -e trace=openat
    -e inject=openat:delay_enter=$(($2 * 1000000)))
}

# plain_beside DIR: the plain bulletin's own file beside it (a sorter's temporary,
# which the leftovers include, comes and goes during the sorts).
plain_beside() { find "$1" -maxdepth 1 -name '.BLT5.*' -printf '%f\n'; }

# await_plain_beside DIR OUT: waits for it, up to 2 minutes.
has_plain_beside() { [ -n "$(plain_beside "$1")" ]; }
await_plain_beside() {
  wait_until 120 has_plain_beside "$1" ||
    fail "the plain bulletin was never written beside: $(tr '\r' ' ' <"$2" | tail -c 200)"
}

# A run held inside its bulletin write (the colour bulletin's open slowed down):
# meanwhile a second run of the folder only says that it waits, then runs once
# the first has ended.
scenario "the lock is held while a run is inside its bulletin write"
lock_board "$S" 1
slowed_colour "$S" 3
(cd "$S" && exec env PATH=/usr/bin:/bin "${SLOWED[@]}" "$REAL_BIN/ranklist" >"$S/out1" 2>&1 \
  </dev/null) &
first=$!
await_plain_beside "$S" "$S/out1"
(cd "$S" && exec env PATH=/usr/bin:/bin timeout 60 "$REAL_BIN/ranklist" >"$S/out2" 2>&1 \
  </dev/null) &
second=$!
sleep 1
expect_bytes "$S/out2" 'Waiting for another run in this folder to end (15 minutes at most)\r\n'
wait_for "$first" "the first run"
expect_status 0 "$?"
cp "$S/BLT5" "$S/read1"
wait_for "$second" "the second run"
expect_status 0 "$?"
expect_file_bytes "$S/read1" "$CLEAN/one/BLT5"
expect_file_bytes "$S/BLT5" "$CLEAN/one/BLT5"
grep -c 'Waiting for another run' "$S/out2" | grep -qx 1 || fail "the wait was not told once"

# A bulletin written in place (a link to a file on a small tmpfs, filled up),
# whose new text needs more room than the old one holds: the room is asked for
# before any old byte changes, so the run fails with the old text whole and
# nothing new in place beside it either.
scenario "full disk under an in-place bulletin"
mkdir "$S/small"
if have_private_mounts "$S/small" 64k; then
  lock_board "$S" 1
  # A title of 3,000 characters makes each bulletin about 6 KB: more than the old text's page.
  title=$(printf 'T%.0s' $(seq 3000))
  printf '%s\r\nSysop\r\nBLT5\r\nUSERS.DAT\r\n' "$title" >"$S/RANKLIST.CFG"
  printf 'old colour\r\n' >"$S/BLT5C"
  for name in BLT5 BLT5C; do
    rm -f "$S/BLT5" && printf 'old plain\r\n' >"$S/BLT5"
    printf 'old colour\r\n' >"$S/BLT5C"
    cp "$S/BLT5" "$S/want-BLT5" && cp "$S/BLT5C" "$S/want-BLT5C"
    rm "$S/$name"
    ln -s small/OLD "$S/$name"
    (cd "$S" && "${NAMESPACE[@]}" sh -c 'mount -t tmpfs -o size=64k tmpfs small &&
      cp "want-$1" small/OLD && { dd if=/dev/zero of=small/FILL bs=4k 2>/dev/null; true; } &&
      env PATH=/usr/bin:/bin "$2" >out 2>err </dev/null; echo $? >status
      cp small/OLD after' sh "$name" "$REAL_BIN/ranklist")
    CURRENT="full disk under an in-place $name"
    expect_status 61 "$(cat "$S/status")"
    tail -n 1 "$S/out" | grep -q $'^Disk full in module RANKLIST at address 0007:0001\r$' ||
      fail "report: $(tail -n 1 "$S/out")"
    expect_file_bytes "$S/after" "$S/want-$name"
    other=BLT5C && [ "$name" = BLT5C ] && other=BLT5
    expect_file_bytes "$S/$other" "$S/want-$other"
    expect_bytes "$S/err" '%s\n' \
      'ranklist: Disk full writing out the bulletins at the final close: the disk is full, or a quota is reached'
    [ -z "$(leftovers "$S")" ] || fail "left beside: $(leftovers "$S")"
    [ -z "$(ls -A "$S/small")" ] || fail "files made in the mount point"
    rm -f "$S/$name"
  done
fi

# Both bulletins written in place (links into a small tmpfs) with room for one
# text only, or stopped by a signal once the first's room is reserved: reserving
# never changes what a reader sees, and what was reserved is given back, so both
# old texts stay byte for byte at their old lengths, with no tail of NUL bytes.
# The inner script runs in the mount namespace: STOP FREE_KB RANKLIST.
cat >"$SCRATCH/in_place.sh" <<'EOF'
mount -t tmpfs -o size=64k tmpfs small || exit 1
cp want-PLAIN small/PLAIN && cp want-COLOUR small/COLOUR
dd if=/dev/zero of=small/FILL bs=4k 2>/dev/null
truncate -s -"$2"K small/FILL
df -k small | tail -n 1 | awk '{print $4}' >room.before
if [ "$1" = full ]; then
  env PATH=/usr/bin:/bin "$3" >out 2>err </dev/null
  echo $? >status
else
  # The colour bulletin's reservation is held up (the plain one's is made by then) and
  # the run is stopped meanwhile.
  env PATH=/usr/bin:/bin ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    strace -f -qq -o trace -P small/COLOUR -e trace=fallocate \
    -e inject=fallocate:delay_exit=5000000 "$3" >out 2>err </dev/null &
  tracer=$!
  for _ in $(seq 12000); do grep -q fallocate trace 2>/dev/null && break; sleep 0.01; done
  kill -"$1" "$(cat /proc/$tracer/task/$tracer/children)"
  wait "$tracer"
  echo $? >status
fi
cp small/PLAIN after-PLAIN && cp small/COLOUR after-COLOUR
df -k small | tail -n 1 | awk '{print $4}' >room
EOF
for stop in full TERM; do
  scenario "two in-place bulletins, $stop after the first reservation"
  mkdir "$S/small"
  have_private_mounts "$S/small" 64k || continue
  lock_board "$S" 1
  title=$(printf 'T%.0s' $(seq 3000))
  printf '%s\r\nSysop\r\nBLT5\r\nUSERS.DAT\r\n' "$title" >"$S/RANKLIST.CFG"
  printf 'old plain\r\n' >"$S/want-PLAIN" && printf 'old colour\r\n' >"$S/want-COLOUR"
  ln -s small/PLAIN "$S/BLT5" && ln -s small/COLOUR "$S/BLT5C"
  free=64 && [ "$stop" = full ] && free=4  # one page: the plain bulletin's room, not both
  (cd "$S" && timeout 300 "${NAMESPACE[@]}" sh "$SCRATCH/in_place.sh" "$stop" "$free" "$REAL_BIN/ranklist")
  [ $? != 124 ] || fail "the run in its mount namespace did not end within 300 s"
  if [ "$stop" = full ]; then
    expect_status 61 "$(cat "$S/status")"
    tail -n 1 "$S/out" | grep -q $'^Disk full in module RANKLIST at address 0007:0001\r$' ||
      fail "report: $(tail -n 1 "$S/out")"
  else
    expect_status $((128 + $(kill -l "$stop"))) "$(cat "$S/status")"
  fi
  # What was reserved is given back: the room is as it was.
  [ "$(cat "$S/room")" = "$(cat "$S/room.before")" ] ||
    fail "the reservation was kept: $(cat "$S/room") KB free, $(cat "$S/room.before") before"
  expect_file_bytes "$S/after-PLAIN" "$S/want-PLAIN"
  expect_file_bytes "$S/after-COLOUR" "$S/want-COLOUR"
  [ -z "$(leftovers "$S")" ] || fail "left beside: $(leftovers "$S")"
done

# A stop signal while the plain bulletin is written beside and the run waits at
# the colour one (its open slowed down, written in place): the run ends by the
# signal, and nothing it wrote beside is left.
for signal in INT TERM HUP QUIT; do
  scenario "SIG$signal while the bulletins are written"
  lock_board "$S" 1
  printf 'old plain\r\n' >"$S/BLT5"
  cp "$S/BLT5" "$S/want"
  slowed_colour "$S" 2
  (cd "$S" && ulimit -c 0 && exec env --default-signal PATH=/usr/bin:/bin "${SLOWED[@]}" \
    "$REAL_BIN/ranklist" >"$S/out" 2>&1 </dev/null) &
  tracer=$!
  await_plain_beside "$S" "$S/out"
  run=$(cat "/proc/$tracer/task/$tracer/children")
  kill -"$signal" "$run"
  wait_for "$tracer" "the run sent SIG$signal" 60
  got=$?
  expect_status $((128 + $(kill -l "$signal"))) "$got"
  [ -z "$(leftovers "$S")" ] || fail "left beside: $(leftovers "$S")"
  expect_file_bytes "$S/BLT5" "$S/want"
  expect_bytes "$S/COLOUR" 'old colour\r\n'
done

# What is put in place is on the disk first: each file written beside is flushed
# before it is renamed over the old one, and its folder after the rename.
scenario "each file put in place is flushed before its rename, its folder after"
lock_board "$S" 1
mkdir "$S/www"
(cd "$S" && env PATH=/usr/bin:/bin "$TRACED_ASAN" strace -f -qq -y -o "$S/trace" \
  -e trace=fsync,fdatasync,rename,renameat,renameat2 "$REAL_BIN/ranklist" --html www/top.html \
  >"$S/out" 2>"$S/err" </dev/null)
expect_status 0 $?
for name in BLT5 BLT5C www/top.html; do
  CURRENT="flushed around the rename of $name"
  folder=$(cd "$S/$(dirname "$name")" && pwd -P)
  file=$(basename "$name")
  line=$(grep -n "rename.*\"$folder/\.$file\.[0-9]*\.[0-9]*\", \"$folder/$file\"" "$S/trace" | head -n 1 | cut -d: -f1)
  [ -n "$line" ] || { fail "no rename of $name: $(grep -c rename "$S/trace") renames"; continue; }
  head -n "$line" "$S/trace" | grep -q "fsync([0-9]*<$folder/\.$file\.[0-9]*\.[0-9]*>)" ||
    fail "$name's file was not flushed before its rename"
  tail -n +"$line" "$S/trace" | grep -q "fsync([0-9]*<$folder>)" ||
    fail "$name's folder was not flushed after its rename"
done

# What processes that no longer run left beside the bulletins and the work file
# is removed by the next run; a live process's files, and every other name, stay.
scenario "leftovers of dead processes are removed"
lock_board "$S" 1
sh -c 'exit 0' &
dead=$!
wait_for "$dead" "a process that ends at once"
live=$$
# A process that has ended but that nobody has waited for (a zombie) runs no more: its
# parent here is a sleep, which never waits.
(
  sleep 0.01 &
  echo $! >"$S/zombie"
  exec sleep 30
) &
holder=$!
is_zombie() {
  [ -s "$S/zombie" ] && [ "$(cut -d' ' -f3 "/proc/$(cat "$S/zombie")/stat" 2>/dev/null)" = Z ]
}
wait_until 60 is_zombie || fail "no zombie was made"
zombie=$(cat "$S/zombie")
rm "$S/zombie"
for name in ".BLT5.$dead.0" ".BLT5C.$dead.12" ".QSORT.$dead.a1b2" ".QSORT.$dead.x.y" \
  ".QSORT.$zombie.z1"; do
  : >"$S/$name"
done
kept=(".BLT5.$live.0" ".QSORT.$live.a1b2" ".BLT5.$dead.x" ".BLT5.$dead" ".BLT5.$dead." ".BLT6.$dead.0"
  ".QSORT.$dead" ".QSORT.x$dead.1" ".QSORT-$dead" ".blt5.$dead.0" "BLT5.$dead.0")
for name in "${kept[@]}"; do : >"$S/$name"; done
run_in "$S"
expect_status 0 "$RC"
kill "$holder"
wait_for "$holder" "the zombie's parent" 2>/dev/null
expect_file_bytes "$S/BLT5" "$CLEAN/one/BLT5"
want=$(printf '%s\n' "${kept[@]}" | grep -E '^\.(BLT5|QSORT)' | sort)
[ "$(leftovers "$S")" = "$want" ] || fail "left: $(leftovers "$S" | tr '\n' ' ')"
for name in "${kept[@]}"; do expect_exists "$S/$name"; done

# A sorter of a killed run that is still ending when the scan looks: its temporary file
# stays then, as a live process's does, and goes once the sorts are over. The sorter here
# ends that process at the first sort.
scenario "a temporary of a sorter that ends during the run is removed after the sorts"
lock_board "$S" 1
sleep 30 &
ending=$!
: >"$S/.QSORT.$ending.a1b2"
mkdir "$S/sorter"
printf '#!/bin/sh
kill %s 2>/dev/null
exec "%s/QSORT" "$@"
' "$ending" "$REAL_BIN" >"$S/sorter/QSORT"
chmod 755 "$S/sorter/QSORT"
(cd "$S" && env PATH="$S/sorter:/usr/bin:/bin" "$REAL_BIN/ranklist" >out 2>err </dev/null)
expect_status 0 $?
wait_for "$ending" "the process the sorter ends" 2>/dev/null
[ -z "$(leftovers "$S")" ] || fail "left: $(leftovers "$S" | tr '\n' ' ')"
rm -r "$S/sorter"

# Byte 31 in a path is refused like every byte below the blank.
scenario "byte 31 in a path"
lock_board "$S" 1
for entry in "US"$'\x1f'"ERS.DAT|BLT5|0004:0002" "USERS.DAT|BL"$'\x1f'"T5|0006:0001"; do
  IFS='|' read -r users bulletin location <<<"$entry"
  printf 'Board\r\nSysop\r\n%s\r\n%s\r\n' "$bulletin" "$users" >"$S/RANKLIST.CFG"
  run_in "$S"
  expect_status 64 "$RC"
  tail -n 1 "$S/out" | grep -q "^Bad file name in module RANKLIST at address $location"$'\r$' ||
    fail "report: $(tail -n 1 "$S/out")"
  [ "$(ls "$S" | grep -c $'\x1f')" = 0 ] || fail "a file with byte 31 in its name was made"
done

finish
