#!/usr/bin/python3
"""The door measured as a BBS runs it: real processes on pseudo-terminals.

Each figure comes from glintdoor started the way a BBS starts it for a
remote caller (DOOR.SYS in a node directory, the caller on the standard
streams of a pseudo-terminal, "/FD"), driven by this script as the caller,
and read from /proc (CPU in nanoseconds from schedstat, context switches,
Pss) or from strace. Every run is bounded in count and time and ends by
itself; nothing leaves the machine.

  door_bench.py [--door PATH] [--before PATH] [--rows a,b,...] [--reps N]

--before names a second door binary (an older build) measured in the same
run, interleaved with the first, so that the two columns see the same
machine. Door time that would be spent in pauses and waits runs on the
door's scaled clock (GLINTRA_CLOCK), so a 30-second wait takes 3 seconds.
The doors run on one core (their affinity set at the spawn) and this
script on another.

The rows (--rows picks some):
  wake    the times each door went to sleep (voluntary context switches)
          in 30 s of its clock at the main menu and at a screen's Command
          prompt, with no local screen and with the sysop's console on a
          second 80 x 25 pseudo-terminal showing the status line
  writes  write-type and fcntl calls per screen of the viewer, counted by
          strace between the read that brings the Enter of N or P and the
          read of the next key
  many    100 doors paging N and P in the viewer: their CPU per screen
          redraw, then their Pss as they wait, and one door's private dirty
          pages by mapping
  start   from the spawn to the title's last byte, against bench/mindoor.c
          sending the same bytes (captured from the door in the same run)
  flood   CPU per byte of keys the title prompt ignores (96 KiB of letters
          past its 80-key field, and of Up-arrow sequences), less a start
          without them
  visit   a new caller's whole visit (title, viewer, one screen, Q saving
          the bookmark, goodbye, end): wall time from the spawn to the exit
          and CPU (rusage), with 100 and 1,000,000 callers in PLAYERS.DAT;
          the file (a copy for each door) is written, synced, dropped from
          the page cache and read back, so it is held as a file read from
          disk is. Each visit is another new caller, so the file grows by a
          record a visit; the first visit after the file was made is run
          before the timed ones and reported on its own line
  utf8    the door's CPU per MB of art shown, plain and --utf8
  line    bench/bench_line: the line alone, plain and --utf8, and the
          translation on its own
  ansi    bench/bench_ansi: the local screen's interpreter against libvterm
"""
import argparse
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import fcntl
import termios
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The ends of the door's prompts: the last bytes it sends before it waits
# for a key there. The caller receives the same bytes whatever the build,
# so these mark "the screen is complete".
TITLE_END = b"\x1b[23;53f\x1b[1;36;40m\x1b[0m"     # PressEnter after the title
MENU_END = b"\x1b[16;51f\x1b[1;35;40m\x1b[0m"      # the main menu's Selection
POPUP_END = b"\x1b[13;15f\x1b[1;35;40m\x1b[0m"     # the viewer's pop-up box
SCREEN_END = b"\x1b[22;11f\x1b[1;37;40m\x1b[0m"    # a screen's Command prompt
QUERY = b"\x1b[6n"
ANSWER = b"\x1b[24;80R"
SCALED_CLOCK = "2026-12-23 10:00:00*10"            # 30 door seconds in 3 real ones

LIVE = []  # every door process started, killed at exit whatever happens


def wait_readable(fds, timeout, writable=()):
    """poll() on fds (select() stops at descriptor 1023, and 1000 doors
    pass it); returns the readable ones and the writable ones."""
    p = select.poll()
    for fd in fds:
        p.register(fd, select.POLLIN)
    for fd in writable:
        p.register(fd, select.POLLOUT | (select.POLLIN if fd in fds else 0))
    readable, ready = [], []
    for fd, events in p.poll(max(0, timeout) * 1000):
        if events & (select.POLLIN | select.POLLHUP | select.POLLERR):
            readable.append(fd)
        if events & select.POLLOUT:
            ready.append(fd)
    return readable, ready


def door_sys(user):
    lines = ["COM1:", "38400", "8", "1", "115200", "Y", "N", "N", "N", user, "TOWN",
             "", "", "", "10", "1", "01/01/26", "3600", "60", "GR", "23", "N", "", "", "", "1",
             "Z", "0", "0", "0", "0", "", "", "", "", "", "", "N", "N", "N", "7", "0", "",
             "10:00", "", "0", "0", "0", "0", "", "0", "0"]
    return "".join(line + "\r\n" for line in lines)


class Gallery:
    """The demo gallery in a scratch directory, with one node directory (its
    own DOOR.SYS and configuration file) per door."""

    def __init__(self, base):
        self.dir = tempfile.mkdtemp(prefix="gallery-", dir=base)
        for name in os.listdir(os.path.join(ROOT, "demo")):
            src = os.path.join(ROOT, "demo", name)
            if os.path.isfile(src):
                shutil.copy(src, self.dir)
        self.nodes = 0

    def node(self, user="BENCH CALLER"):
        self.nodes += 1
        node = os.path.join(self.dir, "node%d" % self.nodes)
        os.mkdir(node)
        with open(os.path.join(node, "DOOR.SYS"), "w", newline="") as f:
            f.write(door_sys(user))
        cfg = os.path.join(node, "door.cfg")
        with open(cfg, "w", newline="") as f:
            f.write(os.path.join(node, "DOOR.SYS") + "\r\nBENCH BBS\r\nSam\r\nSysop\r\n")
        return cfg


def set_window(fd, rows, cols):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


class Door:
    """One door on a pseudo-terminal: its master end is ours."""

    def __init__(self, argv, cwd, env=None, cpu=None, console=False):
        self.master, slave = os.openpty()
        set_window(slave, 24, 80)
        self.console_master = None
        full_env = {"PATH": "/usr/bin:/bin", "GLINTRA_CONSOLE": "", "TERM": "dumb"}
        if console:
            self.console_master, cslave = os.openpty()
            set_window(cslave, 25, 80)
            full_env.update(GLINTRA_CONSOLE=os.ttyname(cslave), TERM="xterm", LANG="C.UTF-8")
            os.set_blocking(self.console_master, False)
        full_env.update(env or {})
        actions = [(os.POSIX_SPAWN_DUP2, slave, 0), (os.POSIX_SPAWN_DUP2, slave, 1),
                   (os.POSIX_SPAWN_DUP2, slave, 2)]
        # The child takes the core from us: set ours to it around the spawn.
        own = os.sched_getaffinity(0)
        old = os.getcwd()
        os.chdir(cwd)
        if cpu is not None:
            os.sched_setaffinity(0, {cpu})
        self.started = time.perf_counter()
        try:
            self.pid = os.posix_spawn(argv[0], list(argv), full_env, file_actions=actions,
                                      setsid=True)
        finally:
            if cpu is not None:
                os.sched_setaffinity(0, own)
            os.chdir(old)
        LIVE.append(self)
        os.close(slave)
        if console:
            os.close(cslave)
        os.set_blocking(self.master, False)
        self.buf = b""
        self.total = 0
        self.answered = False
        self.gone = False
        self.status = None

    def fileno(self):
        return self.master

    def pump(self):
        """Reads what the door sent; answers its cursor query."""
        try:
            data = os.read(self.master, 1 << 16)
        except BlockingIOError:
            return b""
        except OSError:
            self.gone = True
            return b""
        if not data:
            self.gone = True
            return b""
        self.buf += data
        self.total += len(data)
        if not self.answered and QUERY in self.buf[-len(data) - 4:]:
            self.answered = True
            os.write(self.master, ANSWER)
        self.drain_console()
        return data

    def drain_console(self):
        if self.console_master is None:
            return
        try:
            while os.read(self.console_master, 1 << 16):
                pass
        except OSError:
            pass

    def until(self, end, timeout=20.0):
        """Reads until the output so far ends with `end`; returns it all."""
        deadline = time.monotonic() + timeout
        while not self.buf.endswith(end):
            left = deadline - time.monotonic()
            if left <= 0 or self.gone:
                raise RuntimeError("door %d: no %r within %.0f s; last bytes %r"
                                   % (self.pid, end, timeout, self.buf[-160:]))
            fds = [self.master] + ([self.console_master] if self.console_master else [])
            wait_readable(fds, min(left, 0.5))
            self.pump()
        got, self.buf = self.buf, b""
        return got

    def send(self, data):
        os.write(self.master, data)

    def cpu_ns(self):
        """CPU the door has used, in nanoseconds."""
        with open("/proc/%d/schedstat" % self.pid) as f:
            return int(f.read().split()[0])

    def proc_field(self, name, key):
        """The number after key in /proc/PID/name (0 when it is not there)."""
        with open("/proc/%d/%s" % (self.pid, name)) as f:
            for line in f:
                if line.startswith(key):
                    return int(line.split()[1])
        return 0

    def sleeps(self):
        """Times the door went to sleep (each one ends in a wake-up)."""
        return self.proc_field("status", "voluntary_ctxt_switches:")

    def smaps(self):
        return self.proc_field("smaps_rollup", "Pss:")

    def private_dirty(self):
        """Private dirty kB by mapping: library base names, [heap], [stack], anon."""
        parts = {}
        name = None
        with open("/proc/%d/smaps" % self.pid) as f:
            for line in f:
                fields = line.split()
                if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                    path = fields[5] if len(fields) > 5 else ""
                    name = os.path.basename(path) if path.startswith("/") else (path or "anon")
                    name = re.sub(r"\.so[.0-9]*$", "", name)
                elif fields and fields[0] == "Private_Dirty:":
                    parts[name] = parts.get(name, 0) + int(fields[1])
        return parts

    def stop(self):
        """Hangs up (SIGTERM, as a BBS does) and waits; returns rusage."""
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self.reap()
        return self.status

    def wait(self):
        """Waits for the door to end by itself (its last bytes fit the
        terminal's buffer); returns (status, rusage)."""
        _, status, usage = os.wait4(self.pid, 0)
        self.status = (status, usage)
        return self.reap()

    def reap(self, timeout=20.0):
        deadline = time.monotonic() + timeout
        while self.status is None:
            pid, status, usage = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = (status, usage)
                break
            if time.monotonic() > deadline:
                os.kill(self.pid, signal.SIGKILL)
                deadline = time.monotonic() + 5
            self.pump()
            time.sleep(0.002)
        for fd in (self.master, self.console_master):
            if fd is not None:
                try:
                    os.close(fd)
                except OSError:
                    pass
        self.master = self.console_master = None
        if self in LIVE:
            LIVE.remove(self)
        return self.status


def kill_all():
    for door in list(LIVE):
        try:
            os.kill(door.pid, signal.SIGKILL)
            os.waitpid(door.pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass
    LIVE.clear()


def pump_all(doors, timeout):
    fds = [d.master for d in doors if not d.gone]
    fds += [d.console_master for d in doors if d.console_master and not d.gone]
    if not fds:
        return
    ready, _ = wait_readable(fds, timeout)
    byfd = {d.master: d for d in doors}
    byfd.update({d.console_master: d for d in doors if d.console_master})
    for fd in ready:
        byfd[fd].pump()


def wait_all(doors, end, timeout=60.0):
    """Waits until every door's output ends with `end`."""
    deadline = time.monotonic() + timeout
    waiting = [d for d in doors if not d.buf.endswith(end)]
    while waiting:
        if time.monotonic() > deadline:
            raise RuntimeError("%d doors never showed %r; one ends %r"
                               % (len(waiting), end, waiting[0].buf[-120:]))
        pump_all(waiting, 0.5)
        waiting = [d for d in waiting if not d.buf.endswith(end)]
    for d in doors:
        d.buf = b""


def median(values):
    return statistics.median(values) if values else float("nan")


# ----------------------------------------------------------------------------
# The rows. Each takes the door binaries and returns {door: figure}.

class Bench:
    def __init__(self, args):
        self.args = args
        self.doors = [("now", os.path.abspath(args.door))]
        if args.before:
            self.doors.insert(0, ("before", os.path.abspath(args.before)))
        cpus = sorted(os.sched_getaffinity(0))
        if args.cpus:
            cpus = [int(c) for c in args.cpus.split(",")]
        self.door_cpu = cpus[0]
        self.own_cpu = cpus[1] if len(cpus) > 1 else cpus[0]
        os.sched_setaffinity(0, {self.own_cpu})
        self.base = tempfile.mkdtemp(prefix="glintra-bench-")
        self.gallery = Gallery(self.base)

    def close(self):
        kill_all()
        shutil.rmtree(self.base, ignore_errors=True)

    def order(self, rep):
        """The doors in the order of repetition rep (alternating)."""
        return self.doors if rep % 2 == 0 else list(reversed(self.doors))

    def start(self, binary, extra=(), env=None, console=False, user="BENCH CALLER", gallery=None):
        g = gallery or self.gallery
        cfg = g.node(user)
        return Door([binary] + list(extra) + [cfg, "/FD"], g.dir, env=env, cpu=self.door_cpu,
                    console=console)

    def to_viewer(self, door):
        door.until(TITLE_END)
        door.send(b"\r")
        door.until(MENU_END)
        door.send(b"V")
        door.until(POPUP_END)
        door.send(b"B")
        door.until(SCREEN_END)

    # -- wake-ups -------------------------------------------------------------
    def wakeups(self):
        """Wake-ups in 30 s of door time at a prompt: the main menu and the
        viewer, with no local screen and with the sysop's console showing the
        status line. All the doors of one repetition wait side by side."""
        results = {}
        cases = [("menu", False), ("viewer", False), ("menu", True), ("viewer", True)]
        window = 30.0 / 10  # door seconds / clock scale
        for rep in range(self.args.reps_small):
            started = []
            for label, binary in self.order(rep):
                for where, console in cases:
                    d = self.start(binary, env={"GLINTRA_CLOCK": SCALED_CLOCK}, console=console)
                    started.append((label, where, console, d))
            for label, where, console, d in started:
                if where == "menu":
                    d.until(TITLE_END)
                    d.send(b"\r")
                    d.until(MENU_END)
                else:
                    self.to_viewer(d)
            settle = time.monotonic() + 0.5
            while time.monotonic() < settle:
                pump_all([s[3] for s in started], 0.05)
            before = [(s, s[3].sleeps(), s[3].cpu_ns()) for s in started]
            end = time.monotonic() + window
            while time.monotonic() < end:
                pump_all([s[3] for s in started], max(0.0, end - time.monotonic()))
            for (label, where, console, d), sleeps, cpu in before:
                key = (label, where, console)
                results.setdefault(key, []).append((d.sleeps() - sleeps, d.cpu_ns() - cpu))
                d.stop()
        out = {}
        for key, runs in results.items():
            out[key] = (median([r[0] for r in runs]), median([r[1] for r in runs]) / 1e6)
        return out

    # -- writes per screen ----------------------------------------------------
    def writes(self):
        """write-type and fcntl calls per 80x20 screen of the viewer, from
        strace: between the read that brings the Enter of N or P and the read
        of the next key."""
        strace = shutil.which("strace")
        if not strace:
            return None
        out = {}
        for label, binary in self.doors:
            trace = os.path.join(self.base, "trace-%s" % label)
            cfg = self.gallery.node()
            d = Door([strace, "-qq", "-e", "signal=none", "-e",
                      "trace=openat,read,write,writev,pwrite64,sendto,sendmsg,fcntl", "-o", trace,
                      binary, cfg, "/FD"], self.gallery.dir, cpu=self.door_cpu)
            self.to_viewer(d)
            for step in range(self.args.screens):
                d.send(b"N\r" if step % 10 < 5 else b"P\r")
                d.until(SCREEN_END)
                time.sleep(0.05)  # nothing more comes: the next key is a read of its own
            # The door is strace's child: hang it up, and strace ends with it.
            with open("/proc/%d/task/%d/children" % (d.pid, d.pid)) as f:
                os.kill(int(f.read().split()[0]), signal.SIGTERM)
            d.reap()
            out[label] = count_writes(trace)
        return out

    # -- 100 doors: CPU per redraw and Pss -----------------------------------
    def many(self):
        """100 doors on one core, each a caller paging N and P in the viewer:
        CPU per screen redraw, then Pss per door as they wait."""
        n = self.args.doors
        cpu = {}
        pss = {}
        dirty = {}
        for rep in range(self.args.reps_small):
            for label, binary in self.order(rep):
                doors = []
                try:
                    # Started a few dozen at a time, so that every door's
                    # cursor query is answered at once, as a terminal would.
                    while len(doors) < n:
                        batch = [self.start(binary, env={"GLINTRA_CLOCK": SCALED_CLOCK})
                                 for _ in range(min(50, n - len(doors)))]
                        doors += batch
                        wait_all(batch, TITLE_END)
                    for d in doors:
                        d.send(b"\r")
                    wait_all(doors, MENU_END)
                    for d in doors:
                        d.send(b"V")
                    wait_all(doors, POPUP_END)
                    for d in doors:
                        d.send(b"B")
                    wait_all(doors, SCREEN_END)
                    before = sum(d.cpu_ns() for d in doors)
                    for r in range(self.args.rounds):
                        key = b"N\r" if r % 10 < 5 else b"P\r"
                        for d in doors:
                            d.send(key)
                        wait_all(doors, SCREEN_END)
                    used = sum(d.cpu_ns() for d in doors) - before
                    cpu.setdefault(label, []).append(used / (n * self.args.rounds) / 1000)
                    time.sleep(0.3)
                    pss.setdefault(label, []).append(sum(d.smaps() for d in doors) / n)
                    dirty[label] = doors[n // 2].private_dirty()
                finally:
                    for d in doors:
                        os.kill(d.pid, signal.SIGTERM)
                    for d in doors:
                        d.reap()
        return ({k: median(v) for k, v in cpu.items()}, {k: median(v) for k, v in pss.items()},
                dirty)

    # -- start to the title's last byte --------------------------------------
    def start_time(self):
        """Milliseconds from the spawn to the title's last byte, against the
        minimal C door sending the same bytes."""
        mindoor = self.args.mindoor
        first = self.doors[-1][1]
        d = self.start(first)
        title = d.until(TITLE_END)
        d.stop()
        cut = title.index(QUERY) + len(QUERY)
        pre, post = os.path.join(self.base, "title.pre"), os.path.join(self.base, "title.post")
        with open(pre, "wb") as f:
            f.write(title[:cut])
        with open(post, "wb") as f:
            f.write(title[cut:])
        runs = {}
        kinds = [(label, [binary]) for label, binary in self.doors]
        kinds.append(("C door", [mindoor, pre, post]))
        for rep in range(self.args.reps_start):
            for label, argv in (kinds if rep % 2 == 0 else list(reversed(kinds))):
                cfg = self.gallery.node()
                door = Door(argv + ([cfg, "/FD"] if label != "C door" else [cfg]),
                            self.gallery.dir, cpu=self.door_cpu)
                deadline = time.monotonic() + 10
                while door.total < len(title):
                    if time.monotonic() > deadline or door.gone:
                        raise RuntimeError("%s: the title never came whole" % label)
                    wait_readable([door.master], 0.5)
                    door.pump()
                took = time.perf_counter() - door.started
                door.stop()
                runs.setdefault(label, []).append(took * 1000)
                time.sleep(0.01)
        return {k: median(v) for k, v in runs.items()}

    # -- keys flooding the title prompt --------------------------------------
    def flood(self):
        """CPU per byte of keys the title prompt does not take, less the same
        start without them: letters past its 80-key field (each answered
        with a bell) and Up-arrow keys (ESC [ A, which no prompt takes)."""
        size = self.args.flood_kb * 1024
        res = {}
        for rep in range(self.args.reps_small):
            for label, binary in self.order(rep):
                for kind, key in (("letters", b"x"), ("arrows", b"\x1b[A")):
                    keys = key * (size // len(key))
                    used = []
                    for payload in (b"", keys):
                        d = self.start(binary, env={"GLINTRA_CLOCK": SCALED_CLOCK})
                        d.until(TITLE_END)
                        before = d.cpu_ns()
                        feed(d, payload)
                        d.send(b"\r")
                        d.until(MENU_END, timeout=120)
                        used.append(d.cpu_ns() - before)
                        d.stop()
                    res.setdefault((label, kind), []).append((used[1] - used[0]) / len(keys) / 1000)
        return {k: median(v) for k, v in res.items()}

    # -- a new caller's visit ------------------------------------------------
    def visit(self):
        """Wall time and CPU of a new caller's whole visit (start, title,
        viewer, one screen, Q to save the bookmark, goodbye, end) with
        PLAYERS.DAT holding 100 callers and 1,000,000 callers. Each door has
        a copy of its own, which only it writes, as on a board that runs one
        door. Every visit is another new caller, so the file grows by one
        record a visit. The first visit of each door on each file, right
        after the file was made, runs before the timed ones and is reported
        on its own (a door that keeps an index beside the file makes it
        then)."""
        sizes = [100, 1000000]
        files = {}
        for n in sizes:
            made = None
            for label, _ in self.doors:
                g = Gallery(self.base)
                path = os.path.join(g.dir, "PLAYERS.DAT")
                if made is None:
                    with open(path, "wb") as f:
                        chunk = []
                        for i in range(1, n + 1):
                            chunk.append(b"%-30s%-3d%s" % (b"Caller %07d" % i, i % 1000,
                                                           b"12-23-2026"))
                            if len(chunk) == 10000:
                                f.write(b"".join(chunk))
                                chunk = []
                        f.write(b"".join(chunk))
                    made = path
                else:
                    shutil.copyfile(made, path)
                # Held in the page cache the way a file read back from disk
                # is, not in the pages these big writes left.
                with open(path, "rb+") as f:
                    os.fsync(f.fileno())
                    os.posix_fadvise(f.fileno(), 0, 0, os.POSIX_FADV_DONTNEED)
                with open(path, "rb") as f:
                    while f.read(1 << 20):
                        pass
                files[(label, n)] = [g, path, n * 43]
        callers = [0]

        def one_visit(label, binary, n):
            g, path, length = files[(label, n)]
            callers[0] += 1
            d = self.start(binary, env={"GLINTRA_CLOCK": "2026-12-23 10:00:00*50"},
                           user="BENCH NEW CALLER %d" % callers[0], gallery=g)
            self.to_viewer(d)
            d.send(b"Q\r")
            d.until(MENU_END)
            d.send(b"Q")
            d.until(TITLE_END)
            d.send(b"\r")
            _, usage = d.wait()
            wall = time.perf_counter() - d.started
            if os.path.getsize(path) != length + 43:
                raise RuntimeError("the visit did not add the caller to PLAYERS.DAT")
            files[(label, n)][2] = length + 43
            return ((usage.ru_utime + usage.ru_stime) * 1000, wall * 1000)

        first = {}
        for label, binary in self.doors:
            for n in sizes:
                first[(label, n)] = one_visit(label, binary, n)
        res = {}
        for rep in range(self.args.reps_visit):
            for label, binary in self.order(rep):
                for n in (sizes if rep % 2 == 0 else list(reversed(sizes))):
                    res.setdefault((label, n), []).append(one_visit(label, binary, n))
        out = {k: (median([r[0] for r in v]), median([r[1] for r in v])) for k, v in res.items()}
        return out, first

    # -- --utf8 against plain ------------------------------------------------
    def utf8(self):
        """CPU per MB of art shown, plain and --utf8: two doors side by side
        paging through the gallery, in alternating rounds."""
        res = {}
        for label, binary in self.doors:
            plain = self.start(binary, env={"GLINTRA_CLOCK": SCALED_CLOCK})
            utf8 = self.start(binary, extra=["--utf8"], env={"GLINTRA_CLOCK": SCALED_CLOCK})
            for d in (plain, utf8):
                self.to_viewer(d)
            for rep in range(self.args.reps_utf8):
                for kind, d in ((("plain", plain), ("utf8", utf8)) if rep % 2 == 0
                                else (("utf8", utf8), ("plain", plain))):
                    before = d.cpu_ns()
                    art = 0
                    for r in range(self.args.screens_utf8):
                        d.send(b"N\r" if r % 10 < 5 else b"P\r")
                        art += len(d.until(SCREEN_END))
                    res.setdefault((label, kind), []).append((d.cpu_ns() - before, art))
            plain.stop()
            utf8.stop()
        out = {}
        for label, _ in self.doors:
            # Per MB of the art as the plain door sends it (the same screens).
            art = median([a for _, a in res[(label, "plain")]])
            p = median([c for c, _ in res[(label, "plain")]]) / 1e6 / (art / 1e6)
            u = median([c for c, _ in res[(label, "utf8")]]) / 1e6 / (art / 1e6)
            out[label] = (p, u)
        return out


def feed(door, payload):
    """Writes payload to the door's input as fast as it takes it."""
    view = memoryview(payload)
    deadline = time.monotonic() + 120
    while view:
        if time.monotonic() > deadline:
            raise RuntimeError("the door stopped taking input")
        _, w = wait_readable([door.master], 1.0, writable=[door.master])
        door.pump()
        if w:
            try:
                n = os.write(door.master, view[:4096])
                view = view[n:]
            except BlockingIOError:
                pass


def count_writes(trace):
    """(writes, fcntls) per screen from an strace log: each screen is what
    follows the read that brought an Enter, up to the next read with data.
    The caller's keys come on fd 0, or on the door's own open file of the
    same terminal (opened through /proc/self/fd/0)."""
    per = []
    cur = None
    caller = {0}
    with open(trace, errors="replace") as f:
        for line in f:
            own = re.match(r'^openat\(AT_FDCWD, "/proc/self/fd/0", .*\) = (\d+)', line)
            if own:
                caller.add(int(own.group(1)))
                continue
            m = re.match(r"^(\w+)\((\d+)", line)
            if not m:
                continue
            call, fd = m.group(1), int(m.group(2))
            if call == "read" and fd in caller and re.search(r"\)\s+= [1-9]", line):
                if cur is not None:
                    per.append(cur)
                    cur = None
                if "\\r" in line:
                    cur = [0, 0]
            elif cur is not None:
                if call == "fcntl":
                    cur[1] += 1
                elif call in ("write", "writev", "pwrite64", "sendto", "sendmsg"):
                    cur[0] += 1
    # The first Enter is the title's, the second the pop-up's B key path:
    # only the screens stepped with N and P count.
    per = per[1:]
    if not per:
        return None
    return (median([p[0] for p in per]), median([p[1] for p in per]))


def benchmark_medians(binary, reps):
    """A Google Benchmark binary's interleaved medians: {name: bytes per second}."""
    out = subprocess.run([binary, "--benchmark_repetitions=%d" % reps, "--benchmark_min_time=0.2",
                          "--benchmark_enable_random_interleaving=true",
                          "--benchmark_report_aggregates_only=true", "--benchmark_format=csv"],
                         capture_output=True, text=True, timeout=600).stdout
    rate = {}
    for line in out.splitlines():
        fields = line.split(",")
        if fields and fields[0].endswith('_median"'):
            rate[fields[0].strip('"')[:-len("_median")]] = float(fields[5])
    return rate


def line_costs(binary, reps):
    """The line alone: CPU ms per MB of art sent, (plain, utf8)."""
    if not os.access(binary, os.X_OK):
        return None
    rate = benchmark_medians(binary, reps)
    if "BM_LinePlain" not in rate or "BM_LineUtf8" not in rate:
        return None
    translation = rate.get("BM_Utf8Translation")
    return (1e3 * 1e6 / rate["BM_LinePlain"], 1e3 * 1e6 / rate["BM_LineUtf8"],
            1e3 * 1e6 / translation if translation else float("nan"))


def ansi_ratios(binary, reps):
    """The interpreter against libvterm: (64-byte ratio, 1-byte ratio)."""
    if not os.access(binary, os.X_OK):
        return None
    rate = {tuple(name.split("/")): value for name, value in benchmark_medians(binary, reps).items()}
    result = {}
    for feedname in ("whole", "line", "64", "1"):
        ours, theirs = rate.get(("BM_ScreenModel", feedname)), rate.get(("BM_Libvterm", feedname))
        if ours and theirs:
            result[feedname] = (ours / 1e6, theirs / 1e6, ours / theirs)
    return result


# ----------------------------------------------------------------------------

def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--door", default=os.path.join(ROOT, "build", "glintdoor"))
    p.add_argument("--before", default=os.environ.get("BENCH_BEFORE_DOOR") or None)
    p.add_argument("--mindoor", default=os.path.join(ROOT, "build", "bench", "mindoor"))
    p.add_argument("--ansi", default=os.path.join(ROOT, "build", "bench", "bench_ansi"))
    p.add_argument("--line", default=os.path.join(ROOT, "build", "bench", "bench_line"))
    p.add_argument("--line-before", default=os.environ.get("BENCH_BEFORE_LINE") or None)
    p.add_argument("--rows", default="wake,writes,many,start,flood,visit,utf8,line,ansi")
    p.add_argument("--cpus", default=os.environ.get("BENCH_CPUS"))
    p.add_argument("--doors", type=int, default=100)
    p.add_argument("--rounds", type=int, default=10)
    p.add_argument("--screens", type=int, default=10)
    p.add_argument("--reps-small", type=int, default=3)
    p.add_argument("--reps-start", type=int, default=21)
    p.add_argument("--reps-visit", type=int, default=7)
    p.add_argument("--reps-ansi", type=int, default=int(os.environ.get("BENCH_REPETITIONS", "9")))
    p.add_argument("--flood-kb", type=int, default=96)
    p.add_argument("--reps-utf8", type=int, default=9)
    p.add_argument("--screens-utf8", type=int, default=100)
    args = p.parse_args()
    rows = args.rows.split(",")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    bench = Bench(args)
    table = Table([label for label, _ in bench.doors])
    try:
        if "wake" in rows:
            w = bench.wakeups()
            for where, name in (("menu", "main menu"), ("viewer", "viewer")):
                table.row("wake-ups in 30 s at the %s" % name,
                          {l: "%.0f" % w[(l, where, False)][0] for l in table.labels}, "at most 1")
                table.row("  with a local status line",
                          {l: "%.0f" % w[(l, where, True)][0] for l in table.labels}, "at most 2")
            table.row("CPU in those 30 s at the viewer",
                      {l: "%.1f ms" % w[(l, "viewer", False)][1] for l in table.labels}, "")
        if "writes" in rows:
            w = bench.writes()
            if w:
                table.row("write calls per 80x20 screen",
                          {l: "%.0f" % w[l][0] for l in table.labels}, "at most 3")
                table.row("  fcntl calls per screen",
                          {l: "%.0f" % w[l][1] for l in table.labels}, "none per write")
            else:
                table.note("strace not installed: write calls not counted")
        if "many" in rows:
            cpu, pss, dirty = bench.many()
            table.row("CPU per screen redraw, %d doors, 1 core" % args.doors,
                      {l: "%.0f us" % cpu[l] for l in table.labels}, "under 80 us")
            table.row("Pss per waiting door, %d doors" % args.doors,
                      {l: "%.0f kB" % pss[l] for l in table.labels}, "under 200 kB")
            for l in table.labels:
                parts = sorted(dirty[l].items(), key=lambda kv: -kv[1])
                table.note("private dirty of one door (%s): " % l + ", ".join(
                    "%s %d" % (k, v) for k, v in parts if v > 0) + " kB")
        if "start" in rows and os.access(args.mindoor, os.X_OK):
            s = bench.start_time()
            table.row("start to the title's last byte",
                      {l: "%.2f ms %.2fx" % (s[l], s[l] / s["C door"]) for l in table.labels},
                      "at most 1.4x")
            table.note("the minimal C door (bench/mindoor.c) sending the same bytes: %.2f ms"
                       % s["C door"])
        if "flood" in rows:
            f = bench.flood()
            table.row("ignored keys flooding the title prompt",
                      {l: "%.2f us/byte" % f[(l, "letters")] for l in table.labels},
                      "under 1 us a byte")
            table.row("  Up-arrow keys",
                      {l: "%.2f us/byte" % f[(l, "arrows")] for l in table.labels}, "")
        if "visit" in rows:
            v, first = bench.visit()
            for i, what in ((1, "start to end"), (0, "CPU")):
                table.row("new caller's visit, 100 callers, %s" % what,
                          {l: "%.1f ms" % v[(l, 100)][i] for l in table.labels}, "")
                table.row("  1M callers",
                          {l: "%.1f ms %.2fx" % (v[(l, 1000000)][i], v[(l, 1000000)][i] / v[(l, 100)][i])
                           for l in table.labels}, "at most 1.5x")
            table.note("first visit after PLAYERS.DAT changed (one run, start to end / CPU), "
                       "100 and 1M callers: " + "; ".join(
                           "%s %.1f / %.1f ms and %.1f / %.1f ms" % (
                               l, first[(l, 100)][1], first[(l, 100)][0],
                               first[(l, 1000000)][1], first[(l, 1000000)][0])
                           for l in table.labels))
        if "utf8" in rows:
            u = bench.utf8()
            table.row("CPU per MB of art, plain",
                      {l: "%.0f ms" % u[l][0] for l in table.labels}, "")
            table.row("CPU per MB of art, --utf8",
                      {l: "%.0f ms %.2fx" % (u[l][1], u[l][1] / u[l][0]) for l in table.labels},
                      "at most 1.2x")
        if "line" in rows:
            binaries = {table.labels[-1]: args.line}
            if args.before and args.line_before:
                binaries[table.labels[0]] = args.line_before
            costs = {l: line_costs(b, args.reps_ansi) for l, b in binaries.items()}
            if all(costs.values()):
                table.row("--utf8 output CPU per MB, the line alone",
                          {l: "%.2fx" % (c[1] / c[0]) for l, c in costs.items()}, "at most 1.2x")
                table.row("  the translation on its own",
                          {l: "%.2f ms/MB" % c[2] for l, c in costs.items()}, "")
                for l, c in costs.items():
                    table.note("the line alone (%s): plain %.2f ms per MB, --utf8 %.2f ms per MB"
                               % (l, c[0], c[1]))
            else:
                table.note("bench_line not built: the line's --utf8 cost not measured")
        if "ansi" in rows:
            a = ansi_ratios(args.ansi, args.reps_ansi)
            if a:
                for feedname, label, goal in (("whole", "whole buffer", ""),
                                              ("line", "a line a write", ""),
                                              ("64", "64 bytes a write", "at least 12x"),
                                              ("1", "1 byte a write", "at least 8x")):
                    if feedname in a:
                        ours, theirs, ratio = a[feedname]
                        table.row("interpreter vs libvterm, %s" % label,
                                  {l: "" for l in table.labels[:-1]} | {
                                      table.labels[-1]: "%.1fx" % ratio}, goal)
                        table.note("%s: ScreenModel %.1f MB/s, libvterm %.1f MB/s"
                                   % (label, ours, theirs))
            else:
                table.note("bench_ansi not built: interpreter not measured")
    finally:
        bench.close()
        table.show()


class Table:
    def __init__(self, labels):
        self.labels = labels
        self.rows = []
        self.notes = []

    def row(self, name, values, goal):
        self.rows.append((name, values, goal))
        self.show_row(name, values, goal)

    def note(self, text):
        self.notes.append(text)

    def header(self):
        return "%-44s" % "measure (medians)" + "".join("%20s" % l for l in self.labels) + "   goal"

    def show_row(self, name, values, goal):
        if sys.stderr.isatty():
            print("  measured: " + name.strip(), file=sys.stderr, flush=True)

    def show(self):
        print(self.header())
        for name, values, goal in self.rows:
            print("%-44s" % name + "".join("%20s" % values.get(l, "") for l in self.labels)
                  + "   " + goal)
        for text in self.notes:
            print(text)


if __name__ == "__main__":
    try:
        main()
    finally:
        kill_all()
