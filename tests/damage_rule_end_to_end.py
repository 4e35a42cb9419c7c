#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""One damage rule for the formats other programs read: every frame of damage_cases.txt,
whose words before the marker name the channels it must have damaged, gives an empty cell
(csv, tsv) or null (jsonl) in exactly those channels and a problems count of them, plus one for
a misaligned frame; ormis.read_log gives NaN there, where the package is built.

usage: damage_rule_end_to_end.py ORMIS_DECODE   (with the package on PYTHONPATH, if built)
"""
import csv
import io
import json
import math
import os
import re
import subprocess
import sys
import tempfile

CHANNELS = 29
decode = os.path.abspath(sys.argv[1])
cases_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "damage_cases.txt")
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def expected_cases():
    """(damaged channels, problems count, line) for each frame of the file, in order."""
    cases = []
    for line in open(cases_path, "rb").read().decode("ascii").split("\r\n"):
        if "SYS " not in line:
            continue
        words = re.match(r"expect=(\S+)", line).group(1)
        if words == "none":
            damaged = set()
        elif words == "all":
            damaged = set(range(CHANNELS))
        else:
            damaged = set()
            for item in words.split(","):
                first, _, last = item.partition("-")
                damaged |= set(range(int(first), int(last or first) + 1))
        cases.append((damaged, len(damaged) + (words == "all"), line))
    return cases


cases = expected_cases()
check(len(cases) >= 15, f"only {len(cases)} cases read")

with tempfile.TemporaryDirectory() as work:
    for fmt in ("csv", "tsv", "jsonl"):
        out = os.path.join(work, "cases." + fmt)
        result = subprocess.run([decode, "-q", "--format", fmt, "--decimal-separator", ".",
                                 cases_path, "-o", out], capture_output=True, check=False)
        check(result.returncode == 0, f"{fmt}: exit {result.returncode}: {result.stderr!r}")
        text = open(out, encoding="ascii").read()
        if fmt == "jsonl":
            # The channels and the count, without the line and any capture time.
            rows = [[v for k, v in json.loads(line).items() if k not in ("line", "capture_time")]
                    for line in text.splitlines()]
        else:
            table = list(csv.reader(io.StringIO(text), delimiter="\t" if fmt == "tsv" else ","))
            check(table and table[0][-1] == "problems", f"{fmt}: header {table[:1]}")
            names = table[0][:CHANNELS]
            rows = table[1:]
        check(len(rows) == len(cases), f"{fmt}: {len(rows)} rows for {len(cases)} frames")
        for row, (damaged, count, line) in zip(rows, cases):
            cells = row[:CHANNELS]
            got = {c for c, cell in enumerate(cells) if cell in ("", None)}
            check(got == damaged, f"{fmt}: damaged {sorted(got)}, wanted {sorted(damaged)}: {line}")
            check(int(row[CHANNELS]) == count,
                  f"{fmt}: problems {row[CHANNELS]}, wanted {count}: {line}")

try:
    import ormis
except ImportError:
    print("SKIPPED: the Python package is not built here", file=sys.stderr)
else:
    df = ormis.read_log(cases_path, decimal_separator=".")
    check(len(df) == len(cases), f"read_log: {len(df)} rows for {len(cases)} frames")
    values = df[names].to_numpy()
    for i, (damaged, count, line) in enumerate(cases):
        got = {c for c in range(CHANNELS) if math.isnan(values[i][c])}
        check(got == damaged, f"read_log: NaN in {sorted(got)}, wanted {sorted(damaged)}: {line}")
        check(int(df["problems"].iloc[i]) == count,
              f"read_log: problems {df['problems'].iloc[i]}, wanted {count}: {line}")

for failure in failures:
    print("FAILED:", failure, file=sys.stderr)
print(f"{len(cases)} frames, {len(failures)} failures")
sys.exit(1 if failures else 0)
