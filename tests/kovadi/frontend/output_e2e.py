#!/usr/bin/env python3
"""kovadi's standard output as the built program writes it, against the
simulated controller: to a pipe in blocks of 64 KB, to a terminal a line at a
time; an error on standard error after the lines printed before it; a
signal kovadi handles while a block waits for the reader loses nothing, and
any other signal that ends a run ends it at once."""
import os
import pty
import re
import resource
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kovadi_sim import KovadiTestCase, sel_entry, small_pipe, wait_in_a_write, wrapped  # noqa: E402

BLOCK = 65536
WRITE = re.compile(r"^\d+ +write\(1, .*\) += (\d+)$")
PIPE_SIZE = 4096
# Signals whose default action ends a run, besides the five kovadi handles.
ENDING_SIGNALS = (signal.SIGALRM, signal.SIGUSR1, signal.SIGUSR2, signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU,
                  signal.SIGXFSZ, signal.SIGIO, signal.SIGPWR, signal.SIGSTKFLT, signal.SIGRTMIN, signal.SIGRTMAX)


def no_core_files():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


class Output(KovadiTestCase):
    def load_sel(self, count):
        path = self.path("sel.bin")
        with open(path, "wb") as f:
            for i in range(count):
                f.write(sel_entry(1700000000 + i))
        # Only the test's own records: the seeded ones go first.
        self.qelsim("sel", "clear")
        self.qelsim("sel", "load", path)

    def writes(self, args, **streams):
        """Sizes of kovadi's writes to its standard output, seen by strace."""
        trace = self.path("strace.out")
        # LeakSanitizer cannot work under ptrace; the other checks stay on.
        options = ":".join(o for o in [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0"] if o)
        p = subprocess.run(["strace", "-f", "-qq", "-e", "trace=write", "-e", "signal=none", "-o", trace,
                            *wrapped(*args)], env=dict(self.env, ASAN_OPTIONS=options), timeout=300, **streams)
        with open(trace) as f:
            sizes = [int(m.group(1)) for m in map(WRITE.match, f) if m]
        return p, sizes

    @unittest.skipUnless(shutil.which("strace"), "strace is needed")
    def test_a_pipe_takes_blocks_and_a_terminal_lines(self):
        self.load_sel(1500)
        rc, out, err = self.kovadi_exact("getsel")
        self.assertEqual((rc, err), (0, ""))
        data = out.encode()
        self.assertGreater(len(data), 2 * BLOCK)
        p, sizes = self.writes(["getsel"], capture_output=True)
        self.assertEqual((p.returncode, p.stdout, p.stderr), (0, data, b""))
        full, rest = divmod(len(data), BLOCK)
        self.assertEqual(sizes, [BLOCK] * full + ([rest] if rest else []))
        # On a terminal each line goes out as it is printed.
        rc, out, err = self.kovadi_exact("getsel", "-c", "12")
        self.assertEqual((rc, err), (0, ""))
        master, slave = pty.openpty()
        try:
            p, sizes = self.writes(["getsel", "-c", "12"], stdin=subprocess.DEVNULL, stdout=slave,
                                   stderr=subprocess.PIPE)
            os.close(slave)
            slave = None
            shown = b""
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:  # the terminal's other end is closed
                    break
                if not chunk:
                    break
                shown += chunk
        finally:
            if slave is not None:
                os.close(slave)
            os.close(master)
        self.assertEqual((p.returncode, p.stderr), (0, b""))
        self.assertEqual(shown, out.replace("\n", "\r\n").encode())
        self.assertEqual(sizes, [len(line) + 1 for line in out.split("\n")[:-1]])

    def test_an_error_follows_the_lines_printed_before_it(self):
        self.load_sel(5)
        # The third record cannot be read.
        self.qelsim("fault", "ZQHIPMGetSELEntryByIndex", "2", "pass")
        self.qelsim("fault", "ZQHIPMGetSELEntryByIndex", "1", "null")
        p = subprocess.run(wrapped("getsel", "-o"), env=self.env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=120)
        lines = ["11/14/2023 22:13:2%d system Critical The temperature is greater than the upper critical threshold.\n"
                 % i for i in range(2)]
        error = "ERROR: Unable to read available log records.\n"
        self.assertEqual((p.returncode, p.stdout.decode()), (1, "".join(lines) + error))
        self.qelsim("fault", "ZQHIPMGetSELEntryByIndex", "2", "pass")
        self.qelsim("fault", "ZQHIPMGetSELEntryByIndex", "1", "null")
        self.assertEqual(self.kovadi_exact("getsel", "-o"), (1, "".join(lines), error))

    def signalled_while_waiting(self, args, signals):
        """Runs kovadi into a small pipe that is not read; once it waits in a
        write, sends `signals`, then reads the pipe to its end. The exit
        code, what was read and standard error."""
        r, w = small_pipe(PIPE_SIZE)
        proc = subprocess.Popen(wrapped(*args), env=self.env, stdout=w, stderr=subprocess.PIPE)
        os.close(w)
        try:
            wait_in_a_write(self, proc, r)
            for number in signals:
                proc.send_signal(number)
                time.sleep(0.05)
            out = b""
            while chunk := os.read(r, 65536):
                out += chunk
        finally:
            os.close(r)
            proc.wait(timeout=60)
            err = proc.stderr.read()
            proc.stderr.close()
        return proc.returncode, out, err

    def test_signals_while_a_block_waits_for_the_reader_lose_nothing(self):
        self.load_sel(3000)
        rc, expected, err = self.kovadi_exact("getsel", "-o")
        self.assertEqual((rc, err), (0, ""))
        # The signals kovadi handles leave the run going.
        rc, out, err = self.signalled_while_waiting(
            ["getsel", "-o"], (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT))
        self.assertEqual((rc, err), (0, b""))
        self.assertEqual(out.decode(), expected)

    def test_a_signal_kovadi_does_not_handle_ends_the_run_at_once(self):
        """Every other signal whose default action ends a run ends it while
        the reader still stalls: what the block held is lost, nothing that
        was read before it."""
        self.load_sel(3000)
        rc, expected, err = self.kovadi_exact("getsel", "-o")
        self.assertEqual((rc, err), (0, ""))
        for number in ENDING_SIGNALS:
            with self.subTest(signal=number):
                r, w = small_pipe(PIPE_SIZE)
                proc = subprocess.Popen(wrapped("getsel", "-o"), env=self.env, stdout=w, stderr=subprocess.PIPE,
                                        preexec_fn=no_core_files)
                os.close(w)
                try:
                    wait_in_a_write(self, proc, r)
                    proc.send_signal(number)
                    try:
                        rc = proc.wait(timeout=5)
                    except subprocess.TimeoutExpired:
                        self.fail("kovadi still waits on its reader after signal %d" % number)
                    out = b""
                    while chunk := os.read(r, 65536):
                        out += chunk
                finally:
                    os.close(r)
                    if proc.poll() is None:
                        proc.kill()
                    proc.wait()
                    err = proc.stderr.read()
                    proc.stderr.close()
                self.assertEqual((rc, err), (-number, b""))
                self.assertEqual(out.decode(), expected[:PIPE_SIZE])

if __name__ == "__main__":
    unittest.main()
