#!/usr/bin/env python3
"""Every password, PIN, key and community that a program of the suite takes
from its command line, end to end: while a stalled peer or controller holds
the run, /proc/<pid>/cmdline shows the secret's bytes zeroed and every other
byte as typed.

Runs in network and mount namespaces of its own (the older controllers' SPCMP
port 5869 is fixed; local kovadi needs a private /run): see CMakeLists.txt.
A table row is (holder, program, words); in the words an "@" marks where a
secret begins, up to the end of its word.
"""
import contextlib
import fcntl
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

BIN = os.path.abspath(os.environ.get("QEL_BIN", "build/bin"))
LIB = os.path.abspath(os.environ.get("QEL_LIB", "build/lib"))
SRC = os.environ.get("QEL_SRC", ".")
PEERS = os.path.join(SRC, "tests", "peers")
PRIVATE_RUN = ["unshare", "-m", "--propagation", "private", "sh", "-c",
               'mount -t tmpfs tmpfs /run && exec "$0" "$@"']
# morbay's 3-second start passes fast; wget, run with an environment of its
# own, is not slowed down.
FAKETIME_LIB = "/usr/$LIB/faketime/libfaketimeMT.so.1"
HOLD_LIMIT = 30
SPCMP_HOST = "127.0.1.6"
SILENT = "%silent%"  # host:port of the silent listener, filled in per case

CASES = [
    # local kovadi: the simulated controller answers no request
    ("controller", "kovadi", ["remoteimage", "-c", "-u", "share", "-p", "@Share-pw1", "-l", "//h/a.iso"]),
    ("controller", "kovadi", ["remoteimage", "-c", "-u", "share", "-p@Share-pw1", "-l", "//h/a.iso", "-s"]),
    ("controller", "kovadi", ["sslcertupload", "-f", "c.p12", "-t", "3", "-e", "2", "-p", "@Pin-1234"]),
    ("controller", "kovadi", ["sslkeyupload", "-f", "k.pem", "-t", "1", "-p", "@Pin-5678"]),
    ("controller", "kovadi", ["kinletpartition", "create", "-i", "1", "-e", "hdd", "-o", "DISK", "-t", "empty",
                              "-s", "10", "-f", "raw", "-u", "share", "-p", "@Part-pw1"]),
    ("controller", "kovadi", ["config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminPassword", "-i", "2", "@User-pw1"]),
    ("controller", "kovadi", ["-d", "config", "-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminPassword", "-c",
                              "@User-pw2"]),
    ("controller", "kovadi", ["config", "-g", "cfgLDAP", "-o", "cfgLdapBindPassword", "@Bind-pw1"]),
    ("controller", "kovadi", ["config", "-g", "cfgIpmiLan", "-o", "cfgIpmiEncryptionKey", "@0123456789abcdef"]),
    ("controller", "kovadi", ["config", "-g", "cfgIpmiLan", "-o", "cfgIpmiPetCommunityName", "@Comm-1"]),
    ("controller", "kovadi", ["config", "-g", "cfgOobSnmp", "-o", "cfgOobSnmpAgentCommunity", "@Comm-2"]),
    # nothing that is no secret changes
    ("controller", "kovadi", ["config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "57600"]),
    ("controller", "kovadi", ["remoteimage", "-s"]),
    # kovadi -r: a controller that accepts the connection and never answers
    ("silent", "kovadi", ["-r", SILENT, "-u", "admin", "-p", "@Login-pw1", "getsysinfo"]),
    ("silent", "kovadi", ["-r", SILENT, "-u", "admin", "-p@Login-pw1", "getsysinfo", "-p", "x"]),
    ("silent", "kovadi", ["-r", SILENT, "-u", "admin", "-p", "@Login-pw1", "sslcertupload", "-f", "c.p12", "-t",
                          "3", "-e", "2", "-p@Pin-1234"]),
    ("silent", "kovadi", ["-r", SILENT, "-u", "admin", "-p", "@Login-pw1", "config", "-g", "cfgUserAdmin", "-o",
                          "cfgUserAdminPassword", "-i", "2", "@User-pw1"]),
    ("silent", "kovadi", ["-r", SILENT, "-u", "admin", "-p", "@Login-pw1", "remoteimage", "-c", "-u", "share",
                          "-p", "@Share-pw1", "-l", "//h/a.iso"]),
    # the older engine: an SPCMP controller that never answers the first command
    ("spcmp", "kovadi", ["-r", SPCMP_HOST, "-u", "root", "-p", "@calvin", "getsysinfo"]),
    ("spcmp", "kovadi", ["-r", SPCMP_HOST, "-u", "root", "-p@calvin", "config", "-g", "cfgUserAdmin", "-i", "2",
                         "-o", "cfgUserAdminPassword", "@User-pw1"]),
    ("spcmp", "kovadi", ["-r", SPCMP_HOST, "-u", "root", "-p", "@calvin", "config", "-g", "cfgTraps", "-i", "1",
                         "-o", "cfgTrapsSnmpCommunity", "@Comm-3"]),
    ("spcmp", "kovadi", ["-r", SPCMP_HOST, "-u", "root", "-p", "@calvin", "config", "-g", "cfgDialinUsers", "-i",
                         "1", "-o", "cfgDialinUsrPppUserPassword", "@Ppp-pw1"]),
    # the virtual-media clients: a login server that never answers
    ("silent", "sorpen", ["-r", SILENT, "-u", "admin", "-p", "@Vm-pw1", "-f", "fd.img"]),
    ("silent", "morbay", ["-r", SILENT, "-u", "admin", "-p", "@Vm-pw2", "-f", "fd.img"]),
    # lumvek: another writer holds the INI folder's lock
    ("ini-lock", "lumvek", ["command=setsmuxpassword", "password=@Smux-pw1"]),
    ("ini-lock", "lumvek", ["command=setsmuxpassword", "password=@Smux pw 2", "-ts", "4"]),
    # pardic: the security library it loads is a FIFO nobody writes
    ("library-fifo", "pardic", ["command=setmasteruserpw", "newpw=@Master-pw1", "oldpw=@Master-pw0"]),
    ("library-fifo", "pardic", ["command=setmasteruserpw", "newpw=@0x4142", "encoded=TRUE"]),
]


def typed_and_seen(program, marked):
    """The words as typed, and the cmdline bytes a wiped run shows."""
    typed, seen = [program], [program]
    for word in marked:
        at = word.find("@")
        plain = word if at < 0 else word[:at] + word[at + 1:]
        typed.append(plain)
        seen.append(plain if at < 0 else word[:at] + "\0" * (len(word) - at - 1))
    return typed, b"".join(w.encode() + b"\0" for w in seen)


def wait_until(ready, proc, what):
    end = time.monotonic() + HOLD_LIMIT
    while time.monotonic() < end:
        if ready():
            return
        if proc.poll() is not None:
            raise AssertionError("%s: the run ended (%s) before it was held" % (what, proc.returncode))
        time.sleep(0.02)
    raise AssertionError("%s: the run was not held within %d s" % (what, HOLD_LIMIT))


class Holders:
    """What holds a run, one kind a method (given the program): each yields
    (command prefix, environment, fill-in for SILENT, a test that the run is
    held)."""

    def __init__(self, tmp):
        self.tmp = tmp

    def folder(self, name):
        path = tempfile.mkdtemp(prefix=name + "-", dir=self.tmp)
        os.chmod(path, 0o700)
        return path

    @contextlib.contextmanager
    def controller(self, program):
        state = self.folder("state")
        env = dict(os.environ, QELSIM_STATE=state)
        qelsim = os.path.join(BIN, "qelsim")
        subprocess.run([qelsim, "seed", "monolithic", "ready"], env=env, check=True, capture_output=True)
        subprocess.run([qelsim, "fault", "*", "100000", "timeout"], env=env, check=True, capture_output=True)
        log = os.path.join(state, "requests.log")
        yield PRIVATE_RUN, env, None, lambda proc: os.path.exists(log) and os.path.getsize(log) > 0

    @contextlib.contextmanager
    def silent(self, program):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        listener.settimeout(0)
        accepted = []

        def held(proc):
            try:
                accepted.append(listener.accept()[0])
            except BlockingIOError:
                pass
            return bool(accepted)

        env = dict(os.environ)
        if program == "morbay":
            env.update(LD_PRELOAD=FAKETIME_LIB, FAKETIME="+0 x10")
        try:
            yield [], env, "127.0.0.1:%d" % listener.getsockname()[1], held
        finally:
            for conn in accepted:
                conn.close()
            listener.close()

    @contextlib.contextmanager
    def spcmp(self, program):
        journal = os.path.join(self.folder("spcmp"), "journal")
        open(journal, "w").close()
        peer = subprocess.Popen([sys.executable, os.path.join(PEERS, "legacy", "spcmp_controller.py"), "--host",
                                 SPCMP_HOST, "--ports", "5869", "--fault", "silent-reply", "--journal", journal],
                                stdout=subprocess.PIPE, text=True)
        try:
            if peer.stdout.readline().strip() != "ready":
                raise RuntimeError("the SPCMP peer did not start")

            def held(proc):
                with open(journal) as f:
                    return any(json.loads(line).get("event") == "frame" for line in f if line.strip())
            yield [], dict(os.environ), None, held
        finally:
            peer.kill()
            peer.wait()
            peer.stdout.close()

    def product_root(self):
        root = self.folder("zqsupt")
        for d in ("34/ini", "35/ini", "35/bin"):
            os.makedirs(os.path.join(root, d))
        return root

    @contextlib.contextmanager
    def ini_lock(self, program):
        root = self.product_root()
        folder = os.path.join(root, "34", "ini")
        with open(os.path.join(folder, "zqsndy32.ini"), "w") as f:
            f.write("[MIB Manager]\n")
        lock = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        fcntl.flock(lock, fcntl.LOCK_EX)

        def held(proc):
            # The run has opened the folder to take its turn, and waits.
            for fd in os.listdir("/proc/%d/fd" % proc.pid):
                with contextlib.suppress(OSError):
                    if os.readlink("/proc/%d/fd/%s" % (proc.pid, fd)) == folder:
                        return True
            return False
        try:
            yield [], dict(os.environ, ZQSUPT_ROOT=root), None, held
        finally:
            os.close(lock)

    @contextlib.contextmanager
    def library_fifo(self, program):
        root = self.product_root()
        # The security library the run loads is a FIFO: the loader's open
        # waits for a writer, and its read for data.
        fifo = os.path.join(root, "35", "bin", "libzqsecp32.so")
        os.mkfifo(fifo)
        writer = []

        def held(proc):
            # A writer opens only once the run reads the FIFO; held open, the
            # run waits on its first read.
            try:
                writer.append(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
            except OSError:
                return False
            return True
        try:
            yield [], dict(os.environ, ZQSUPT_ROOT=root, ZQINST_ROOT=self.folder("inst")), None, held
        finally:
            for fd in writer:
                os.close(fd)


class SecretWords(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.work = os.path.join(self.tmp, "work")
        os.mkdir(self.work)
        with open(os.path.join(self.work, "fd.img"), "wb") as f:
            f.truncate(1474560)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def held_cmdline(self, holder, program, marked):
        holders = Holders(self.tmp)
        with getattr(holders, holder.replace("-", "_"))(program) as (prefix, env, silent, held):
            marked = [w.replace(SILENT, silent) if silent else w for w in marked]
            typed, want = typed_and_seen(os.path.join(BIN, program), marked)
            proc = subprocess.Popen([*prefix, *typed], env=env, cwd=self.work, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
            try:
                wait_until(lambda: held(proc), proc, " ".join(marked))
                with open("/proc/%d/cmdline" % proc.pid, "rb") as f:
                    seen = f.read()
                self.assertIsNone(proc.poll(), "the run ended while its words were read")
            finally:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
            return seen, want

    def test_every_secret_word_is_wiped_while_the_run_is_held(self):
        for holder, program, marked in CASES:
            with self.subTest(program=program, words=" ".join(marked)):
                seen, want = self.held_cmdline(holder, program, marked)
                self.assertEqual(seen, want)


if __name__ == "__main__":
    unittest.main()
