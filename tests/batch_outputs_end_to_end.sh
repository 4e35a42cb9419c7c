#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Nothing lost: ormis-decode puts all outputs of a log in place or none, never writes over an
# input, refuses outputs that collide, and at a name it derived itself writes nothing but a
# plain file. Each row of a table names the case, what is planted, the command and the exit.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/e2e_helpers.sh"

"$gen" --frames 200 --seed 5 -o pass.txt
"$gen" --frames 50 --seed 6 -o other.txt
printf '[Time]\nred high = 100\n' >keep.limits
printf 'precious\n' >precious.csv

# fresh: every file a case may touch, back as it was before the case runs.
fresh() {
  rm -rf work && mkdir work && cd work || exit 1
  cp ../pass.txt pass.txt
  cp ../pass.txt p.csv
  cp ../other.txt p.txt
  cp ../pass.txt q.info
  cp ../other.txt q.txt
  cp ../pass.txt pass.2026-12-01.txt
  cp ../other.txt pass.2026-12-02.txt
  cp ../keep.limits my.limits
  cp ../precious.csv precious.csv
  printf 'earlier csv\n' >pass_syst.csv
  cd .. || exit 1
}
# unchanged: the files every case must leave as they were.
unchanged() {
  cmp -s work/pass.txt pass.txt && cmp -s work/p.csv pass.txt && cmp -s work/q.info pass.txt &&
    cmp -s work/p.txt other.txt && cmp -s work/q.txt other.txt &&
    cmp -s work/pass.2026-12-01.txt pass.txt && cmp -s work/my.limits keep.limits &&
    cmp -s work/precious.csv precious.csv && test "$(cat work/pass_syst.csv)" = "earlier csv" &&
    ! ls -A work | grep -q '\.tmp$'
}

# Refused before anything is written: every file stays as it was, and no output appears.
# Columns: exit, what the message says, then the shell command run in work/ ($D: decoder).
while IFS='|' read -r want message cmd; do
  [ -z "$want" ] && continue
  fresh
  before="$(ls -A work | sort)"
  (cd work && D="$decode" bash -c "$cmd" >../out.txt 2>../err.txt)
  got=$?
  check "exit $want: $cmd" test "$got" -eq "$want"
  check "says '$message': $cmd" says "$message"
  check "files unchanged: $cmd" unchanged
  check "nothing new: $cmd" test "$(ls -A work | sort)" = "$before"
done <<'CASES'
2|the log holds only 200 records; no output was written|"$D" pass.txt --report 500 --problems probs.csv
1|/missing-dir/r.info: No such file or directory|"$D" pass.txt --report 1 --report-output /missing-dir/r.info
1|p.csv: refused: this is the log being read|"$D" --format csv p.csv p.txt
1|q.info: refused: this is the log being read|"$D" --report 1 q.txt q.info
1|my.limits: refused: this is the limits file being read|"$D" pass.txt --problems my.limits --limits my.limits
1|my.limits: refused: this is the limits file being read|"$D" pass.txt -o my.limits --problems x.csv --limits my.limits
2|the logs pass.2026-12-01.txt and pass.2026-12-02.txt would both write pass_syst.csv|"$D" pass.2026-12-01.txt pass.2026-12-02.txt
2|the CSV and the problem report cannot both go to standard output|"$D" pass.txt -o - --problems -
2|the report and the CSV cannot both go to standard output|"$D" pass.txt -o /dev/stdout --report 1 --report-output -
2|where no file belongs: name them with -o FILE|"$D" /dev/stdin <pass.txt
2|its outputs would go to /dev/fd/|"$D" <(cat pass.txt)
1|standard input is closed|"$D" - <&-
2|--output-dir nowhere: no such folder|"$D" -O nowhere pass.txt
CASES

# A link or a non-file at a derived name is refused and left as it was; nothing is written
# through it, nothing hangs. Columns: what is planted at the derived name, and the message.
while IFS='|' read -r plant at message; do
  [ -z "$plant" ] && continue
  fresh
  rm -f "work/$at"
  (cd work && bash -c "$plant")
  before="$(ls -A work | sort)"
  (cd work && "$decode" pass.txt --report 1 >../out.txt 2>../err.txt)
  got=$?
  check "exit 1 with $plant" test "$got" -eq 1
  check "says so: $plant" says "$at: refused: this is $message, not a file this program writes"
  check "the planted thing stays: $plant" test -e "work/$at" -o -L "work/$at"
  check "precious.csv untouched: $plant" cmp -s work/precious.csv precious.csv
  check "nothing new: $plant" test "$(ls -A work | sort)" = "$before"
done <<'CASES'
ln -s precious.csv pass_syst.csv|pass_syst.csv|a symbolic link
ln -s precious.csv pass.info|pass.info|a symbolic link
ln -s /dev/null pass_syst.csv|pass_syst.csv|a symbolic link
mkfifo pass_syst.csv|pass_syst.csv|a FIFO
mkfifo pass.info|pass.info|a FIFO
mkdir pass_syst.csv|pass_syst.csv|a folder
CASES
# The same link typed by the user is written through, as before.
fresh
ln -s precious.csv work/typed.csv
check "a typed link is followed" run 0 work/pass.txt -o work/typed.csv
check "to its target" test "$(head -c 4 work/precious.csv)" = "Time"
check "and stays a link" test -L work/typed.csv

# Streams are written as they are: appended to, and into a pipe.
fresh
printf 'archive\n' >archive.csv
check "-o /dev/stdout appends" bash -c "\"$decode\" work/pass.txt -o /dev/stdout >>archive.csv 2>err.txt"
check "after what was there" test "$(head -n 1 archive.csv)" = archive
check "all rows" test "$(wc -l <archive.csv)" -eq 202
printf 'ops\n' >ops.log
check "--problems /dev/stderr appends" \
  bash -c "\"$decode\" work/pass.txt -o work/x.csv --problems /dev/stderr 2>>ops.log"
check "after what was there" test "$(head -n 1 ops.log)" = ops
check "the problem header follows" test "$(sed -n 2p ops.log | tr -d '\r')" = "line;record;channel;name;field;reason"
check "-o /dev/stdout into a pipe" bash -c "\"$decode\" work/pass.txt -o /dev/stdout 2>err.txt | wc -l | grep -qx 201"
check "-o /dev/fd/3 to the shell's stream" bash -c "\"$decode\" work/pass.txt -o /dev/fd/3 3>>archive.csv 2>err.txt"
check "appended again" test "$(wc -l <archive.csv)" -eq 403
check "--problems - goes to standard output" run 0 work/pass.txt -o work/x.csv --problems -
check "parseable there" test "$(head -n 1 out.txt | tr -d '\r')" = "line;record;channel;name;field;reason"
check "the summary stays on standard error" says "problem report:"

# -O puts the derived names in a folder; dated archives then have their own names there
# only when their names differ before the first dot.
fresh
mkdir work/out work/a work/b
cp pass.txt work/a/one.txt
cp other.txt work/b/two.txt
check "-O with two logs" run 0 -O work/out work/a/one.txt work/b/two.txt --report 1
check "their outputs in the folder" \
  test -s work/out/one_syst.csv -a -s work/out/two_syst.csv -a -s work/out/one.info
check "none beside the logs" test "$(ls work/a work/b | grep -c syst)" -eq 0
check "-O with a table format" run 0 -O work/out --format tsv work/pass.txt
check "gives pass.tsv there" test -s work/out/pass.tsv

# A log's name with control characters cannot fake a line of output.
fresh
name=$'work/evil\normis-decode: 0 records decoded\e[2J.txt'
check "an odd name that is missing" run 1 "$name"
check "on one line" test "$(wc -l <err.txt)" -eq 1
check "escaped" says 'evil\normis-decode: 0 records decoded\x1b[2J'

# A run that fails at its end names no file as written; rows it already sent to a stream are
# said to be there, not denied. The same for every failure found after reading.
printf 'SYS 1 2 3 4 0 0001 0100 0200 0300 0400 0500 0600 0700 0800 0900 0A00 0B00 0C00 7.5 8.25 400.5 0.5 0.5 0.5 19.5 19.5 20.5 11.5 21.5 -17.5\r\n' >dotted.txt
for failing in "pass.txt --report 500" "dotted.txt --decimal-separator ,"; do
  # shellcheck disable=SC2086
  check "$failing: to files" run_fails $failing --problems fail_probs.csv
  check "$failing: names no file as written" lacks "written to"
  check "$failing: nor the CSV" says "CSV not written"
  check "$failing: nor leaves one" test ! -e fail_probs.csv
  # shellcheck disable=SC2086
  check "$failing: to standard output" run_fails $failing -o -
  check "$failing: says where the rows went" says "no file was written, but rows already went to standard output"
  check "$failing: and does not deny them" lacks "no output was written"
  check "$failing: which are there" test -s out.txt
done

# A log whose name starts with its dot keeps its whole name for its outputs, which the cut at
# the first dot would leave without one.
rm -rf dotted && mkdir -p dotted/sub && cp pass.txt dotted/.pass1.txt && cp pass.txt dotted/sub/.pass1.txt
(cd dotted && "$decode" .pass1.txt >../out.txt 2>../err.txt)
check "a dot name decodes" test -s dotted/.pass1.txt_syst.csv
(cd dotted && "$decode" ./.pass1.txt -o - >/dev/null 2>../err.txt)
check "and takes it for no folder" lacks "directory"
check "a dot name in a folder, as csv with a report" \
  run 0 dotted/sub/.pass1.txt --format csv --report 1
check "writes its table" test -s dotted/sub/.pass1.txt.csv
check "and its report" test -s dotted/sub/.pass1.txt.info
check "and no nameless file" test ! -e dotted/sub/.csv -a ! -e dotted/sub/.info

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
