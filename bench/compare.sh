#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times ormis-decode against its peers on two big generated captures, in one run:
#   grep -ci 'sys '          the floor for scanning the file
#   reference_decode.py      a plain Python decoder writing the same kind of CSV
# and checks the goals: on the clean capture at most 3x grep and at least 50x faster than
# Python, on the noisy one at most 1x grep, and at most 32 MiB of memory on either.
# ormis-decode is timed writing a new CSV, as a capture is decoded once. Writing over the
# CSV of the run before is shown beside it: removing a recently written 200 MB file costs
# extra wall time on some file systems (ext4 mounted with "discard" waits for the device),
# which is time spent outside the program.
# Usage: bash bench/compare.sh [FRAMES]   (default 1000000; captures go to $BENCH_DIR or /tmp)
# ORMIS_DECODE=PATH times another build of ormis-decode, to set two builds side by side.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
frames="${1:-1000000}"
work="${BENCH_DIR:-/tmp/ormis-bench}"
mkdir -p "$work"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" >/dev/null
gen="$root/build/tools/ormis-loggen"
decode="${ORMIS_DECODE:-$root/build/cli/ormis-decode}"

[ -s "$work/frames.txt" ] && [ "$(cat "$work/frames.n" 2>/dev/null)" = "$frames" ] ||
  { "$gen" --frames "$frames" --seed 1 -o "$work/frames.txt" && echo "$frames" >"$work/frames.n"; }
[ -s "$work/noisy.txt" ] && [ "$(cat "$work/noisy.n" 2>/dev/null)" = "$frames" ] ||
  { "$gen" --frames "$frames" --noise 20 --seed 2 -o "$work/noisy.txt" && echo "$frames" >"$work/noisy.n"; }

# Best of three wall-clock seconds and the peak resident set in MiB of a command.
measure() {
  local best="" peak=0 i out
  for i in 1 2 3; do
    # Output to a file, not /dev/null: grep stops at the first match when it sees /dev/null.
    /usr/bin/time -o "$work/time.out" -f "%e %M" "$@" >"$work/stdout.out" 2>&1 || true
    out=$(tail -n 1 "$work/time.out")
    local secs=${out% *} kib=${out#* }
    if [ -z "$best" ] || awk "BEGIN{exit !($secs < $best)}"; then best=$secs; fi
    [ "$kib" -gt "$peak" ] && peak=$kib
    [ "${ONCE:-}" = 1 ] && break
  done
  echo "$best $((peak / 1024))"
}

# The machine is shared: the load says how far to trust the figures.
echo "$decode; $(nproc) cores; load average$(uptime | sed 's/.*load average//')"
least() { [ -z "$1" ] && echo "$2" || awk "BEGIN{print ($2 < $1 ? $2 : $1)}"; }
goals=""
goal() {  # goal TEXT CONDITION: one line of the verdicts printed under the table
  if awk "BEGIN{exit !($2)}"; then goals+="met:    $1"$'\n'; else goals+="missed: $1"$'\n'; fi
}

printf '%-10s %8s %10s %12s %10s %10s %10s %10s %12s\n' capture MiB "ormis (s)" "over old (s)" "grep (s)" \
  "python (s)" "ormis MiB" "vs grep" "python/ormis"
for name in frames noisy; do
  log="$work/$name.txt"
  cat "$log" >/dev/null  # warm the page cache for everyone alike
  # Turn about, so a burst of load elsewhere falls on both alike; the best of three of each.
  ours="" over="" floor="" ourmem=0
  for i in 1 2 3; do
    rm -f "$work/$name.csv"
    read -r secs mem < <(ONCE=1 measure "$decode" "$log" -o "$work/$name.csv")
    ours=$(least "$ours" "$secs")
    [ "$mem" -gt "$ourmem" ] && ourmem=$mem
    read -r secs _ < <(ONCE=1 measure "$decode" "$log" -o "$work/$name.csv")
    over=$(least "$over" "$secs")
    read -r secs _ < <(ONCE=1 measure grep -ci 'sys ' "$log")
    floor=$(least "$floor" "$secs")
  done
  read -r py _ < <(ONCE=1 measure python3 "$root/bench/reference_decode.py" "$log" "$work/$name.py.csv")
  size=$(($(stat -c %s "$log") / 1048576))
  printf '%-10s %8s %10s %12s %10s %10s %10s %10s %12s\n' "$name" "$size" "$ours" "$over" "$floor" "$py" \
    "$ourmem" \
    "$(awk "BEGIN{printf \"%.2fx\", $ours / ($floor > 0 ? $floor : 0.01)}")" \
    "$(awk "BEGIN{printf \"%.1fx\", $py / ($ours > 0 ? $ours : 0.01)}")"
  if [ "$name" = frames ]; then
    goal "clean capture: at most 3x grep" "$ours <= 3 * $floor"
    goal "clean capture: at least 50x faster than Python" "$py >= 50 * $ours"
  else
    goal "noisy capture: at most 1x grep" "$ours <= $floor"
  fi
  goal "$name: at most 32 MiB" "$ourmem <= 32"
done
printf '%s' "$goals"
