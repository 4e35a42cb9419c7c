#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs ormis-decode --format csv|tsv|jsonl on generated captures: reads each back with Python's
csv and json modules, checks the jsonl line numbers against the log, and checks that pieces
split at random line boundaries, decoded apart and joined under one header, give exactly the
bytes of one run over the whole capture. Checks the problem report on damaged frames against
the log's own lines, --limits with a good and a bad limits file, and several logs at once
with one failing.

usage: decode_formats_end_to_end.py ORMIS_DECODE LOGGEN
"""
import csv
import io
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

decode, loggen = (os.path.abspath(a) for a in sys.argv[1:3])
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(args, stdin=None):
    return subprocess.run([decode] + args, input=stdin, capture_output=True, check=False)


def marked_line_numbers(data):
    """Numbers of the lines holding the marker, by the decoder's line rules."""
    lines = re.split(rb"\r\n|\r|\n", data)
    if lines and lines[-1] == b"":
        lines.pop()
    return [i + 1 for i, line in enumerate(lines) if re.search(rb"[sS][yY][sS] ", line)]


with tempfile.TemporaryDirectory() as work:
    os.chdir(work)
    log = "pass1.txt"
    subprocess.run([loggen, "--frames", "500", "--noise", "2", "--malformed", "100",
                    "--line-ends", "mixed", "--seed", "12", "-o", log], check=True)
    # A station timestamp in front of a frame, and a frame as the last line without an end
    # (but with a blank after its last field, which so cannot have been cut).
    with open(log, "ab") as f:
        f.write(b"2026-03-01T12:00:05.25Z SYS " + b" ".join([b"1.5"] * 29) + b"\r\n")
        f.write(b"sys " + b" ".join([b"-0.015625"] * 29) + b" ")
    data = open(log, "rb").read()
    numbers = marked_line_numbers(data)

    tables = {}
    for fmt, name in (("csv", "pass1.csv"), ("tsv", "pass1.tsv"), ("jsonl", "pass1.jsonl")):
        result = run(["--format", fmt, log])
        check(result.returncode == 0, f"{fmt}: exit {result.returncode}: {result.stderr!r}")
        check(os.path.exists(name), f"{fmt}: no {name} beside the log")
        tables[fmt] = open(name, "rb").read()

    csv_rows = list(csv.reader(io.StringIO(tables["csv"].decode("ascii"), newline="")))
    tsv_rows = list(csv.reader(io.StringIO(tables["tsv"].decode("ascii")), delimiter="\t"))
    objects = [json.loads(line) for line in tables["jsonl"].decode("ascii").splitlines()]
    header = csv_rows[0][:29]
    check(len(csv_rows[0]) == 30 and header[0] == "Time" and csv_rows[0][29] == "problems" and
          all(h == h.strip() for h in header), f"csv header: {csv_rows[0]}")
    check(tsv_rows[0] == csv_rows[0], "tsv header differs from csv")

    def cell(text):  # a damaged field is an empty cell
        return None if text == "" else float(text)
    check(len(csv_rows) - 1 == len(numbers) == len(tsv_rows) - 1 == len(objects),
          f"rows: csv {len(csv_rows) - 1}, tsv {len(tsv_rows) - 1}, jsonl {len(objects)}, "
          f"marked lines {len(numbers)}")
    damaged_rows = 0
    for i, (c, t, o) in enumerate(zip(csv_rows[1:], tsv_rows[1:], objects)):
        values = [cell(v) for v in c[:29]]
        check(len(c) == 30, f"csv row {i + 1} has {len(c)} fields")
        check([cell(v) for v in t[:29]] == values and t[29] == c[29],
              f"tsv row {i + 1} differs from csv")
        # Python's json reads null as None, the same as the empty cell.
        check([o[h] for h in header] == values and o["problems"] == int(c[29]),
              f"jsonl row {i + 1} differs from csv")
        check(o["line"] == numbers[i], f"jsonl row {i + 1}: line {o['line']}, log {numbers[i]}")
        # Never 0 or an earlier value for a damaged field: empty cells only where counted.
        empty = values.count(None)
        check(empty <= int(c[29]), f"csv row {i + 1}: {empty} empty cells, problems {c[29]}")
        damaged_rows += int(c[29]) > 0
        # A cut frame's channels are all empty from its end on, never 0.
        text = data.splitlines()[numbers[i] - 1]
        fields = len(text[re.search(rb"[sS][yY][sS] ", text).end():].rstrip(b" ").split(b" "))
        if fields < 29:
            check(values[fields:] == [None] * (29 - fields), f"cut frame, row {i + 1}: {c}")
    check(damaged_rows > 10, f"only {damaged_rows} damaged rows")
    check(objects[-2].get("capture_time") == "2026-03-01T12:00:05.25Z",
          f"capture time: {objects[-2]}")
    check("capture_time" not in objects[-1], "capture time on a line without one")
    check(csv_rows[-1][0] == "-0.015625", f"full precision lost: {csv_rows[-1][0]}")

    # Readers users take next, each with nothing but the file name where the tool allows it.
    # CI installs them, so there a missing one is a failure; elsewhere it is skipped.
    def missing(tool):
        if os.environ.get("CI"):
            check(False, f"{tool} is not installed")
        else:
            print(f"{tool} not installed: not checked")

    times = [float(r[0]) for r in csv_rows[1:] if r[0] != ""]
    clean = sum(1 for r in csv_rows[1:] if r[29] == "0")
    try:
        import pandas  # noqa: PLC0415
        frame = pandas.read_csv("pass1.csv")
        check(list(frame.columns) == header + ["problems"] and len(frame) == len(numbers),
              f"pandas reads {list(frame.columns)[:3]}..., {len(frame)} rows")
        check(list(frame["Time"].dropna()) == times, "pandas: the Time column differs")
        # Empty cells are NaN, so a damaged battery reads as no value, not 0 V; one filter
        # keeps the whole rows.
        check(frame["Battery Voltage"].isna().sum() ==
              sum(1 for r in csv_rows[1:] if r[17] == ""), "pandas: empty cells are not NaN")
        whole = frame[frame["problems"] == 0]
        check(len(whole) == clean and not whole.isna().any().any() and
              str(frame["problems"].dtype).startswith("int"), "pandas: problems filter")
    except ImportError:
        missing("pandas")
    try:
        import numpy  # noqa: PLC0415
        result = run(["--format", "tsv", "--no-header", "-o", "bare.tsv", log])
        table = numpy.genfromtxt("bare.tsv", delimiter="\t")
        check(table.shape == (len(numbers), 30) and
              list(table[:, 0][~numpy.isnan(table[:, 0])]) == times,
              f"numpy.genfromtxt reads {table.shape}")
    except ImportError:
        missing("numpy")
    if shutil.which("gnuplot"):
        # gnuplot splits at blanks and tabs unless told otherwise, so it takes the tsv as it
        # is, header included; the csv needs its separator named.
        for name, setup in (("pass1.tsv", "set datafile separator tab; "),
                            ("pass1.csv", "set datafile separator comma; ")):
            out = subprocess.run(
                ["gnuplot", "-e", setup + f"stats '{name}' using 1 nooutput; "
                 "print STATS_records, STATS_min, STATS_max"],
                capture_output=True, check=False, text=True)
            got = out.stderr.split()
            # print shows about six digits.
            near = lambda a, b: abs(float(a) - b) <= 1e-5 * max(1.0, abs(b))  # noqa: E731
            check(out.returncode == 0 and len(got) == 3 and int(got[0]) == len(times) and
                  near(got[1], min(times)) and near(got[2], max(times)),
                  f"gnuplot on {name}: {out.stderr!r}")
    else:
        missing("gnuplot")
    if shutil.which("mlr"):
        out = subprocess.run(["mlr", "--icsv", "--ojson", "cat", "pass1.csv"],
                             capture_output=True, check=False)
        records = json.loads(out.stdout) if out.returncode == 0 else []
        check(len(records) == len(numbers) and
              [r["Time"] for r in records if r["Time"] != ""] == times,
              f"mlr --icsv: exit {out.returncode}, {len(records)} records")
        # The empty cells stay empty, and one filter keeps the whole rows.
        check(all((r["Battery Voltage"] == "") == (c[17] == "")
                  for r, c in zip(records, csv_rows[1:])), "mlr: empty cells")
        out = subprocess.run(["mlr", "--icsv", "--ojson", "filter", "$problems == 0",
                              "pass1.csv"], capture_output=True, check=False)
        whole = json.loads(out.stdout) if out.returncode == 0 else []
        check(len(whole) == clean and all("" not in r.values() for r in whole),
              f"mlr filter $problems == 0: {len(whole)} rows, {clean} clean")
        out = subprocess.run(["mlr", "--icsv", "--ojson", "stats1", "-a", "min,count", "-f",
                              "Battery Voltage", "pass1.csv"], capture_output=True, check=False)
        stats = json.loads(out.stdout)[0] if out.returncode == 0 else {}
        volts = [float(c[17]) for c in csv_rows[1:] if c[17] != ""]
        check(stats.get("Battery Voltage_count") == len(volts) and
              stats.get("Battery Voltage_min") == min(volts),
              f"mlr stats1 counts the empty cells as values: {stats}")
    else:
        missing("miller")
    if shutil.which("soffice"):
        # Its default text import, in an English locale and a profile of its own. CI leaves it
        # out for its size.
        env = dict(os.environ, HOME=os.path.abspath("office-home"), LC_ALL="C.UTF-8")
        out = subprocess.run(["soffice", "--headless", "--convert-to", "fods", "pass1.csv"],
                             env=env, capture_output=True, check=False, timeout=300)
        sheet = open("pass1.fods", encoding="utf-8").read() if out.returncode == 0 else ""
        cells = []
        # Equal neighbours are stored once with a repeat count, rows and cells alike.
        for rows, row in re.findall(r'<table:table-row(?:[^>]*?number-rows-repeated="(\d+)")?'
                                    r"[^>]*>(.*?)</table:table-row>", sheet, re.S):
            got = []
            for cell in re.finditer(r"<table:table-cell([^>]*?)(?:/>|>(.*?)</table:table-cell>)",
                                    row, re.S):
                number = re.search(r'office:value="([^"]*)"', cell.group(1))
                text = re.search(r"<text:p>(.*?)</text:p>", cell.group(2) or "")
                repeat = re.search(r'number-columns-repeated="(\d+)"', cell.group(1))
                value = float(number.group(1)) if number else text and text.group(1)
                got += [value] * min(int(repeat.group(1)) if repeat else 1, 30)
            cells += [got[:30]] * int(rows or 1)
        check(cells[:1] == [csv_rows[0]] and
              cells[1:] == [[cell(v) for v in r] for r in csv_rows[1:]],
              f"LibreOffice's default import: exit {out.returncode}, {len(cells)} rows")
    else:
        print("LibreOffice not installed: not checked")

    # From standard input: jsonl rows carry no line number.
    piped = run(["--format", "jsonl", "-", "-o", "-"], stdin=data)
    first = json.loads(piped.stdout.decode("ascii").splitlines()[0])
    check("line" not in first and "Time" in first, f"jsonl from standard input: {first}")

    # Split and join: random line-aligned pieces, decoded apart, joined under one header.
    starts = [0] + [m.end() for m in re.finditer(rb"\r\n|\r(?!\n)|\n", data)]
    starts = sorted(set(s for s in starts if s < len(data)))
    rng = random.Random(2026)
    for fmt in ("classic", "csv", "tsv", "jsonl"):
        whole = run(["--format", fmt, "--decimal-separator", ".", "-", "-o", "-"], stdin=data)
        header_only = run(["--format", fmt, "--decimal-separator", ".", "-", "-o", "-"],
                          stdin=b"")
        for split in range(4):
            cuts = sorted(rng.sample(starts[1:], rng.randint(1, 12)))
            bounds = [0] + cuts + [len(data)]
            joined = header_only.stdout
            for a, b in zip(bounds, bounds[1:]):
                piece = run(["--format", fmt, "--decimal-separator", ".", "--no-header", "-",
                             "-o", "-"], stdin=data[a:b])
                check(piece.returncode == 0, f"{fmt}: piece {a}-{b} exit {piece.returncode}")
                joined += piece.stdout
            check(joined == whole.stdout, f"{fmt}: pieces at {cuts} do not join to one run")

    # The problem report on the generator's damaged frames, each row checked against the line
    # it names. A long line cut at 1 MiB and lines beyond --max-records are added.
    with open(log, "ab") as f:
        f.write(b"\nSYS 1 2 " + b"7" * (1 << 20) + b" 3\n")
    data = open(log, "rb").read()
    lines = re.split(rb"\r\n|\r|\n", data)
    numbers = marked_line_numbers(data)
    kept = len(numbers) - 3
    result = run(["--decimal-separator", ".", "--max-records", str(kept), "--problems",
                  "problems.csv", log])
    check(result.returncode == 0, f"problems: exit {result.returncode}: {result.stderr!r}")
    report = open("problems.csv", "rb").read().decode("ascii")
    rows = list(csv.reader(io.StringIO(report, newline=""), delimiter=";"))
    check(rows[0] == ["line", "record", "channel", "name", "field", "reason"], f"{rows[0]}")
    reasons = {}
    for row in rows[1:]:
        line, record, channel, name, field, reason = row
        reasons.setdefault(reason, []).append(int(line))
        text = lines[int(line) - 1]
        if reason == "marker not followed by a blank":
            check(not re.search(rb"[sS][yY][sS] ", text) and
                  re.search(rb"(^|[^A-Za-z0-9])[sS][yY][sS](\t|$)", text),
                  f"marker row names a line {text!r}")
            continue
        check(re.search(rb"[sS][yY][sS] ", text), f"problem row names a line without frame: {row}")
        if reason in ("not a number", "out of range"):
            fields = text[re.search(rb"[sS][yY][sS] ", text).end():].split(b" ")
            raw = fields[int(channel)].decode("latin-1") if int(channel) < len(fields) else ""
            check(raw.replace("\\", "\\\\") == field or "\\x" in field,
                  f"field text {field!r} is not field {channel} of line {line}: {raw!r}")
        if record:
            check(numbers[int(record) - 1] == int(line), f"record {record} is not line {line}")
    for reason in ("not a number", "missing field (fewer than 29)", "line cut at 1 MiB",
                   "marked line beyond --max-records", "marker not followed by a blank"):
        check(reason in reasons, f"no '{reason}' in the problem report: {sorted(reasons)}")
    check(reasons.get("marked line beyond --max-records") == numbers[kept:],
          f"lines beyond the limit: {reasons.get('marked line beyond --max-records')}")
    check(reasons.get("line cut at 1 MiB") == [len(lines) - 1], "cut line's number")
    problem_fields = sum(1 for r in rows[1:] if r[2] != "")
    problem_lines = sum(1 for r in rows[1:] if r[2] == "")
    check(any(r.endswith(" fields, 29 expected") for r in reasons), f"{sorted(reasons)}")
    check(f"{problem_fields} problem fields, {problem_lines} problem lines"
          in result.stderr.decode(),
          f"summary does not count the problems: {result.stderr!r}")

    # Limits: every value outside them is listed; a bad file stops the run, nothing written.
    with open("good.limits", "w") as f:
        f.write("[Time]\nred high = 100\n")
    result = run(["--decimal-separator", ".", "--problems", "-", "--limits", "good.limits",
                  "-o", "limited.csv", log])
    limit_rows = [r.split(";") for r in result.stdout.decode().splitlines()
                  if r.endswith("above red high 100")]
    check(len(limit_rows) > 0 and all(float(r[4]) > 100 and r[3] == "Time" for r in limit_rows),
          f"limit rows: {limit_rows[:3]}")
    with open("bad.limits", "w") as f:
        f.write("[Time]\nred high = 100\nred low = 200\n")
    for name in ("limited.csv", "limit-problems.csv"):
        if os.path.exists(name):
            os.remove(name)
    result = run(["--problems", "limit-problems.csv", "--limits", "bad.limits",
                  "-o", "limited.csv", log])
    check(result.returncode == 2, f"bad limits: exit {result.returncode}")
    check(b"bad.limits:3:" in result.stderr, f"bad limits message: {result.stderr!r}")
    check(not os.path.exists("limited.csv") and not os.path.exists("limit-problems.csv"),
          "a bad limits file still wrote outputs")

    # Several logs, one of them missing: the others are written, the status is the worst.
    os.mkdir("many")
    for i, frames in enumerate((40, 70, 10)):
        subprocess.run([loggen, "--frames", str(frames), "--seed", str(i), "-o",
                        f"many/p{i}.log"], check=True)
    result = run(["-j", "2", "--format", "tsv", "many/p0.log", "many/absent.log",
                  "many/p1.log", "many/p2.log"])
    err = result.stderr.decode()
    check(result.returncode == 1, f"several logs: exit {result.returncode}")
    for i, frames in enumerate((40, 70, 10)):
        name = f"many/p{i}.tsv"
        check(os.path.exists(name) and len(open(name).read().splitlines()) == frames + 1,
              f"{name} missing or short")
        check(f"many/p{i}.log: {frames} records decoded" in err, f"no summary for p{i}: {err}")
    check("many/absent.log:" in err, f"the missing log is not named: {err}")
    check("total: 4 logs, 120 records decoded; 1 log failed" in err, f"total line: {err}")

if failures:
    for f in failures[:40]:
        print("FAILED:", f, file=sys.stderr)
    sys.exit(1)
print("decode formats end to end: all checks passed")
