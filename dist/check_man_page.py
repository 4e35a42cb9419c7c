#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that a man page agrees with its program: the synopsis with the usage line of
--help, the options with the options --help lists (names and value placeholders), and the
version in the title line with --version. The program runs without a display: a window
program must answer --help and --version before it needs one.

Usage: check_man_page.py MANPAGE PROGRAM"""
import os
import re
import subprocess
import sys


def plain(roff):
    """The text of a line of roff source without its font changes and escapes."""
    text = re.sub(r"\\f[BIRP]", "", roff)
    text = text.replace("\\-", "-").replace("\\(em", "-")
    return re.sub(r"\s+", " ", text).strip()


def man_page(path):
    """(synopsis, options, version) of a man page source."""
    lines = open(path, encoding="utf-8").read().splitlines()
    title = next(l for l in lines if l.startswith(".TH "))
    version = re.search(r'"[^"]* ([0-9][0-9.]*)"', title).group(1)
    section, synopsis, options = None, [], []
    for i, line in enumerate(lines):
        if line.startswith(".SH "):
            section = line[4:].strip('"')
            continue
        if section == "SYNOPSIS" and line.strip():
            synopsis.append(plain(re.sub(r"^\.B ", "", line)))
        if section == "OPTIONS" and line == ".TP":
            options.append(plain(lines[i + 1]))
    return " ".join(synopsis), options, version


def run(program, option):
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    # A platform that needs a display: a window program that starts its GUI first aborts.
    env["QT_QPA_PLATFORM"] = "xcb"
    done = subprocess.run([program, option], env=env, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{program} {option} exited with {done.returncode}:\n{done.stderr}")
    return done.stdout


def help_text(program):
    """(usage, options) of --help: the usage line without its path, each option's names with
    their value placeholder, as the first column of the lines that start with a "-"."""
    text = run(program, "--help")
    usage = re.search(r"^Usage: (\S+)(.*)$", text, re.M)
    synopsis = os.path.basename(usage.group(1)) + usage.group(2).rstrip()
    options = []
    for line in text.splitlines():
        if re.match(r"^\s+-", line):
            options.append(re.split(r"\s{2,}", line.strip())[0])
    return synopsis, options


def main():
    page, program = sys.argv[1], sys.argv[2]
    man_synopsis, man_options, man_version = man_page(page)
    help_synopsis, help_options = help_text(program)
    problems = []
    if man_synopsis != help_synopsis:
        problems.append(f"synopsis '{man_synopsis}', --help says '{help_synopsis}'")
    for option in help_options:
        if option not in man_options:
            problems.append(f"--help lists '{option}', the page does not")
    for option in man_options:
        if option not in help_options:
            problems.append(f"the page lists '{option}', --help does not")
    version = run(program, "--version").split()[-1]
    if man_version != version:
        problems.append(f"page of version {man_version}, --version says {version}")
    if not help_options:
        problems.append("--help lists no options")
    for problem in problems:
        print(f"{page}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
