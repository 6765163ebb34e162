#!/usr/bin/env python3
"""Measures what files that anyone who may write to a class folder could leave
there cost the program: the teacher's report over a log with a line of
10, 100 or 300 MB of commas, a log of 1 GB, a wrong-answer file of 2^24 + 1
records and a sparse one of 3 GB, the viewer over a sparse file of 700 MB,
the largest script the program takes, and a pipe and a link to /dev/zero as
the settings files. For each: the exit status, the wall time and the peak
memory (as /usr/bin/time -v tells them), and what the program said.

The fixtures take about 1.7 GB of disk, in a temporary folder removed at the
end (or in --keep DIR).

Usage: bench/hostile_files.py [--keep DIR] [BUILD_FOLDER]  (default build/release)
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HEADER = ("date,time,event,kind,mode,interval,problem,minuend,subtrahend,ms,column,typed,expected,"
          "judged,answer_mode,score,problems,wrong_digits,tile_requests\n")
RECORD = b"2024-05-30\xfc\x02\x87\x02"


def one_test():
    """A test of 99 problems as the drill logs it, each with a wrong first digit."""
    lines = ["2024-06-03,09:00:00,start,test,,5,,,,,,,,,,,,,\n"]
    for n in range(1, 100):
        p = f"{n},764,647"
        lines += [f"2024-06-03,09:00:01,problem,test,,,{p},,,,,,,,,,\n",
                  f"2024-06-03,09:00:02,key,test,,,{p},900,ones,3,7,wrong,normal,,,,\n",
                  f"2024-06-03,09:00:03,key,test,,,{p},1400,ones,7,7,right,normal,,,,\n",
                  f"2024-06-03,09:00:05,key,test,,,{p},2100,tens,1,1,right,normal,,,,\n",
                  f"2024-06-03,09:00:06,key,test,,,{p},2500,hundreds,1,1,right,normal,,,,\n"]
    lines.append("2024-06-03,09:10:00,end,test,,,,,,,,,,,,97,99,99,0\n")
    return "".join(lines).encode()


def make_fixtures(root):
    test = one_test()
    for name, commas in (("commas-10MB", 10 << 20), ("commas-100MB", 100 << 20), ("commas-300MB", 300 << 20)):
        os.makedirs(f"{root}/{name}")
        with open(f"{root}/{name}/HLOG1.csv", "wb") as f:
            f.write(HEADER.encode() + test)
            for _ in range(commas >> 20):
                f.write(b"," * (1 << 20))
            f.write(b"\n" + test)
    os.makedirs(f"{root}/log-1GB")
    with open(f"{root}/log-1GB/HLOG1.csv", "wb") as f:
        f.write(HEADER.encode())
        for _ in range((1 << 30) // len(test) + 1):
            f.write(test)
    os.makedirs(f"{root}/records-2^24+1")
    with open(f"{root}/records-2^24+1/HDATA1", "wb") as f:
        f.write(RECORD * ((1 << 24) + 1))
    os.makedirs(f"{root}/sparse-3GB")
    with open(f"{root}/sparse-3GB/HDATA1", "wb") as f:
        f.write(RECORD)
        f.truncate(3 << 30)
    os.makedirs(f"{root}/viewer-700MB")
    with open(f"{root}/viewer-700MB/HDATA", "wb") as f:
        f.write(RECORD)
        f.truncate(700 << 20)
    with open(f"{root}/viewer-700MB/view.script", "w") as f:
        f.write("idle\nkey GRPH+2\nidle\nkey RET\nidle\nkey SPACE\nidle\n")
    line = "key " + " ".join(["1"] * 1000) + "\n"
    with open(f"{root}/keys-4MB.script", "w") as f:
        f.write(line * ((4 << 20) // len(line)))
    with open(f"{root}/idle-63MB.script", "w") as f:
        f.write("idle\n" * ((63 << 20) // 5))
    os.makedirs(f"{root}/config/user/velkora")
    os.makedirs(f"{root}/config/school/velkora")
    os.mkfifo(f"{root}/config/user/velkora/settings.conf")
    os.symlink("/dev/zero", f"{root}/config/school/velkora/settings.conf")


def measure(label, command, cwd, env=None):
    run = subprocess.run(["/usr/bin/time", "-v"] + command, cwd=cwd, env=env, capture_output=True, text=True,
                         timeout=600)
    memory = re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr)
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", run.stderr)
    said = [line for line in run.stderr.splitlines() if line.startswith("velkora")]
    print(f"{label:16} status {run.returncode}  {wall.group(1) if wall else '?':>8}  "
          f"{int(memory.group(1)) / 1024 if memory else 0:7.1f} MiB")
    for line in said:
        print(f"{'':18}{line.replace(cwd + '/', '')}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--keep", help="make the fixtures in this folder and keep them")
    parser.add_argument("build", nargs="?", default="build/release")
    args = parser.parse_args()
    binary = os.path.abspath(os.path.join(args.build, "velkora"))
    if not os.access(binary, os.X_OK):
        sys.exit(f"no program at {binary}: build it first (./test.sh release)")
    root = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="velkora-hostile-")
    os.makedirs(root, exist_ok=True)
    try:
        make_fixtures(root)
        for folder in ("commas-10MB", "commas-100MB", "commas-300MB", "log-1GB", "records-2^24+1", "sparse-3GB"):
            measure(folder, [binary, "report", "--data", folder, "--out", f"{folder}.html"], root)
        measure("json 2^24+1", [binary, "report", "--json", "--data", "records-2^24+1", "--out", "r.json"], root)
        measure("viewer-700MB", [binary, "--headless", "--script", "view.script"], f"{root}/viewer-700MB")
        for script in ("keys-4MB.script", "idle-63MB.script"):
            measure(script, [binary, "--headless", "--script", script], root)
        env = dict(os.environ, XDG_CONFIG_HOME=f"{root}/config/user", XDG_CONFIG_DIRS=f"{root}/config/school")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        measure("settings", [binary], root, env)
    finally:
        if not args.keep:
            shutil.rmtree(root)


if __name__ == "__main__":
    main()
