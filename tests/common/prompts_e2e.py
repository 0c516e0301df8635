#!/usr/bin/env python3
"""Every prompt of every program on a real terminal (a pseudo-terminal), ended
by Ctrl-C, by the end of input (Ctrl-D), by SIGTERM and by SIGHUP: after each,
the terminal's mode exactly as before, the run's end as its program ends an
interrupted run, and the peer's journal without a login or command sent after
the prompt showed.

Runs in network and mount namespaces of its own (the older controllers' SPCMP
port 5869 is fixed; local kovadi needs a private /run): see CMakeLists.txt.
A row is (peer, how the program ends such a run, program words, answers typed
before the prompt, the prompt, what is typed there before it ends, whether
the prompt is hidden).
"""
import contextlib
import fcntl
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

BIN = os.path.abspath(os.environ.get("QEL_BIN", "build/bin"))
SRC = os.environ.get("QEL_SRC", ".")
PEERS = os.path.join(SRC, "tests", "peers")
sys.path.insert(0, PEERS)
from morbay import vornweb  # noqa: E402
from zvmp import templogin  # noqa: E402

SPCMP_HOST = "127.0.1.7"
LIMIT = 60      # seconds for a run to reach its prompt
END_LIMIT = 10  # ... and to end after it
ACTIONS = ("ctrl-c", "end", "sigterm", "sighup")
PORT = "%port%"
SCREEN_RECORDS = 4  # what local getsel --more shows before its prompt

# How a program ends a run whose prompt got no answer: ("exit", code) or
# ("signal", number). kovadi's handler only logs a signal, so the prompt's
# "no answer" is a credentials failure (1; the older engine's refusal 255) and
# a pager's quit; sorpen's stop signals at a prompt end the run as a failed
# command line (1), a signal it does not handle keeps its default action; morbay
# handles no signal.
KOVADI = {a: ("exit", 1) for a in ACTIONS}
OLDER = {a: ("exit", 255) for a in ACTIONS}
PAGER = {a: ("exit", 0) for a in ACTIONS}
SORPEN = {"ctrl-c": ("exit", 1), "end": ("exit", 1), "sigterm": ("exit", 1), "sighup": ("signal", signal.SIGHUP)}
MORBAY = {"ctrl-c": ("signal", signal.SIGINT), "end": ("exit", 1), "sigterm": ("signal", signal.SIGTERM),
          "sighup": ("signal", signal.SIGHUP)}

ROWS = [
    # local kovadi against the simulated controller (six records: a screen and more)
    ("local", PAGER, ["kovadi", "getsel", "--more"], [], b"[more]", b"", True),
    # kovadi -r against the controller's command interface
    ("controller", KOVADI, ["kovadi", "-r", "127.0.0.1:" + PORT, "-i", "qelresetcfg"], [], b"UserName: ", b"adm",
     False),
    ("controller", KOVADI, ["kovadi", "-r", "127.0.0.1:" + PORT, "-i", "qelresetcfg"],
     [(b"UserName: ", b"admin\n")], b"Password: ", b"hal", True),
    ("controller", PAGER, ["kovadi", "-r", "127.0.0.1:" + PORT, "-u", "a", "-p", "b", "getsel", "--more"], [],
     b"[more]", b"", True),
    # the older engine against an SPCMP controller
    ("older", OLDER, ["kovadi", "-r", SPCMP_HOST, "-i", "getsysinfo"], [], b"username: ", b"ro", False),
    ("older", OLDER, ["kovadi", "-r", SPCMP_HOST, "-i", "getsysinfo"], [(b"username: ", b"root\n")],
     b"password: ", b"cal", True),
    ("older", OLDER, ["kovadi", "-r", SPCMP_HOST, "-u", "root", "-p", "calvin", "qelreset", "hard"], [],
     b"(Yes/No) = ", b"Ye", False),
    # sorpen against the temporary login
    ("sorpen", SORPEN, ["sorpen", "-r", "127.0.0.1:" + PORT, "-u", "root", "-f", "fd.img"], [], b"Password: ",
     b"cal", True),
    ("sorpen", SORPEN, ["sorpen", "-i"], [], b"Enter the choice: ", b"1", False),
    ("sorpen", SORPEN, ["sorpen", "-i"],
     [(b"Enter the choice: ", b"1\n"), (b"IP Address: ", b"127.0.0.1:" + PORT.encode() + b"\n"),
      (b"Username: ", b"root\n")], b"Password: ", b"cal", True),
    ("sorpen", SORPEN, ["sorpen", "-i"],
     [(b"Enter the choice: ", b"1\n"), (b"IP Address: ", b"127.0.0.1:" + PORT.encode() + b"\n"),
      (b"Username: ", b"root\n"), (b"Password: ", b"calvin\n")], b"Enter the media: ", b"1", False),
    # morbay's interactive mode against the older controller's web login
    ("morbay", MORBAY, ["morbay", "-i"],
     [(b"Enter the choice : ", b"1\n"), (b"IP Address :", b"127.0.0.1\n"),
      (b"Port Num[Press enter for Default port]: ", PORT.encode() + b"\n"), (b"Username:", b"root\n")],
     b"Password:", b"cal", True),
    ("morbay", MORBAY, ["morbay", "-i"], [], b"Enter the choice : ", b"1", False),
]


def certificate(folder):
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out",
                    "cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                   cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")


def wait_file(path, proc):
    end = time.monotonic() + LIMIT
    while time.monotonic() < end:
        if os.path.exists(path) and os.path.getsize(path) > 0:
            with open(path) as f:
                return f.read().strip()
        if proc.poll() is not None:
            raise RuntimeError("the peer ended at its start")
        time.sleep(0.05)
    raise RuntimeError("the peer did not start")


def read_journal(path):
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


class Peers:
    """Each yields (port, a function giving what the peer has seen that
    logs in or runs a command)."""

    def __init__(self, tmp):
        self.tmp = tmp
        self.cert, self.key = certificate(tmp)

    def folder(self, name):
        return tempfile.mkdtemp(prefix=name + "-", dir=self.tmp)

    @contextlib.contextmanager
    def local(self):
        state = self.folder("state")
        os.environ["QELSIM_STATE"] = state
        try:
            subprocess.run([os.path.join(BIN, "qelsim"), "seed", "monolithic", "ready"], check=True,
                           stdout=subprocess.DEVNULL)
            log = os.path.join(state, "requests.log")

            def beyond_the_screen():
                # The log is written as the run goes: the records not shown.
                with open(log) as f:
                    return [line for line in f if "GetSELEntryByIndex\tindex=" in line
                            and int(line.split("index=")[1].split()[0], 16) >= SCREEN_RECORDS]
            yield "", beyond_the_screen
        finally:
            del os.environ["QELSIM_STATE"]

    @contextlib.contextmanager
    def controller(self):
        d = self.folder("controller")
        journal, script, port_file = (os.path.join(d, n) for n in ("journal", "script.json", "port"))
        open(journal, "w").close()
        with open(script, "w") as f:
            json.dump({"exec": {"*": {"rc": "0x0", "cmdrc": "0x0", "output": "done"}},
                       "logs": {"getsel": {"records": 200, "format": "Record %d"}}}, f)
        proc = subprocess.Popen([sys.executable, os.path.join(PEERS, "newer_controller.py"), "--cert", self.cert,
                                 "--key", self.key, "--script", script, "--journal", journal,
                                 "--port-file", port_file])
        try:
            port = wait_file(port_file, proc)
            yield port, lambda: [(r["path"], r["body"]) for r in read_journal(journal)
                                 if r["path"] not in ("/cgi-bin/discover", "/cgi-bin/logout")]
        finally:
            proc.kill()
            proc.wait()

    @contextlib.contextmanager
    def older(self):
        journal = os.path.join(self.folder("older"), "journal")
        open(journal, "w").close()
        proc = subprocess.Popen([sys.executable, os.path.join(PEERS, "legacy", "spcmp_controller.py"), "--host",
                                 SPCMP_HOST, "--ports", "5869,5860", "--journal", journal],
                                stdout=subprocess.PIPE, text=True)
        try:
            if proc.stdout.readline().strip() != "ready":
                raise RuntimeError("the SPCMP peer did not start")
            yield "", lambda: [e for e in read_journal(journal) if e.get("event") in ("login", "frame")]
        finally:
            proc.kill()
            proc.wait()
            proc.stdout.close()

    @contextlib.contextmanager
    def sorpen(self):
        web = templogin.TempLoginServer(self.cert, self.key, templogin.body(vport=1))
        try:
            yield str(web.port), lambda: list(web.requests)
        finally:
            web.stop()

    @contextlib.contextmanager
    def morbay(self):
        web = vornweb.VornWeb(self.cert, self.key, vornweb.Config(user="root", password="calvin"))
        port = web.start()
        try:
            yield str(port), lambda: list(web.journal)
        finally:
            web.stop()


# A session leader that runs the program as the terminal's foreground job, as
# a shell with job control does (a stop signal stops only a process whose
# group has a parent outside it in the session), and ends as the program
# ended. The program's process id goes to the descriptor its first word names.
JOB_LEADER = r"""
import os, signal, sys
go_r, go_w = os.pipe()
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.close(go_w)
    os.read(go_r, 1)
    os.execv(sys.argv[2], sys.argv[2:])
os.setpgid(pid, pid)
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
os.tcsetpgrp(0, pid)
os.write(int(sys.argv[1]), b"%d\n" % pid)
os.close(int(sys.argv[1]))
os.write(go_w, b"x")
_, status = os.waitpid(pid, 0)
if os.WIFSIGNALED(status):
    signal.signal(os.WTERMSIG(status), signal.SIG_DFL)
    os.kill(os.getpid(), os.WTERMSIG(status))
sys.exit(os.WEXITSTATUS(status))
"""


class Terminal:
    """A program with a pseudo-terminal as its controlling terminal and its
    standard input, output and error; as a job of a session leader's with
    job=True (its process id then in self.job)."""

    def __init__(self, words, cwd, job=False):
        self.master, self.slave = os.openpty()
        self.before = termios.tcgetattr(self.slave)
        self.screen = b""
        fds = ()
        if job:
            pid_r, pid_w = os.pipe()
            words = [sys.executable, "-c", JOB_LEADER, str(pid_w)] + words
            fds = (pid_w,)
        self.proc = subprocess.Popen(words, cwd=cwd, stdin=self.slave, stdout=self.slave, stderr=self.slave,
                                     start_new_session=True, pass_fds=fds,
                                     preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        self.job = None
        if job:
            os.close(pid_w)
            with os.fdopen(pid_r) as f:
                self.job = int(f.readline())

    def job_state(self):
        with open("/proc/%d/stat" % self.job) as f:
            return f.read().rsplit(")", 1)[1].split()[0]

    def wait_for(self, condition):
        end = time.monotonic() + LIMIT
        while not condition() and time.monotonic() < end:
            if select.select([self.master], [], [], 0.02)[0]:
                with contextlib.suppress(OSError):
                    self.screen += os.read(self.master, 65536)
        return condition()

    def read_until(self, marker):
        end = time.monotonic() + LIMIT
        while marker not in self.screen and time.monotonic() < end:
            ready, _, _ = select.select([self.master], [], [], 0.2)
            if ready:
                try:
                    self.screen += os.read(self.master, 65536)
                except OSError:
                    break
            elif self.proc.poll() is not None:
                break
        return marker in self.screen

    def type(self, text):
        os.write(self.master, text)

    def finish(self):
        """How the program ended, and the terminal's mode then."""
        end = time.monotonic() + END_LIMIT
        while self.proc.poll() is None and time.monotonic() < end:
            if select.select([self.master], [], [], 0.05)[0]:
                with contextlib.suppress(OSError):
                    self.screen += os.read(self.master, 65536)
        if self.proc.poll() is None:
            return ("still running", None), termios.tcgetattr(self.slave)
        rc = self.proc.returncode
        return (("signal", -rc) if rc < 0 else ("exit", rc)), termios.tcgetattr(self.slave)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        os.close(self.master)
        os.close(self.slave)


def end_prompt(term, action):
    if action == "ctrl-c":
        term.type(b"\x03")
    elif action == "end":
        # The first one hands over a half-typed line; the next is the end.
        term.type(b"\x04\x04")
    else:
        term.proc.send_signal(signal.SIGTERM if action == "sigterm" else signal.SIGHUP)


class Prompts(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        # Runs end at their prompts: the media they name are never opened.
        self.work = tempfile.mkdtemp(prefix="work-", dir=self.tmp)
        self.peers = Peers(self.tmp)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_every_prompt_ended_without_an_answer(self):
        for peer, endings, words, answers, prompt, typed, hidden in ROWS:
            for action in ACTIONS:
                with self.subTest(words=" ".join(words), prompt=prompt, action=action):
                    with getattr(self.peers, peer)() as (port, sent):
                        self.prompt_case(port, sent, endings[action], words, answers, prompt, typed, hidden,
                                         action)

    def test_a_stop_at_a_hidden_prompt_gives_the_terminal_back_until_the_run_goes_on(self):
        for peer, endings, words, answers, prompt, typed, hidden in ROWS:
            if not hidden:
                continue
            with self.subTest(words=" ".join(words), prompt=prompt):
                with getattr(self.peers, peer)() as (port, sent):
                    self.prompt_case(port, sent, endings["ctrl-c"], words, answers, prompt, typed, hidden,
                                     "ctrl-c", stop=True)

    def prompt_case(self, port, sent, want, words, answers, prompt, typed, hidden, action, stop=False):
        words = [os.path.join(BIN, words[0])] + [w.replace(PORT, port) for w in words[1:]]
        term = Terminal(words, self.work, job=stop)
        try:
            for marker, text in answers:
                self.assertTrue(term.read_until(marker), term.screen)
                term.type(text.replace(PORT.encode(), port.encode()))
            self.assertTrue(term.read_until(prompt), term.screen)
            seen = sent()
            # The test reads the mode it restores: a hidden prompt has echo off.
            self.assertEqual(not termios.tcgetattr(term.slave)[3] & termios.ECHO, hidden)
            term.type(typed)
            if stop:
                def echo_off():
                    return not termios.tcgetattr(term.slave)[3] & termios.ECHO
                term.type(b"\x1a")
                self.assertTrue(term.wait_for(lambda: term.job_state() == "T"), "not stopped")
                self.assertEqual(termios.tcgetattr(term.slave), term.before, "the mode while stopped")
                os.kill(term.job, signal.SIGCONT)
                self.assertTrue(term.wait_for(echo_off), "echo not off again")
                self.assertNotEqual(term.job_state(), "T")
            end_prompt(term, action)
            ending, mode = term.finish()
            self.assertEqual(ending, want, term.screen)
            self.assertEqual(mode, term.before, "the terminal's mode changed")
            self.assertEqual(sent(), seen, "sent after the prompt")
        finally:
            term.close()


if __name__ == "__main__":
    unittest.main()
