#!/usr/bin/env bash
# How ormis-decode reads its log: pipes streamed, a log that changes while read, the regional
# setting and fields that do not convert.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/e2e_helpers.sh"

"$gen" --frames 300 --seed 7 -o pass.txt
"$gen" --frames 300 --seed 7 --decimal-separator , -o comma.txt
check "reference csv" run 0 pass.txt --decimal-separator .

# Pipes and devices are streamed to their end.
mkfifo in.fifo
"$gen" --frames 300 --seed 7 -o in.fifo &
check "a FIFO is streamed" run 0 in.fifo -o fifo.csv --decimal-separator .
wait
check "to the same CSV" cmp -s fifo.csv pass_syst.csv
check "/dev/null is an empty log" run 0 /dev/null -o null.csv
check "of no records" says "0 records decoded from 0 lines"

# A log that changes while it is read. The CSV goes to a FIFO that is not read until the log
# has changed: the decoder then waits with only a few MiB of the log read, whatever the
# timing. head takes the first bytes only once the decoder has begun, so it has the size.
"$gen" --frames 100000 --seed 9 -o long.txt
cp long.txt long.orig
mkfifo csv.fifo
changed() {  # changed EXPECTED_EXIT COMMAND...: runs COMMAND while the decoder waits
  local want="$1"
  shift
  "$decode" long.txt -o csv.fifo --report 1 --report-output earlier.info \
    --decimal-separator . 2>err.txt &
  local pid=$!
  exec 3<csv.fifo
  head -c 1 <&3 >/dev/null
  "$@"
  cat <&3 >streamed.csv
  exec 3<&-
  wait "$pid"
  local got=$?
  [ "$got" -eq "$want" ] || { echo "exit $got, wanted $want" >&2; cat err.txt >&2; return 1; }
}
printf 'earlier report\r\n' >earlier.info
check "a log cut short while read fails" changed 1 truncate -s 200000 long.txt
check "saying so" says "long.txt: the file was cut short while it was read"
check "the earlier report stays" test "$(cat earlier.info)" = $'earlier report\r'
check "no temporaries left" bash -c '! ls -a | grep -q "tmp"'
cp long.orig long.txt
check "a growing log is read up to its size at the start" \
  changed 0 bash -c 'cat pass.txt >>long.txt'
check "100000 records" says "100000 records decoded"
check "the report is written" grep -q "^ORMIS-4" earlier.info

# The regional setting: one line when it cannot be used, none when the option decides.
check "a missing setting" env LC_ALL=xx_NOWHERE.UTF-8 "$decode" comma.txt -o missing.csv \
  2>err.txt
check "is named with the separator used" \
  says "ormis-decode: LC_ALL=xx_NOWHERE.UTF-8 is not an installed regional setting: '.' is used as decimal separator"
check "on one line before the summary" test "$(wc -l <err.txt)" -eq 2
check "the option needs no setting" env LC_ALL=xx_NOWHERE.UTF-8 "$decode" comma.txt \
  --decimal-separator , -o option.csv 2>err.txt
check "and warns of none" test "$(wc -l <err.txt)" -eq 1

# Fields that do not convert are counted, and the other separator suggested when it reads
# them; the files are written as before. The decimal fields (channels 0-4, 17-28) that hold
# a separator are the ones that fail under the other one.
separated=$(sed 's/.*SYS //' pass.txt | tr -d '\r' |
  awk '{ for (i = 1; i <= 29; i++) if ((i <= 5 || i >= 18) && index($i, ".")) n++ } END { print n }')
check "most decimal fields hold a separator" test "$separated" -gt $((300 * 17 / 2))
check "dot log read with commas" run 0 pass.txt --decimal-separator , -o commaread.csv
check "counts the failures" says "300 records decoded from 300 lines; CSV written to commaread.csv; $separated fields did not convert; fields use '.' as decimal separator: try --decimal-separator ."
check "comma log read with dots" run 0 comma.txt --decimal-separator . -o dotread.csv
check "hints the comma" says "; $separated fields did not convert; fields use ',' as decimal separator: try --decimal-separator ,"
check "a clean read says nothing of fields" run 0 pass.txt --decimal-separator . -o clean.csv
check "no count" lacks "did not convert"
printf 'SYS 1 X 3\r\nSYS 4 5 6\r\n' >few.txt
check "a few failures" run 0 few.txt --decimal-separator .
check "are counted without a hint" says "2 records decoded from 2 lines; CSV written to few_syst.csv; 1 field did not convert"
check "no hint" lacks "try --decimal-separator"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
