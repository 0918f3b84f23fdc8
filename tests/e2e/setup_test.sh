#!/usr/bin/env bash
# The set-up script: which packages it asks for, the one apt-get line it
# prints for anyone but root, what it installs as root, and the make target it
# then runs. dpkg-query, id, apt-get and make are stand-ins that record their calls.
source "$(dirname "$0")/lib.sh" "$1"
export LC_ALL=C
ROOT=$(cd "$(dirname "$0")/../.." && pwd)

STUBS="$SCRATCH/stubs"
mkdir "$STUBS"
cat >"$STUBS/dpkg-query" <<'STUB'
#!/bin/sh
# dpkg-query -W -f=FORMAT PACKAGE: installed when named in $FAKE_INSTALLED.
for pkg in $FAKE_INSTALLED; do
  [ "$pkg" = "$3" ] && { printf 'ii '; exit 0; }
done
exit 1
STUB
cat >"$STUBS/id" <<'STUB'
#!/bin/sh
echo "$FAKE_UID"
STUB
cat >"$STUBS/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$CALLS"
STUB
cat >"$STUBS/make" <<'STUB'
#!/bin/sh
echo "make $*" >>"$CALLS"
exit "${FAKE_MAKE_STATUS:-0}"
STUB
chmod 755 "$STUBS"/*

ALL="make cmake g++ libgtest-dev libgmock-dev tmux strace python3-jsonschema"

# setup UID INSTALLED ARGS...: runs the script from another folder, keeping
# stdout, stderr and the recorded calls in $S/out, $S/err and $S/calls.
setup() {
  local uid=$1 installed=$2
  shift 2
  : >"$S/calls"
  (cd / && env PATH="$STUBS:/usr/bin:/bin" FAKE_UID="$uid" FAKE_INSTALLED="$installed" \
    CALLS="$S/calls" sh "$ROOT/setup" "$@" >"$S/out" 2>"$S/err" </dev/null)
}

scenario "not root, packages missing: the one apt-get line, and nothing run"
setup 1000 "" demo
expect_status 1 $?
expect_bytes "$S/out" 'apt-get update && apt-get install make cmake g++\n'
expect_bytes "$S/err" '%s\n' "setup: these Debian packages are missing: make cmake g++" \
  "setup: install them as root with this line, then run ./setup again:"
expect_bytes "$S/calls" ''
setup 1000 "make g++ libgmock-dev" test
expect_status 1 $?
expect_bytes "$S/out" 'apt-get update && apt-get install cmake libgtest-dev tmux strace python3-jsonschema\n'
expect_bytes "$S/calls" ''

scenario "the README's install line is the whole list"
setup 1000 "" test
expect_status 1 $?
line=$(cat "$S/out")
[ "$line" = "apt-get update && apt-get install $ALL" ] || fail "setup test asks for: $line"
grep -qxF "    $line" "$ROOT/README.md" || fail "README.md has no line '    $line'"

scenario "packages present: straight to make, whoever runs it"
for uid in 1000 0; do
  for target in demo test build "install PREFIX=/opt/x"; do
    read -r -a argv <<<"$target"
    setup "$uid" "$ALL" "${argv[@]}"
    expect_status 0 $?
    expect_bytes "$S/calls" 'make %s\n' "$target"
    expect_bytes "$S/out" ''
    expect_bytes "$S/err" ''
  done
done
# The target's status is the script's.
FAKE_MAKE_STATUS=2 setup 1000 "$ALL" test
expect_status 2 $?

scenario "demo needs only the build packages"
setup 1000 "make cmake g++" demo
expect_status 0 $?
expect_bytes "$S/calls" 'make demo\n'

scenario "root: installs what is missing, then runs make"
setup 0 "make g++ libgmock-dev" test
expect_status 0 $?
expect_bytes "$S/calls" '%s\n' "apt-get update -q" \
  "apt-get install -y -q --no-install-recommends cmake libgtest-dev tmux strace python3-jsonschema" "make test"
setup 0 "" demo
expect_status 0 $?
expect_bytes "$S/calls" '%s\n' "apt-get update -q" \
  "apt-get install -y -q --no-install-recommends make cmake g++" "make demo"
setup 0 "$ALL" packages ci
expect_status 0 $?
expect_bytes "$S/calls" '%s\n' "apt-get update -q" \
  "apt-get install -y -q --no-install-recommends $(sed -n 's/^ci: *//p' "$ROOT/.ci/packages")"

scenario "usage errors"
for args in "" "tests" "packages" "packages nope"; do
  read -r -a argv <<<"$args"
  setup 0 "" "${argv[@]}"
  expect_status 2 $?
  expect_bytes "$S/calls" ''
done
setup 0 "" --help
expect_status 0 $?
expect_bytes "$S/out" 'usage: ./setup demo | test | build | install [PREFIX=DIR] | packages GROUP...\n'

finish
