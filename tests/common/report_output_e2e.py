#!/usr/bin/env python3
"""Every program's report when it cannot be written, end to end: standard
output onto /dev/full, onto a file of a small file system that is full (a
tmpfs mounted in this test's own mount namespace) and into a pipe whose
reader is gone; each named report file on the full file system. A failed
write is said once on standard error as the system's tools say it
("kovadi: write error: No space left on device", the file's name after the
program's for a named file) and the run exits non-zero; a closed pipe ends
the run as the program's SIGPIPE action says, with nothing on standard error.

Runs in network and mount namespaces of its own (the older controller's
SPCMP port 5869 is fixed, local kovadi has a private /run): see CMakeLists.txt.
"""
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

BIN = os.path.abspath(os.environ.get("QEL_BIN", "build/bin"))
SRC = os.environ.get("QEL_SRC", ".")
PEERS = os.path.join(SRC, "tests", "peers")
SPCMP_HOST = "127.0.1.6"
FULL_KIB = 64
NO_SPACE = "write error: No space left on device\n"
PIPE = -signal.SIGPIPE  # killed by the signal, as today


def program(name):
    return os.path.join(BIN, name)


def sel_entry(stamp):
    """A SEL record of a temperature over its upper critical threshold."""
    return struct.pack("<HBIHBBBBBBB", 0, 2, stamp, 0x20, 4, 1, 0x30, 1, 0x59, 0, 0)


class Rig:
    """The peers and the controller state the rows run against, and the
    small file system."""

    def __init__(self, tmp):
        self.tmp = tmp
        self.work = self.folder("work")
        self.full = self.folder("full")
        self.peers = []
        self.state = self.folder("state")
        self.env = dict(os.environ, QELSIM_STATE=self.state)
        self.qelsim("seed", "monolithic", "ready")
        sel = os.path.join(tmp, "sel.bin")
        with open(sel, "wb") as f:
            for i in range(3000):
                f.write(sel_entry(1700000000 + i))
        self.qelsim("sel", "clear")
        self.qelsim("sel", "load", sel)
        # holvap's flash engine and host library keep their state here too.
        os.makedirs(os.path.join(self.state, "flash"), exist_ok=True)
        self.start_spcmp()
        self.start_newer()

    def folder(self, name):
        path = os.path.join(self.tmp, name)
        os.mkdir(path)
        return path

    def qelsim(self, *args):
        subprocess.run([program("qelsim"), *args], env=self.env, check=True, capture_output=True)

    def start_spcmp(self):
        journal = os.path.join(self.tmp, "spcmp.journal")
        peer = subprocess.Popen([sys.executable, os.path.join(PEERS, "legacy", "spcmp_controller.py"), "--host",
                                 SPCMP_HOST, "--ports", "5869", "--journal", journal], stdout=subprocess.PIPE,
                                text=True)
        self.peers.append(peer)
        if peer.stdout.readline().strip() != "ready":
            raise RuntimeError("the SPCMP peer did not start")

    def start_newer(self):
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "k.pem", "-out",
                        "c.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                       cwd=self.tmp, check=True, capture_output=True)
        script = os.path.join(self.tmp, "newer.json")
        with open(script, "w") as f:
            json.dump({"exec": {"kovadi getsysinfo": {"rc": "0x0", "cmdrc": "0x0",
                                                      "output": "the controller's answer"}}}, f)
        port_file = os.path.join(self.tmp, "newer.port")
        peer = subprocess.Popen([sys.executable, os.path.join(PEERS, "newer_controller.py"), "--cert",
                                 os.path.join(self.tmp, "c.pem"), "--key", os.path.join(self.tmp, "k.pem"),
                                 "--script", script, "--journal", os.path.join(self.tmp, "newer.journal"),
                                 "--port-file", port_file])
        self.peers.append(peer)
        end = time.monotonic() + 15
        while time.monotonic() < end:
            if os.path.exists(port_file) and open(port_file).read().strip():
                self.newer = "127.0.0.1:" + open(port_file).read().strip()
                return
            time.sleep(0.05)
        raise RuntimeError("the newer controller peer did not start")

    def stop(self):
        for peer in self.peers:
            peer.kill()
            peer.wait()
            if peer.stdout:
                peer.stdout.close()

    def mount_full(self, fill=True):
        """A 64 KiB file system at self.full, filled up unless told not to."""
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dk" % FULL_KIB, "tmpfs", self.full], check=True)
        if fill:
            fd = os.open(os.path.join(self.full, ".fill"), os.O_WRONLY | os.O_CREAT, 0o600)
            try:
                while os.write(fd, b"\0" * 4096):
                    pass
            except OSError:
                pass
            finally:
                os.close(fd)

    def unmount_full(self):
        subprocess.run(["umount", self.full], check=True)


# A row: (name, program, words, exit code of a run that writes its report
# (the run's own result, kept where the report is lost only when not 0),
# exit code into a pipe without a reader). "{full}" in the words is the
# full file system's folder, "{newer}" the newer controller's address.
STDOUT_ROWS = [
    ("kovadi getsel", "kovadi", ["getsel"], 0, 0),
    # netstat is not supported locally: the dump's own result is 11
    ("kovadi qeldump", "kovadi", ["qeldump"], 11, 11),
    ("kovadi getconfig", "kovadi", ["getconfig", "-g", "cfgSerial"], 0, 0),
    ("kovadi -r", "kovadi", ["-r", "{newer}", "-u", "root", "-p", "calvin", "getsysinfo"], 0, 0),
    ("older engine", "kovadi", ["-r", SPCMP_HOST, "-u", "root", "-p", "calvin", "getniccfg"], 0, 0),
    ("older engine qeldump", "kovadi", ["-r", SPCMP_HOST, "-u", "root", "-p", "calvin", "qeldump"], 0, 0),
    ("holvap -xml", "holvap", ["-xml"], 0, PIPE),
    ("holvap -noxml", "holvap", ["-noxml", "-version"], 0, PIPE),
    ("lumvek", "lumvek", ["command=?"], 0, PIPE),
    ("pardic", "pardic", ["command=?"], 0, PIPE),
    ("morbay", "morbay", ["-v"], 0, 0),
]

FILE_ROWS = [
    # (name, program, words, the file's path in the message, exit code)
    ("older engine -L", "kovadi", ["-r", SPCMP_HOST, "-u", "root", "-p", "calvin", "-l", "7", "-L",
                                   "{full}/engine.log", "getniccfg"], "{full}/engine.log", 1),
    ("holvap -logfile=", "holvap", ["-version", "-logfile={full}/h.log"], "{full}/h.log", 1),
    ("lumvek -outc", "lumvek", ["command=?", "-outc", "{full}/out.txt"], "{full}/out.txt", 1),
    ("lumvek -outa", "lumvek", ["command=?", "-outa", "{full}/out.txt"], "{full}/out.txt", 1),
    ("pardic -outc", "pardic", ["command=?", "-outc", "{full}/out.txt"], "{full}/out.txt", 1),
    # the run's own failure (a folder not found, 7) is kept
    ("lumvek -errc", "lumvek", ["command=prepfileaccess", "dirpath=/nonexistent", "-errc", "{full}/err.txt"],
     "{full}/err.txt", 7),
]


class Reports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        cls.rig = Rig(cls.tmp)

    @classmethod
    def tearDownClass(cls):
        cls.rig.stop()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def words(self, words):
        return [w.replace("{full}", self.rig.full).replace("{newer}", getattr(self.rig, "newer", "")) for w in words]

    def run_row(self, name, words, stdout):
        p = subprocess.run([program(name), *self.words(words)], env=self.rig.env, cwd=self.rig.work,
                           stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE, timeout=120)
        return p.returncode, p.stdout, p.stderr.decode()

    def test_standard_output_that_cannot_be_written(self):
        for title, name, words, code, pipe_code in STDOUT_ROWS:
            failed = code if code != 0 else 1
            with self.subTest(row=title, to="a reader"):
                rc, out, err = self.run_row(name, words, subprocess.PIPE)
                self.assertEqual((rc, err), (code, ""))
                self.assertNotEqual(out, b"")
            with self.subTest(row=title, to="/dev/full"):
                with open("/dev/full", "wb") as full:
                    self.assertEqual(self.run_row(name, words, full)[::2], (failed, "%s: %s" % (name, NO_SPACE)))
            with self.subTest(row=title, to="a full file system"):
                self.rig.mount_full()
                try:
                    with open(os.path.join(self.rig.full, "out"), "wb") as full:
                        self.assertEqual(self.run_row(name, words, full)[::2], (failed, "%s: %s" % (name, NO_SPACE)))
                finally:
                    self.rig.unmount_full()
            with self.subTest(row=title, to="a pipe without a reader"):
                r, w = os.pipe()
                os.close(r)
                try:
                    self.assertEqual(self.run_row(name, words, w)[::2], (pipe_code, ""))
                finally:
                    os.close(w)

    def test_a_named_report_file_that_cannot_be_written(self):
        for title, name, words, path, code in FILE_ROWS:
            with self.subTest(row=title):
                self.rig.mount_full()
                try:
                    rc, _, err = self.run_row(name, words, subprocess.DEVNULL)
                finally:
                    self.rig.unmount_full()
                self.assertEqual((rc, err), (code, "%s: %s: %s" % (name, self.words([path])[0], NO_SPACE)))

    def test_a_large_report_fills_the_file_system_and_says_so_once(self):
        rc, expected, err = self.run_row("kovadi", ["getsel"], subprocess.PIPE)
        self.assertEqual((rc, err), (0, ""))
        self.assertGreater(len(expected), 10 * FULL_KIB * 1024)
        self.rig.mount_full(fill=False)
        try:
            out = os.path.join(self.rig.full, "out")
            with open(out, "wb") as f:
                rc, _, err = self.run_row("kovadi", ["getsel"], f)
            with open(out, "rb") as f:
                written = f.read()
        finally:
            self.rig.unmount_full()
        self.assertEqual((rc, err), (1, "kovadi: " + NO_SPACE))
        self.assertEqual(written, expected[:FULL_KIB * 1024])


if __name__ == "__main__":
    unittest.main()
