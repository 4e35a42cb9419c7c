#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Python package's speed and memory, as ratios measured in one run:

  1. ormis.read_log of a capture against pandas.read_csv of ormis-decode's csv output of
     the same capture (goal: read_log at least 3x faster);
  2. the peak memory read_log adds to the process against the DataFrame's own size
     (goal: at most 1.5x);
  3. ormis.dask.read_logs on two local dask workers (processes of one thread each) against
     ormis-decode -j 2 -o /dev/null on a larger capture (goal: within 1.5x);
  4. the peak memory of ormis-decode -j 2 --format csv --problems on 50 MB of bare markers,
     where every frame gives 29 problem rows (goal: at most 64 MiB);
  5. the peak memory read_log adds on a 2 GB capture without a line end (goal: 64 MiB).

Captures are generated in a scratch folder (default: under /tmp) and removed afterwards.

usage: PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py
         [--build build] [--frames 1000000] [--dask-frames 10000000] [--repeat 3]
         [--bare-mb 50] [--endless-gb 2]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import dask
import distributed
import pandas as pd

import ormis
import ormis.dask


def best(run, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


PEAK_SCRIPT = """
import sys, pandas, ormis
def kib(key):
    for line in open("/proc/self/status"):
        if line.startswith(key):
            return int(line.split()[1])
base = kib("VmRSS:")
df = ormis.read_log(sys.argv[1])
print(kib("VmHWM:") - base, df.memory_usage(deep=True).sum() // 1024)
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--frames", type=int, default=1_000_000)
    parser.add_argument("--dask-frames", type=int, default=10_000_000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--scratch", default=None)
    parser.add_argument("--bare-mb", type=float, default=50)
    parser.add_argument("--endless-gb", type=float, default=2)
    args = parser.parse_args()
    decode = os.path.join(args.build, "cli", "ormis-decode")
    loggen = os.path.join(args.build, "tools", "ormis-loggen")
    work = tempfile.mkdtemp(prefix="ormis-bench-", dir=args.scratch)
    try:
        capture = os.path.join(work, "pass.txt")
        subprocess.run([loggen, "--frames", str(args.frames), "--seed", "1", "-o", capture], check=True)
        csv = os.path.join(work, "pass.csv")
        subprocess.run([decode, "-q", "--format", "csv", "-o", csv, capture], check=True)
        size = os.path.getsize(capture)

        ours = best(repeat=args.repeat, run=lambda: ormis.read_log(capture))
        theirs = best(repeat=args.repeat, run=lambda: pd.read_csv(csv, float_precision="round_trip"))
        print(f"capture: {args.frames} frames, {size / 1e6:.0f} MB; {os.cpu_count()} cores")
        print(f"1. read_log {ours:.3f} s, pandas.read_csv of the csv output {theirs:.3f} s: "
              f"read_log {theirs / ours:.2f}x faster (goal >= 3)")

        env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
        peak, frame = (int(x) for x in subprocess.run(
            [sys.executable, "-c", PEAK_SCRIPT, capture], capture_output=True, text=True,
            check=True, env=env).stdout.split())
        print(f"2. read_log's peak {peak / 1024:.0f} MiB for a DataFrame of {frame / 1024:.0f} MiB: "
              f"{peak / frame:.2f}x (goal <= 1.5)")
        os.remove(csv)

        big = os.path.join(work, "big.txt")
        subprocess.run([loggen, "--frames", str(args.dask_frames), "--seed", "2", "-o", big],
                       check=True)
        big_size = os.path.getsize(big)
        cli = best(repeat=args.repeat,
                   run=lambda: subprocess.run([decode, "-q", "-j", "2", "-o", "/dev/null", big],
                                              check=True))

        def on_cluster():
            # Decoded where it lies: only the row counts come back, as the decoder's rows go
            # to /dev/null. Each run has a cluster of its own: the blocks' keys are the same
            # in every run, and results still held would be taken as done (a restart of the
            # same workers now and then never saw them return). Started means ready as a
            # running decoder is: the package and the pandas and dask.dataframe it brings
            # are imported before the clock starts.
            with dask.config.set({"distributed.worker.daemon": False}), \
                    distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                             dashboard_address=None,
                                             local_directory=work) as cluster, \
                    distributed.Client(cluster) as client:
                client.run(lambda: __import__("ormis.dask"))
                start = time.perf_counter()
                df = ormis.dask.read_logs(big, blocksize="64 MiB")
                rows = df.map_partitions(len).compute().sum()
                return time.perf_counter() - start, rows

        runs = [on_cluster() for _ in range(args.repeat)]
        spread = min(t for t, _ in runs)
        rows = runs[0][1]
        print(f"3. {big_size / 1e9:.2f} GB, {rows} rows: two dask workers {spread:.2f} s, "
              f"ormis-decode -j 2 -o /dev/null {cli:.2f} s: {spread / cli:.2f}x (goal <= 1.5)")
        os.remove(big)

        bare = os.path.join(work, "bare.txt")
        with open(bare, "wb") as f:
            f.write(b"SYS \r\n" * int(args.bare_mb * 1e6 / 6))
        start = time.perf_counter()
        kib = subprocess.run(
            ["/usr/bin/time", "-f", "%M", decode, "-q", "-j", "2", "--format", "csv",
             "--problems", "/dev/stdout", "-o", os.path.join(work, "bare.csv"), bare],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
            check=True).stderr.split()[-1]
        print(f"4. {args.bare_mb:.0f} MB of bare markers, -j 2 --format csv --problems: peak "
              f"{int(kib) / 1024:.0f} MiB in {time.perf_counter() - start:.0f} s (goal <= 64 MiB)")
        os.remove(bare)

        endless = os.path.join(work, "endless.txt")
        with open(endless, "wb") as f:
            f.write(b"SYS 1 ")
            for _ in range(int(args.endless_gb * 1000)):
                f.write(b"7" * 1_000_000)
        peak, _ = (int(x) for x in subprocess.run(
            [sys.executable, "-c", PEAK_SCRIPT, endless], capture_output=True, text=True,
            check=True, env=env).stdout.split())
        print(f"5. read_log of {args.endless_gb:g} GB without a line end: peak "
              f"{peak / 1024:.0f} MiB (goal <= 64 MiB)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
