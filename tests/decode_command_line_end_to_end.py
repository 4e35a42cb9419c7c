#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs ormis-decode's command-line options end to end: rows from a pipe that stalls come out
before the writer closes it; --quiet keeps only warnings and errors; --help lists the exit
statuses; -V is --version; the problem report follows --format csv, tsv and jsonl, read back
with Python's csv and json modules, row for row the classic report's.

usage: decode_command_line_end_to_end.py ORMIS_DECODE LOGGEN
"""
import csv
import io
import json
import os
import select
import subprocess
import sys
import tempfile
import time

decode, loggen = (os.path.abspath(a) for a in sys.argv[1:3])
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(args):
    return subprocess.run([decode] + args, capture_output=True, check=False)


with tempfile.TemporaryDirectory() as work:
    os.chdir(work)
    subprocess.run([loggen, "--frames", "40", "--seed", "3", "-o", "pass.txt"], check=True)
    frames = open("pass.txt", "rb").read().splitlines(keepends=True)

    # A pipe that gives three frames and then stalls: their rows must come out while it is
    # still open. The wait is generous for a loaded machine; only the order is asserted.
    for fmt in ("jsonl", "csv", "classic"):
        decoder = subprocess.Popen([decode, "-", "-o", "-", "--format", fmt,
                                    "--decimal-separator", "."],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        decoder.stdin.write(b"".join(frames[:3]))
        decoder.stdin.flush()
        got = b""
        deadline = time.monotonic() + 60
        wanted = 3 if fmt == "jsonl" else 4  # with the header
        while got.count(b"\n") < wanted and time.monotonic() < deadline:
            ready, _, _ = select.select([decoder.stdout], [], [], 1)
            if ready:
                chunk = os.read(decoder.stdout.fileno(), 65536)
                if not chunk:
                    break
                got += chunk
        check(got.count(b"\n") == wanted,
              f"{fmt}: {got.count(chr(10).encode())} lines before the pipe closed, {wanted} wanted")
        decoder.stdin.write(b"".join(frames[3:]))
        decoder.stdin.close()
        rest = decoder.stdout.read()
        decoder.wait()
        check(decoder.returncode == 0, f"{fmt} from a pipe: exit {decoder.returncode}")
        with open("pass.txt", "rb") as log:
            whole = subprocess.run([decode, "-", "-o", "-", "--format", fmt,
                                    "--decimal-separator", "."], stdin=log,
                                   capture_output=True, check=True).stdout
        check(got + rest == whole,
              f"{fmt}: the rows from a pipe differ from one run over the file")

    # --quiet: nothing on a good run, the warnings of a damaged one, errors as ever.
    subprocess.run([loggen, "--frames", "40", "--malformed", "300", "--seed", "4",
                    "-o", "damaged.txt"], check=True)
    subprocess.run([loggen, "--frames", "10", "--seed", "5", "-o", "other.txt"], check=True)
    cases = [
        (["-q", "pass.txt"], 0, lambda e: e == b""),
        (["--quiet", "pass.txt", "other.txt"], 0, lambda e: e == b""),
        (["pass.txt", "other.txt"], 0, lambda e: b"total: 2 logs" in e),
        (["pass.txt"], 0, lambda e: b"records decoded" in e),
        (["-q", "damaged.txt"], 0,
         lambda e: b"did not convert" in e and b"records decoded" not in e),
        (["-q", "absent.txt"], 1, lambda e: b"absent.txt" in e),
        (["-q", "pass.txt", "absent.txt"], 1,
         lambda e: b"absent.txt" in e and b"1 log failed" in e),
    ]
    for args, status, says in cases:
        result = run(["--decimal-separator", "."] + args)
        check(result.returncode == status, f"{args}: exit {result.returncode}")
        check(says(result.stderr), f"{args}: said {result.stderr!r}")

    # The problem report in each format for other programs: the classic report's rows, with
    # the field unescaped the same way and the limit in fields of its own; the same bytes on
    # one core and on several.
    with open("t.limits", "w") as f:
        f.write("[Time]\nred high = 300\nyellow high = 150\n")
    base = ["--decimal-separator", ".", "--limits", "t.limits", "-o", "/dev/null"]
    classic = run(base + ["--problems", "-", "damaged.txt"]).stdout.decode("ascii")
    classic_rows = [r.split(";") for r in classic.splitlines()[1:]]
    check(len(classic_rows) > 20, f"only {len(classic_rows)} problem rows")
    for fmt in ("csv", "tsv", "jsonl"):
        outs = [run(base + ["--format", fmt, "-j", jobs, "--problems", "-", "damaged.txt"])
                for jobs in ("1", "3")]
        check(outs[0].stdout == outs[1].stdout, f"{fmt} problem report differs on 3 cores")
        text = outs[0].stdout.decode("ascii")
        if fmt == "jsonl":
            rows = [json.loads(line) for line in text.splitlines()]
        else:
            check(text.endswith("\r\n" if fmt == "csv" else "\n") and
                  ("\r" not in text if fmt == "tsv" else True), f"{fmt}: line ends")
            table = list(csv.reader(io.StringIO(text, newline=""),
                                    delimiter="," if fmt == "csv" else "\t"))
            header, rows = table[0], [dict(zip(table[0], r)) for r in table[1:]]
            check(header == ["line", "record", "channel", "name", "field", "reason", "level",
                             "bound", "threshold"], f"{fmt} header: {header}")
        check(len(rows) == len(classic_rows), f"{fmt}: {len(rows)} rows, {len(classic_rows)} classic")
        limits_seen = set()
        for row, old in zip(rows, classic_rows):
            empty = None if fmt == "jsonl" else ""
            number = (lambda t: int(t) if t else None) if fmt != "jsonl" else (lambda v: v)
            same = (str(number(row["line"])) == old[0] and
                    str(number(row["record"]) or "") == old[1] and
                    str("" if number(row["channel"]) is None else number(row["channel"])) == old[2]
                    and (row["name"] or "") == old[3] and row["reason"] == old[5] and
                    row["field"].replace("\\x3B", ";").replace("\\x22", '"') ==
                    old[4].replace("\\x3B", ";").replace("\\x22", '"'))
            check(same, f"{fmt}: {row} is not {old}")
            if old[5].startswith(("above", "below")):
                level, bound, threshold = old[5].split()[1:]
                limits_seen.add(level)
                check(row["level"] == level and row["bound"] == bound and
                      float(row["threshold"]) == float(threshold), f"{fmt} limit: {row}")
            else:
                check(row["level"] == empty and row["threshold"] == empty, f"{fmt}: {row}")
        check(limits_seen == {"red", "yellow"}, f"{fmt}: limits seen {limits_seen}")

    helped = run(["--help"]).stdout.decode()
    check("Exit status:" in helped and all(f"\n  {n}  " in helped for n in (0, 1, 2)),
          "--help lists no exit statuses")
    check("--quiet" in helped and "--progress" in helped, "--help lacks --quiet or --progress")
    short, long = run(["-V"]), run(["--version"])
    check(short.returncode == 0 and short.stdout == long.stdout and
          short.stdout.startswith(b"ormis-decode "), f"-V: {short.stdout!r} {short.stderr!r}")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
