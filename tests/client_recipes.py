#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the README's client notes as written: the SQLite import with typed columns and
gnuplot naming a column with blanks, each held to Python's own reading of the same file;
pandas' precise_float and numpy.genfromtxt with the names kept. A client that is not
installed is reported as not run.

usage: client_recipes.py ORMIS_DECODE LOGGEN README
"""
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile

decode, loggen, readme = (os.path.abspath(a) for a in sys.argv[1:4])
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def column_max(path, delimiter, name):
    with open(path, newline="") as f:
        return max(float(r[name]) for r in csv.DictReader(f, delimiter=delimiter) if r[name])


text = open(readme, encoding="utf-8").read()
block = next(b for b in re.findall(r"^```sh\n(.*?)^```", text, re.M | re.S)
             if "# client notes" in b)
with tempfile.TemporaryDirectory() as work:
    os.chdir(work)
    bindir = os.path.join(work, "bin")
    os.mkdir(bindir)
    os.symlink(decode, os.path.join(bindir, "ormis-decode"))
    env = dict(os.environ, PATH=bindir + os.pathsep + os.environ["PATH"])
    subprocess.run([loggen, "--frames", "300", "--malformed", "100", "--seed", "21",
                    "-o", "pass1.log"], check=True)
    missing = [c for c in ("sqlite3", "gnuplot") if not shutil.which(c)]
    if missing:
        print(f"not run: the README's sqlite and gnuplot recipe ({', '.join(missing)} missing)")
    else:
        done = subprocess.run(["bash", "-e", "-c", block], env=env, capture_output=True,
                              text=True, check=False)
        check(done.returncode == 0, f"recipe: exit {done.returncode}: {done.stderr}")
        # gnuplot prints to standard error, beside the decoder's summaries.
        lines = done.stdout.split() + [w for w in done.stderr.split("\n")
                                       if re.fullmatch(r"[-0-9.e+]+", w.strip())]
        want = column_max("pass1.csv", ",", "Battery Voltage")
        check(len(lines) == 2 and float(lines[0]) == want and float(lines[1]) == want,
              f"recipe printed {lines}, the column's max is {want}")
        # What the note warns of: without the schema, max() compares text.
        typed = subprocess.run(["sqlite3", "pass1.db", "SELECT typeof(\"Time\"), "
                                "count(\"Battery Voltage\") FROM pass LIMIT 1"],
                               capture_output=True, text=True, check=True).stdout.strip()
        with open("pass1.csv", newline="") as f:
            filled = sum(1 for r in csv.DictReader(f) if r["Battery Voltage"])
        check(typed == f"real|{filled}", f"typed table: {typed}, {filled} filled cells")

    try:
        import pandas
    except ImportError:
        pandas = None
        print("not run: the pandas note (pandas missing)")
    if pandas is not None:
        subprocess.run([decode, "-q", "--format", "jsonl", "pass1.log"], check=True)
        frame = pandas.read_json("pass1.jsonl", lines=True, precise_float=True)
        with open("pass1.jsonl") as f:
            import json
            exact = [json.loads(line).get("Battery Voltage") for line in f]
        check([None if v != v else v for v in frame["Battery Voltage"].tolist()] == exact,
              "pandas with precise_float does not read the values exactly")
    try:
        import numpy
    except ImportError:
        numpy = None
        print("not run: the numpy note (numpy missing)")
    if numpy is not None:
        subprocess.run([decode, "-q", "--format", "tsv", "pass1.log"], check=True)
        table = numpy.genfromtxt("pass1.tsv", delimiter="\t", names=True, deletechars="",
                                 replace_space=" ")
        values = table["Battery Voltage"]
        check(numpy.nanmax(values) == column_max("pass1.tsv", "\t", "Battery Voltage"),
              "numpy.genfromtxt: wrong maximum")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
