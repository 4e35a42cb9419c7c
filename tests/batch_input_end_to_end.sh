#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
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
    --decimal-separator . -j"${changed_jobs:-1}" 2>err.txt &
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
# Rewritten in place while read: the bytes read may be of two versions.
"$gen" --frames 100000 --seed 10 -o other.txt
for changed_jobs in 1 2; do
  cp long.orig long.txt
  printf 'earlier report\r\n' >earlier.info
  check "a log rewritten in place while read fails, -j$changed_jobs" \
    changed 1 dd if=other.txt of=long.txt conv=notrunc status=none
  check "saying so" says "long.txt: the capture changed while it was read"
  check "the earlier report stays" test "$(cat earlier.info)" = $'earlier report\r'
  cp long.orig long.txt
  # cp empties the file first: the reader may see it cut short, or changed.
  check "a log copied over while read fails, -j$changed_jobs" changed 1 cp other.txt long.txt
  check "saying so" says "while it was read"
done
cp long.orig long.txt

# The regional setting: one line when it cannot be used, none when the option decides.
check "a missing setting" env LC_ALL=xx_NOWHERE.UTF-8 "$decode" pass.txt -o missing.csv \
  2>err.txt
check "is named with the separator used" \
  says "ormis-decode: LC_ALL=xx_NOWHERE.UTF-8 is not an installed regional setting: '.' is used as decimal separator"
check "on one line before the summary" test "$(wc -l <err.txt)" -eq 2
check "the option needs no setting" env LC_ALL=xx_NOWHERE.UTF-8 "$decode" comma.txt \
  --decimal-separator , -o option.csv 2>err.txt
check "and warns of none" test "$(wc -l <err.txt)" -eq 1

# Fields that do not convert are counted, and the other separator suggested when it reads
# them; the files are written as before. The decimal fields (channels 0-4, 17-28) that hold
# a separator are the ones that fail under the other one. When none of them converts, the
# setting is wrong for the whole log and the run fails, on one core or several.
separated=$(sed 's/.*SYS //' pass.txt | tr -d '\r' |
  awk '{ for (i = 1; i <= 29; i++) if ((i <= 5 || i >= 18) && index($i, ".")) n++ } END { print n }')
check "most decimal fields hold a separator" test "$separated" -gt $((300 * 17 / 2))
for jobs in 1 2; do
  check "dot log read with commas, -j$jobs, fails" \
    run 1 pass.txt --decimal-separator , -o commaread.csv -j$jobs
  check "counts the failures" says "300 records decoded from 300 lines; CSV not written; $separated fields did not convert; fields use '.' as decimal separator: try --decimal-separator ."
  check "and says why it failed" says "no field with decimals converted with ',' as decimal separator, and '.' reads them: try --decimal-separator ."
  check "comma log read with dots, -j$jobs, fails" \
    run 1 comma.txt --decimal-separator . -o dotread.csv -j$jobs
  check "hints the comma" says "; $separated fields did not convert; fields use ',' as decimal separator: try --decimal-separator ,"
done
# A frame cut before its decimal fields, or one of whole numbers, reads under either separator
# and tells nothing: it does not hide a wrong setting.
{ cat pass.txt; printf 'SYS 1 2 3 4 0 0001 0100\r\nSYS 1 2 3 4 0 0001 0100 0200 0300 0400 0500 0600 0700 0800 0900 0A00 0B00 0C00 8 8 400 0 0 0 19 19 20 11 21 -17\r\n'; } >cut.txt
for jobs in 1 2; do
  check "a frame without decimals does not hide the wrong setting, -j$jobs" \
    run 1 cut.txt --decimal-separator , -o cutread.csv -j$jobs
  check "and the run says why" says "no field with decimals converted with ',' as decimal separator"
done
# One field with decimals that converts shows the setting reads the log.
printf 'SYS 1.5 2,5 3,5\r\n' >mixed.txt
check "a mixed log does not fail" run 0 mixed.txt --decimal-separator .
check "a clean read says nothing of fields" run 0 pass.txt --decimal-separator . -o clean.csv
check "no count" lacks "did not convert"
printf 'SYS 1 X 3\r\nSYS 4 5 6\r\n' >few.txt
check "a few failures" run 0 few.txt --decimal-separator .
check "are counted without a hint" says "2 records decoded from 2 lines; CSV written to few_syst.csv; 1 field did not convert"
check "no hint" lacks "try --decimal-separator"

# The same bytes give the same digits on one core and several, where a double's spacing is
# wider than a cent's half.
hex="0A3F 0F80 0A3F 0F80 0A3F 0F80 0A3F 0F80 0A3F 0F80 0A3F 0F80"
printf "SYS 99999999999999.9 1 2 3 0 $hex 96104054901800.1 1 2 3 4 5 6 7 8 9 10 11\r\n" >wide.txt
for jobs in 1 2; do
  check "wide values -j$jobs" run 0 wide.txt -j$jobs -o wide$jobs.csv --decimal-separator .
  check "keep the value's digits" grep -q '^99999999999999.91;.*;96104054901800.09;' wide$jobs.csv
done

# A field that touches a cut may have lost digits: the end of a log without its last line end,
# and the 1 MiB limit of a line. Temp Sensor 6 (0980) cut to 09 would read 0.035, and -30.9
# may have been -30.95. Each is a damaged field, on one core and several.
frame="SYS 12 50 214 10 0 FFCD 0380 17E1 05A0 FFE5 0AC0 6CCB 02A0 25DF 0460 002F 0980 7.93 8.08 443.7 0.1875 -0.0625 0.125 19.375 19.625 20.375 11.75 21.41 -30.9"
printf '%s\r\n%s' "$frame" "$frame" >unended.txt
python3 -c 'import sys
frame = sys.argv[1].encode()
head = frame[:frame.index(b" 0980") + 3]  # up to "09"
pad = b"x" * ((1 << 20) - len(head) - 1) + b" "
open("overlong.txt", "wb").write(frame + b"\r\n" + pad + head + b"80 7.93\r\n" + frame + b"\r\n")' "$frame"
for jobs in 1 2; do
  check "a log without its last line end, -j$jobs" \
    run 0 unended.txt -j$jobs -o - --format csv --decimal-separator . --problems unended$jobs.txt
  check "keeps the whole frame's value" grep -q ',21.41,-30.9,0$' <(sed -n 2p out.txt | tr -d "\r")
  check "and leaves the last one's empty, counted" \
    grep -q ',21.41,,1$' <(sed -n 3p out.txt | tr -d "\r")
  check "listed as missing" grep -q '^2,2,28,Magnetometer Z Axis,,missing field' unended$jobs.txt
  check "a line cut at 1 MiB, -j$jobs" \
    run 0 overlong.txt -j$jobs -o - --format csv --decimal-separator .
  check "leaves the field it cut, and those after it, empty" \
    grep -qE '^12,50,214,10,0(,[^,]+){11},{14}13$' <(sed -n 3p out.txt | tr -d "\r")
  check "and reads the next line" grep -q '^12,.*,-30.9,0$' <(sed -n 4p out.txt | tr -d "\r")
done

# A capture saved as UTF-16 or UTF-32, with or without its byte order mark, holds no frame
# the decoder can see: the run fails, names the encoding, and its hint converts the log to
# one that reads as the original does.
for wide in UTF-16:utf16 UTF-16LE:utf16le UTF-16BE:utf16be UTF-32:utf32 UTF-32LE:utf32le \
  UTF-32BE:utf32be; do
  iconv -f UTF-8 -t "${wide%%:*}" pass.txt >"${wide#*:}.txt"
done
for wide in "utf16:UTF-16 (little" "utf16le:UTF-16 (little" "utf16be:UTF-16 (big" \
  "utf32:UTF-32 (little" "utf32le:UTF-32 (little" "utf32be:UTF-32 (big"; do
  log="${wide%%:*}.txt"
  for jobs in 1 2; do
    check "$log -j$jobs fails" run 1 "$log" -o wide.csv -j$jobs --decimal-separator .
    check "saying it is ${wide#*:}-endian)" says "looks like ${wide#*:}-endian)"
  done
  hint=$(sed -n 's/.*iconv -f \([^ ]*\) -t UTF-8.*/\1/p' err.txt)
  check "$log: the hint converts it" bash -c "iconv -f '$hint' -t UTF-8 '$log' >converted.txt"
  check "$log: to the log it was" run 0 converted.txt -o converted.csv --decimal-separator .
  check "$log: the same rows" cmp -s converted.csv pass_syst.csv
done
check "from standard input too" run 1 - -o wide.csv --decimal-separator . <utf16le.txt
check "saying so" says "looks like UTF-16 (little-endian)"

# Counts are of what was used: the lines up to the last record kept, and a report beyond
# --max-records names the limit rather than the log's size.
printf 'noise\r\nSYS 1\r\nmore\r\nSYS 2\r\nSYS 3\r\nSYS 4\r\nSYS 5\r\n' >five.txt
check "--max-records 1" run 0 five.txt --max-records 1 -o one.csv --decimal-separator .
check "counts the lines used" says "1 record decoded from 2 lines"
check "--max-records 3 --report 5" run 2 five.txt --max-records 3 --report 5 -o three.csv \
  --decimal-separator .
check "says only 3 were kept" says "--report 5: only 3 records were kept (--max-records 3)"
check "not that the log holds only 3" lacks "the log holds only"
check "--report 9 without a limit" run 2 five.txt --report 9 -o nine.csv --decimal-separator .
check "says what the log holds" says "--report 9: the log holds only 5 records"

# The generator's damaged frames: lines whose marker has no blank after it and frames of 30
# fields are problems, counted in the summary, the same on one core and several.
"$gen" --frames 1000 --malformed 1000 --seed 1 -o damaged.txt
bare=$(grep -caE '(^|[^A-Za-z0-9])SYS($|'$'\t'')' <(tr '\r' '\n' <damaged.txt | grep -v 'SYS '))
check "the capture has marker lines without a blank" test "$bare" -gt 250
for jobs in 1 2; do
  check "damaged -j$jobs" run 0 damaged.txt -j$jobs --problems p$jobs.csv -o d$jobs.csv \
    --decimal-separator .
  check "reports each marker line" \
    test "$(grep -c ';marker not followed by a blank' p$jobs.csv)" -eq "$bare"
  check "reports the frames of 30 fields" grep -q ';;;;30 fields, 29 expected' p$jobs.csv
  check "counts them" says "$bare lines had no blank after the marker and gave no record"
  check "counts the missing fields" \
    says "$(grep -c 'missing field' p$jobs.csv) fields were missing from frames cut short"
done
check "one core and two agree" cmp -s p1.csv p2.csv
check "on the CSV too" cmp -s d1.csv d2.csv

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
