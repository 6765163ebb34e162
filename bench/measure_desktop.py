#!/usr/bin/env python3
"""Measures the window program as a user runs it, beside tuxmath, under Xvfb:
start to the first picture, CPU and wake-ups at rest at the menu and while a
test waits for a key, CPU in the question interval, the tile animations and the
fireworks, memory, threads at rest and while sound plays, and the wrong-digit
signal in the audio stream (its seconds of 2 kHz, and how soon after the key
the first bell is in the stream).

Needs: Xvfb, xdotool, tuxmath (Debian packages xvfb, xdotool, tuxmath);
pulseaudio for the run with a sound server (else SDL's disk driver alone).
Usage: bench/measure_desktop.py [BUILD_FOLDER]   (default build/release)
"""
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(TOP, "build", "release")
VELKORA = os.path.join(BUILD, "velkora")
FIRST_PICTURE = os.path.join(BUILD, "velkora_first_picture")
DISPLAY = ":57"
TICKS = os.sysconf("SC_CLK_TCK")


def sh(*args, **kw):
    return subprocess.run(list(args), check=False, capture_output=True, text=True, **kw)


def key(*keys):
    sh("xdotool", "key", "--delay", "30", *keys)
    return time.monotonic()


def focus_velkora():
    """Without a window manager the keys go to the window that has the focus."""
    time.sleep(2)
    sh("xdotool", "search", "--class", "velkora", "windowfocus")


def tasks(pid):
    try:
        return os.listdir("/proc/%d/task" % pid)
    except FileNotFoundError:
        return []


def switches(pid):
    total = {}
    for task in tasks(pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                total[task] = sum(int(line.split()[1]) for line in f if "ctxt_switches" in line)
        except FileNotFoundError:
            pass
    return total


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def rss_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS"):
                return int(line.split()[1]) / 1024
    return 0


def sample(pid, seconds):
    """CPU in per cent of a core and wake-ups a second (context switches of every thread)."""
    s0, c0, t0 = switches(pid), cpu_ticks(pid), time.monotonic()
    time.sleep(seconds)
    s1, c1, t1 = switches(pid), cpu_ticks(pid), time.monotonic()
    woke = sum(v - s0.get(k, 0) for k, v in s1.items())
    return 100.0 * (c1 - c0) / TICKS / (t1 - t0), woke / (t1 - t0)


class ThreadWatch(threading.Thread):
    """The most threads the process had, sampled every 20 ms."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.most, self.running = pid, 0, True

    def run(self):
        while self.running:
            self.most = max(self.most, len(tasks(self.pid)))
            time.sleep(0.02)


def first_picture(command, env, runs=5):
    times = []
    for _ in range(runs):
        out = sh(FIRST_PICTURE, *command, env=env).stdout
        if "after" in out:
            times.append(float(out.split("after")[1].split()[0]))
    return statistics.median(times) if times else float("nan")


def write_records(folder, count):
    """A wrong-answer file of the learner with no name: `count` times 532 - 217."""
    with open(os.path.join(folder, "HDATA"), "wb") as f:
        for _ in range(count):
            f.write(b"2025-01-15" + struct.pack("<hh", 532, 217))


def two_kilohertz_seconds(samples, rate):
    """Seconds of the signal in half-periods of a 2 kHz square wave (11 samples at 44.1 kHz)."""
    half = rate / 4000.0
    total, run, sign = 0, 0, 0
    for s in samples:
        now = 1 if s > 0 else (-1 if s < 0 else 0)
        if now == sign and now != 0:
            run += 1
            continue
        if abs(run - half) <= 1.5:
            total += run
        run, sign = (1 if now else 0), now
    return total / rate


def first_bell_sample(samples, rate, start=0):
    half = rate / 4000.0
    run, sign, begin = 0, 0, start
    for i in range(start, len(samples)):
        now = 1 if samples[i] > 0 else (-1 if samples[i] < 0 else 0)
        if now == sign and now != 0:
            run += 1
            continue
        if abs(run - half) <= 1.5:
            return begin
        run, sign, begin = (1 if now else 0), now, i
    return -1


def velkora_session(env, home, folder):
    """The menu, a test waiting for a key, then a re-presentation of three known
    problems: the tile animations, the question interval and the fireworks."""
    results = {}
    proc = subprocess.Popen([VELKORA, "--launcher"], env=env, cwd=folder)
    watch = ThreadWatch(proc.pid)
    watch.start()
    focus_velkora()
    time.sleep(8)
    results["threads at rest"] = len(tasks(proc.pid))
    results["RSS at the menu (MiB)"] = rss_mib(proc.pid)
    results["menu: CPU %, wake-ups/s"] = sample(proc.pid, 20)
    key("alt+1")
    time.sleep(8)
    results["test waiting for a key: CPU %, wake-ups/s"] = sample(proc.pid, 20)
    key("Escape")
    time.sleep(3)
    key("alt+3")
    time.sleep(1.5)
    key("1")
    time.sleep(1)
    key("Return")
    time.sleep(2)
    key("Return")  # the tile diagram, then the ones digit's borrowing
    time.sleep(1)
    key("5")
    results["tile animations: CPU %, wake-ups/s"] = sample(proc.pid, 3)
    time.sleep(6)
    key("1")
    time.sleep(6)
    key("3")
    time.sleep(12)
    key("5", "1", "3")
    time.sleep(1)
    results["question interval: CPU %, wake-ups/s"] = sample(proc.pid, 3.5)
    time.sleep(2)
    key("5", "1", "3")
    time.sleep(6.5)
    results["fireworks: CPU %, wake-ups/s"] = sample(proc.pid, 4)
    time.sleep(10)
    watch.running = False
    results["most threads (sound playing)"] = watch.most
    proc.terminate()
    proc.wait()
    return results


def bell_run(env, folder, capture):
    """A wrong ones digit of 532 - 217 and its 37 bells, caught in the audio stream."""
    write_records(folder, 1)
    proc = subprocess.Popen([VELKORA, "--data", folder], env=env, cwd=folder)
    focus_velkora()
    time.sleep(1)
    key("alt+3")
    time.sleep(1.5)
    key("1")
    time.sleep(1)
    key("Return")
    time.sleep(4)
    pressed = key("9")
    time.sleep(4)
    proc.terminate()
    proc.wait()
    return pressed


def main():
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit("measure_desktop: %s is needed (Debian package %s)" % (tool, tool.lower()))
    tuxmath = shutil.which("tuxmath") or "/usr/games/tuxmath"
    work = tempfile.mkdtemp(prefix="velkora-measure-")
    runtime = os.path.join(work, "run")
    os.mkdir(runtime, 0o700)
    home = os.path.join(work, "home")
    folder = os.path.join(home, "Velkora")
    os.makedirs(folder)
    env = dict(os.environ, DISPLAY=DISPLAY, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=home + "/.config")
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    xvfb = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "1366x768x24", "-nolisten", "tcp"],
                            stderr=subprocess.DEVNULL)
    time.sleep(1)
    pulse = None
    if shutil.which("pulseaudio"):
        sh("pulseaudio", "--daemonize=yes", "--exit-idle-time=-1", "-n", "--load=module-null-sink sink_name=capture",
           "--load=module-native-protocol-unix", env=env)
        pulse = True
        time.sleep(1)
    report = []
    try:
        report.append(("velkora: start to menu drawn (ms, median of 5)", first_picture([VELKORA, "--launcher"], env)))
        if os.path.exists(tuxmath):
            report.append(("tuxmath: start to first picture (ms, median of 5)", first_picture([tuxmath], env)))
        write_records(folder, 3)
        for name, value in velkora_session(env, home, folder).items():
            report.append(("velkora: " + name, value))
        # The audio stream as SDL's disk driver writes it, sample for sample.
        stream = os.path.join(work, "stream.raw")
        disk_env = dict(env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=stream, SDL_DISKAUDIODELAY="11")
        growth = []
        stop = threading.Event()

        def watch_file():
            while not stop.is_set():
                try:
                    growth.append((time.monotonic(), os.path.getsize(stream)))
                except FileNotFoundError:
                    pass
                time.sleep(0.001)

        watcher = threading.Thread(target=watch_file, daemon=True)
        watcher.start()
        pressed = bell_run(disk_env, folder, stream)
        stop.set()
        watcher.join()
        with open(stream, "rb") as f:
            data = f.read()
        samples = struct.unpack("<%df" % (len(data) // 4), data[: len(data) // 4 * 4])
        # Only what the stream held after the key, until the device closed.
        start_index = 0
        for t, size in growth:
            if t >= pressed:
                start_index = size // 4
                break
        bell = first_bell_sample(samples, 44100, max(0, start_index - 2048))
        report.append(("disk stream: 2 kHz in the wrong-digit signal (s)",
                       two_kilohertz_seconds(samples[max(0, start_index - 2048):], 44100)))
        if bell >= 0:
            written = next((t for t, size in growth if size >= (bell + 1) * 4), None)
            if written is not None:
                report.append(("disk stream: key to first bell sample written (ms)", (written - pressed) * 1000))
        if pulse:
            capture = os.path.join(work, "pulse.raw")
            rec = subprocess.Popen(["parec", "-d", "capture.monitor", "--format=float32le", "--rate=44100",
                                    "--channels=1", capture], env=env)
            time.sleep(0.5)
            bell_run(env, folder, capture)
            rec.terminate()
            rec.wait()
            with open(capture, "rb") as f:
                data = f.read()
            captured = struct.unpack("<%df" % (len(data) // 4), data[: len(data) // 4 * 4])
            report.append(("PulseAudio null sink: 2 kHz in the wrong-digit signal (s)",
                           two_kilohertz_seconds(captured, 44100)))
        if os.path.exists(tuxmath):
            proc = subprocess.Popen([tuxmath], env=env, cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(8)
            report.append(("tuxmath: RSS at its menu (MiB)", rss_mib(proc.pid)))
            report.append(("tuxmath: threads at its menu", len(tasks(proc.pid))))
            report.append(("tuxmath: menu: CPU %, wake-ups/s", sample(proc.pid, 20)))
            proc.terminate()
            proc.wait()
    finally:
        if pulse:
            sh("pulseaudio", "--kill", env=env)
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    for name, value in report:
        if isinstance(value, tuple):
            value = "%.3f %%, %.1f/s" % value
        elif isinstance(value, float):
            value = "%.2f" % value
        print("%-62s %s" % (name, value))


if __name__ == "__main__":
    main()
