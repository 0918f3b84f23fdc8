#!/usr/bin/env bash
# The cost of the history: runs of ranklist on one board paired with runs with
# `--history FILE --period 7`, in turn, the history kept from night to night (a second
# run the same day replaces that day's snapshot, so each paired run reads a history of
# the day before and writes one). Prints the median wall time of each, their ratio
# (target 1.3 at most), and the peak memory of each with the difference per user
# (target 16 bytes at most). Not a timed test: the figures depend on the machine.
#
#   bash bench/history.sh BIN_DIR BOARD_DIR [RUNS]
set -euo pipefail

bin=$(cd "${1:?usage: bench/history.sh BIN_DIR BOARD_DIR [RUNS]}" && pwd)
board=$(cd "${2:?usage: bench/history.sh BIN_DIR BOARD_DIR [RUNS]}" && pwd)
runs=${3:-5}
users=$(($(stat -c %s "$board/USERS.DAT") / 128))
history=$board/bench-history
rm -f "$history"
export PATH=$bin:$PATH

# run ARGS...: one run in the board; prints "seconds peak_kib".
run() {
  (cd "$board" && /usr/bin/time -f '%e %M' -o "$board/time.out" "$bin/ranklist" "$@" >/dev/null)
  cat "$board/time.out"
}

# The first night yesterday (a time zone a day behind), so every timed run has a previous one.
(cd "$board" && TZ=XXX23 "$bin/ranklist" --history "$history" --period 7 >/dev/null)
plain=() kept=() plain_peak=0 kept_peak=0
for ((i = 0; i < runs; i++)); do
  read -r s m < <(run)
  plain+=("$s")
  ((m > plain_peak)) && plain_peak=$m
  read -r s m < <(run --history "$history" --period 7)
  kept+=("$s")
  ((m > kept_peak)) && kept_peak=$m
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
p=$(median "${plain[@]}")
k=$(median "${kept[@]}")
echo "History at $users users, $runs paired runs, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "  without --history  ${p} s, peak ${plain_peak} KiB"
echo "  --history --period 7  ${k} s, peak ${kept_peak} KiB, history $(stat -c %s "$history") bytes"
awk -v p="$p" -v k="$k" -v a="$plain_peak" -v b="$kept_peak" -v n="$users" 'BEGIN {
  r = k / p; m = (b - a) * 1024 / n
  printf "  ratio %.2f (target 1.30: %s), memory %.1f bytes a user (target 16: %s)\n",
    r, r <= 1.3 ? "PASS" : "MISS", m, m <= 16 ? "PASS" : "MISS" }'
rm -f "$history" "$board/time.out"
