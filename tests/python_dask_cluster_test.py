#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""ormis.dask.read_logs on a real cluster: a dask-scheduler and two dask-worker processes on
127.0.0.1, started as on separate machines, decode several captures (one damaged) in many
blocks; the result equals the local read_log of each file, and writes out one CSV per
partition. Free ports, every wait bounded, and everything started is stopped, on failure too.

usage: python_dask_cluster_test.py LOGGEN   (with the package on PYTHONPATH)
Exits 77 (skipped) where python3-distributed is not installed, but never under CI=true.
"""
import glob
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

loggen = os.path.abspath(sys.argv[1])
try:
    import distributed
except ImportError:
    if os.environ.get("CI") == "true":
        sys.exit("FAIL: python3-distributed is not installed")
    print("python3-distributed is not installed: the cluster test is skipped")
    sys.exit(77)

import pandas as pd

import ormis
import ormis.dask

STARTUP_SECONDS = 90
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start(args, log_path):
    log = open(log_path, "wb")
    # A session of its own, so that stopping it stops what it started too.
    return subprocess.Popen([sys.executable, "-m", *args], stdout=log, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL, start_new_session=True)


def stop(process):
    if process.poll() is not None:
        return
    for sig, wait in ((signal.SIGTERM, 15), (signal.SIGKILL, 15)):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        try:
            process.wait(timeout=wait)
            return
        except subprocess.TimeoutExpired:
            continue


with tempfile.TemporaryDirectory(prefix="ormis-dask-") as work:
    captures = []
    for i, extra in enumerate((["--malformed", "1000"], ["--noise", "2", "--line-ends", "mixed"],
                               ["--line-ends", "cr"])):
        path = os.path.join(work, f"pass{i}.txt")
        subprocess.run([loggen, "--frames", "2500", "--seed", str(i + 1), *extra, "-o", path],
                       check=True)
        captures.append(path)

    port = free_port()
    address = f"tcp://127.0.0.1:{port}"
    processes = []
    try:
        processes.append(start(["distributed.cli.dask_scheduler", "--host", "127.0.0.1",
                                "--port", str(port), "--no-dashboard"],
                               os.path.join(work, "scheduler.log")))
        for n in range(2):
            processes.append(start(["distributed.cli.dask_worker", address, "--host", "127.0.0.1",
                                    "--nthreads", "1", "--no-nanny", "--no-dashboard",
                                    "--name", f"worker-{n}",
                                    "--local-directory", os.path.join(work, f"worker-{n}"),
                                    "--death-timeout", str(STARTUP_SECONDS)],
                                   os.path.join(work, f"worker-{n}.log")))
        with distributed.Client(address, timeout=STARTUP_SECONDS) as client:
            client.wait_for_workers(2, timeout=STARTUP_SECONDS)
            df = ormis.dask.read_logs(os.path.join(work, "pass*.txt"), blocksize="40 KiB")
            check(df.npartitions > 3 * len(captures), f"only {df.npartitions} blocks")
            local = pd.concat([ormis.read_log(p) for p in captures])
            check(local["problems"].gt(0).sum() > 1000, "the damaged capture has no damage")

            persisted = client.persist(df)
            distributed.wait(persisted, timeout=STARTUP_SECONDS)
            holders = {w for ws in client.who_has(persisted).values() for w in ws}
            check(len(holders) == 2, f"blocks decoded on {len(holders)} worker(s), not 2")
            got = persisted.compute()
            try:
                pd.testing.assert_frame_equal(got, local, check_index_type=False)
            except AssertionError as e:
                check(False, f"cluster result differs from the local read: {e}")

            out = os.path.join(work, "out")
            os.mkdir(out)
            persisted.to_csv(os.path.join(out, "part-*.csv"), compute=True)
            parts = sorted(glob.glob(os.path.join(out, "part-*.csv")))
            check(len(parts) == df.npartitions, f"{len(parts)} CSV files for "
                  f"{df.npartitions} partitions")
            written = sum(len(pd.read_csv(p)) for p in parts)
            check(written == len(local), f"{written} rows written, {len(local)} decoded")
    finally:
        for process in reversed(processes):
            stop(process)
    for name in ("scheduler.log", "worker-0.log", "worker-1.log"):
        if failures and os.path.exists(os.path.join(work, name)):
            print(f"--- {name}")
            print(open(os.path.join(work, name), errors="replace").read()[-3000:])

print(f"{0 if failures else 1} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
