#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in BUILD_DIR and runs each for SECONDS.
#   bash fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
# Each target runs as FUZZ_WORKERS parallel workers (default: one per core) on a
# scratch copy of its seed corpus, so fuzz/corpus is never
# flooded. Prints the executions of each target and exits non-zero when any target
# finds a crash, a leak, a timeout or an out-of-memory; the inputs that did are
# copied to BUILD_DIR/fuzz-findings/TARGET/ and named in the output.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:?usage: fuzz/run.sh BUILD_DIR SECONDS [TARGET...]}
SECONDS_EACH=${2:?usage: fuzz/run.sh BUILD_DIR SECONDS [TARGET...]}
shift 2
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(text_line path_form user_scan screen qsort)
CORES=$(nproc 2>/dev/null || echo 2)
WORKERS=${FUZZ_WORKERS:-$CORES}

# The longest input of each target: the screen needs no more than a few
# screenfuls, the others take a 4 KiB file (32 user records for the scan).
max_len() {
  case $1 in
    screen) echo 1024 ;;
    *) echo 4096 ;;
  esac
}

GENERATOR=()
command -v ninja >/dev/null 2>&1 && GENERATOR=(-G Ninja)
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" "${GENERATOR[@]}" \
  -DRANKLIST_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$BUILD" -j "$CORES" --target "${TARGETS[@]/#/fuzz_}"
BIN=$(cd "$BUILD/bin" && pwd)
FINDINGS="$(cd "$BUILD" && pwd)/fuzz-findings"

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/ranklist-fuzz-run.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT

# The sum of one counter over the workers' logs.
sum_stat() {
  grep -h "^stat::$1:" "$2"/fuzz-*.log 2>/dev/null | awk '{s += $2} END {print s + 0}'
}

# The most code edges any worker covered.
coverage() {
  grep -ho 'DONE *cov: [0-9]*' "$1"/fuzz-*.log 2>/dev/null | awk '$3 > m {m = $3} END {print m + 0}'
}

found=0
printf '%-10s %8s %12s %10s %6s %8s %s\n' target workers executions "exec/s" edges corpus findings
for target in "${TARGETS[@]}"; do
  work="$SCRATCH/$target"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp "$ROOT/fuzz/corpus/$target"/* "$work/corpus/" 2>/dev/null || true
  status=0
  # -jobs runs the workers side by side, each logging to fuzz-N.log in the
  # current folder and sharing the corpus folder.
  (cd "$work" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$BIN/fuzz_$target" "$work/corpus" -jobs="$WORKERS" -workers="$WORKERS" \
    -max_total_time="$SECONDS_EACH" -max_len="$(max_len "$target")" -timeout=10 -rss_limit_mb=1024 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" >"$work/main.log" 2>&1) ||
    status=$?
  runs=$(sum_stat number_of_executed_units "$work")
  artifacts=$(find "$work/artifacts" -type f | wc -l)
  printf '%-10s %8d %12d %10d %6d %8d %d\n' "$target" "$WORKERS" "$runs" \
    $((runs / SECONDS_EACH)) "$(coverage "$work")" "$(find "$work/corpus" -type f | wc -l)" \
    "$artifacts"
  if [ "$status" -ne 0 ] || [ "$artifacts" -gt 0 ]; then
    found=1
    mkdir -p "$FINDINGS/$target"
    cp "$work"/artifacts/* "$FINDINGS/$target/" 2>/dev/null || true
    echo "  $target: exit status $status; inputs kept in $FINDINGS/$target/:" >&2
    ls "$FINDINGS/$target" >&2 || true
    log=$(grep -l -E "ERROR|invariant broken|runtime error" "$work"/fuzz-*.log | head -n 1)
    [ -z "$log" ] || grep -m1 -A14 -E "ERROR|invariant broken|runtime error" "$log" >&2
  fi
done
exit "$found"
