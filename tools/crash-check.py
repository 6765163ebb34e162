#!/usr/bin/env python3
"""Kills the program (SIGKILL) at random moments of a diagnostic test and of a
re-presentation that starts afresh, starts it again on the same folder, and
checks the learner's records: every one whole, none lost, none only in the
work file. Prints the figures; exits 1 on any fault.

Usage: tools/crash-check.py [VELKORA_BINARY] [--kills N] [--budget SECONDS]
"""
import argparse
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

TODAY = b"2000-01-01"  # the headless host's wall clock
DATE = re.compile(rb"\d{4}-\d{2}-\d{2}")
PROBLEM = (764, 647)  # every record of the re-presentation: its answer is 7, 1, 1
RIGHT_ANSWER = "key 7 1 1"
WRONG_DIGIT = "key 0"  # the ones digit of 764 - 647 is 7


class Faults:
    def __init__(self):
        self.messages = []
        self.records = 0
        self.seen = {"a work file": 0, "a replacement being written": 0, "the completed ones dropped": 0}

    def add(self, case, message):
        self.messages.append(f"{case}: {message}")


def records_of(data):
    return [data[at:at + 14] for at in range(0, len(data) - len(data) % 14, 14)]


def problem_of(record):
    return struct.unpack("<hh", record[10:14])


def read(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return None


def whole(case, name, data, faults, drill_problems_only, torn_end_allowed=False):
    """Every record well formed; no partial record at the end unless allowed."""
    if len(data) % 14 and not torn_end_allowed:
        faults.add(case, f"{name} ends in a torn record ({len(data)} bytes)")
    for record in records_of(data):
        faults.records += 1
        minuend, subtrahend = problem_of(record)
        if not DATE.fullmatch(record[:10]):
            faults.add(case, f"{name} holds a record with the date {record[:10]!r}")
        if drill_problems_only and not 100 <= subtrahend < minuend <= 999:
            faults.add(case, f"{name} holds the problem {minuend} - {subtrahend}")


def run(binary, folder, script, kill_after=None):
    """Runs a script; with kill_after, kills the program that many seconds in. True when it was killed."""
    path = os.path.join(folder, "run.script")
    with open(path, "w") as file:
        file.write(script)
    program = subprocess.Popen([binary, "--headless", "--script", path], cwd=folder,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if kill_after is None:
        program.wait()
        return False
    try:
        program.wait(timeout=kill_after)
        return False
    except subprocess.TimeoutExpired:
        program.send_signal(signal.SIGKILL)
        program.wait()
        return True


def timed(binary, folder, script, prepare, runs=3):
    """The shortest of a few whole runs, each after prepare(): the first start on
    a cold disk cache, or a busy moment, can take several times as long, and a
    kill drawn beyond the end of the runs that follow would kill nothing."""
    seconds = []
    for _ in range(runs):
        prepare()
        start = time.monotonic()
        run(binary, folder, script)
        seconds.append(time.monotonic() - start)
    return min(seconds)


# The next start: the viewer opens the unnamed learner's files, as any user does.
NEXT_START = "idle\nkey GRPH+2\nidle\nkey RET\nidle\nkey RET\nidle\nkey GRPH+E\nidle\n"


def test_script(requests):
    """A diagnostic test with a tile request (always a record) after each problem shows."""
    return "idle\nkey GRPH+1\nidle\n" + "key RET\nidle\n" * requests + "key ESC\nidle\nkey GRPH+E\nidle\n"


def check_test(binary, folder, case, kill_after, requests, faults):
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    killed = run(binary, folder, test_script(requests), kill_after)
    before = read(os.path.join(folder, "HDATA")) or b""
    run(binary, folder, NEXT_START)
    after = read(os.path.join(folder, "HDATA")) or b""
    whole(case, "HDATA", after, faults, True)
    if after[:len(before) - len(before) % 14] != before[:len(before) - len(before) % 14]:
        faults.add(case, "the next start changed the records")
    if len(records_of(after)) > requests:
        faults.add(case, f"{len(records_of(after))} records for {requests} requests")
    if not killed and len(records_of(after)) != requests:
        faults.add(case, f"a whole run left {len(records_of(after))} records for {requests} requests")
    return killed


def old_records(count):
    """Records of earlier days, one problem throughout, told apart by their dates."""
    records = []
    for k in range(count):
        year, day = 1000 + k // 360, k % 360  # never the headless host's day
        records.append(b"%04d-%02d-%02d" % (year, day // 30 + 1, day % 30 + 1) + struct.pack("<hh", *PROBLEM))
    return records


def representation_script(answered):
    """Mode 0; each problem first gets a wrong digit (its record), then the right
    answer; ESC after the last one answered."""
    steps = ["idle", "key GRPH+3", "idle", "key 0", "idle", "key RET"]
    for _ in range(answered):
        steps += ["idle", WRONG_DIGIT, "idle", RIGHT_ANSWER]
    return "\n".join(steps) + "\nidle\nkey ESC\nidle\nkey GRPH+E\nidle\n"


def check_representation(binary, folder, case, kill_after, old, answered, faults):
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    with open(os.path.join(folder, "HDATA"), "wb") as file:
        file.write(b"".join(old))
    killed = run(binary, folder, representation_script(answered), kill_after)

    work = read(os.path.join(folder, "BAIKAI"))
    if killed:
        faults.seen["a work file"] += work is not None
        faults.seen["a replacement being written"] += os.path.exists(os.path.join(folder, ".HDATA.new"))
    run(binary, folder, NEXT_START)
    after = read(os.path.join(folder, "HDATA")) or b""
    whole(case, "HDATA", after, faults, True)
    if read(os.path.join(folder, "BAIKAI")) is not None:
        faults.add(case, "the work file is still there after the next start")
    records = records_of(after)
    originals = [r for r in records if r[:10] != TODAY]
    again = [r for r in records if r[:10] == TODAY]
    known = set(old)
    if any(r not in known for r in originals):
        faults.add(case, "a record that was never written")
    if len(set(originals)) != len(originals):
        faults.add(case, "an old record came back twice")
    # A problem is completed only after its wrong digit was written: at most
    # that many old records may have gone.
    if len(originals) < len(old) - len(again):
        faults.add(case, f"{len(old) - len(originals)} old records gone, only {len(again)} problems answered")
    if len(again) > min(answered, len(old)):
        faults.add(case, f"{len(again)} new records for {answered} wrong digits")
    if work is not None:
        # A copy cut short: never the only copy, so it may end anywhere.
        whole(case, "BAIKAI", work, faults, True, torn_end_allowed=True)
        held = [problem_of(r) for r in records]
        for record in records_of(work):
            if problem_of(record) not in held:
                faults.add(case, "a record only in the work file")
                break
    faults.seen["the completed ones dropped"] += killed and len(originals) < len(old)
    completed = min(answered, len(old))
    if not killed and (len(originals) != len(old) - completed or len(again) != completed):
        faults.add(case, f"a whole run left {len(originals)} old and {len(again)} new records")
    return killed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default="build/debug/velkora")
    parser.add_argument("--kills", type=int, default=120, help="kills in all, half of them in each activity")
    parser.add_argument("--budget", type=float, default=150, help="seconds after which no more runs start")
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    chance = random.Random(seed)
    faults = Faults()
    started = time.monotonic()
    folder = tempfile.mkdtemp(prefix="velkora-crash-")
    kills = {"test": 0, "representation": 0}
    runs = 0
    try:
        requests = 300
        old = old_records(100000)
        answered = 150

        def emptied():
            for name in os.listdir(folder):
                os.remove(os.path.join(folder, name))

        def with_old_records():
            emptied()
            with open(os.path.join(folder, "HDATA"), "wb") as file:
                file.write(b"".join(old))

        test_seconds = timed(binary, folder, test_script(requests), emptied)
        representation_seconds = timed(binary, folder, representation_script(answered), with_old_records)
        # A few whole runs, then kills: of the re-presentation's, a third in its
        # first tenth, where the copy runs, a third in its last, where the
        # completed records leave the file.
        check_test(binary, folder, "test, not killed", None, requests, faults)
        check_representation(binary, folder, "re-presentation, not killed", None, old, answered, faults)
        runs += 2
        while sum(kills.values()) < args.kills and time.monotonic() - started < args.budget:
            runs += 1
            if kills["test"] <= kills["representation"]:
                moment = chance.uniform(0, test_seconds)
                case = f"test killed at {moment:.3f} s"
                kills["test"] += check_test(binary, folder, case, moment, requests, faults)
            else:
                part = kills["representation"] % 3
                low, high = [(0, 0.1), (0.9, 1.0), (0, 1.0)][part]
                moment = chance.uniform(low * representation_seconds, high * representation_seconds)
                case = f"re-presentation killed at {moment:.3f} s"
                kills["representation"] += check_representation(binary, folder, case, moment, old, answered, faults)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    total = sum(kills.values())
    print(f"a whole test {test_seconds:.2f} s, a whole re-presentation {representation_seconds:.2f} s")
    print(f"crash check (seed {seed}): {total} kills ({kills['test']} in a test, {kills['representation']} in a "
          f"re-presentation of {len(old)} records) in {runs} runs, {faults.records} records checked, "
          f"{len(faults.messages)} faults, {time.monotonic() - started:.0f} s")
    print("  killed re-presentations left " + ", ".join(f"{n} times {what}" for what, n in faults.seen.items()))
    for message in faults.messages[:20]:
        print("  " + message)
    if faults.messages or total < min(args.kills, 50):
        sys.exit(1)


if __name__ == "__main__":
    main()
