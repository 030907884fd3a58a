"""The program at a pseudo-terminal, as a user's terminal runs it: what the
line editor writes a key, the time a session typed ahead takes there
against the same session on a pipe, and the system calls a screen costs.

  (l) a 16,000-key line typed one key at a time, each key's echo awaited
      before the next: bytes written a key (limit 16)
  (m) a 64 KiB paste that the program reads one byte at a time: bytes
      written a byte pasted (limit 4)
  (n) 200 menu screens typed ahead, read until the program exits, at the
      pty and on a pipe: the median of the rounds' times (limit 2.0)
  (o) the same typed ahead under strace -f -c, less a run that exits at
      once: system calls a screen, plain and --resume (limit 8)
"""
import fcntl
import os
import pty
import select
import shutil
import statistics
import struct
import sys
import termios
import time

ROWS, COLUMNS = 30, 100
SCREENS = 200


def env_for_pty():
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
    env.update(LC_ALL="C", TERM="xterm")
    env.pop("NO_COLOR", None)
    return env


class Pty:
    """The program started on a new pseudo-terminal of ROWS x COLUMNS."""

    def __init__(self, argv, cwd, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
                os.chdir(cwd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        self.got = 0

    def read_some(self, timeout):
        """Reads what has come within timeout seconds; None once the
        program's side has closed."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return b""
        try:
            data = os.read(self.fd, 1 << 16)
        except OSError:
            return None
        if not data:
            return None
        self.got += len(data)
        return data

    def wait_for(self, text, timeout=60):
        seen = b""
        deadline = time.monotonic() + timeout
        while text not in seen:
            data = self.read_some(max(0.0, deadline - time.monotonic()))
            if data is None or time.monotonic() > deadline:
                sys.exit(f"the program never showed {text!r}")
            seen = seen[-len(text):] + data

    def type_and_wait_for_echo(self, key):
        os.write(self.fd, key)
        while True:
            data = self.read_some(60)
            if data is None:
                sys.exit("the program ended while a key was typed")
            if data:
                return

    def type_all(self, data):
        """Writes data, reading what the program shows meanwhile."""
        view = memoryview(data)
        while view:
            ready_in, ready_out, _ = select.select([self.fd], [self.fd], [], 60)
            if ready_in and self.read_some(0) is None:
                return
            if ready_out:
                n = os.write(self.fd, view[:1024])
                view = view[n:]

    def finish(self):
        while self.read_some(60) is not None:
            pass
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"a pty run failed with status {status}")


MENU_PROMPT = "请输入：".encode("gbk")


def bytes_a_key(program, cwd, keys, wait_each):
    """The bytes the program writes while `keys` are typed at the main menu,
    each (or each that makes a character's end) awaited; the count of keys."""
    p = Pty([program], cwd, env_for_pty())
    p.wait_for(MENU_PROMPT)
    time.sleep(0.2)  # the read has begun: its key mode is on
    start = p.got
    for k, key in enumerate(keys):
        if wait_each(k):
            p.type_and_wait_for_echo(key)
        else:
            os.write(p.fd, key)
    written = p.got - start
    os.write(p.fd, b"\x15")  # Ctrl-U, then the exit
    os.write(p.fd, b"5\r")
    p.finish()
    return written


def session_at_pty(program, cwd, typed):
    start = time.perf_counter()
    p = Pty([program], cwd, env_for_pty())
    p.type_all(typed.replace(b"\n", b"\r"))
    p.finish()
    return time.perf_counter() - start


class Piped(Pty):
    """The same program with a pipe at each end, started and read the same
    way, so that both runs pay the same for the harness."""

    def __init__(self, argv, cwd, env):
        in_read, in_write = os.pipe()
        out_read, out_write = os.pipe()
        self.pid = os.fork()
        if self.pid == 0:
            try:
                os.dup2(in_read, 0)
                os.dup2(out_write, 1)
                for fd in (in_read, in_write, out_read, out_write):
                    os.close(fd)
                os.chdir(cwd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        os.close(in_read)
        os.close(out_write)
        self.typist, self.fd = in_write, out_read
        self.got = 0

    def type_all(self, data):
        view = memoryview(data)
        while view:
            ready_in, ready_out, _ = select.select([self.fd], [self.typist], [], 60)
            if ready_in and self.read_some(0) is None:
                break
            if ready_out:
                n = os.write(self.typist, view[:1024])
                view = view[n:]
        os.close(self.typist)


def session_on_pipe(program, cwd, typed):
    start = time.perf_counter()
    p = Piped([program], cwd, env_for_pty())
    p.type_all(typed)
    p.finish()
    return time.perf_counter() - start


def calls_typed_ahead(program, args, cwd, typed):
    summary = os.path.join(cwd, "pty-strace.txt")
    p = Pty([shutil.which("strace"), "-f", "-c", "-o", summary, program] + args, cwd,
            env_for_pty())
    p.type_all(typed.replace(b"\n", b"\r"))
    p.finish()
    for line in open(summary):
        cells = line.split()
        if len(cells) >= 4 and cells[-1] == "total":
            return int(cells[3])
    sys.exit("strace gave no total")


def bench(program, rounds, work):
    os.makedirs(work, exist_ok=True)
    print(f"\nat a pseudo-terminal of {COLUMNS}x{ROWS}, the C locale (GBK)")

    keys = [b"x"] * 16000
    written = bytes_a_key(program, work, keys, lambda k: True)
    per_key = written / len(keys)
    print(f"(l) a {len(keys):,}-key line typed one key at a time: {written:,} bytes written,"
          f" {per_key:.2f} a key (limit 16): {'ok' if per_key <= 16 else 'OVER'}")

    # Two GBK characters, a space, two letters and a space, over and over:
    # a character's first byte alone shows nothing, and is not awaited.
    unit = "张三 ab ".encode("gbk")
    paste = (unit * (65536 // len(unit) + 1))[:65536]
    lead = [False] * len(paste)
    k = 0
    while k < len(paste):
        if paste[k] >= 0x81:
            lead[k] = True
            k += 2
        else:
            k += 1
    written = bytes_a_key(program, work, [paste[k:k + 1] for k in range(len(paste))],
                          lambda k: not lead[k])
    per_byte = written / len(paste)
    print(f"(m) a 64 KiB paste read one byte at a time: {written:,} bytes written,"
          f" {per_byte:.2f} a byte pasted (limit 4): {'ok' if per_byte <= 4 else 'OVER'}")

    session = b"1\n4\n" * (SCREENS // 2) + b"5\n"
    rounds = max(rounds, 21)
    at_pty, on_pipe = [], []
    for r in range(rounds):
        runs = [(at_pty, session_at_pty), (on_pipe, session_on_pipe)]
        if r % 2:
            runs.reverse()
        for times, run in runs:
            times.append(run(program, work, session))
    t_pty, t_pipe = statistics.median(at_pty), statistics.median(on_pipe)
    ratio = t_pty / t_pipe
    print(f"(n) {SCREENS} menu screens typed ahead, medians of {rounds} interleaved rounds:"
          f" pty {t_pty:.4f} s, pipe {t_pipe:.4f} s, ratio {ratio:.2f} (limit 2.0):"
          f" {'ok' if ratio <= 2.0 else 'OVER'}")

    if not shutil.which("strace"):
        print("(o) system calls skipped: strace is not installed")
        return
    for args in ([], ["--resume"]):
        base = calls_typed_ahead(program, args, work, b"5\n")
        whole = calls_typed_ahead(program, args, work, session)
        per_screen = (whole - base) / SCREENS
        what = "--resume" if args else "plain"
        print(f"(o) {what}: {whole} system calls for {SCREENS} screens typed ahead, {base} for"
              f" an exit at once: {per_screen:.2f} a screen (limit 8):"
              f" {'ok' if per_screen <= 8 else 'OVER'}")
