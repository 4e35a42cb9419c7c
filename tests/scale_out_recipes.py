#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the README's recipes for decoding on many cores and machines, as written there, and
holds their outputs to plain runs of the decoder: GNU parallel --pipepart on one capture
(the joined pieces byte for byte one run), parallel over ssh hosts with --basefile and --trc
(through a stand-in ssh whose hosts are folders, so rsync really moves the files), and the
Slurm job array (through a stand-in sbatch that runs each task with Slurm's variables).
Without GNU parallel (or rsync, for the ssh recipe) those recipes are reported as not run.

usage: scale_out_recipes.py ORMIS_DECODE LOGGEN README
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

decode, loggen, readme = (os.path.abspath(a) for a in sys.argv[1:4])
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def recipe(marker):
    """The README's shell block that holds marker."""
    blocks = re.findall(r"^```sh\n(.*?)^```", open(readme, encoding="utf-8").read(),
                        re.M | re.S)
    found = [b for b in blocks if marker in b]
    if len(found) != 1:
        sys.exit(f"the README has {len(found)} shell blocks with {marker!r}, not one")
    return found[0]


def replaced(text, old, new):
    if old not in text:
        sys.exit(f"the README's recipe no longer holds {old!r}")
    return text.replace(old, new)


def one_run(args, stdin=None):
    return subprocess.run([decode] + args, input=stdin, capture_output=True, check=True).stdout


def make_passes(folder, count):
    os.makedirs(folder)
    for i in range(count):
        subprocess.run([loggen, "--frames", str(50 + 30 * i), "--noise", "1", "--malformed",
                        "3", "--seed", str(40 + i), "-o", f"{folder}/p{i}.txt"], check=True)


def write_script(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


# A stand-in for ssh: the host is a folder under $FAKE_HOSTS that serves as its home, and
# the command runs there as a remote shell would run it.
FAKE_SSH = r"""#!/bin/bash
while [ $# -gt 0 ]; do
  case $1 in
    -[bcDEeFIiJLlmOopQRSWw]) shift 2 ;;
    -*) shift ;;
    *) break ;;
  esac
done
host=$1
shift
[ "${1:-}" = -- ] && shift
echo "$host" >>"$FAKE_HOSTS/used"
mkdir -p "$FAKE_HOSTS/$host"
cd "$FAKE_HOSTS/$host" && HOME=$PWD exec bash -c "$*"
"""

# A stand-in for sbatch: runs each task of --array=FIRST-LAST in turn, as Slurm would on
# the nodes, with the task's variables set.
FAKE_SBATCH = r"""#!/bin/bash
range=${1#--array=}
script=$2
cpus=$(sed -n 's/^#SBATCH --cpus-per-task=//p' "$script")
status=0
for ((task = ${range%-*}; task <= ${range#*-}; task++)); do
  SLURM_ARRAY_TASK_ID=$task SLURM_CPUS_PER_TASK=$cpus bash "$script" 2>>tasks.err || status=1
done
exit $status
"""

with tempfile.TemporaryDirectory() as work:
    os.chdir(work)
    tools = os.path.join(work, "tools")
    os.mkdir(tools)
    env = dict(os.environ, PATH=os.pathsep.join([os.path.dirname(decode), tools,
                                                 os.environ["PATH"]]))

    if shutil.which("parallel"):
        # One capture cut into many pieces: a small block, so the capture is cut often.
        os.mkdir("one")
        subprocess.run([loggen, "--frames", "4000", "--noise", "1", "--malformed", "5",
                        "--seed", "9", "-o", "one/archive.txt"], check=True)
        text = replaced(recipe("--pipepart"), "--block 32M", "--block 32k")
        subprocess.run(["bash", "-e", "-c", text], cwd="one", env=env, check=True)
        whole = one_run(["--format", "csv", "-", "-o", "-"],
                        stdin=open("one/archive.txt", "rb").read())
        check(open("one/archive.csv", "rb").read() == whole,
              "parallel --pipepart: the joined pieces differ from one run")
        check(os.path.getsize("one/archive.txt") > 20 * 32 * 1024,
              "parallel --pipepart: the capture is too small to be cut many times")
    else:
        print("GNU parallel not installed: the --pipepart recipe is not run")

    if shutil.which("parallel") and shutil.which("rsync"):
        os.mkdir("ssh")
        make_passes("ssh/passes", 5)
        hosts = os.path.join(work, "hosts")
        os.mkdir(hosts)
        write_script(os.path.join(tools, "fake-ssh"), FAKE_SSH)
        text = replaced(recipe("--basefile"), "-S node1,node2,node3",
                        "--ssh fake-ssh -S node1,node2")
        # parallel wraps the remote command for the shell that $SHELL names, which a login
        # session always has; a bare environment (a chroot, env -i) would leave it unset.
        subprocess.run(["bash", "-e", "-c", text], cwd="ssh", check=True,
                       env=dict(env, FAKE_HOSTS=hosts, SHELL=env.get("SHELL", "/bin/bash")))
        for i in range(5):
            log = f"ssh/passes/p{i}.txt"
            got = f"ssh/passes/p{i}.csv"
            check(os.path.exists(got) and open(got, "rb").read() ==
                  one_run(["--format", "csv", log, "-o", "-"]),
                  f"ssh recipe: {got} is not the CSV of a plain run")
        used = set(open(os.path.join(hosts, "used")).read().split())
        check(used == {"node1", "node2"}, f"ssh recipe: hosts used: {sorted(used)}")
        left = [os.path.join(top, n) for top, _, names in os.walk(hosts) for n in names
                if n.endswith((".txt", ".csv"))]
        check(not left, f"ssh recipe: left on the hosts: {left}")
    else:
        print("GNU parallel or rsync not installed: the ssh recipe is not run")

    os.mkdir("slurm")
    make_passes("slurm/passes", 3)
    write_script(os.path.join(tools, "sbatch"), FAKE_SBATCH)
    write_script("slurm/decode-pass.sh", recipe("#SBATCH"))
    subprocess.run(["bash", "-e", "-c", recipe("sbatch --array")], cwd="slurm", env=env,
                   check=True)
    for i in range(3):
        log = f"slurm/passes/p{i}.txt"
        got = f"slurm/passes/p{i}.csv"
        check(os.path.exists(got) and open(got, "rb").read() ==
              one_run(["--format", "csv", log, "-o", "-"]),
              f"Slurm recipe: {got} is not the CSV of a plain run")
    # A task whose log cannot be read fails, and the array says so.
    with open("slurm/passes.list", "a") as f:
        f.write("passes/absent.txt\n")
    result = subprocess.run(["sbatch", "--array=4-4", "decode-pass.sh"], cwd="slurm", env=env)
    check(result.returncode != 0, "Slurm recipe: a task with a missing log succeeded")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
