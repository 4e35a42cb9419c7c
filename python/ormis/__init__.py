# SPDX-License-Identifier: GPL-3.0-or-later
"""ORMIS-4 telemetry captures as pandas DataFrames and numpy arrays.

    >>> import ormis
    >>> df = ormis.read_log("pass1.txt")
    >>> df["Battery Voltage"].plot()

A capture's frames become one row each, with the values of the batch decoder's csv
format: one column per channel, a damaged or missing field as NaN, never as a number.
For archives too large for one machine, see ormis.dask.read_logs.
"""

import operator
import os

import numpy as np

from . import _ormis

__all__ = ["read_log", "read_problems", "decode", "CHANNELS"]

#: The channel columns, in the order of the csv format's header.
CHANNELS = tuple(_ormis.channel_columns())


def _path(name, source):
    """A path as the file system's bytes: str, bytes and os.PathLike are paths, as for open().
    A capture held in memory is decoded by decode(), which says so."""
    if isinstance(source, (str, bytes, os.PathLike)):
        return os.fsencode(source)
    raise TypeError(f"{name} takes a path (str, bytes or os.PathLike), not "
                    f"{type(source).__name__}; decode a capture held in memory with "
                    f"ormis.decode(data)")


def _content(data):
    """A capture's bytes for decode(): any bytes-like object, never a name."""
    if isinstance(data, (str, os.PathLike)):
        raise TypeError(f"decode takes a capture's bytes, not {type(data).__name__}; read a "
                        f"file with ormis.read_log(path)")
    return data


# Line and record numbers stay far below int64's end, so no count added to them wraps.
_LARGEST = 2**62


def _whole(name, value, least):
    """value as a whole number from least on, or the error named by the public argument."""
    try:
        value = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be a whole number, not {type(value).__name__}") from None
    if not least <= value <= _LARGEST:
        raise ValueError(f"{name} must be a whole number from {least} to {_LARGEST}, not {value}")
    return value


def _limit(max_records):
    return -1 if max_records is None else _whole("max_records", max_records, 0)


def _separator(decimal_separator):
    return "." if decimal_separator is None else decimal_separator


def _jobs(jobs):
    if jobs is None:
        return os.cpu_count() or 1
    return _whole("jobs", jobs, 1)


def _arrays(source, is_path, decimal_separator, max_records, first_line, first_record, jobs,
            **options):
    """(values, line, capture_time, problems) and the (lines, frames) counted on the way,
    of a path (as _path gives it) or of content. options: piece_bytes, offset and length (a
    window of the source), counts (its own)."""
    values, line, times, problems, count = _ormis.read_columns(
        source, is_path, _separator(decimal_separator), _limit(max_records),
        _whole("first_line", first_line, 1), _whole("first_record", first_record, 1),
        _jobs(jobs), **options)
    return (values, line, times.view("datetime64[ns]"), problems), count


def decode(data, *, first_line=1, first_record=1, decimal_separator=None, jobs=1,
           pandas=True):
    """Decode one piece of a capture, for engines that cut files themselves.

    data is bytes (or any bytes-like object; never a path: see read_log) that begin at a
    line start and end after a line end (or at the end of the capture). first_line is the number of the piece's first line in its capture and
    first_record the number its first frame becomes, both counted from 1: with the lines
    and frames of the pieces before it (see count_lines_and_frames), the rows carry the
    numbers of one reading of the whole capture.

    With pandas=True (the default) the result is the DataFrame read_log gives. With
    pandas=False it is a dict of plain numpy arrays: "values" (channels x rows, float64,
    NaN for damaged fields, channel i in row i, named by CHANNELS), "line", "record",
    "capture_time" (datetime64[ns], NaT where the line has none) and "problems".
    """
    (values, line, times, problems), _ = _arrays(_content(data), False, decimal_separator, None,
                                                 first_line, first_record, jobs)
    if pandas:
        return _frame(values, line, times, problems, first_record)
    record = np.arange(first_record, first_record + line.size, dtype=np.int64)
    return {"values": values, "line": line, "record": record, "capture_time": times,
            "problems": problems}


def count_lines_and_frames(data):
    """(lines, frames) of a piece that begins at a line start, counted as the decoder does.

    A piece that is followed by another must end after a line end; the counts of the
    pieces before one give its first_line and first_record for decode().
    """
    return _ormis.count_lines_and_frames(data)


def _frame(values, line, times, problems, first_record):
    import pandas as pd

    index = pd.RangeIndex(first_record, first_record + line.size, name="record")
    # values is channels x rows: its transpose is what pandas keeps as one block, uncopied.
    df = pd.DataFrame(values.T, columns=list(CHANNELS), index=index, copy=False)
    df.insert(0, "capture_time", times)
    df.insert(0, "line", line)
    df["problems"] = problems
    return df


def read_log(source, *, decimal_separator=None, max_records=None, limits=None, jobs=None):
    """Read a capture into a pandas DataFrame, one row per frame.

    source: a path (str, bytes or os.PathLike), as for open(); a capture held in memory is
        decoded by decode(). A pipe or a device is refused (ValueError): the file is read
        twice, once to cut it and once to decode it.
    decimal_separator: "." (the default) or ",", as the station wrote the decimal fields.
    max_records: keep only the first N records.
    limits: a limits file; it is checked here (ValueError with its line when it cannot be
        used), and read_problems lists the values outside it. Limits never change a value.
    jobs: threads that decode pieces of the capture at once (default: every core).

    Columns: "line" (the frame's line in the capture, from 1), "capture_time"
    (datetime64[ns] in UTC where the station wrote a timestamp, else NaT), one float64
    column per channel named as in the batch decoder's csv format, and "problems", the
    frame's count of damaged fields. A damaged or missing field is NaN. The index is the
    record number, from 1. The values equal the csv format's exactly.

    Raises FileNotFoundError (and other OSError) with the path, and ValueError for a
    decimal separator that reads no decimal field, a capture in UTF-16 or UTF-32 or a bad limits file.
    Nothing is printed. The GIL is released while decoding.
    """
    if limits is not None:
        _ormis.check_limits(_path("limits", limits))
    (values, line, times, problems), _ = _arrays(_path("read_log", source), True,
                                                 decimal_separator, max_records, 1, 1, jobs)
    return _frame(values, line, times, problems, 1)


def read_problems(source, *, decimal_separator=None, max_records=None, limits=None,
                  first_line=1, first_record=1):
    """The problem report of a capture as a pandas DataFrame, one row per problem.

    The rows and columns of the batch decoder's report in the csv format: "line",
    "record" (<NA> for a line that became no record), "channel" and "name" (<NA> for a
    problem of the whole line), "field" (the raw field, escaped to printable ASCII),
    "reason", and for a value outside the limits file given as limits: "level" ("red",
    "yellow"), "bound" ("low", "high") and "threshold".
    """
    import io

    import pandas as pd

    text = _ormis.problem_csv(
        _path("read_problems", source), True, _separator(decimal_separator),
        _limit(max_records), _whole("first_line", first_line, 1),
        _whole("first_record", first_record, 1),
        None if limits is None else _path("limits", limits))
    empty = [""]
    return pd.read_csv(
        io.StringIO(text), keep_default_na=False,
        na_values={"record": empty, "channel": empty, "name": empty, "level": empty,
                   "bound": empty, "threshold": empty},
        dtype={"line": "int64", "record": "Int64", "channel": "Int64", "name": object,
               "field": object, "reason": object, "level": object, "bound": object,
               "threshold": "float64"},
        float_precision="round_trip")
