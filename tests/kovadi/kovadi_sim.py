"""The built kovadi run as root against the simulated controller: a seeded
controller state in a private folder, kovadi in a mount namespace of its own
with a private /run (kovadi runs of other test trees on this machine cannot
hold the single-instance pid file), and readers of what the controller saw.

Scripts import it from their own location:
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
"""
import fcntl
import os
import shutil
import struct
import subprocess
import tempfile
import termios
import time
import unittest

BIN = os.environ.get("QEL_BIN", "build/bin")
KOVADI = os.path.join(BIN, "kovadi")
QELSIM = os.path.join(BIN, "qelsim")
# libfaketime preloaded for the program's own word size.
FAKETIME = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "faketime")
PRIVATE_RUN = ["unshare", "-m", "--propagation", "private", "sh", "-c",
               'mount -t tmpfs tmpfs /run && exec "$0" "$@"']


def word_bits():
    """32 or 64: the ELF class of the built kovadi."""
    with open(KOVADI, "rb") as elf:
        return 32 if elf.read(5)[4] == 1 else 64


def wrapped(*args, prefix=()):
    """kovadi's command line with a private /run; `prefix` (faketime) runs
    inside the namespace in front of kovadi."""
    return [*PRIVATE_RUN, *prefix, KOVADI, *args]


def openssl(*args):
    return subprocess.run(["openssl", *args], check=True, capture_output=True, text=True).stdout


def large_certificate(cert, key):
    """A self-signed certificate of more than 4,096 bytes (many names), made by
    openssl: larger than one page of a small file system."""
    names = ",".join("DNS:host%03d.a-rather-long-subdomain-name.example.org" % i for i in range(80))
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "3",
            "-subj", "/CN=large.example", "-addext", "subjectAltName=" + names)
    with open(cert, "rb") as f:
        return f.read()


def sel_entry(stamp):
    """A SEL record of a temperature over its upper critical threshold:
    threshold event, upper critical going high, asserted."""
    return struct.pack("<HBIHBBBBBBB", 0, 2, stamp, 0x20, 4, 1, 0x30, 1, 0x59, 0, 0)


F_SETPIPE_SZ = 1031


def small_pipe(size):
    """A pipe (read end, write end) that holds `size` bytes."""
    r, w = os.pipe()
    fcntl.fcntl(w, F_SETPIPE_SZ, size)
    return r, w


def queued(fd):
    """Bytes waiting in the pipe read by fd."""
    buf = bytearray(4)
    fcntl.ioctl(fd, termios.FIONREAD, buf)
    return int.from_bytes(buf, "little")


def wait_in_a_write(test, proc, r, limit=60):
    """Waits until the pipe read by r stops filling while proc runs: the
    program then waits in a write."""
    end = time.monotonic() + limit
    last = -1
    while time.monotonic() < end:
        time.sleep(0.1)
        now = queued(r)
        if now == last and now > 0:
            break
        last = now
    test.assertIsNone(proc.poll(), "kovadi did not wait on its output")


def getconfig_pairs(out):
    """(object, value) of each line of getconfig output, read-only lines too."""
    for line in out.splitlines():
        name, _, value = line.lstrip("# ").partition("=")
        yield name, value


class Sim:
    """A simulated controller in self.tmp; self.state and self.env follow the
    last seed."""

    def seed(self, kind="monolithic", state=None):
        self.state = state or os.path.join(self.tmp, "state")
        self.env = dict(os.environ, QELSIM_STATE=self.state)
        self.qelsim("seed", kind, "ready")

    def path(self, name):
        return os.path.join(self.tmp, name)

    def qelsim(self, *args):
        return subprocess.run([QELSIM, *args], env=self.env, check=True, capture_output=True, text=True).stdout

    def kovadi(self, *args, prefix=(), timeout=120, **run):
        """Exit code, standard output and standard error of one kovadi run."""
        p = subprocess.run(wrapped(*args, prefix=prefix), env=self.env, capture_output=True, text=True,
                           timeout=timeout, **run)
        return p.returncode, p.stdout, p.stderr

    def kovadi_exact(self, *args, prefix=(), timeout=120):
        """As kovadi, with the bytes as written: line ends are not translated."""
        p = subprocess.run(wrapped(*args, prefix=prefix), env=self.env, capture_output=True, timeout=timeout)
        return p.returncode, p.stdout.decode(), p.stderr.decode()

    def kovadi_on_full_fs(self, files, *args, size_kb=32):
        """One kovadi run while self.path("full") is a small file system of its
        own holding `files` ({name: bytes}) and otherwise filled up. Exit
        code, standard output, standard error and {name: bytes} of what that
        file system holds after the run."""
        folder, seed, after = self.path("full"), self.path("full.seed"), self.path("full.after")
        for d in (folder, seed, after):
            os.mkdir(d)
        for name, data in files.items():
            with open(os.path.join(seed, name), "wb") as f:
                f.write(data)
        # The file system lives in kovadi's mount namespace: what it holds is
        # copied out before the namespace goes.
        script = ('F=$1 S=$2 A=$3; shift 3; '
                  'mount -t tmpfs -o size=%dk tmpfs "$F" && cp -a "$S"/. "$F"/ || exit 97; '
                  'cat /dev/zero >"$F/.fill" 2>/dev/null; '
                  '"$@"; rc=$?; rm -f "$F/.fill"; cp -a "$F"/. "$A"/; exit $rc' % size_kb)
        rc, out, err = self.kovadi(*args, prefix=("sh", "-c", script, "full-fs", folder, seed, after))
        left = {}
        for name in os.listdir(after):
            with open(os.path.join(after, name), "rb") as f:
                left[name] = f.read()
        return rc, out, err, left

    def state_text(self, name):
        """A file of the controller state ("" while there is none)."""
        try:
            with open(os.path.join(self.state, name)) as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def journal(self):
        return self.state_text("journal").splitlines()

    def log(self):
        """The request log."""
        return self.state_text("requests.log")


class Controller(Sim):
    """A seeded controller for code outside a test case; close() removes it."""

    def __init__(self, kind="monolithic"):
        self.tmp = tempfile.mkdtemp()
        self.seed(kind)

    def close(self):
        shutil.rmtree(self.tmp, ignore_errors=True)


class KovadiTestCase(Sim, unittest.TestCase):
    """A fresh controller of `kind` for each test (None: the test seeds its own)."""
    kind = "monolithic"

    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        if self.kind:
            self.seed(self.kind)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def ok(self, *args, **kw):
        """Standard output of a run that must succeed."""
        rc, out, err = self.kovadi(*args, **kw)
        self.assertEqual(rc, 0, "%s: %s%s" % (" ".join(args), out[-2000:], err))
        return out

    def group(self, *args):
        """{object: value} of a getconfig run that must succeed."""
        return dict(getconfig_pairs(self.ok("getconfig", *args)))
