#!/usr/bin/env python3
"""Measures the window program as a user runs it, beside tuxmath, in one run
under Xvfb: start to the first picture, CPU and wake-ups at rest at the menu
and while a test waits for a key, CPU in the tile animations, the question
interval and the fireworks, memory, threads at rest and while sound plays, and
the wrong-digit signal in the audio stream (its seconds of 2 kHz, and how soon
after the key its first bell sounds).

Keys are sent with the X server's XTEST extension to the window given the
focus, and each one is checked: the window's picture must change after it, or
the run stops and says which key did not arrive. --shots DIR keeps a PNG of
the window after every key.

The sound is caught twice: as it leaves a PulseAudio server (a null sink whose
monitor parec records, with the time every block arrived), and as SDL renders
it (its disk driver, with the time every block was written).

Usage: bench/measure_desktop.py [--shots DIR] [BUILD_FOLDER]  (default build/release)
Build first with ./test.sh release. Installs the Debian packages it needs
when run as root (tools/ensure-packages.sh).
"""
import ctypes
import hashlib
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PACKAGES = ["xvfb", "libx11-6", "libxtst6", "pulseaudio", "pulseaudio-utils", "tuxmath"]
RATE = 44100
# A 2 kHz square wave changes sign every 11.025 samples at 44.1 kHz.
BELL_HALF_PERIOD = RATE / 4000.0


TARGETS = {
    "start to menu drawn (ms, median of 5)": "< 60",
    "threads at rest": "1",
    "RSS at the menu (MiB)": "<= 14",
    "menu": "<= 0.05 %, <= 2/s",
    "test waiting for a key": "<= 0.05 %, <= 2/s",
    "tile animations": "<= 3 %",
    "question interval": "<= 0.3 %",
    "fireworks": "<= 3 %",
    "threads while sound plays": "<= 2",
    "2 kHz in the wrong-digit signal (s)": ">= 1.8",
    "key to first bell sample arrived (ms)": "<= 30",
}


def sh(*args, **kw):
    return subprocess.run(list(args), check=False, capture_output=True, text=True, **kw)


# --- The display: windows, focus, keys and pictures through Xlib and XTEST ---


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XClassHint(ctypes.Structure):
    _fields_ = [("res_name", ctypes.c_void_p), ("res_class", ctypes.c_void_p)]


class Display:
    MODIFIERS = {"alt": "Alt_L", "shift": "Shift_L", "ctrl": "Control_L"}

    def __init__(self, name, seconds=10):
        self.x = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.dpy = None
        deadline = time.monotonic() + seconds
        while not self.dpy and time.monotonic() < deadline:
            self.dpy = self.x.XOpenDisplay(name.encode())
            if not self.dpy:
                time.sleep(0.05)
        if not self.dpy:
            sys.exit("measure_desktop: the virtual display %s did not open" % name)
        self.dpy = ctypes.c_void_p(self.dpy)
        self.root = self.x.XDefaultRootWindow(self.dpy)
        # A request on a window that is not shown yet fails; Xlib would end the
        # script for it, so it is only ignored (and the request tried again).
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.ignore_errors = handler_type(lambda display, event: 0)
        self.x.XSetErrorHandler(self.ignore_errors)

    def windows(self):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.dpy, ctypes.c_ulong(self.root), ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return []
        found = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        return found

    def window_class(self, window):
        hint = XClassHint()
        if not self.x.XGetClassHint(self.dpy, ctypes.c_ulong(window), ctypes.byref(hint)):
            return ""
        name = ctypes.string_at(hint.res_class).decode() if hint.res_class else ""
        for text in (hint.res_name, hint.res_class):
            if text:
                self.x.XFree(ctypes.c_void_p(text))
        return name

    def find_window(self, window_class, seconds=10):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            for window in self.windows():
                if self.window_class(window).lower() == window_class and self.size(window)[0] > 1:
                    return window
            time.sleep(0.02)
        raise RuntimeError("no window of class %s appeared" % window_class)

    def size(self, window):
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        if not self.x.XGetGeometry(self.dpy, ctypes.c_ulong(window), ctypes.byref(root), ctypes.byref(x),
                                   ctypes.byref(y), ctypes.byref(w), ctypes.byref(h), ctypes.byref(border),
                                   ctypes.byref(depth)):
            return 0, 0
        return w.value, h.value

    def focus(self, window, seconds=5):
        """Gives the window the keyboard once it is shown."""
        focused, revert = ctypes.c_ulong(), ctypes.c_int()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.x.XSetInputFocus(self.dpy, ctypes.c_ulong(window), 1, 0)  # RevertToPointerRoot, CurrentTime
            self.x.XSync(self.dpy, 0)
            self.x.XGetInputFocus(self.dpy, ctypes.byref(focused), ctypes.byref(revert))
            if focused.value == window:
                return
            time.sleep(0.02)
        raise RuntimeError("the window did not take the keyboard")

    def keycode(self, name):
        keysym = self.x.XStringToKeysym(self.MODIFIERS.get(name, name).encode())
        code = self.x.XKeysymToKeycode(self.dpy, ctypes.c_ulong(keysym))
        if not code:
            raise RuntimeError("no key for %s" % name)
        return code

    def press(self, combo):
        """Presses and releases a key such as "9", "Return" or "alt+3"; returns
        the time at which the key went down."""
        codes = [self.keycode(part) for part in combo.split("+")]
        for code in codes[:-1]:
            self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.x.XSync(self.dpy, 0)
        pressed = time.monotonic()
        self.xtst.XTestFakeKeyEvent(self.dpy, codes[-1], 1, 0)
        self.x.XFlush(self.dpy)
        self.xtst.XTestFakeKeyEvent(self.dpy, codes[-1], 0, 30)
        for code in reversed(codes[:-1]):
            self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x.XSync(self.dpy, 0)
        return pressed

    def picture(self, window):
        """The window's pixels as (width, height, 32-bit BGRX bytes)."""
        w, h = self.size(window)
        image = self.x.XGetImage(self.dpy, ctypes.c_ulong(window), 0, 0, w, h, ctypes.c_ulong(0xFFFFFFFF), 2)
        if not image:
            return w, h, b""
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * h)
        stride = image.contents.bytes_per_line
        self.x.XDestroyImage(image)
        if stride != w * 4:
            data = b"".join(data[y * stride:y * stride + w * 4] for y in range(h))
        return w, h, data

    def digest(self, window):
        return hashlib.md5(self.picture(window)[2]).digest()


def write_png(path, width, height, bgrx):
    rgb = bytearray(width * height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = bgrx[2::4], bgrx[1::4], bgrx[0::4]
    rows = b"".join(b"\0" + bytes(rgb[y * width * 3:(y + 1) * width * 3]) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


class Window:
    """The program's window: keys that must visibly arrive, and its pictures."""

    def __init__(self, display, shots, name):
        self.display, self.shots, self.name, self.count = display, shots, name, 0
        self.id = display.find_window("velkora")
        display.focus(self.id)

    def key(self, combo, seconds=3.0):
        """Sends a key and waits until the picture has changed; returns the
        time the key went down."""
        before = self.display.digest(self.id)
        pressed = self.display.press(combo)
        deadline = pressed + seconds
        while self.display.digest(self.id) == before:
            if time.monotonic() > deadline:
                raise RuntimeError("the key %s did not reach the window (its picture did not change)" % combo)
            time.sleep(0.01)
        return pressed

    def shot(self, what):
        if not self.shots:
            return
        self.count += 1
        w, h, data = self.display.picture(self.id)
        write_png(os.path.join(self.shots, "%s-%02d-%s.png" % (self.name, self.count, what)), w, h, data)


# --- The process: CPU, wake-ups, threads, memory ---


def tasks(pid):
    try:
        return os.listdir("/proc/%d/task" % pid)
    except FileNotFoundError:
        return []


def task_counters(pid):
    """Per thread: nanoseconds on a CPU, and voluntary context switches (each
    one a sleep, so a wake-up after it)."""
    counters = {}
    for task in tasks(pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                ns = int(f.read().split()[0])
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                woke = next(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches"))
            counters[task] = (ns, woke)
        except (FileNotFoundError, ProcessLookupError, StopIteration):
            pass
    return counters


class Usage:
    def __init__(self, cpu, wakeups, threads):
        self.cpu, self.wakeups, self.threads = cpu, wakeups, threads

    def __str__(self):
        return "%.3f %% CPU, %.1f wake-ups/s" % (self.cpu, self.wakeups)


def usage(pid, seconds, step=0.05):
    """CPU in per cent of a core, wake-ups a second and the most threads over
    `seconds`; threads are read every `step`, so that one that ends in between
    still counts with what it did until then."""
    first = task_counters(pid)
    last = dict(first)
    most = len(first)
    start = time.monotonic()
    end = start + seconds
    while True:
        now = time.monotonic()
        if now >= end:
            break
        time.sleep(min(step, end - now))
        seen = task_counters(pid)
        most = max(most, len(seen))
        last.update(seen)
    elapsed = time.monotonic() - start
    ns = sum(v[0] - first.get(k, (0, 0))[0] for k, v in last.items())
    woke = sum(v[1] - first.get(k, (0, 0))[1] for k, v in last.items())
    return Usage(100.0 * ns / 1e9 / elapsed, woke / elapsed, most)


def combined(parts):
    total = sum(p[1] for p in parts)
    return Usage(sum(u.cpu * s for u, s in parts) / total, sum(u.wakeups * s for u, s in parts) / total,
                 max(u.threads for u, _ in parts))


def rss_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS"):
                return int(line.split()[1]) / 1024
    return float("nan")


def wait_for_threads(pid, count, seconds):
    deadline = time.monotonic() + seconds
    while len(tasks(pid)) != count:
        if time.monotonic() > deadline:
            raise RuntimeError("the program kept %d threads, not %d" % (len(tasks(pid)), count))
        time.sleep(0.02)


def first_picture(tool, command, env, runs=5):
    times = []
    for _ in range(runs):
        out = sh(tool, *command, env=env).stdout
        if "after" in out:
            times.append(float(out.split("after")[1].split()[0]))
    return statistics.median(times) if times else float("nan")


def write_records(folder, count):
    """A wrong-answer file of the learner with no name: `count` times 532 - 217."""
    with open(os.path.join(folder, "HDATA"), "wb") as f:
        for _ in range(count):
            f.write(b"2025-01-15" + struct.pack("<hh", 532, 217))


# --- The sound: 2 kHz in a stream of float samples ---


def sign_runs(samples):
    """(first sample, length) of every run of samples of one sign; silence ends a run."""
    runs, start, sign = [], 0, 0
    for i, s in enumerate(samples):
        now = (s > 0) - (s < 0)
        if now != sign:
            if sign:
                runs.append((start, i - start))
            start, sign = i, now
    if sign:
        runs.append((start, len(samples) - start))
    return runs


def bells(samples):
    """The stretches where a 2 kHz square wave sounds, as (first sample, last
    sample + 1): runs of 11 or 12 samples, one after the other."""
    stretches = []
    for start, length in sign_runs(samples):
        if abs(length - BELL_HALF_PERIOD) > 1.5:
            continue
        if stretches and start - stretches[-1][1] <= 1:
            stretches[-1][1] = start + length
        else:
            stretches.append([start, start + length])
    return stretches


def low_tone_start(samples, after, frequency=98):
    half = RATE / frequency / 2
    for start, length in sign_runs(samples[after:]):
        if abs(length - half) <= 3:
            return after + start
    return -1


class TimedCapture:
    """A stream of float samples that grows while it plays, with the time at
    which each part of it arrived: from a pipe (parec) or a file (SDL's disk
    driver) that is read as it grows."""

    def __init__(self):
        self.arrivals = []  # (time, bytes so far)
        self.data = bytearray()
        self.done = threading.Event()

    def read_pipe(self, pipe):
        def run():
            while True:
                block = os.read(pipe.fileno(), 65536)
                if not block:
                    break
                self.data += block
                self.arrivals.append((time.monotonic(), len(self.data)))
            self.done.set()

        threading.Thread(target=run, daemon=True).start()

    def follow_file(self, path, stop):
        """The driver makes the file anew each time the device opens: the
        capture then starts again with it."""

        def run():
            handle = None
            while not stop.is_set():
                if handle is None and os.path.exists(path):
                    handle = open(path, "rb")
                if handle:
                    if os.fstat(handle.fileno()).st_size < handle.tell():
                        handle.seek(0)
                        self.data, self.arrivals = bytearray(), []
                    block = handle.read()
                    if block:
                        self.data += block
                        self.arrivals.append((time.monotonic(), len(self.data)))
                        continue
                time.sleep(0.0005)
            if handle:
                self.data += handle.read()
                handle.close()
            self.done.set()

        threading.Thread(target=run, daemon=True).start()

    def samples(self):
        n = len(self.data) // 4
        return struct.unpack("<%df" % n, bytes(self.data[:n * 4]))

    def sample_at(self, moment):
        """The first sample that arrived after `moment`."""
        for t, size in self.arrivals:
            if t >= moment:
                return size // 4
        return len(self.data) // 4

    def arrival(self, sample):
        for t, size in self.arrivals:
            if size >= (sample + 1) * 4:
                return t
        return float("nan")


def analyse_signal(capture, pressed, name):
    """The wrong-digit signal in a capture: its seconds of 2 kHz from the key
    to the low tone after the bells, the bells' stretches, and the time from
    the key to the arrival of its first bell sample."""
    samples = capture.samples()
    begin = max(0, capture.sample_at(pressed) - RATE // 10)
    stretches = [s for s in bells(samples[begin:begin + 4 * RATE])]
    stretches = [(a + begin, b + begin) for a, b in stretches]
    report = {}
    if not stretches:
        report[name + ": 2 kHz after the key (s)"] = 0.0
        return report
    tone = low_tone_start(samples, stretches[0][0])
    signal = [s for s in stretches if tone < 0 or s[0] < tone + RATE // 2]
    report[name + ": 2 kHz in the wrong-digit signal (s)"] = sum(b - a for a, b in signal) / RATE
    report[name + ": its stretches of 2 kHz (longest, shortest in s)"] = "%d (%.3f, %.3f)" % (
        len(signal), max(b - a for a, b in signal) / RATE, min(b - a for a, b in signal) / RATE)
    report[name + ": the 98 Hz tone after the bells"] = "yes" if tone >= 0 else "no"
    report[name + ": key to first bell sample arrived (ms)"] = (capture.arrival(signal[0][0]) - pressed) * 1000
    return report


# --- The runs ---


def velkora_session(velkora, display, env, folder, shots):
    """The menu, a test waiting for a key, then a re-presentation of three known
    problems: the tile animations, the question interval and the fireworks."""
    results = {}
    write_records(folder, 3)
    proc = subprocess.Popen([velkora, "--launcher"], env=env, cwd=folder, stderr=subprocess.DEVNULL)
    try:
        window = Window(display, shots, "velkora")
        time.sleep(8)  # the opening tune ends, the sound device closes
        window.shot("menu")
        wait_for_threads(proc.pid, 1, 5)
        results["threads at rest"] = len(tasks(proc.pid))
        results["RSS at the menu (MiB)"] = rss_mib(proc.pid)
        results["menu"] = usage(proc.pid, 20)
        window.key("alt+1")
        time.sleep(6)
        window.shot("test-waiting")
        results["test waiting for a key"] = usage(proc.pid, 20)
        window.key("Escape")
        time.sleep(2)
        window.key("alt+3")
        time.sleep(1)
        window.key("1")
        time.sleep(1)
        window.key("Return")
        time.sleep(2)
        window.key("Return")  # the tile diagram
        time.sleep(1)
        window.shot("tiles")
        # The three animations of 532 - 217: the ones borrow, the tens, the hundreds.
        window.key("5")
        ones = usage(proc.pid, 1.8)
        time.sleep(3)
        window.shot("ones")
        window.key("1")
        tens = usage(proc.pid, 1.0)
        time.sleep(3)
        window.key("3")
        hundreds = usage(proc.pid, 2.2)
        window.shot("hundreds")
        results["tile animations"] = combined([(ones, 1.8), (tens, 1.0), (hundreds, 2.2)])
        time.sleep(7)
        # The question interval: the answer's signal and tones, the sound
        # device closing after them, then only time going by until 5.5 s.
        for digit in "513":
            window.key(digit)
        time.sleep(0.6)
        window.shot("interval")
        with_sound = usage(proc.pid, 1.4)
        wait_for_threads(proc.pid, 1, 1)
        after_sound = usage(proc.pid, 3.2)
        results["question interval"] = combined([(with_sound, 1.4), (after_sound, 3.2)])
        results["question interval, its sound over"] = after_sound
        time.sleep(1.0)
        for digit in "513":
            window.key(digit)
        time.sleep(6)
        window.shot("fireworks")
        results["fireworks"] = usage(proc.pid, 8.0)
    finally:
        proc.terminate()
        proc.wait()
    return results


def bell_run(velkora, display, env, folder, shots, name):
    """A wrong ones digit of 532 - 217 and its 37 bells, with the sound device
    closed at the key. Returns the time the key went down, and the usage while
    the signal sounds."""
    write_records(folder, 1)
    proc = subprocess.Popen([velkora, "--data", folder], env=env, cwd=folder, stderr=subprocess.DEVNULL)
    try:
        window = Window(display, shots, name)
        time.sleep(1)
        window.key("alt+3")
        time.sleep(1)
        window.key("1")
        time.sleep(1)
        window.key("Return")
        wait_for_threads(proc.pid, 1, 10)
        time.sleep(1)
        pressed = window.key("9")
        sounding = usage(proc.pid, 1.9)
        window.shot("wrong-digit")
        time.sleep(2.5)
    finally:
        proc.terminate()
        proc.wait()
    return pressed, sounding


def tuxmath_run(tuxmath, display, env, home):
    proc = subprocess.Popen([tuxmath], env=env, cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        display.find_window("tuxmath", 30)
        time.sleep(8)
        return {"RSS at the menu (MiB)": rss_mib(proc.pid), "threads at rest": len(tasks(proc.pid)),
                "menu": usage(proc.pid, 20)}
    finally:
        proc.terminate()
        proc.wait()


def start_pulse(env):
    sh("pulseaudio", "--kill", env=env)
    sh("pulseaudio", "--daemonize=yes", "--exit-idle-time=-1", "-n", "--load=module-null-sink sink_name=capture",
       "--load=module-native-protocol-unix", env=env)
    for _ in range(100):
        if sh("pactl", "info", env=env).returncode == 0:
            return True
        time.sleep(0.05)
    return False


def main():
    args = sys.argv[1:]
    shots = None
    if args[:1] == ["--shots"]:
        shots = os.path.abspath(args[1])
        os.makedirs(shots, exist_ok=True)
        args = args[2:]
    build = os.path.abspath(args[0]) if args else os.path.join(TOP, "build", "release")
    velkora = os.path.join(build, "velkora")
    first_picture_tool = os.path.join(build, "velkora_first_picture")
    for path in (velkora, first_picture_tool):
        if not os.path.exists(path):
            sys.exit("measure_desktop: %s is missing; build it with ./test.sh release" % path)
    if subprocess.run([os.path.join(TOP, "tools", "ensure-packages.sh")] + PACKAGES).returncode != 0:
        sys.exit(1)
    tuxmath = shutil.which("tuxmath") or "/usr/games/tuxmath"

    work = tempfile.mkdtemp(prefix="velkora-measure-")
    runtime = os.path.join(work, "run")
    os.mkdir(runtime, 0o700)
    home = os.path.join(work, "home")
    folder = os.path.join(home, "Velkora")
    os.makedirs(folder)
    # Xvfb takes a display number that is free and says which.
    number_out, number_in = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(number_in), "-screen", "0", "1366x768x24", "-nolisten", "tcp"],
                            pass_fds=(number_in,), stderr=subprocess.DEVNULL)
    os.close(number_in)
    with os.fdopen(number_out) as numbers:
        display_name = ":" + numbers.readline().strip()
    env = dict(os.environ, DISPLAY=display_name, HOME=home, XDG_RUNTIME_DIR=runtime,
               XDG_CONFIG_HOME=home + "/.config")
    for name in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER", "PULSE_SERVER"):
        env.pop(name, None)
    velkora_figures, tuxmath_figures, sound = {}, {}, {}
    try:
        display = Display(display_name)
        if not start_pulse(env):
            sys.exit("measure_desktop: the PulseAudio server did not start")
        velkora_figures["start to menu drawn (ms, median of 5)"] = first_picture(
            first_picture_tool, [velkora, "--launcher"], env)
        velkora_figures.update(velkora_session(velkora, display, env, folder, shots))

        # Through the sound server: what its null sink plays, as parec records it.
        rec = subprocess.Popen(["parec", "-d", "capture.monitor", "--format=float32le", "--rate=%d" % RATE,
                                "--channels=1", "--latency-msec=2", "--raw"], env=env, stdout=subprocess.PIPE)
        through_server = TimedCapture()
        through_server.read_pipe(rec.stdout)
        time.sleep(0.5)
        pressed, sounding = bell_run(velkora, display, env, folder, shots, "pulse")
        rec.terminate()
        through_server.done.wait(5)
        rec.wait()
        velkora_figures["while the wrong-digit signal sounds"] = sounding
        velkora_figures["threads while sound plays"] = sounding.threads
        sound.update(analyse_signal(through_server, pressed, "PulseAudio"))

        # As SDL renders it: the disk driver writes each block as it is rendered.
        stream = os.path.join(work, "stream.raw")
        disk_env = dict(env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=stream)
        stop = threading.Event()
        rendered = TimedCapture()
        rendered.follow_file(stream, stop)
        pressed, _ = bell_run(velkora, display, disk_env, folder, shots, "disk")
        stop.set()
        rendered.done.wait(5)
        sound.update(analyse_signal(rendered, pressed, "SDL disk driver"))

        if os.path.exists(tuxmath):
            tuxmath_figures["start to menu drawn (ms, median of 5)"] = first_picture(first_picture_tool, [tuxmath],
                                                                                    env)
            tuxmath_figures.update(tuxmath_run(tuxmath, display, env, home))
    finally:
        sh("pulseaudio", "--kill", env=env)
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)

    def shown(value):
        if isinstance(value, float):
            return "%.2f" % value
        return str(value)

    print("| %s | %s | %s | %s |" % ("", "Velkora", "tuxmath", "target"))
    print("|---|---|---|---|")
    for name, value in velkora_figures.items():
        print("| %s | %s | %s | %s |" % (name, shown(value), shown(tuxmath_figures.get(name, "-")),
                                         TARGETS.get(name, "")))
    for name, value in sound.items():
        print("| %s | %s | - | %s |" % (name, shown(value), TARGETS.get(name.split(": ", 1)[1], "")))


if __name__ == "__main__":
    main()
