#!/usr/bin/env bash
# Whole-program benchmark: builds BUILD_DIR in Release, writes sample boards of 500, 100,000
# and 1,000,000 users under BUILD_DIR/bench-boards, and prints the times and peak memory of
# ranklist beside its coreutils peer and the I/O floor, with the targets as PASS or MISS
# (bench/harness.py), then the micro-benchmarks of the hot code.
#
#   bash bench/run.sh BUILD_DIR
#
# BENCH_SIZES (default "500 100000 1000000"), BENCH_RUNS (timed runs per large board,
# default 5) and BENCH_SMALL_RUNS (boards up to 10,000 users, default 21) change the work;
# BENCH_MICRO=0 skips the micro-benchmarks; BENCH_WHOLE_ONLY=1 times only the whole runs
# against their floor (cat and four cp) in the pass folder. Exits non-zero when a run failed.
set -euo pipefail

build=${1:?usage: bench/run.sh BUILD_DIR}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sizes=${BENCH_SIZES:-500 100000 1000000}
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

command -v python3 >/dev/null 2>&1 || { echo "bench: python3 is needed" >&2; exit 2; }

cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DRANKLIST_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"

bin=$(cd "$build/bin" && pwd)
for tool in ranklist QSORT mkusers; do
  [[ -x $bin/$tool ]] || { echo "bench: $bin/$tool was not built" >&2; exit 2; }
done

boards=$build/bench-boards
for users in $sizes; do
  board=$boards/$users
  mkdir -p "$board"
  "$bin/mkusers" --count "$users" "$board/USERS.DAT"
  printf 'Bench Board\r\nSysop\r\nBLT5\r\nUSERS.DAT\r\n' >"$board/RANKLIST.CFG"
done

status=0
# shellcheck disable=SC2086 # the sizes are words
python3 "$root/bench/harness.py" --bin "$bin" --boards "$boards" \
  --runs "${BENCH_RUNS:-5}" --small-runs "${BENCH_SMALL_RUNS:-21}" \
  ${BENCH_WHOLE_ONLY:+--whole-only} $sizes || status=$?

if [[ -d $boards/1000000 ]]; then
  echo
  bash "$root/bench/history.sh" "$bin" "$boards/1000000" "${BENCH_RUNS:-5}" || status=$?
fi

if [[ ${BENCH_MICRO:-1} != 0 && -x $bin/ranklist_bench ]]; then
  echo
  echo "Micro-benchmarks"
  "$bin/ranklist_bench" --benchmark_min_time=0.1
fi
exit "$status"
