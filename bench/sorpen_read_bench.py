#!/usr/bin/env python3
"""Sequential read throughput of sorpen against nbd-server.

One run serves the same image (a sparse file with data, 1 GiB by default):
  - from sorpen to the Python controller peer, over plain TCP and over TLS,
    once with the peer checking every byte it reads (SHA-256 of the data) and
    once with the peer only discarding what arrives;
  - from nbd-server to nbdcopy, one request at a time.
The peer asks for the same 64 KiB per request that nbdcopy does, and lets
sorpen answer in responses of at most --max-blocks blocks.

  bench/sorpen_read_bench.py [--size-mib N] [--sorpen PATH]

Without --sorpen it measures the optimised build (build-release/, built
when needed). Everything listens on 127.0.0.1 and is stopped by its pid.
"""

import argparse
import hashlib
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "peers"))
sys.path.insert(0, os.path.join(ROOT, "tests", "sorpen", "app"))

from zvmp import packets as p  # noqa: E402
from zvmp import media, session_setup, server, templogin  # noqa: E402
from sorpen_e2e import make_certificates  # noqa: E402
import build_info  # noqa: E402  (bench/, beside this script)

BLOCK = 512
REQUEST_BLOCKS = 128  # 64 KiB, nbdcopy's --request-size
HEADER = struct.Struct(">4sIHH")
READ_RESPONSE = struct.Struct(">II")


def build_sorpen():
    return os.path.join(build_info.optimised_bin("sorpen"), "sorpen")


def make_image(path, size):
    """A sparse file: the first MiB empty (no partition table to read), then
    a MiB of data every 8 MiB, the rest holes."""
    with open(path, "wb") as f:
        f.truncate(size)
        chunk = os.urandom(1 << 20)
        for offset in range(1 << 20, size, 8 << 20):
            f.seek(offset)
            f.write(chunk[:min(len(chunk), size - offset)])
    with open(path, "rb") as f:  # into the page cache, and its digest
        digest = hashlib.sha256()
        while True:
            b = f.read(8 << 20)
            if not b:
                break
            digest.update(b)
    return digest.hexdigest()


class FastReader:
    """Reads ReadResponses into one reused buffer; verify keeps a digest of
    the data, otherwise the bytes are only discarded."""

    def __init__(self, conn, verify):
        self.conn = conn
        self.verify = verify
        self.digest = hashlib.sha256()
        self.buffer = bytearray(1 << 20)
        self.view = memoryview(self.buffer)
        self.start = 0
        self.end = 0

    def _fill(self, need):
        """At least need bytes buffered from self.start."""
        if self.start + need > len(self.buffer):
            left = self.end - self.start
            self.view[:left] = self.view[self.start:self.end]
            self.start, self.end = 0, left
        while self.end - self.start < need:
            n = self.conn.recv_into(self.view[self.end:])
            if n == 0:
                raise EOFError("connection closed")
            self.end += n

    def read(self, disk, start, count, max_blocks):
        self.conn.sendall(p.read_request(disk, start, count, max_blocks))
        while True:
            self._fill(HEADER.size)
            magic, total, ptype, _ = HEADER.unpack_from(self.buffer, self.start)
            if magic != b"ZVMP":
                raise RuntimeError("bad magic")
            self._fill(total)
            body = self.start + HEADER.size
            if ptype == p.READ_RESPONSE:
                if self.verify:
                    self.digest.update(self.view[body + READ_RESPONSE.size:self.start + total])
            elif ptype == p.CLIENT_STATUS:
                status = struct.unpack_from(">I", self.buffer, body)[0]
                self.start += total
                if status != 0:
                    raise RuntimeError("read at %d: status %d" % (start, status))
                return
            self.start += total  # heartbeats and anything else pass by


def sorpen_run(sorpen, work, image, size, caps, verify, max_blocks):
    web = templogin.TempLoginServer(work + "/server.pem", work + "/server.key", b"")
    zvmp = server.listen()
    web.answer_body = templogin.body(vport=zvmp.getsockname()[1]).encode()
    env = dict(os.environ, SSL_CERT_FILE=work + "/ca.pem")
    proc = subprocess.Popen([sorpen, "-r", "127.0.0.1:%d" % web.port, "-u", "bench", "-p", "bench", "-f", image],
                            cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    try:
        ctl, _ = session_setup.accept_session(zvmp, caps, work + "/server.pem", work + "/server.key")
        ctl.login(0)
        ctl.offer([media.KIND_FLOPPY])
        disk, request, _ = ctl.take_map()
        blocks = size // BLOCK
        if request["capacity"] != blocks:
            raise RuntimeError("mapped %d blocks, image has %d" % (request["capacity"], blocks))
        reader = FastReader(ctl.conn, verify)
        began = time.monotonic()
        peer_cpu = time.process_time()
        sorpen_cpu = process_cpu(proc.pid)
        for start in range(0, blocks, REQUEST_BLOCKS):
            reader.read(disk, start, min(REQUEST_BLOCKS, blocks - start), max_blocks)
        seconds = time.monotonic() - began
        cpu = (process_cpu(proc.pid) - sorpen_cpu, time.process_time() - peer_cpu)
        ctl.send(p.vdisk_release(disk))
        proc.communicate(timeout=60)
        return seconds, cpu, reader.digest.hexdigest() if verify else None
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.communicate()
        web.stop()
        zvmp.close()


def process_cpu(pid):
    """User and system CPU seconds of a process so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def listening(port):
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if fields[1].endswith(":%04X" % port) and fields[3] == "0A":
                return True
    return False


def nbd_run(work, image):
    port = free_port()
    config = os.path.join(work, "nbd.conf")
    with open(config, "w") as f:
        f.write("[generic]\nlistenaddr = 127.0.0.1\nport = %d\n[bench]\nexportname = %s\nreadonly = true\n"
                % (port, image))
    nbd = subprocess.Popen(["nbd-server", "-C", config, "-d"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # Without forking nbd-server serves one client: wait for its listening
        # socket without connecting to it.
        deadline = time.monotonic() + 20
        while not listening(port):
            if time.monotonic() > deadline or nbd.poll() is not None:
                raise RuntimeError("nbd-server did not start")
            time.sleep(0.05)
        began = time.monotonic()
        subprocess.run(["nbdcopy", "--connections=1", "--requests=1", "--request-size=65536",
                        "nbd://127.0.0.1:%d/bench" % port, "null:"], check=True)
        return time.monotonic() - began
    finally:
        nbd.terminate()
        nbd.wait()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--size-mib", type=int, default=1024)
    ap.add_argument("--sorpen", help="the sorpen program (default: the optimised build in build-release/)")
    ap.add_argument("--max-blocks", type=int, default=63,
                    help="most blocks per ReadResponse (63 keeps a response under 32 KiB)")
    args = ap.parse_args()
    sorpen = os.path.abspath(args.sorpen) if args.sorpen else build_sorpen()
    size = args.size_mib << 20
    work = tempfile.mkdtemp(prefix="sorpen-bench-")
    try:
        make_certificates(work)
        image = os.path.join(work, "disk.img")
        digest = make_image(image, size)
        rows = []
        for label, caps in (("plain", 1), ("TLS", 4)):
            for verify in (True, False):
                seconds, cpu, got = sorpen_run(sorpen, work, image, size, caps, verify, args.max_blocks)
                if verify and got != digest:
                    raise RuntimeError("sorpen %s served different bytes" % label)
                rows.append(("sorpen %s, peer %s" % (label, "checks SHA-256" if verify else "discards"), seconds,
                             cpu))
        nbd_seconds = nbd_run(work, image)
        rows.append(("nbd-server -> nbdcopy, 1 request", nbd_seconds, None))
        mb = size / 1e6
        print("build measured: " + build_info.describe(sorpen))
        print("%d MiB image, %d-block requests, at most %d blocks per response"
              % (args.size_mib, REQUEST_BLOCKS, args.max_blocks))
        print("%-36s %8s %8s %7s %11s %9s" % ("reader", "MB/s", "seconds", "to nbd", "sorpen CPU", "peer CPU"))
        for label, seconds, cpu in rows:
            used = "%11.2f %9.2f" % cpu if cpu else ""
            print("%-36s %8.1f %8.2f %7.2f %s" % (label, mb / seconds, seconds, nbd_seconds / seconds, used))
        print("CPU in seconds over the read; a side near the read's seconds is the limit.")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
