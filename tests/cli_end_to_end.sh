#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs ormis-decode on generated captures and checks files, exit codes and messages.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/e2e_helpers.sh"
# run_with "VAR=VALUE..." EXPECTED_EXIT ARGS...: run under those environment variables
run_with() {
  local run_env="$1"
  shift
  run "$@"
}
lines() { wc -l <"$1" | tr -d ' '; }

mkdir -p logs data.old
"$gen" --frames 300 --noise 3 --seed 7 --line-ends crlf -o logs/pass1.txt

# Default outputs beside the log, cut at the file name's first dot.
check "default csv beside the log" run 0 logs/pass1.txt
check "csv has header + 300 rows" test "$(lines logs/pass1_syst.csv)" -eq 301
check "summary names count and place" says "300 records decoded from 1200 lines; CSV written to logs/pass1_syst.csv"
check "every row has 29 fields and CR LF" \
  test "$(grep -c $'^\\([^;]*;\\)\\{29\\}\r$' logs/pass1_syst.csv)" -eq 301
cp logs/pass1.txt data.old/pass.txt
check "a dotted folder is not cut" run 0 data.old/pass.txt
check "csv in data.old" cmp -s logs/pass1_syst.csv data.old/pass_syst.csv

# Line ends do not change what is decoded.
for ends in lf cr mixed; do
  "$gen" --frames 300 --noise 3 --seed 7 --line-ends "$ends" -o "ends_$ends.txt"
  check "$ends: same csv" run 0 "ends_$ends.txt" -o "ends_$ends.csv"
  check "$ends: same bytes as crlf" cmp -s logs/pass1_syst.csv "ends_$ends.csv"
done

# Standard input and standard output.
check "stdin to temp_syst.csv" run 0 - <logs/pass1.txt
check "temp_syst.csv matches" cmp -s logs/pass1_syst.csv temp_syst.csv
check "stdout" run 0 logs/pass1.txt -o -
check "stdout matches" cmp -s logs/pass1_syst.csv out.txt

# The comma separator reads and writes ",".
"$gen" --frames 300 --noise 3 --seed 7 --decimal-separator , -o comma.txt
check "comma log" run 0 comma.txt --decimal-separator ,
check "comma csv is the dot csv with commas" cmp -s <(tr ',' '.' <comma_syst.csv) logs/pass1_syst.csv
check "comma log read with dots fails" run 1 comma.txt --decimal-separator . -o dotread.csv
check "and differs" bash -c '! cmp -s dotread.csv logs/pass1_syst.csv'
# The regional setting decides when no separator is given; a locale built here, so the
# check needs nothing installed system-wide.
mkdir -p loc
if localedef -i de_DE -f UTF-8 loc/de_DE.UTF-8 2>/dev/null; then
  check "LC_NUMERIC de_DE reads commas" \
    run_with "LOCPATH=$work/loc LC_ALL= LANG=C LC_NUMERIC=de_DE.UTF-8" 0 comma.txt -o lc.csv
  check "and writes them" cmp -s lc.csv comma_syst.csv
  check "LC_ALL wins over LC_NUMERIC" \
    run_with "LOCPATH=$work/loc LC_ALL=C LC_NUMERIC=de_DE.UTF-8" 0 logs/pass1.txt -o lcdot.csv
  check "dots under C" cmp -s lcdot.csv logs/pass1_syst.csv
else
  echo "SKIPPED: no de_DE locale source (Debian package locales)" >&2
fi

# Reports.
check "report of record 5" run 0 logs/pass1.txt --report 5
check "report has 34 CR LF lines" test "$(grep -c $'\r$' logs/pass1.info)" -eq 34
check "report line 6 is channel 0" bash -c 'sed -n 6p logs/pass1.info | grep -q "^Time               : 40 s --> 00 hr 00 min 40 sec"'
check "report to stdout" run 0 logs/pass1.txt --report 1 --report-output - -o first.csv
check "stdout holds the report" grep -q "^ORMIS-4 (VANTRE) Telemetry Decoder" out.txt
check "report beyond the records" run 2 logs/pass1.txt --report 301
check "says how many there are" says "the log holds only 300 records"
check "max-records" run 0 logs/pass1.txt --max-records 5 -o five.csv
check "five rows" test "$(lines five.csv)" -eq 6
check "five rows are the first five" cmp -s five.csv <(head -n 6 logs/pass1_syst.csv)

# Usage errors: exit 2 and a hint.
for args in "--bogus logs/pass1.txt" "" "logs/pass1.txt --report x" "logs/pass1.txt --decimal-separator ;" \
  "logs/pass1.txt --max-records -1" "a.txt b.txt -o x.csv"; do
  # shellcheck disable=SC2086
  check "usage: $args" run 2 $args
  check "hint: $args" says "ormis-decode --help"
done
check "help" run 0 --help
check "help text" grep -q -- "--max-records N" out.txt

# Inputs that cannot be read: exit 1 naming the path and the reason.
check "missing log" run 1 nowhere.txt
check "names it" says "nowhere.txt: No such file or directory"
check "folder as log" run 1 logs
check "names it" says "logs: Is a directory"

# Outputs: never over the log, errors reported, no half-written file left.
cp logs/pass1.txt keep.txt
check "-o naming the log" run 1 keep.txt -o keep.txt
check "refusal says so" says "log being read"
check "log untouched" cmp -s keep.txt logs/pass1.txt
ln -s keep.txt link.csv
check "-o a link to the log" run 1 keep.txt -o link.csv
check "log still untouched" cmp -s keep.txt logs/pass1.txt
check "missing output folder" run 1 logs/pass1.txt -o no/such/dir.csv
check "names the output" says "no/such/dir.csv: No such file or directory"
if [ -w /dev/full ]; then
  check "full disk" run 1 logs/pass1.txt -o /dev/full
  check "says no space" says "No space left on device"
  check "device still a device" test -c /dev/full
fi
check "no temporaries left" bash -c '! ls -a . logs | grep -q "\.tmp"'

# Outputs that are the log, however it arrives, or one file named twice: refused before
# anything is written (exit 1 for the log, 2 for the pair), and the log stays as it was.
mkdir -p sub/inner
ln -s sub/inner jump
ln -s one.txt onelink.csv
ln -s out.csv later.info
while IFS= read -r row; do
  want="${row%% *}"
  cmd="${row#* }"
  cp logs/pass1.txt one.txt
  cp logs/pass1.txt temp_syst.csv
  rm -f out.csv one.info temp.info
  D="$decode" bash -c "$cmd" >/dev/null 2>err.txt
  got=$?
  check "exit $want: $cmd" test "$got" -eq "$want"
  if [ "$want" -eq 1 ]; then
    check "says why: $cmd" says "refused: this is the log being read"
  else
    check "says why: $cmd" says "the report and the CSV cannot both go to"
  fi
  check "log untouched: $cmd" cmp -s one.txt logs/pass1.txt
  check "stdin file untouched: $cmd" cmp -s temp_syst.csv logs/pass1.txt
  check "nothing written: $cmd" test ! -e out.csv -a ! -e one.info -a ! -e temp.info
done <<'CASES'
1 "$D" -o one.txt - <one.txt
1 "$D" --report 1 --report-output one.txt - <one.txt
1 "$D" - <temp_syst.csv
1 "$D" -o one.txt /dev/stdin <one.txt
1 "$D" -o onelink.csv one.txt
1 "$D" -o - one.txt >>one.txt
2 "$D" -o out.csv --report 1 --report-output ./out.csv one.txt
2 "$D" -o "$PWD/one.info" --report 1 one.txt
2 "$D" -o out.csv --report 1 --report-output sub/../out.csv one.txt
2 "$D" -o out.csv --report 1 --report-output jump/../../out.csv one.txt
2 "$D" -o out.csv --report 1 --report-output later.info one.txt
CASES
check "a path that only looks like the CSV's is another file" \
  run 0 one.txt -o out.csv --report 1 --report-output jump/../out.csv
check "and both are there" test -s out.csv -a -s sub/out.csv
rm -f temp_syst.csv

# A link as output: its target is replaced whole, and a write that fails half-way (a
# file-size limit) leaves the earlier target complete.
mkdir -p data
"$gen" --frames 20000 --seed 11 -o big.txt
check "big csv" run 0 big.txt -o data/real.csv
cp data/real.csv whole.csv
ln -s data/real.csv biglink.csv
check "a size limit stops the write" \
  bash -c "ulimit -f 64; \"$decode\" big.txt -o biglink.csv 2>err.txt; test \$? -eq 1"
check "says which file" says "biglink.csv: File too large"
check "target still whole" cmp -s data/real.csv whole.csv
check "through the link" run 0 logs/pass1.txt -o biglink.csv
check "link still a link" test -L biglink.csv
check "target replaced" cmp -s data/real.csv logs/pass1_syst.csv
check "nothing else beside the target" test "$(ls -A data)" = real.csv
ln -s nowhere/t.csv dangling.csv
check "dangling link into a missing folder" run 1 logs/pass1.txt -o dangling.csv
check "says the link's folder is missing" \
  says "dangling.csv: the link points to nowhere/t.csv, but its folder nowhere is missing"

# A replaced file keeps its permission bits; only root may replace a 0444 file.
modes="600 640 604"
[ "$(id -u)" -eq 0 ] && modes="$modes 444"
for mode in $modes; do
  printf old >"mode$mode.csv"
  chmod "$mode" "mode$mode.csv"
  check "mode $mode: written" run 0 logs/pass1.txt -o "mode$mode.csv"
  check "mode $mode: kept" test "$(stat -c %a "mode$mode.csv")" = "$mode"
done

# A name of 255 bytes is a valid output; the temporary's name must not make it too long.
long="$(printf 'n%.0s' $(seq 251)).csv"
check "255-byte output name" run 0 logs/pass1.txt -o "$long"
check "holds the csv" cmp -s "$long" logs/pass1_syst.csv

# Stopped by a signal while it waits on a pipe that stays open: the earlier CSV stays
# whole and no temporary is left.
mkfifo feed.fifo
mkdir -p stopped
for sig in INT TERM HUP ALRM USR1 KILL; do
  printf old >stopped/z.csv
  # A script's background jobs start with SIGINT ignored; the decoder gets the default.
  env --default-signal "$decode" feed.fifo -o stopped/z.csv 2>/dev/null &
  pid=$!
  exec 3>feed.fifo
  cat logs/pass1.txt >&3
  kill -s "$sig" "$pid"
  wait "$pid"
  got=$?
  exec 3>&-
  check "$sig: ended by it" test "$got" -eq $((128 + $(kill -l "$sig")))
  check "$sig: earlier csv whole" test "$(cat stopped/z.csv)" = old
  check "$sig: no temporary left" test "$(ls -A stopped)" = z.csv
done

# Many logs, stopped while one of them (a FIFO) waits for its writer: each log's outputs are
# committed on their own when it is complete, so every log's CSV and report are both new or
# both old, and the waiting log's old.
mkdir -p many/out
for i in 1 2 3 4 5 6; do
  cp logs/pass1.txt "many/p$i.txt"
  for out in p${i}_syst.csv p$i.info; do printf old >"many/out/$out"; done
done
rm many/p4.txt
mkfifo many/p4.txt
for sig in INT ALRM TERM; do
  env --default-signal "$decode" many/p*.txt -O many/out --report 1 2>/dev/null &
  pid=$!
  # Stopped once the other logs had their time; how many finished does not matter.
  sleep 0.5
  kill -s "$sig" "$pid"
  wait "$pid"
  got=$?
  check "many logs, $sig: ended by it" test "$got" -eq $((128 + $(kill -l "$sig")))
  for i in 1 2 3 4 5 6; do
    states=""
    for out in p${i}_syst.csv p$i.info; do
      if [ "$(cat "many/out/$out")" = old ]; then states+=o; else states+=n; fi
    done
    check "many logs, $sig: p$i all old or all new ($states)" \
      test "$states" = oo -o "$states" = nn
  done
  check "many logs, $sig: the waiting log's are old" test "$(cat many/out/p4_syst.csv)" = old
  check "many logs, $sig: no temporary left" test -z "$(ls -A many/out | grep tmp)"
done

# Temporaries that a run killed outright left behind are removed by the next run in their
# folder: only those of this machine whose process is gone.
machine=$(python3 -c 'import socket
h = 2166136261
for c in socket.gethostname().encode():
    h = ((h ^ c) * 16777619) & 0xFFFFFFFF
print("%08x" % h)')
sleep 0 &
gone=$!
wait "$gone"
mkdir -p stale
printf x >"stale/.ormis-$machine-$gone-0badf00d.tmp"
printf x >"stale/.ormis-$machine-$$-0badf00d.tmp"
printf x >"stale/.ormis-0000abcd-$gone-0badf00d.tmp"
printf x >"stale/.ormis-1234abcd.tmp"
# Killed outright between a log's renames: its report is new, its CSV still a temporary.
# The journal it left lets the next run finish the renames rather than drop the new CSV.
printf 'new report' >stale/killed.info
printf 'old csv' >stale/killed.csv
printf 'new csv' >"stale/.ormis-$machine-$gone-22222222.tmp"
printf '%s\0%s\0%s\0%s\0%s\0%s\0' "$PWD/stale" ".ormis-$machine-$gone-11111111.tmp" killed.info \
  "$PWD/stale" ".ormis-$machine-$gone-22222222.tmp" killed.csv \
  >"stale/.ormis-$machine-$gone-33333333.commit"
# A journal steers nothing but its own process's temporaries, each within its folder.
printf 'not ours to move' >stale/victim.txt
printf '%s\0%s\0%s\0' "$PWD/stale" victim.txt stolen.txt \
  >"stale/.ormis-$machine-$gone-44444444.commit"
check "a run in a folder with temporaries" run 0 logs/pass1.txt -o stale/pass1.csv
check "removes the one whose process is gone" test ! -e "stale/.ormis-$machine-$gone-0badf00d.tmp"
check "keeps one of a running process" test -e "stale/.ormis-$machine-$$-0badf00d.tmp"
check "one of another machine" test -e "stale/.ormis-0000abcd-$gone-0badf00d.tmp"
check "and one it cannot tell" test -e "stale/.ormis-1234abcd.tmp"
check "the killed run's CSV is put in place" test "$(cat stale/killed.csv)" = "new csv"
check "beside its report" test "$(cat stale/killed.info)" = "new report"
check "a file the journal names as a temporary of no process of ours stays" \
  test "$(cat stale/victim.txt)" = "not ours to move" -a ! -e stale/stolen.txt
check "its journal and temporary are gone" \
  test -z "$(ls -A stale | grep -e "-$gone-[0-9]*\.\(tmp\|commit\)$" -e "-$gone-2222" )"

# A capture with damaged frames and noise decodes without failing.
"$gen" --frames 2000 --noise 5 --malformed 200 --seed 3 --line-ends mixed -o rough.txt
check "damaged frames" run 0 rough.txt
check "one row per marked line" test "$(lines rough_syst.csv)" -eq $((1 + $(tr '\r' '\n' <rough.txt | grep -ci 'sys ')))

# Hostile inputs: binary bytes, NUL bytes, one endless line. Memory stays small.
head -c 3000000 /dev/urandom >binary.bin
check "binary file" run 0 binary.bin -o binary.csv
printf 'x\0y SYS 1\0 2 3\r\nSYS 4 5\0\r\n' >nul.txt
check "NUL bytes" run 0 nul.txt
check "NUL lines decoded" test "$(lines nul_syst.csv)" -eq 3
{ printf 'hdr SYS 42 1 2 '; head -c 60000000 /dev/zero | tr '\0' '7'; } >endless.txt
check "one line, no end" run 0 endless.txt
check "says it was cut" says "1 line was longer than 1 MiB"
check "its record" grep -q '^42.00;1.00;2.00;' endless_syst.csv
# The bound is the release build's: a sanitizer's shadow memory and quarantine add tens of
# MiB that vary from run to run, so there the run is checked but its size is not.
if [ -x /usr/bin/time ]; then
  check "the endless line under time" /usr/bin/time -o mem.txt -f %M "$decode" endless.txt -o endless2.csv 2>/dev/null
  check "the same csv" cmp -s endless_syst.csv endless2.csv
  if [ -z "${ORMIS_SANITIZE:-}" ]; then
    check "streams in little memory ($(tail -1 mem.txt) KiB)" test "$(tail -1 mem.txt)" -lt 32768
  else
    echo "SKIPPED: the memory bound, checked in the release build only (built with $ORMIS_SANITIZE)" >&2
  fi
  # Bare markers: every frame of a piece gives 29 problem rows, hundreds of MiB per piece of
  # input, which is written in parts rather than held.
  head -c 200000 /dev/zero | tr '\0' '\n' | sed 's/^/SYS /' >bare.txt
  for format in classic csv jsonl; do
    check "bare markers, $format -j2 --problems, under time" bash -c "/usr/bin/time -o mem.txt \
      -f %M \"$decode\" bare.txt -j2 --format $format --problems - -o bare.rows \
      --decimal-separator . 2>/dev/null | wc -l >problems.count"
    header=1
    [ "$format" = jsonl ] && header=0
    check "every problem row, $format" test "$(cat problems.count)" -eq $((5800000 + header))
    if [ -z "${ORMIS_SANITIZE:-}" ]; then
      check "in bounded memory ($(tail -1 mem.txt) KiB)" test "$(tail -1 mem.txt)" -lt 65536
    fi
  done
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
