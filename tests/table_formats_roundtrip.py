#!/usr/bin/env python3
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
            expected.append((int(parts[0]), None if parts[1] == "-" else parts[1],
                             [float.fromhex(x) for x in parts[2:]]))
    check(len(expected) > 250, f"{sep}: only {len(expected)} records")

    def same(a, b):
        return a == b and str(a) == str(b)  # tells -0.0 from 0.0

    tables = {}
    for name, delimiter in (("csv", ","), ("tsv", "\t")):
        raw = open(prefix + "." + name, "rb").read()
        ending = b"\r\n" if name == "csv" else b"\n"
        lines = raw.split(ending)
        check(lines[-1] == b"", f"{sep} {name}: does not end with its line end")
        check(all(line.count(delimiter.encode()) == 28 for line in lines[:-1]),
              f"{sep} {name}: a row without exactly 29 fields")
        with open(prefix + "." + name, newline="") as f:
            rows = list(csv.reader(f, delimiter=delimiter, strict=True))
        tables[name] = rows
        header, body = rows[0], rows[1:]
        check(len(header) == 29 and all(h == h.strip() and h for h in header),
              f"{sep} {name}: header {header!r}")
        check(len(body) == len(expected), f"{sep} {name}: {len(body)} rows")
        for i, (row, (_, _, values)) in enumerate(zip(body, expected)):
            got = [float(x) for x in row]
            if not all(same(a, b) for a, b in zip(got, values)) or len(got) != 29:
                failures.append(f"{sep} {name} row {i + 1}: {row} != {values}")
                break
    check(tables["csv"][0] == tables["tsv"][0], "csv and tsv headers differ")
    header = tables["csv"][0]

    with open(prefix + ".jsonl", "rb") as f:
        objects = [json.loads(line) for line in f]
    check(len(objects) == len(expected), f"{sep} jsonl: {len(objects)} objects")
    with_time = 0
    for i, (obj, (line, time, values)) in enumerate(zip(objects, expected)):
        keys = ["line"] + (["capture_time"] if time else []) + header
        if list(obj) != keys or obj["line"] != line or obj.get("capture_time") != time or \
                not all(same(float(obj[h]), v) for h, v in zip(header, values)):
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
