#!/usr/bin/env bash
# End-to-end tests of mkusers: file sizes, determinism, usage errors and I/O errors.
source "$(dirname "$0")/lib.sh" "$1"
MK="$BIN/mkusers"

# expect_size FILE BYTES
expect_size() {
  local got
  got=$(stat -c %s "$1" 2>/dev/null || echo missing)
  [ "$got" = "$2" ] || fail "$1 has $got bytes, expected $2"
}

scenario "sizes"
for count in 0 1 3 500 20000; do
  "$MK" --count "$count" "$S/users.$count" 2>"$S/err"
  expect_status 0 $?
  expect_size "$S/users.$count" $((count * 128))
  expect_bytes "$S/err" ''
done
"$MK" "$S/default" 2>"$S/err"
expect_status 0 $?
expect_size "$S/default" 64000
expect_bytes "$S/err" ''

scenario "replaces an existing file"
printf 'old contents that are longer than nothing\n' >"$S/users"
"$MK" --count=0 "$S/users"
expect_status 0 $?
expect_bytes "$S/users" ''
head -c 100000 /dev/zero >"$S/users"
"$MK" --count 2 "$S/users"
expect_status 0 $?
expect_size "$S/users" 256

scenario "same seed same bytes"
"$MK" --count 3000 --seed 99 "$S/a"
"$MK" --seed=99 --count=3000 "$S/b"
expect_file_bytes "$S/b" "$S/a"
"$MK" --count 3000 --seed 100 "$S/c"
cmp -s "$S/a" "$S/c" && fail "seeds 99 and 100 gave the same file"
# A shorter file is the start of a longer one, across the writer's buffer boundary.
"$MK" --count 10000 --seed 99 "$S/long"
head -c $((3000 * 128)) "$S/long" >"$S/head"
expect_file_bytes "$S/head" "$S/a"
"$MK" --count 500 "$S/default-seed"
"$MK" --count 500 --seed 1 "$S/seed-1"
expect_file_bytes "$S/default-seed" "$S/seed-1"

scenario "pinned bytes"
# The bytes of these files are fixed: a change of the generator, of the record layout or of the
# count encoding shows here. Each entry: seed, count, SHA-256 of the file.
pinned=(
  "1 500 5a34d48ff0c75253f3607b95b73383f788e713065eef985695378a37172d2857"
  "2 1 2222b4bda243b77e3ba4a2de68da09464aed7949b4cfb76e2a0ac6c9f3e5ea85"
  "7 101 e93cdeb0c88c01c3bf879726314e34f320b48580a72c03c5ffb8c2bd6ba130d6"
  "12345 1000 e27fb2f1a905e8b2101847a6072f73d57b767c93c2b6d9718ab113b2fd23da54"
  "18446744073709551615 250 0f473c4c5a0ea7fed50cfc27ff23069491b454443964b0eb72ffa2741a1dd011"
)
for entry in "${pinned[@]}"; do
  read -r seed count digest <<<"$entry"
  "$MK" --seed "$seed" --count "$count" "$S/pinned"
  expect_status 0 $?
  got=$(sha256sum <"$S/pinned")
  [ "${got%% *}" = "$digest" ] || fail "seed $seed, $count records: SHA-256 ${got%% *}, expected $digest"
done

scenario "help"
"$MK" --help >"$S/out" 2>"$S/err"
expect_status 0 $?
[ "$(head -n 1 "$S/out")" = "usage: mkusers [--count N] [--seed S] [--days D] FILE" ] || fail "help: $(head -n 1 "$S/out")"
expect_bytes "$S/err" ''

usage_line="mkusers: missing FILE (usage: mkusers [--count N] [--seed S] [--days D] FILE)"
count_range="not a number from 0 to 50000000"
seed_range="not a number from 0 to 18446744073709551615"
# Each case: the expected stderr line, then the arguments (F stands for a file in the folder).
cases=(
  "$usage_line|"
  "$usage_line|--count 5"
  "mkusers: unknown option: --cont|--cont 5 F"
  "mkusers: unknown option: -x|-x F"
  "mkusers: unexpected argument: G|F G"
  "mkusers: --count needs a value|F --count"
  "mkusers: --seed needs a value|F --seed"
  "mkusers: --count: $count_range: abc|--count abc F"
  "mkusers: --count: $count_range: -1|--count -1 F"
  "mkusers: --count: $count_range: +5|--count +5 F"
  "mkusers: --count: $count_range: 12x|--count=12x F"
  "mkusers: --count: $count_range: |--count= F"
  "mkusers: --count: $count_range: 50000001|--count 50000001 F"
  "mkusers: --seed: $seed_range: -3|--seed -3 F"
  "mkusers: --seed: $seed_range: 18446744073709551616|--seed 18446744073709551616 F"
)
for entry in "${cases[@]}"; do
  scenario "usage error: ${entry#*|}"
  want=${entry%%|*}
  read -r -a args <<<"${entry#*|}"
  args=("${args[@]/#F/$S/F}")
  (cd "$S" && "$MK" "${args[@]}") >"$S/out" 2>"$S/err"
  expect_status 2 $?
  expect_bytes "$S/err" '%s\n' "$want"
  expect_bytes "$S/out" ''
  expect_missing "$S/F"
  expect_missing "$S/G"
done

scenario "options end at --"
(cd "$S" && "$MK" --count 1 -- -dash)
expect_status 0 $?
expect_size "$S/-dash" 128

scenario "io errors"
"$MK" "$S/missing/users" 2>"$S/err"
expect_status 1 $?
expect_bytes "$S/err" 'mkusers: %s: No such file or directory\n' "$S/missing/users"
expect_missing "$S/missing"
# The largest count passes the argument check and fails only at the write.
ln -s /dev/full "$S/full"
"$MK" --count 50000000 "$S/full" 2>"$S/err"
expect_status 1 $?
expect_bytes "$S/err" 'mkusers: %s: No space left on device\n' "$S/full"
mkdir "$S/locked" && chmod 555 "$S/locked"
as_nobody "$MK" "$S/locked/users" 2>"$S/err"
expect_status 1 $?
expect_bytes "$S/err" 'mkusers: %s: Permission denied\n' "$S/locked/users"

finish
