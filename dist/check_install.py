#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Installs the build into a scratch prefix and checks what lands there: exactly the programs,
their compressed man pages, completions and copyright files, and for the viewer the desktop
entry, the icons and the metainfo, all naming one another correctly; and the Python package
where it is built, which Debian's python3 imports from there and decodes with.

Usage: check_install.py CMAKE BUILD_DIR SCRATCH_DIR APP_ID viewer|no-viewer [MODULE_FILE]"""
import os
import re
import shutil
import struct
import subprocess
import sys

PNG_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def program_files(program):
    return {f"bin/{program}", f"share/man/man1/{program}.1.gz",
            f"share/bash-completion/completions/{program}", f"share/doc/{program}/copyright"}


PYTHON_DIR = "lib/python3/dist-packages"


def expected_files(viewer, app_id, module):
    files = program_files("ormis-decode")
    if module:
        files |= {f"{PYTHON_DIR}/ormis/{name}" for name in ("__init__.py", "dask.py", module)}
        files.add("share/doc/python3-ormis/copyright")
    if viewer:
        files |= program_files("ormis-viewer")
        files |= {
            "share/applications/ormis-viewer.desktop",
            f"share/metainfo/{app_id}.metainfo.xml",
            "share/icons/hicolor/scalable/apps/ormis-viewer.svg",
        }
        files |= {f"share/icons/hicolor/{n}x{n}/apps/ormis-viewer.png" for n in PNG_SIZES}
    return files


GENERIC_TYPES = {"text/plain", "text/csv", "application/octet-stream", "text/*", "*/*"}


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def gzip_problems(path):
    """What keeps a gzip file from being the same bytes on every build: a stored file name
    or time stamp (gzip -n leaves both out)."""
    with open(path, "rb") as f:
        head = f.read(10)
    if head[:3] != b"\x1f\x8b\x08":
        return ["not gzip"]
    problems = []
    if head[3] & 0x08:
        problems.append("stores a file name")
    if head[4:8] != b"\0\0\0\0":
        problems.append("stores a time stamp")
    return problems


def desktop_entry(path):
    keys = {}
    for line in open(path, encoding="utf-8"):
        if "=" in line and not line.startswith("#"):
            key, value = line.rstrip("\n").split("=", 1)
            keys[key] = value
    return keys


def main():
    cmake, build, prefix, app_id, mode = sys.argv[1:6]
    viewer = mode == "viewer"
    module = os.path.basename(sys.argv[6]) if len(sys.argv) > 6 else None
    shutil.rmtree(prefix, ignore_errors=True)
    subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    installed = set()
    for top, _, names in os.walk(prefix):
        installed |= {os.path.relpath(os.path.join(top, n), prefix) for n in names}

    problems = []
    want = expected_files(viewer, app_id, module)
    problems += [f"missing: {f}" for f in sorted(want - installed)]
    problems += [f"not expected: {f}" for f in sorted(installed - want)]
    for program in ("ormis-decode", "ormis-viewer") if viewer else ("ormis-decode",):
        if not os.access(os.path.join(prefix, "bin", program), os.X_OK):
            problems.append(f"bin/{program} is not executable")
        page = os.path.join(prefix, f"share/man/man1/{program}.1.gz")
        if os.path.exists(page):
            problems += [f"{program}.1.gz {p}" for p in gzip_problems(page)]

    if module and not problems:
        env = dict(os.environ, PYTHONPATH=os.path.join(prefix, PYTHON_DIR))
        script = ("import ormis\n"
                  "df = ormis.decode(b'SYS ' + b' '.join([b'1.5'] * 29) + b'\\r\\n')\n"
                  "assert ormis.__file__.startswith(%r), ormis.__file__\n"
                  "assert df['Battery Voltage'].tolist() == [1.5]\n" % prefix)
        python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
        result = subprocess.run([python, "-c", script], env=env, capture_output=True, text=True)
        if result.returncode != 0:
            problems.append(f"the installed package does not decode: {result.stderr.strip()}")

    if viewer and not problems:
        icons = os.path.join(prefix, "share/icons/hicolor")
        for n in PNG_SIZES:
            got = png_size(os.path.join(icons, f"{n}x{n}/apps/ormis-viewer.png"))
            if got != (n, n):
                problems.append(f"{n}x{n} icon is {got}")
        entry = desktop_entry(os.path.join(prefix, "share/applications/ormis-viewer.desktop"))
        for key in ("Exec", "TryExec"):
            program = entry.get(key, "").split(" ")[0]
            if not os.path.exists(os.path.join(prefix, "bin", program)):
                problems.append(f"{key} names '{program}', not an installed program")
        if entry.get("Icon") != "ormis-viewer":
            problems.append(f"Icon is '{entry.get('Icon')}', the icons are ormis-viewer")
        # The viewer writes files beside what it opens: it may be offered under "Open with",
        # but a generic type would make it the default opener of every text file.
        for mime in entry.get("MimeType", "").split(";"):
            if mime in GENERIC_TYPES:
                problems.append(f"the desktop entry declares the generic type {mime}")
        metainfo = open(os.path.join(prefix, f"share/metainfo/{app_id}.metainfo.xml")).read()
        if f"<id>{app_id}</id>" not in metainfo:
            problems.append("the metainfo's id is not its file name")
        if '<launchable type="desktop-id">ormis-viewer.desktop</launchable>' not in metainfo:
            problems.append("the metainfo does not launch ormis-viewer.desktop")
        for mime in re.findall(r"<mediatype>([^<]*)</mediatype>", metainfo):
            if mime in GENERIC_TYPES:
                problems.append(f"the metainfo provides the generic type {mime}")
        for binary in re.findall(r"<binary>([^<]*)</binary>", metainfo):
            if not os.path.exists(os.path.join(prefix, "bin", binary)):
                problems.append(f"the metainfo provides '{binary}', which is not installed")

    for problem in problems:
        print(problem, file=sys.stderr)
    if not problems:
        shutil.rmtree(prefix)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
