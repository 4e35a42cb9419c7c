#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""ARCHITECTURE.md names the code: every file or folder it names in backticks exists, and
every type, function or other name of the code it names stands in a source file, so the map
cannot drift from the tree without this failing.

usage: architecture_names_test.py PROJECT_ROOT
"""
import glob
import os
import re
import sys

root = os.path.abspath(sys.argv[1])
text = open(os.path.join(root, "ARCHITECTURE.md"), encoding="utf-8").read()
sources = []
for folder in ("decoding", "presentation", "ui", "cli", "python", "tools", "tests", "bench",
               "fuzz", "dist", "scripts", "cmake"):
    for path in glob.glob(os.path.join(root, folder, "**", "*"), recursive=True):
        if os.path.isfile(path) and not path.endswith((".png", ".svg", ".txt")):
            sources.append(open(path, encoding="utf-8", errors="replace").read())
sources.append(open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8").read())
corpus = "\n".join(sources)

failures = []
checked = 0
for name in sorted(set(re.findall(r"`([^`\n]+)`", text))):
    if name.startswith("#") or name.startswith("build"):
        continue  # code quoted, or what a build makes
    if "/" in name or re.fullmatch(r"[\w.*-]+\.(h|cpp|md|py|sh|txt|json)", name):
        checked += 1
        if not glob.glob(os.path.join(root, name)):
            failures.append(f"no file or folder {name}")
        continue
    # A name of the code, maybe called or qualified: CsvText, FieldConversion::damaged(),
    # read_log(..., offset=, length=).
    identifier = re.match(r"([A-Za-z_][\w:]*)", name)
    if not identifier or not re.search(r"[A-Z_]|\(", name):
        continue  # a plain word or an expression, not a name of the code
    # A star stands for any part of a name: ForEach*Row, include_*.
    whole = re.match(r"[\w:*]+", name).group(0)
    for part in whole.split("::"):
        if not part:
            continue
        checked += 1
        pattern = r"\b" + r"\w*".join(re.escape(p) for p in part.split("*")) + r"\b"
        if not re.search(pattern, corpus):
            failures.append(f"{part} (from `{name}`) is nowhere in the code")

for failure in failures:
    print("FAILED:", failure, file=sys.stderr)
print(f"{checked} names checked, {len(failures)} failed")
sys.exit(1 if failures or checked < 40 else 0)
