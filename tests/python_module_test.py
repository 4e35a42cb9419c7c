#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Python package against the batch decoder: read_log gives the values of the csv
format value for value (NaN for its empty cells) and the line numbers and capture times of
jsonl; read_problems the rows of the csv problem report; pieces decoded apart, on threads
or in Dask blocks, give the rows of one reading; errors are exceptions with the path.

usage: python_module_test.py ORMIS_DECODE LOGGEN   (with the package on PYTHONPATH)
"""
import array
import io
import json
import os
import random
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from unittest import mock
from pathlib import Path

import numpy as np
import pandas as pd

import ormis
from ormis import _ormis

DECODE, LOGGEN = (os.path.abspath(a) for a in sys.argv[1:3])
del sys.argv[1:3]
WORK = tempfile.mkdtemp(prefix="ormis-py-")


def loggen(name, *args):
    path = os.path.join(WORK, name)
    subprocess.run([LOGGEN, *args, "-o", path], check=True)
    return path


def edge_capture(name="edges.txt", long_line=True):
    """Line ends of every kind, a CR LF to be split between pieces, chatter, bare markers,
    station timestamps, damaged fields, a marked line past the 1 MiB limit, and a last
    frame without its line end."""
    good = " ".join(["1.5"] * 29).encode()
    parts = [
        b"chatter\r\n", b"SYS " + good + b"\r\n", b"RX SYS\r\n",
        b"2026-03-01T12:00:05.25Z SYS " + good + b"\r",
        b"SYS 1.5 x7 " + b" ".join([b"2.5"] * 20) + b"\n",  # damaged and short
        b"\r\n", b"SYS\t1 2 3\n", b"2026-03-01 12:00:06+02:00 sys " + good + b"\r\n",
        b"SYS " + good + b" 99 99\r",  # too many fields
        b"x" * 10 + b"SYS " + b"7" * (1 << 20) + b"\n" if long_line else b"",  # cut at 1 MiB
        b"SYS 0F80 " + good + b"\r\n", b"\r", b"sys " + good,
    ]
    path = os.path.join(WORK, name)
    with open(path, "wb") as f:
        f.write(b"".join(parts))
    return path


def decoder(*args):
    result = subprocess.run([DECODE, "-q", *args], capture_output=True, check=True)
    return result.stdout


def csv_frame(path, *args):
    return pd.read_csv(io.BytesIO(decoder("--format", "csv", "-o", "-", *args, path)),
                       float_precision="round_trip")


def assert_same_values(test, df, reference):
    test.assertEqual(list(reference.columns), list(ormis.CHANNELS) + ["problems"])
    test.assertEqual(len(df), len(reference))
    for column in reference.columns:
        ours = df[column].to_numpy(dtype=np.float64)
        theirs = reference[column].to_numpy(dtype=np.float64)
        # Bit for bit: -0.0 and 0.0 differ, NaN only where the cell is empty.
        same = (ours.view(np.int64) == theirs.view(np.int64)) | (np.isnan(ours) & np.isnan(theirs))
        test.assertTrue(same.all(), f"{column}: first difference at row "
                        f"{int(np.argmin(same))}: {ours[~same][:3]} vs {theirs[~same][:3]}")


class Captures:
    sample = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples", "pass1.txt")
    damaged = loggen("damaged.txt", "--frames", "1000", "--malformed", "1000", "--seed", "5")
    mixed = loggen("mixed.txt", "--frames", "3000", "--malformed", "100", "--noise", "1",
                   "--line-ends", "mixed", "--seed", "9")
    comma = loggen("comma.txt", "--frames", "800", "--malformed", "150",
                   "--decimal-separator", ",", "--line-ends", "cr", "--seed", "3")
    edges = edge_capture()
    short_edges = edge_capture("short-edges.txt", long_line=False)


CASES = [  # capture, decoder options, read_log's separator
    ("sample", [], None),
    ("damaged", [], None),
    ("mixed", [], "."),
    ("comma", ["--decimal-separator", ","], ","),
    ("edges", [], None),
]


class ReadLogMatchesTheDecoder(unittest.TestCase):
    def test_values_equal_the_csv_format(self):
        for name, options, separator in CASES:
            with self.subTest(name):
                path = getattr(Captures, name)
                df = ormis.read_log(path, decimal_separator=separator)
                assert_same_values(self, df, csv_frame(path, *options))
                self.assertEqual(df["problems"].dtype, np.int64)

    def test_a_capture_rewritten_while_read_gives_one_version_or_fails(self):
        # Rewritten in place over and over while read, with the same size and lines: every
        # reading is of one version, or says the capture changed.
        a = Path(Captures.mixed).read_bytes() * 8
        b = a.translate(bytes.maketrans(b"12", b"21"))
        path = os.path.join(WORK, "rewritten.txt")
        Path(path).write_bytes(a)
        versions = [ormis.read_log(path, decimal_separator=".")]
        Path(path).write_bytes(b)
        versions.append(ormis.read_log(path, decimal_separator="."))
        stop = threading.Event()

        def rewrite():
            fd = os.open(path, os.O_WRONLY)
            try:
                while not stop.is_set():
                    for text in (a, b):
                        os.pwrite(fd, text, 0)
            finally:
                os.close(fd)

        writer = threading.Thread(target=rewrite)
        writer.start()
        outcomes = set()
        try:
            for _ in range(6):
                try:
                    df = ormis.read_log(path, decimal_separator=".", jobs=2)
                except ValueError as e:
                    self.assertIn("the capture changed while it was read", str(e))
                    outcomes.add("changed")
                    continue
                same = [df.equals(v) for v in versions]
                self.assertTrue(any(same), "rows of two versions")
                outcomes.add(same.index(True))
        finally:
            stop.set()
            writer.join()

    def test_a_field_that_touches_a_cut_is_missing(self):
        # The edges capture ends with a frame without its line end, and holds one cut at 1 MiB.
        df = ormis.read_log(Captures.edges)
        last = df.iloc[-1]
        self.assertTrue(np.isnan(last["Magnetometer Z Axis"]), last)
        self.assertGreaterEqual(last["problems"], 1)
        cut = df[df["line"] == 10].iloc[0]  # its first field, of 7s, runs past 1 MiB
        self.assertTrue(np.isnan(cut["Time"]), cut)
        whole = Path(Captures.edges).read_bytes() + b"\r\n"
        self.assertEqual(ormis.decode(whole).iloc[-1]["Magnetometer Z Axis"], 1.5,
                         "with its line end, the last frame is whole")

    def test_line_numbers_and_capture_times_equal_jsonl(self):
        for name, options, separator in CASES:
            with self.subTest(name):
                path = getattr(Captures, name)
                rows = [json.loads(line) for line in
                        decoder("--format", "jsonl", "-o", "-", *options, path).splitlines()]
                df = ormis.read_log(path, decimal_separator=separator)
                self.assertEqual(df["line"].tolist(), [r["line"] for r in rows])
                self.assertEqual(df.index.tolist(), list(range(1, len(rows) + 1)))
                times = pd.to_datetime([r.get("capture_time") for r in rows], utc=True)
                expected = pd.Series(times.tz_localize(None), index=df.index)
                pd.testing.assert_series_equal(df["capture_time"], expected, check_names=False)
        self.assertEqual(ormis.read_log(Captures.edges)["capture_time"].notna().sum(), 2)

    def test_paths_and_content_follow_pythons_conventions(self):
        # str, bytes and os.PathLike name a file, as for open(); content goes to decode().
        data = Path(Captures.mixed).read_bytes()
        whole = ormis.read_log(Captures.mixed)
        pd.testing.assert_frame_equal(ormis.read_log(Path(Captures.mixed)), whole)
        pd.testing.assert_frame_equal(ormis.read_log(os.fsencode(Captures.mixed)), whole)
        odd = os.path.join(os.fsencode(WORK), b"caf\xe9-\xff.txt")  # not UTF-8
        Path(os.fsdecode(odd)).write_bytes(data)
        pd.testing.assert_frame_equal(ormis.read_log(odd), whole)
        for content in (data, bytearray(data), memoryview(data)):
            with self.subTest(content=type(content).__name__):
                pd.testing.assert_frame_equal(ormis.decode(content), whole)
        with self.assertRaises(FileNotFoundError):
            ormis.read_log(b"SYS 1 2 3\r\n")  # a name, which no file has
        for read, wrong, says in ((ormis.read_log, bytearray(data), "ormis.decode"),
                                  (ormis.read_problems, memoryview(data), "ormis.decode"),
                                  (ormis.decode, Captures.mixed, "ormis.read_log"),
                                  (ormis.decode, Path(Captures.mixed), "ormis.read_log"),
                                  (ormis.read_log, 42, "path")):
            with self.subTest(read=read.__name__, wrong=type(wrong).__name__):
                with self.assertRaisesRegex(TypeError, says):
                    read(wrong)
        limits = os.path.join(WORK, "bytes.limits")
        Path(limits).write_text("[Battery Voltage]\nred low = 7.9\nred high = 8.0\n")
        pd.testing.assert_frame_equal(ormis.read_problems(Captures.mixed, limits=os.fsencode(limits)),
                                      ormis.read_problems(Captures.mixed, limits=limits))
        first = ormis.read_log(Captures.mixed, max_records=123)
        pd.testing.assert_frame_equal(first, whole.iloc[:123])
        self.assertEqual(len(ormis.read_log(Captures.mixed, max_records=0)), 0)

    def test_streams_are_refused_without_waiting(self):
        # A FIFO without a writer, a pipe and an endless device: read twice they cannot be,
        # and opening one must not wait (with the GIL held, the whole program would).
        fifo = os.path.join(WORK, "capture.fifo")
        os.mkfifo(fifo)
        script = ("import ormis, sys\n"
                  "for path in sys.argv[1:]:\n"
                  "    try:\n"
                  "        ormis.read_log(path)\n"
                  "    except ValueError as e:\n"
                  "        print(e)\n")
        result = subprocess.run([sys.executable, "-c", script, fifo, "/dev/zero", "/dev/stdin"],
                                stdin=subprocess.PIPE, capture_output=True, text=True,
                                timeout=120, env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
        said = result.stdout.splitlines()
        self.assertEqual(len(said), 3, result)
        for path, message in zip((fifo, "/dev/zero", "/dev/stdin"), said):
            self.assertIn("not a regular file", message)
            self.assertTrue(message.startswith(path), message)
        # A regular file behind /dev/stdin is a file.
        with open(Captures.sample, "rb") as stdin:
            result = subprocess.run([sys.executable, "-c", "import ormis; print(len(ormis.read_log('/dev/stdin')))"],
                                    stdin=stdin, capture_output=True, text=True, timeout=120,
                                    env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
        self.assertEqual(int(result.stdout), len(ormis.read_log(Captures.sample)), result)

    def test_threads_and_pieces_give_one_reading(self):
        for name in ("mixed", "edges", "damaged"):
            path = getattr(Captures, name)
            one = _ormis.read_columns(os.fsencode(path), True, ".", -1, 1, 1, 1)
            for jobs, piece in ((2, 1), (3, 37), (4, 4096)):
                with self.subTest(name, jobs=jobs, piece=piece):
                    many = _ormis.read_columns(os.fsencode(path), True, ".", -1, 1, 1, jobs,
                                               piece)
                    for a, b in zip(one[:4], many[:4]):
                        np.testing.assert_array_equal(a, b)
                    self.assertEqual(one[4], many[4])
        self.assertTrue(ormis.read_log(Captures.mixed, jobs=2).equals(ormis.read_log(Captures.mixed)))


class PiecesDecodedApart(unittest.TestCase):
    def test_pieces_cut_at_any_line_start_join_to_the_whole(self):
        # Every place a CR, LF or CR LF ends a line, so a CR LF is cut between its halves
        # only where the rule forbids it.
        for name in ("edges", "mixed"):
            path = getattr(Captures, name)
            data = Path(path).read_bytes()
            whole = ormis.read_log(path)
            starts = [i + 1 for i, b in enumerate(data)
                      if b == 0x0A or (b == 0x0D and data[i + 1:i + 2] != b"\n")]
            rng = random.Random(7)
            for trial in range(8):
                cuts = sorted(rng.sample(starts[:-1], min(len(starts) - 1, rng.choice([1, 5, 40]))))
                bounds = [0] + cuts + [len(data)]
                frames, lines, records = [], 0, 0
                for a, b in zip(bounds, bounds[1:]):
                    piece = data[a:b]
                    frames.append(ormis.decode(piece, first_line=lines + 1, first_record=records + 1))
                    counted_lines, counted_frames = ormis.count_lines_and_frames(piece)
                    lines += counted_lines
                    records += counted_frames
                joined = pd.concat(frames)
                with self.subTest(name, trial=trial):
                    pd.testing.assert_frame_equal(joined, whole, check_index_type=False)

    def test_a_window_of_a_file_decodes_as_its_bytes_and_counts_them(self):
        data = Path(Captures.edges).read_bytes()
        starts = [0] + [i + 1 for i, b in enumerate(data)
                        if b == 0x0A or (b == 0x0D and data[i + 1:i + 2] != b"\n")]
        rng = random.Random(3)
        for first, last in [(0, len(data)), (starts[2], starts[len(starts) // 2]), (starts[1], len(data))] + [
                tuple(sorted(rng.sample(starts, 2))) for _ in range(6)]:
            with self.subTest(first=first, last=last):
                piece = data[first:last]
                arrays, count = ormis._arrays(os.fsencode(Captures.edges), True, None, None, 1, 1, 1, offset=first,
                                              length=last - first)
                expected, expected_count = ormis._arrays(piece, False, None, None, 1, 1, 1)
                self.assertEqual(count, ormis.count_lines_and_frames(piece))
                self.assertEqual(count, expected_count)
                for a, b in zip(arrays, expected):
                    np.testing.assert_array_equal(a, b)
        # Told its count, a window is read once and decodes alike; a count that does not
        # match its bytes is refused rather than leaving rows unwritten or writing past them.
        piece = data[starts[2]:]
        lines, frames = ormis.count_lines_and_frames(piece)
        expected, _ = ormis._arrays(piece, False, None, None, 1, 1, 1)
        for piece_bytes in (0, 1, 97):
            with self.subTest(counted=piece_bytes):
                arrays, count = ormis._arrays(os.fsencode(Captures.edges), True, None, None, 1, 1, 1,
                                              offset=starts[2], length=len(piece),
                                              piece_bytes=piece_bytes, counts=(lines, frames))
                self.assertEqual(count, (lines, frames))
                for a, b in zip(arrays, expected):
                    np.testing.assert_array_equal(a, b)
        for wrong in ((lines, frames + 1), (lines, frames - 1), (lines + 1, frames), (0, 0)):
            with self.subTest(counts=wrong), self.assertRaisesRegex(ValueError, "changed"):
                ormis._arrays(os.fsencode(Captures.edges), True, None, None, 1, 1, 1, offset=starts[2],
                              length=len(piece), counts=wrong)
        # Arrays whose memory is kept for the next call hold only that call's rows: a block
        # decoded into the memory another left behind equals one decoded into fresh memory.
        half = starts[len(starts) // 2]
        frames = ormis.count_lines_and_frames(data[:half])[1]
        other = next((a, b) for a in starts[1:] for b in starts if b > a
                     and ormis.count_lines_and_frames(data[a:b])[1] == frames)
        first, _ = ormis._arrays(os.fsencode(Captures.edges), True, None, None, 1, 1, 1, length=half, reuse=True)
        address = first[0].__array_interface__["data"][0]
        for column in first:
            column.view(np.int64)[...] = -7  # what a caller may leave in them
        del first, column
        reused, _ = ormis._arrays(os.fsencode(Captures.edges), True, None, None, 1, 1, 1, offset=other[0],
                                  length=other[1] - other[0], reuse=True)
        self.assertEqual(reused[0].__array_interface__["data"][0], address)
        expected, _ = ormis._arrays(data[other[0]:other[1]], False, None, None, 1, 1, 1)
        for a, b in zip(reused, expected):
            np.testing.assert_array_equal(a, b)
        # A window past the end is empty, and one that runs over it stops at the end.
        arrays, count = ormis._arrays(os.fsencode(Captures.edges), True, None, None, 1, 1, 1, offset=len(data) + 9,
                                      length=5)
        self.assertEqual((count, arrays[1].size), ((0, 0), 0))
        _, count = ormis._arrays(os.fsencode(Captures.edges), True, None, None, 1, 1, 1, offset=starts[3],
                                 length=len(data))
        self.assertEqual(count, ormis.count_lines_and_frames(data[starts[3]:]))

    def test_numpy_arrays_without_pandas(self):
        data = Path(Captures.damaged).read_bytes()
        arrays = ormis.decode(data, first_line=10, first_record=5, pandas=False)
        df = ormis.decode(data)
        self.assertEqual(arrays["values"].shape, (29, len(df)))
        np.testing.assert_array_equal(arrays["values"].T, df[list(ormis.CHANNELS)].to_numpy())
        np.testing.assert_array_equal(arrays["line"], df["line"].to_numpy() + 9)
        np.testing.assert_array_equal(arrays["record"], df.index.to_numpy() + 4)
        np.testing.assert_array_equal(arrays["problems"], df["problems"].to_numpy())


class ProblemsMatchTheDecoder(unittest.TestCase):
    def test_problem_rows_equal_the_csv_report(self):
        limits = os.path.join(WORK, "tight.limits")
        with open(limits, "w") as f:
            f.write("[Battery Voltage]\nred low = 7.7\nyellow low = 7.8\n[Time]\nred high = 100\n")
        for name, options, separator in CASES:
            for limit_args in ([], ["--limits", limits]):
                with self.subTest(name, limits=bool(limit_args)):
                    path = getattr(Captures, name)
                    report = decoder("--format", "csv", "-o", "/dev/null", "--problems", "-",
                                     *limit_args, *options, path)
                    ours = ormis.read_problems(path, decimal_separator=separator,
                                               limits=limits if limit_args else None)
                    theirs = pd.read_csv(io.BytesIO(report), keep_default_na=False,
                                         float_precision="round_trip", dtype=str)
                    self.assertEqual(list(ours.columns), list(theirs.columns))
                    self.assertEqual(len(ours), len(theirs))
                    # The report's texts, and its numbers read back to the same value.
                    for column in ("line", "record", "channel", "name", "field", "reason",
                                   "level", "bound"):
                        mine = ["" if pd.isna(v) else str(v) for v in ours[column]]
                        self.assertTrue(mine == theirs[column].tolist(), column)
                    threshold = pd.to_numeric(theirs["threshold"].replace("", np.nan))
                    np.testing.assert_array_equal(ours["threshold"].to_numpy(),
                                                  threshold.to_numpy(dtype=np.float64))
                    self.assertEqual(ours["record"].dtype, "Int64")
        limited = ormis.read_problems(Captures.sample, limits=limits)
        self.assertIn("red", set(limited["level"].dropna()))

    def test_max_records_lists_the_lines_beyond(self):
        report = ormis.read_problems(Captures.sample, max_records=100)
        beyond = report[report["reason"].str.contains("beyond")]
        self.assertEqual(len(beyond), 18)
        self.assertTrue(beyond["record"].isna().all())


class ErrorsAreExceptions(unittest.TestCase):
    def test_missing_file_names_its_path(self):
        missing = os.path.join(WORK, "no such pass.txt")
        for call in (ormis.read_log, ormis.read_problems):
            with self.subTest(call.__name__):
                with self.assertRaises(FileNotFoundError) as caught:
                    call(missing)
                self.assertEqual(caught.exception.filename, missing)
        with self.assertRaises(IsADirectoryError):
            ormis.read_log(WORK)

    def test_bad_limits_file_names_its_line(self):
        bad = os.path.join(WORK, "bad.limits")
        with open(bad, "w") as f:
            f.write("# ok\n[Battery Voltage]\nred low = 7.7\nred low = seven\n")
        for call in (ormis.read_log, ormis.read_problems):
            with self.subTest(call.__name__):
                with self.assertRaisesRegex(ValueError, f"^{bad}:4: "):
                    call(Captures.sample, limits=bad)
        with self.assertRaises(FileNotFoundError):
            ormis.read_problems(Captures.sample, limits=os.path.join(WORK, "none.limits"))

    def test_wrong_settings_fail(self):
        cases = [
            (loggen("all-comma.txt", "--frames", "50", "--decimal-separator", ","),
             {"decimal_separator": "."}, "decimal_separator=\",\""),
            (Captures.sample, {"decimal_separator": ";"}, "must be"),
            # A frame cut before its decimal fields does not hide the wrong setting.
            (Path(Captures.sample).read_bytes() + b"SYS 1 2 3 4 0 0001 0100\r\n",
             {"decimal_separator": ","}, "decimal_separator=\"\\.\""),
            ("\ufeffSYS 1 2 3\r\n".encode("utf-16-le"), {}, r"UTF-16 \(little.*iconv -f UTF-16LE"),
            ("SYS 1 2 3\r\n".encode("utf-32-be"), {}, r"UTF-32 \(big.*iconv -f UTF-32BE"),
            (Captures.sample, {"jobs": 0}, "jobs"),
        ]
        for source, options, message in cases:
            read = ormis.decode if isinstance(source, bytes) else ormis.read_log
            with self.subTest(message):
                with self.assertRaisesRegex(ValueError, message):
                    read(source, **options)

    def test_counts_are_whole_numbers_in_range_named_as_the_caller_wrote_them(self):
        sample = Captures.sample
        cases = [
            (ormis.read_log, {"max_records": -5}, ValueError, "max_records"),
            (ormis.read_log, {"max_records": 1.5}, TypeError, "max_records"),
            (ormis.read_log, {"max_records": 2**70}, ValueError, "max_records"),
            (ormis.read_log, {"jobs": 0}, ValueError, "jobs"),
            (ormis.read_log, {"jobs": "2"}, TypeError, "jobs"),
            (ormis.read_problems, {"max_records": -1}, ValueError, "max_records"),
            (ormis.read_problems, {"first_line": 0}, ValueError, "first_line"),
        ]
        for read, options, error, name in cases:
            with self.subTest(read=read.__name__, **{k: repr(v) for k, v in options.items()}):
                with self.assertRaisesRegex(error, "^" + name):
                    read(sample, **options)
        data = Path(sample).read_bytes()
        for options, name in (({"first_line": 2**63 - 1}, "first_line"),
                              ({"first_record": 0}, "first_record"),
                              ({"first_record": -3}, "first_record")):
            with self.subTest(**{k: repr(v) for k, v in options.items()}):
                with self.assertRaisesRegex(ValueError, "^" + name):
                    ormis.decode(data, **options)
        # At the ends of the range, the numbers come out as given.
        self.assertEqual(len(ormis.read_log(sample, max_records=0)), 0)
        near = ormis.decode(data, pandas=False)
        far = ormis.decode(data, first_line=2**62, first_record=2**62, pandas=False)
        self.assertEqual(int(far["line"][0]), 2**62 + int(near["line"][0]) - 1)
        self.assertEqual(int(far["record"][0]), 2**62)

    def test_only_contiguous_bytes_and_whole_names_are_read(self):
        data = Path(Captures.sample).read_bytes()
        for view in (memoryview(data)[::-1], memoryview(data)[::2],
                     memoryview(array.array("i", [0x20535953] * 8))):
            with self.subTest(view=view), self.assertRaisesRegex(TypeError, "C-contiguous"):
                ormis.decode(view)
        for name in (Captures.sample + "\x00x", os.fsencode(Captures.sample) + b"\x00x"):
            with self.subTest(name=name), self.assertRaisesRegex(ValueError, "null byte"):
                ormis.read_log(name)
        # A contiguous slice is its bytes.
        pd.testing.assert_frame_equal(ormis.decode(memoryview(data)[:]), ormis.decode(data))

    def test_nothing_is_printed(self):
        script = ("import ormis\n"
                  f"ormis.read_log({Captures.damaged!r}); ormis.read_problems({Captures.damaged!r})\n"
                  "try: ormis.read_log('/nonexistent')\nexcept OSError: pass\n")
        result = subprocess.run([sys.executable, "-c", script], capture_output=True, check=True)
        self.assertEqual((result.stdout, result.stderr), (b"", b""))


class MemoryStaysBounded(unittest.TestCase):
    def test_a_capture_without_line_ends_is_never_held_whole(self):
        # 256 MiB in one line, then a frame: the line is kept only to its 1 MiB limit, in
        # the first pass and when its piece is read again, on one thread and on two.
        path = os.path.join(WORK, "endless.txt")
        with open(path, "wb") as f:
            f.write(b"SYS ")
            block = b"7" * (1 << 20)
            for _ in range(256):
                f.write(block)
            f.write(b"\nSYS " + b" ".join([b"1.5"] * 29) + b"\n")
        script = ("import resource, sys, ormis\n"
                  f"ormis.read_log({Captures.sample!r})\n"
                  "before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n"
                  "for jobs in (1, 2):\n"
                  f"    df = ormis.read_log({path!r}, jobs=jobs)\n"
                  "    assert len(df) == 2 and list(df['line']) == [1, 2], df\n"
                  "    assert df[ormis.CHANNELS[0]].iloc[1] == 1.5\n"
                  "print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before)\n")
        result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
        os.remove(path)
        self.assertEqual(result.returncode, 0, result.stderr)
        grown_kib = int(result.stdout)
        self.assertLess(grown_kib, 64 * 1024, "the peak grew by more than a few pieces")


class DaskBlocksMatchTheLocalRead(unittest.TestCase):
    def test_a_capture_changed_after_the_graph_was_built_fails(self):
        import ormis.dask
        original = Path(Captures.mixed).read_bytes()
        swapped = original.translate(bytes.maketrans(b"12", b"21"))  # the same size and lines

        def rewrite(p):
            with open(p, "r+b") as f:
                f.write(swapped)

        def append(p):
            with open(p, "ab") as f:
                f.write(b"SYS 1 2 3\r\n")

        def replace(p):
            Path(p + ".new").write_bytes(original)
            os.replace(p + ".new", p)

        for change in (rewrite, append, replace):
            with self.subTest(change=change.__name__):
                path = os.path.join(WORK, "graph.txt")
                Path(path).write_bytes(original)
                df = ormis.dask.read_logs(path, blocksize="100 KiB")
                time.sleep(0.02)  # a later time stamp, whatever the clock's grain
                change(path)
                with self.assertRaisesRegex(ValueError, "the capture changed while it was read"):
                    df.compute(scheduler="threads")

    def test_blocks_of_every_size_give_the_rows_of_each_file(self):
        import ormis.dask
        small = [Captures.short_edges]
        large = [Captures.edges, Captures.damaged, Captures.mixed]
        for paths, sizes in ((small, (1, 13, 500)), ([Captures.sample], (3000,)), (large, (50000, "1 MiB"))):
            local = pd.concat([ormis.read_log(p) for p in paths])
            for blocksize in sizes:
                with self.subTest(blocksize=blocksize):
                    got = ormis.dask.read_logs(paths, blocksize=blocksize).compute(scheduler="threads")
                    pd.testing.assert_frame_equal(got, local, check_index_type=False)
        # Block edges looked for through small windows: a CR LF or a lone CR across their edge.
        local = ormis.read_log(Captures.short_edges)
        for window in (2, 3, 7):
            with self.subTest(window=window), mock.patch.object(ormis.dask, "_WINDOW", window):
                got = ormis.dask.read_logs(Captures.short_edges, blocksize=5).compute(
                    scheduler="threads")
                pd.testing.assert_frame_equal(got, local, check_index_type=False)
        pattern = os.path.join(WORK, "comma*.txt")
        got = ormis.dask.read_logs(pattern, blocksize=1000, decimal_separator=",").compute()
        pd.testing.assert_frame_equal(got, ormis.read_log(Captures.comma, decimal_separator=","),
                                      check_index_type=False)
        with self.assertRaises(FileNotFoundError):
            ormis.dask.read_logs(os.path.join(WORK, "nothing*.txt"))


if __name__ == "__main__":
    try:
        unittest.main(verbosity=2)
    finally:
        import shutil
        shutil.rmtree(WORK, ignore_errors=True)
