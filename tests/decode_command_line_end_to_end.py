#!/usr/bin/env python3
"""Runs ormis-decode's command-line options end to end: rows from a pipe that stalls come out
before the writer closes it; --quiet keeps only warnings and errors; --help lists the exit
statuses; -V is --version.

usage: decode_command_line_end_to_end.py ORMIS_DECODE LOGGEN
"""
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
