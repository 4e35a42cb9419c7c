# SPDX-License-Identifier: GPL-3.0-or-later
"""Captures decoded in blocks on a Dask cluster.

    >>> from dask.distributed import Client
    >>> import ormis.dask
    >>> client = Client("tcp://scheduler-host:8786")
    >>> df = ormis.dask.read_logs("/shared/passes/*.txt")
    >>> df.to_csv("/shared/out/part-*.csv")

Each file is cut at line starts into blocks of about `blocksize` bytes. A first, cheap pass
counts the lines and frames of every block (read a piece at a time, nothing kept); it runs on
the workers when read_logs is called. Each block is then decoded on any worker, read again a
piece at a time, with the line and record numbers of one reading of its whole file.
The workers read the files themselves, so every worker must see them at the same path
(shared storage).
"""

import glob
import os

import dask
import dask.dataframe as dd
from dask.utils import parse_bytes

import ormis
from ormis import _ormis

__all__ = ["read_logs"]

_WINDOW = 1 << 16


def _line_start(f, pos, size):
    """The first line start at or after pos, by the decoder's own rule, read from the byte
    before pos on."""
    if pos <= 0:
        return 0
    at = pos - 1
    while at < size:
        f.seek(at)
        window = f.read(_WINDOW)
        if not window:
            break
        cut = _ormis.first_line_start(window)
        if cut is not None:
            return at + cut
        if at + len(window) >= size:
            break  # no line starts before the end (a CR last in the file ends its line)
        # A CR last in the window is settled by the byte after it: read again from there.
        at += max(len(window) - 1, 1)
    return size


def _block_range(f, start, end):
    """The bytes of the block from start to end, cut at line starts: (first, last)."""
    size = os.fstat(f.fileno()).st_size
    first = _line_start(f, start, size)
    last = _line_start(f, end, size) if end < size else size
    return first, max(first, last)


def _count_block(path, start, end):
    """The block's bytes, cut at line starts, and their (lines, frames)."""
    with open(path, "rb") as f:
        first, last = _block_range(f, start, end)
    return (first, last), _ormis.count_range(os.fsencode(path), first, last - first)


def _identity(path):
    """What tells a file apart from itself rewritten: the file, its size and when it and its
    metadata last changed (a rewrite in place changes both times, whatever it restores)."""
    st = os.stat(path)
    return (st.st_dev, st.st_ino, st.st_size, st.st_mtime_ns, st.st_ctime_ns)


def _check_unchanged(path, identity):
    if _identity(path) != tuple(identity):
        raise ValueError(f"{path}: the capture changed while it was read")


def _decode_block(path, identity, window, before, count, decimal_separator, jobs):
    """ormis.decode of the block's bytes, told their count so as to read them once. Read
    from the file a piece of 1 MiB at a time, which stays in the cache from its reading to its
    decoding: a copy of the whole block in fresh memory costs about half as much again as
    decoding it. The file must be the one that was counted, unchanged, before and after."""
    _check_unchanged(path, identity)
    lines, records = before
    first, last = window
    arrays, found = ormis._arrays(os.fsencode(path), True, decimal_separator, None, lines + 1,
                                  records + 1, jobs,
                                  offset=first, length=last - first,
                                  counts=count if jobs == 1 else None, reuse=True,
                                  piece_bytes=1 << 20)
    _check_unchanged(path, identity)
    if tuple(found) != tuple(count):
        raise ValueError(f"{path}: the capture changed while it was read")
    return ormis._frame(*arrays, records + 1)


def _paths(paths_or_glob):
    if isinstance(paths_or_glob, (str, os.PathLike)):
        name = os.fspath(paths_or_glob)
        if glob.has_magic(name):
            found = sorted(glob.glob(name))
            if not found:
                raise FileNotFoundError(2, "no file matches", name)
            return found
        paths_or_glob = [name]
    paths = [os.fspath(p) for p in paths_or_glob]
    for p in paths:
        if not os.path.isfile(p):
            raise FileNotFoundError(2, "No such file", p)
    return paths


def _meta():
    return ormis.decode(b"")


def read_logs(paths_or_glob, blocksize="64 MiB", *, decimal_separator=None, jobs=1):
    """Read captures into a dask DataFrame, decoded in blocks on the workers.

    paths_or_glob: a path, a glob pattern ("/shared/passes/*.txt", in sorted order) or a
        list of paths. Workers open the files by these paths.
    blocksize: bytes per block ("64 MiB", or a number); blocks are cut at line starts.
    decimal_separator: "." (the default) or ",".
    jobs: threads per block on a worker (default 1: a worker runs a block per thread).

    The result equals the concatenated ormis.read_log() of each file, row for row:
    the same columns, values, "line" numbers and record numbers (the index) of each
    whole file, damaged frames included. One file's blocks are its partitions, in order.
    The blocks are counted when read_logs is called, by the current scheduler (the workers
    of a distributed client); they are decoded when the result is computed. A worker keeps
    up to 256 MiB of the memory of blocks it has let go, for the blocks it decodes next.
    A file that changes after read_logs is called (rewritten, grown or replaced) fails the
    computation with ValueError "the capture changed while it was read": call it again.
    """
    size = parse_bytes(blocksize) if isinstance(blocksize, str) else int(blocksize)
    if size < 1:
        raise ValueError(f"blocksize must be positive, not {blocksize!r}")
    blocks = []
    identities = {}
    for path in _paths(paths_or_glob):
        identities[path] = identity = _identity(path)
        length = identity[2]
        token = dask.base.tokenize(path, identity, size, decimal_separator)
        starts = list(range(0, length, size)) or [0]
        blocks += [(path, start, min(start + size, length), f"{token}-{i}")
                   for i, start in enumerate(starts)]
    # Counted now, so that every block's decoding is a task without inputs: tasks that waited
    # for a chain of counts went all to the worker that held its end.
    counts = dask.compute(*[dask.delayed(_count_block, pure=True)(
        path, start, end, dask_key_name=f"ormis-count-{key}") for path, start, end, key in blocks])
    for path, identity in identities.items():
        _check_unchanged(path, identity)
    parts = []
    before = (0, 0)
    for (path, start, end, key), (window, count) in zip(blocks, counts):
        if start == 0:
            before = (0, 0)
        parts.append(dask.delayed(_decode_block, pure=True)(
            path, identities[path], window, before, count, decimal_separator, jobs,
            dask_key_name=f"ormis-decode-{key}"))
        before = (before[0] + count[0], before[1] + count[1])
    return dd.from_delayed(parts, meta=_meta(), verify_meta=False)
