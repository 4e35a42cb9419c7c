#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One log decoded on two cores writes byte for byte what one core writes: the rows in every
# format, the problem report, the record report and the summary with its counts.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/e2e_helpers.sh"

"$gen" --frames 20000 --seed 21 --noise 2 --malformed 40 --line-ends mixed -o mixed.txt
"$gen" --frames 12000 --seed 22 --malformed 20 --line-ends cr --decimal-separator , -o comma.txt
# A line past 1 MiB, and a last line without its end.
{ head -c 3000000 mixed.txt; printf 'SYS 1.5 '; head -c 1100000 /dev/zero | tr '\0' 7
  printf '\r\nSYS 2.5 3.5'; } >long.txt
printf '[Battery Voltage]\nred low = 7.9\nyellow high = 8.1\n' >limits.ini

# same_on_two_cores [--fails] LOG ARGS...: -j1 and -j2 give the same files, and rows; with
# --fails, the same failure and its message.
same_on_two_cores() {
  local want=0
  if [ "$1" = --fails ]; then
    want=1
    shift
  fi
  local log="$1"
  shift
  local j
  for j in 1 2; do
    rm -rf "j$j" && mkdir "j$j"
    (cd "j$j" && "$decode" "../$log" -j "$j" -o rows --problems problems "$@" >stdout 2>stderr)
    echo $? >"j$j/status"
  done
  diff -r j1 j2 >&2 || { echo "differs: $log $*" >&2; return 1; }
  if [ "$want" = 1 ]; then
    [ "$(cat j2/status)" = 1 ] && [ ! -e j2/rows ] || { echo "did not fail: $log $*" >&2; return 1; }
    return 0
  fi
  [ "$(cat j2/status)" = 0 ] && [ -s j2/rows ] || { echo "failed: $log $*" >&2; return 1; }
}

# Read with the other separator, no field with decimals converts: both fail alike.
for log in mixed.txt comma.txt long.txt; do
  own=.
  [ "$log" = comma.txt ] && own=,
  for format in classic csv tsv jsonl; do
    for sep in . ,; do
      fails=()
      [ "$sep" = "$own" ] || fails=(--fails)
      check "$log $format $sep" same_on_two_cores "${fails[@]}" "$log" --format "$format" \
        --decimal-separator "$sep"
    done
    check "$log $format limits" same_on_two_cores "$log" --format "$format" --limits ../limits.ini \
      --decimal-separator "$own" --report 5000 --report-output info
    check "$log $format max" same_on_two_cores "$log" --format "$format" --max-records 3001 \
      --no-header --decimal-separator "$own" --report 3001 --report-output info
  done
done
check "problems were found" grep -q "line cut at 1 MiB" j2/problems
check "beyond --max-records too" grep -q "beyond" j2/problems

# Standard input, as a pipe.
for j in 1 2; do
  "$gen" --frames 20000 --seed 23 --noise 1 --malformed 30 |
    "$decode" - -j "$j" -o - --format jsonl --problems "piped$j.txt" >"piped$j.jsonl" 2>"piped$j.err"
done
check "a pipe on two cores" cmp piped1.jsonl piped2.jsonl
check "its problems" cmp piped1.txt piped2.txt
check "its summary" cmp piped1.err piped2.err

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
