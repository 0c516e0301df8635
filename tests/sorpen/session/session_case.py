"""Shared pieces of the session scenarios: the test controller from
tests/peers/zvmp, media images made with real tools, the client driver run as
its own process, and checks that name what went wrong."""

import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.environ.get("QEL_SRC", os.path.join(os.path.dirname(__file__), "../../..")),
                                "tests", "peers"))

from zvmp import media, packets, server  # noqa: E402

BIN = os.environ.get("QEL_BIN", "build/bin")
DRIVER = os.path.join(BIN, "zvmp_session_driver")
# libfaketime preloaded for the program's own word size.
FAKETIME = os.path.join(os.environ.get("QEL_SRC", "."), "tests", "tools", "faketime")
BLOCK = 512
# The driver's last line: how many bytes of the media went through pipes.
PIPED_LINE = re.compile(r"^driver: session ended, (\d+) bytes of the media through pipes$", re.M)
SKIPPED = 77  # the exit code of a scenario that cannot run here


def expected(disk, image, base, start, count, most, end=None):
    """The packets of a read of the exposed blocks start.. (device block
    base + start on) of 512-byte blocks, when the medium has `end` whole
    device blocks: ReadResponses of at most `most` blocks, then the status."""
    out = b""
    status = 0
    block, left = base + start, count
    while left > 0:
        n = min(most, left)
        have = n if end is None else max(0, min(n, end - block))
        if have > 0:
            out += packets.packet(packets.READ_RESPONSE, disk, struct.pack(">II", block, have)
                                  + image[block * BLOCK:(block + have) * BLOCK])
        if have < n:
            status = 2
            break
        block += n
        left -= n
    return out + packets.packet(packets.CLIENT_STATUS, disk, struct.pack(">I", status))


def raw_answer(c):
    """The raw packets of the next answer (ReadResponses up to the packet
    that ends it), heartbeats left out."""
    out = []
    while True:
        header = packets.recv_exact(c.conn, packets.HEADER.size)
        _, total, ptype, _ = packets.HEADER.unpack(header)
        packet = header + packets.recv_exact(c.conn, total - packets.HEADER.size)
        if ptype == packets.HEARTBEAT:
            continue
        out.append(packet)
        if ptype != packets.READ_RESPONSE:
            return b"".join(out)


def raw_read(c, disk, start, count, most):
    """The raw packets that answer a ReadRequest, heartbeats left out."""
    c.send(packets.read_request(disk, start, count, most))
    return raw_answer(c)


def first_difference(got, want):
    for i, (a, b) in enumerate(zip(got, want)):
        if a != b:
            return i
    return min(len(got), len(want))


def shown(value):
    """A value for a message; long byte strings by length and first bytes."""
    if isinstance(value, (bytes, bytearray)) and len(value) > 32:
        return "%d bytes %s..." % (len(value), bytes(value[:16]).hex())
    return repr(value)


class Case:
    def __init__(self, name):
        self.name = name
        self.dir = tempfile.mkdtemp(prefix="sorpen-%s-" % name)
        self.failures = []
        self.drivers = []
        self.listener = server.listen()
        self.port = self.listener.getsockname()[1]

    # --- checks ---------------------------------------------------------
    def check(self, condition, what):
        if not condition:
            self.failures.append(what)
            print("FAIL: " + what, flush=True)
        return condition

    def equal(self, got, want, what):
        return self.check(got == want, "%s: got %s, want %s" % (what, shown(got), shown(want)))

    def compare(self, what, got, want):
        """Byte strings compared, the first difference named."""
        if got != want:
            at = first_difference(got, want)
            self.check(False, "%s: %d bytes, want %d; first difference at byte %d: %s, want %s" % (
                what, len(got), len(want), at, got[at:at + 24].hex(), want[at:at + 24].hex()))

    # --- media ----------------------------------------------------------
    def path(self, name):
        return os.path.join(self.dir, name)

    def run(self, *command):
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def floppy(self, name="floppy.img"):
        path = self.path(name)
        if os.path.exists(path):
            os.remove(path)
        self.run("mkfs.fat", "-C", path, "1440")
        # Distinct bytes in the data area, so a read from a wrong place shows.
        with open(path, "r+b") as f:
            f.seek(100 * 512)
            f.write(os.urandom(2000 * 512))
        return path

    def partitioned(self, name="disk.img"):
        """9 cylinders of 255 x 63, one partition at 63 of 128,457 blocks
        (up to the end of cylinder 8, so a cylinder of the disk follows it)
        holding a FAT volume; boot code in byte 0."""
        path = self.path(name)
        with open(path, "wb") as f:
            f.truncate(255 * 63 * 512 * 9)
        subprocess.run(["sfdisk", "-q", path], input=b"start=63, size=128457, type=c\n", check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.run("mkfs.fat", "--offset=63", path, str(128457 // 2))
        with open(path, "r+b") as f:
            f.write(b"\xFA")
        return path

    def iso(self, name="cd.iso"):
        tree = self.path("iso-tree")
        os.makedirs(tree, exist_ok=True)
        with open(os.path.join(tree, "DATA.BIN"), "wb") as f:
            f.write(os.urandom(200 * 1024))
        path = self.path(name)
        self.run("xorriso", "-as", "mkisofs", "-quiet", "-o", path, tree)
        return path

    def image(self, name, blocks):
        """An image without a partition table, distinct bytes in every block."""
        path = self.path(name)
        with open(path, "wb") as f:
            f.write(bytes(BLOCK) + os.urandom((blocks - 1) * BLOCK))
        return path

    def sparse(self, name, size):
        path = self.path(name)
        with open(path, "wb") as f:
            f.truncate(size)
        return path

    @staticmethod
    def bytes_at(path, offset, count):
        with open(path, "rb") as f:
            f.seek(offset)
            return f.read(count)

    # --- client -----------------------------------------------------------
    def driver(self, *args, prefix=(), timeout=30):
        # SORPEN_DRIVER_WRAPPER runs the client under a tool, e.g. "valgrind -q --error-exitcode=9".
        wrapper = os.environ.get("SORPEN_DRIVER_WRAPPER", "").split()
        command = list(prefix) + wrapper + [DRIVER, "--port", str(self.port), "--timeout", str(timeout)] + list(args)
        proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.drivers.append(proc)
        return proc

    def connect(self, timeout=30):
        """Accepts the next client's set-up: a Controller on plain TCP. Gives
        up early when the last client started has already ended."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                conn, request = media.accept_plain(self.listener, timeout=0.5)
                break
            except (TimeoutError, socket.timeout):
                last = self.drivers[-1] if self.drivers else None
                if last is not None and last.poll() is not None:
                    out, _ = last.communicate()
                    raise media.Unexpected("the client ended (%d) before connecting:\n%s" % (last.returncode, out))
                if time.monotonic() > deadline:
                    raise
        self.equal(request["requested"], 2, "requested connection type")
        return media.Controller(conn)

    def finish(self, proc, code=0, timeout=30):
        """The driver's output once it ended with the expected code."""
        try:
            out, _ = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, _ = proc.communicate()
            self.check(False, "the client did not end within %d s" % timeout)
        print(out, end="", flush=True)
        self.equal(proc.returncode, code, "client exit code")
        return out

    def end_session(self, client, c, disk):
        """Releases the medium and waits for the client to end; the bytes of
        the media it moved through pipes."""
        c.release(disk)
        self.check(c.closed(), "the client closes the connection after the release")
        out = self.finish(client, 0)
        found = PIPED_LINE.search(out)
        self.check(found is not None, "the client's count of bytes through pipes")
        return int(found.group(1)) if found else -1

    def skip(self, reason):
        """Ends a scenario that cannot run here, saying why."""
        self.clean_up()
        print("%s: skipped: %s" % (self.name, reason), flush=True)
        sys.exit(SKIPPED)

    def clean_up(self):
        for proc in self.drivers:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        self.listener.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def done(self):
        self.clean_up()
        if self.failures:
            print("%s: %d check(s) failed" % (self.name, len(self.failures)))
            sys.exit(1)
        print("%s: passed" % self.name)
        sys.exit(0)


def main(name, scenario):
    case = Case(name)
    try:
        scenario(case)
    except Exception as e:  # the scenario broke off: report it as a failure
        import traceback
        traceback.print_exc()
        case.check(False, "scenario raised %s: %s" % (type(e).__name__, e))
    case.done()
