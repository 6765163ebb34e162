#!/usr/bin/env python3
"""Kills the class server (SIGKILL) at random moments while tablets sync, two
tablets on each learner, starts it again on the same folder and port, and
checks every learner's files against a model once all is sent: each record
appended once unless a put-back took it, each log line once (a write of the
log holds one to three lines). The tablets
resend what was not answered 200, as the page does; their records hold every
byte value. Prints the figures; exits 1 on any fault.

Usage: tools/server-crash-check.py [VELKORA_SERVER_BINARY] [--kills N] [--budget SECONDS]
"""
import argparse
import collections
import http.client
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

LEARNERS = 4
TABLETS_PER_LEARNER = 2
HEADER = b"date,time,event,kind,mode,interval,problem,minuend,subtrahend,ms,column,typed,expected,judged,answer_mode,score,problems,wrong_digits,tile_requests"


def record(number):
    """A record no other write has: a day of 2024 and a problem from the number."""
    minuend = 100 + number % 900
    subtrahend = (number // 900) % (minuend + 1)
    day = 1 + (number // 90000) % 28
    return b"2024-06-%02d" % day + struct.pack("<HH", minuend, subtrahend)


def line(number):
    return b"2024-06-03,10:20:30,problem,test,,,%d,352,7,,,,,,,,,,\n" % number


class Server:
    def __init__(self, binary, data, page):
        self.binary, self.data, self.page = binary, data, page
        self.port = 0
        self.process = None

    def start(self):
        self.process = subprocess.Popen(
            [self.binary, "serve", "--data", self.data, "--listen", f"127.0.0.1:{self.port}", "--page", self.page],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            text = self.process.stdout.readline().decode()
            found = re.search(r"pupils open http://127\.0\.0\.1:(\d+)/", text)
            if found:
                self.port = int(found.group(1))
                threading.Thread(target=self.process.stdout.read, daemon=True).start()
                return
            if not text and self.process.poll() is not None:
                break
        raise RuntimeError("the server did not start")

    def kill(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()


class Tablet:
    """Keeps its writes until they are answered 200, as the page does."""

    def __init__(self, device, learner, model, numbers):
        self.device, self.learner, self.model, self.numbers = device, learner, model, numbers
        self.waiting = []  # (sequence, kind, name, data)
        self.next = 1
        self.sent = self.answered = self.refused = 0

    def add(self, kind, name, data):
        self.waiting.append((self.next, kind, name, data))
        self.next += 1

    def body(self):
        parts = [b"velkora-sync 1 " + self.device.encode() + b"\n"]
        for sequence, kind, name, data in self.waiting:
            parts.append(b"%d %s %d %d\n" % (sequence, kind, len(name), len(data)) + name + data)
        return b"".join(parts)

    def send(self, port):
        self.sent += 1
        try:
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=8)
            connection.request("POST", "/4b/api/sync", body=self.body(),
                               headers={"Content-Type": "application/octet-stream"})
            response = connection.getresponse()
            response.read()
            applied = int(response.getheader("X-Velkora-Applied") or 0)
            status = response.status
            connection.close()
        except (OSError, http.client.HTTPException):
            return False
        if status == 200:
            for sequence, kind, name, data in self.waiting:
                if sequence <= applied:
                    self.model.answered(kind, name, data)
            self.waiting = [write for write in self.waiting if write[0] > applied]
            self.answered += 1
            return True
        if status not in (503,):
            self.refused += 1
        return False

    def work(self, port_of, stop):
        rng = random.Random(self.device)
        name = b"HDATA" + self.learner
        log = b"HLOG" + self.learner + b".csv"
        while not stop.is_set() or self.waiting:
            if not stop.is_set() and len(self.waiting) < 4:
                choice = rng.random()
                known = self.model.present(name)
                if choice < 0.3 and known:
                    # A put-back of records this learner's tablets were answered for.
                    self.add(b"drop", name, b"".join(rng.sample(known, min(len(known), rng.randint(1, 3)))))
                elif choice < 0.5:
                    self.add(b"lines", log, b"".join(line(next(self.numbers)) for _ in range(rng.randint(1, 3))))
                else:
                    self.add(b"records", name, b"".join(record(next(self.numbers)) for _ in range(rng.randint(1, 2))))
            if not self.send(port_of()):
                time.sleep(rng.uniform(0, 0.1))  # the server is down: tried again, as the page does


class Model:
    """What the files must hold: records answered, less those a put-back answered took."""

    def __init__(self):
        self.lock = threading.Lock()
        self.records = collections.defaultdict(list)
        self.dropped = collections.defaultdict(set)
        self.lines = collections.defaultdict(list)

    def answered(self, kind, name, data):
        with self.lock:
            if kind == b"records":
                self.records[name] += [data[at:at + 14] for at in range(0, len(data), 14)]
            elif kind == b"drop":
                self.dropped[name] |= {data[at:at + 14] for at in range(0, len(data), 14)}
            else:
                self.lines[name] += [x + b"\n" for x in data.split(b"\n") if x]

    def present(self, name):
        with self.lock:
            return [r for r in self.records[name] if r not in self.dropped[name]]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default="build/sanitize/velkora-server")
    parser.add_argument("--kills", type=int, default=120)
    parser.add_argument("--budget", type=float, default=60)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="velkora-server-crash-")
    data, page = os.path.join(work, "data"), os.path.join(work, "page")
    os.makedirs(os.path.join(data, "4b"))
    os.makedirs(page)
    for name, text in (("index.html", "<html><head></head><body></body></html>"), ("index.js", ""), ("index.wasm", "")):
        with open(os.path.join(page, name), "w") as file:
            file.write(text)
    server = Server(os.path.abspath(args.binary), data, page)
    server.start()
    model = Model()
    numbers = iter(range(10 ** 9))
    number_lock = threading.Lock()

    class Numbers:
        def __next__(self):
            with number_lock:
                return next(numbers)

    tablets = [Tablet(f"crash-tablet-{l}-{t}-0123456789", b"P%d" % l, model, Numbers())
               for l in range(LEARNERS) for t in range(TABLETS_PER_LEARNER)]
    stop = threading.Event()
    threads = [threading.Thread(target=t.work, args=(lambda: server.port, stop)) for t in tablets]
    for thread in threads:
        thread.start()
    kills = 0
    start = time.monotonic()
    rng = random.Random(27)
    while kills < args.kills and time.monotonic() - start < args.budget:
        time.sleep(rng.uniform(0.02, 0.6))  # a random moment of the syncs
        server.kill()
        kills += 1
        server.start()
    stop.set()
    for thread in threads:
        thread.join(120)
    server.process.send_signal(signal.SIGTERM)
    server.process.wait()

    faults = []
    checked = 0
    for l in range(LEARNERS):
        learner = b"P%d" % l
        name, log = b"HDATA" + learner, b"HLOG" + learner + b".csv"
        with open(os.path.join(data, "4b", name.decode()), "rb") as file:
            held = file.read()
        have = collections.Counter(held[at:at + 14] for at in range(0, len(held), 14))
        want = collections.Counter(r for r in model.records[name] if r not in model.dropped[name])
        if len(held) % 14:
            faults.append(f"{name.decode()} ends in a torn record")
        for r in set(have) | set(want):
            checked += 1
            if have[r] != want[r]:
                faults.append(f"{name.decode()}: {problem(r)} {have[r]} times, answered {want[r]}")
        path = os.path.join(data, "4b", log.decode())
        lines = open(path, "rb").read().split(b"\n") if os.path.exists(path) else []
        have_lines = collections.Counter(x + b"\n" for x in lines[1:] if x)
        want_lines = collections.Counter(model.lines[log])
        if lines and lines[0] != HEADER:
            faults.append(f"{log.decode()} starts with {lines[0][:40]!r}")
        for x in set(have_lines) | set(want_lines):
            checked += 1
            if have_lines[x] != want_lines[x]:
                faults.append(f"{log.decode()}: {x.strip().decode()} {have_lines[x]} times, answered {want_lines[x]}")
    unsent = sum(len(t.waiting) for t in tablets)
    refused = sum(t.refused for t in tablets)
    if unsent:
        faults.append(f"{unsent} writes never answered")
    if refused:
        faults.append(f"{refused} syncs refused")
    print(f"server crash check: {kills} kills in {time.monotonic() - start:.0f} s, "
          f"{sum(t.sent for t in tablets)} syncs sent, {sum(t.answered for t in tablets)} answered 200, "
          f"{checked} records and lines checked, {len(faults)} wrong")
    for fault in faults[:20]:
        print("  " + fault)
    shutil.rmtree(work, ignore_errors=True)
    return 1 if faults else 0


def problem(r):
    return f"{r[:10].decode()} {struct.unpack('<HH', r[10:14])}"


if __name__ == "__main__":
    sys.exit(main())
