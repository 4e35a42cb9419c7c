#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the csv, tsv and jsonl tables back with Python's own csv and json modules and checks
every value bit for bit against the decoder's, for logs written with either separator.

usage: table_formats_roundtrip.py TABLE_DUMP LOGGEN
"""
import csv
import json
import os
import subprocess
import sys
import tempfile

table_dump, loggen = sys.argv[1], sys.argv[2]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


# Values the generator never writes: full precision, extremes, a negative zero.
EXTREME_FIELDS = ["1E300", "-0.015625", "4.9E-324", "-0", "123456789012345678", "0FFF",
                  "8000", "FFFF", "0001", "7FFF", "0100", "FF00", "0000", "0000", "0000",
                  "0000", "0000", "0.1", "0.30000000000000004", "-1.7976931348623157E308",
                  "2.2250738585072014E-308", "1", "2", "3", "4", "5", "6", "7", "8"]


def extreme_line(sep):
    fields = [f.replace(".", sep) for f in EXTREME_FIELDS]
    return "2026-12-01T10:00:01.125+02:00 GS1 RX SYS " + " ".join(fields)


def run_case(work, sep):
    log = os.path.join(work, "log.txt")
    generated = subprocess.run(
        [loggen, "--frames", "300", "--noise", "1", "--malformed", "100", "--seed", "3",
         "--line-ends", "mixed", "--decimal-separator", sep],
        check=True, capture_output=True).stdout
    with open(log, "wb") as f:
        f.write(generated)
        f.write((extreme_line(sep) + "\r\nsys 1 2\n").encode())
    prefix = os.path.join(work, "out")
    subprocess.run([table_dump, log, prefix, sep], check=True)

    expected = []
    with open(prefix + ".expected") as f:
        for row in f:
            parts = row.split()
            # A damaged channel has no value: an empty cell, a null.
            cells, problems = int(parts[2]), int(parts[3])
            values = [None if cells >> i & 1 else float.fromhex(x)
                      for i, x in enumerate(parts[4:])]
            expected.append((int(parts[0]), None if parts[1] == "-" else parts[1], values,
                             problems))
    check(len(expected) > 250, f"{sep}: only {len(expected)} records")
    damaged = sum(1 for e in expected if e[3] > 0)
    check(5 < damaged < len(expected), f"{sep}: {damaged} damaged records")

    def number(text):
        return None if text == "" else float(text)

    def same(a, b):
        return str(a) == str(b) and (a is None or a == b)  # tells -0.0 from 0.0

    tables = {}
    for name, delimiter in (("csv", ","), ("tsv", "\t")):
        raw = open(prefix + "." + name, "rb").read()
        ending = b"\r\n" if name == "csv" else b"\n"
        lines = raw.split(ending)
        check(lines[-1] == b"", f"{sep} {name}: does not end with its line end")
        check(all(line.count(delimiter.encode()) == 29 for line in lines[:-1]),
              f"{sep} {name}: a row without exactly 29 channels and the problems")
        with open(prefix + "." + name, newline="") as f:
            rows = list(csv.reader(f, delimiter=delimiter, strict=True))
        tables[name] = rows
        header, body = rows[0], rows[1:]
        check(len(header) == 30 and all(h == h.strip() and h for h in header) and
              header[-1] == "problems", f"{sep} {name}: header {header!r}")
        check(len(body) == len(expected), f"{sep} {name}: {len(body)} rows")
        for i, (row, (_, _, values, problems)) in enumerate(zip(body, expected)):
            got = [number(x) for x in row[:29]]
            if not all(same(a, b) for a, b in zip(got, values)) or len(row) != 30 or \
                    row[29] != str(problems):
                failures.append(f"{sep} {name} row {i + 1}: {row} != {values} {problems}")
                break
    check(tables["csv"][0] == tables["tsv"][0], "csv and tsv headers differ")
    header = tables["csv"][0][:29]

    with open(prefix + ".jsonl", "rb") as f:
        objects = [json.loads(line) for line in f]
    check(len(objects) == len(expected), f"{sep} jsonl: {len(objects)} objects")
    with_time = 0
    for i, (obj, (line, time, values, problems)) in enumerate(zip(objects, expected)):
        keys = ["line"] + (["capture_time"] if time else []) + header + ["problems"]
        read = [None if obj[h] is None else float(obj[h]) for h in header]
        if list(obj) != keys or obj["line"] != line or obj.get("capture_time") != time or \
                not all(same(a, v) for a, v in zip(read, values)) or \
                obj["problems"] != problems or type(obj["problems"]) is not int:
            failures.append(f"{sep} jsonl object {i + 1}: {obj}")
            break
        with_time += time is not None
    # Not every frame line starts with a time: both kinds of object are there.
    check(0 < with_time < len(expected), f"{sep} jsonl: {with_time} capture times")
    check(objects[-2]["capture_time"] == "2026-12-01T10:00:01.125+02:00",
          f"{sep} jsonl: the offset time is {objects[-2].get('capture_time')}")


with tempfile.TemporaryDirectory() as work:
    for separator in (".", ","):
        run_case(work, separator)

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
