#!/usr/bin/python3
"""How much CPU a door uses while a caller sits at a prompt.

Starts the door as a remote caller's BBS would (standard streams on a
pseudo-terminal, a DOOR.SYS in a scratch directory), answers its cursor
query, waits until it shows its first prompt, then reads the process's user
and system time from /proc over a quiet wait (10 seconds unless told
otherwise) and prints the share of one core it used.
"""
import os
import pty
import select
import shutil
import sys
import tempfile
import time

HZ = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def door_sys():
    lines = ["COM1:", "38400", "8", "1", "115200", "Y", "N", "N", "N", "IDLE CALLER", "TOWN",
             "", "", "", "10", "1", "01/01/26", "3600", "60", "GR", "23", "N", "", "", "", "1",
             "Z", "0", "0", "0", "0", "", "", "", "", "", "", "N", "N", "N", "7", "0", "",
             "10:00", "", "0", "0", "0", "0", "", "0", "0"]
    return "".join(line + "\r\n" for line in lines)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    door = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(root, "build", "glintdoor")
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    work = tempfile.mkdtemp(prefix="glintra-idle-")
    try:
        for name in os.listdir(os.path.join(root, "demo")):
            src = os.path.join(root, "demo", name)
            if os.path.isfile(src):
                shutil.copy(src, work)
        with open(os.path.join(work, "DOOR.SYS"), "w", newline="") as f:
            f.write(door_sys())
        with open(os.path.join(work, "idle.cfg"), "w", newline="") as f:
            f.write(os.path.join(work, "DOOR.SYS") + "\r\nIDLE BBS\r\nSam\r\nSysop\r\n")
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(work)
            os.execv(door, [door, os.path.join(work, "idle.cfg"), "/FD"])
        seen = b""
        deadline = time.time() + 15
        while time.time() < deadline:
            r, _, _ = select.select([fd], [], [], 0.2)
            if r:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    sys.exit("the door ended before its first prompt:\n" +
                             seen.decode("cp437", "replace"))
                seen += data
                if b"\x1b[6n" in data:
                    os.write(fd, b"\x1b[24;80R")
                if b"Continue" in seen or b"?" in seen[-200:]:
                    break
        time.sleep(1.0)
        while select.select([fd], [], [], 0)[0]:
            os.read(fd, 65536)
        before = cpu_ticks(pid)
        start = time.time()
        end = start + seconds
        while time.time() < end:
            if select.select([fd], [], [], end - time.time())[0]:
                os.read(fd, 65536)
        used = (cpu_ticks(pid) - before) / HZ
        wall = time.time() - start
        print(f"door waiting at a prompt: {used * 1000:.0f} ms CPU in {wall:.1f} s "
              f"({100.0 * used / wall:.2f}% of one core)")
        os.kill(pid, 15)
        os.waitpid(pid, 0)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
