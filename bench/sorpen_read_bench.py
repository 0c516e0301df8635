#!/usr/bin/env python3
"""Read throughput of sorpen against nbd-server, with socat as the loopback limit.

One image (1 GiB of data by default, no holes, in the page cache) is read
whole in each case, plain and over TLS:
  - from sorpen by zvmp_bench_reader, a native controller (the request size
    and the number of requests in flight are the case's), once with
    responses of at most 63 blocks (under 32 KiB) and once with at most
    2047 (a controller that allows about 1 MiB per response; --max-blocks
    sets the pair);
  - from nbd-server by nbdcopy with the same request size and requests in
    flight; a whole-image request is beyond NBD's limit, so for that case
    nbdcopy runs with each of NBD_WHOLE's request sizes and requests in
    flight, and sorpen is compared with the best of them (printed);
  - once per round, from socat to socat, plain and TLS: the loopback limit.
Each case runs once first with the reader checking every byte (SHA-256 of
the image), then five interleaved rounds; two tables show the rounds run and
each median with its spread (min-max): MB/s, CPU seconds per GiB on the
serving and the reading side, and the ratios of the medians (sorpen at the
first --max-blocks over nbd, and sorpen's rate at the second --max-blocks
over its rate at the first). A case whose requests the image is too small
for is named before the measurements.

  bench/sorpen_read_bench.py [--size-mib N] [--rounds N] [--build DIR] [--no-build] [--smoke]

--build names the build tree to measure (default build-release/, configured as
an optimised build without sanitizers and built when needed). --smoke reads
a small image once per case from sorpen only, checking the bytes.
Everything listens on 127.0.0.1 and is stopped by its pid.
"""

import argparse
import hashlib
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "peers"))
sys.path.insert(0, os.path.join(ROOT, "tests", "sorpen", "app"))

from zvmp import templogin  # noqa: E402
from sorpen_e2e import make_certificates  # noqa: E402
import build_info  # noqa: E402  (bench/, beside this script)

BLOCK = 512
GIB = 1 << 30
# nbdcopy settings tried for the whole image: (request bytes, requests in flight).
NBD_WHOLE = [(256 << 10, 1), (1 << 20, 1), (4 << 20, 1), (32 << 20, 1), (256 << 10, 16), (1 << 20, 16),
             (4 << 20, 16)]
# (label, request bytes or None for one request of the whole image, requests in flight)
CASES = [
    ("64 KiB x1", 64 << 10, 1),
    ("1 MiB x1", 1 << 20, 1),
    ("1 MiB x16", 1 << 20, 16),
    ("32 MiB x1", 32 << 20, 1),
    ("whole x1", None, 1),
]
MODES = ("plain", "TLS")


def ensure_build(tree, build):
    if not build:
        return os.path.join(tree, "bin", "sorpen"), os.path.join(tree, "bin", "zvmp_bench_reader")
    if not os.path.exists(os.path.join(tree, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", ROOT, "-B", tree, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        "-DQEL_SANITIZE=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", tree, "-j", "6", "--target", "sorpen", "zvmp_bench_reader"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(tree, "bin", "sorpen"), os.path.join(tree, "bin", "zvmp_bench_reader")


def make_image(path, size):
    """Data everywhere (no holes an NBD client could skip); its digest."""
    chunk = os.urandom(8 << 20)
    digest = hashlib.sha256()
    with open(path, "wb") as f:
        for offset in range(0, size, len(chunk)):
            part = chunk[:min(len(chunk), size - offset)]
            f.write(part)
            digest.update(part)
    with open(path, "rb") as f:  # into the page cache
        while f.read(8 << 20):
            pass
    return digest.hexdigest()


def process_cpu(pid):
    """User and system CPU seconds of a running process so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wait_cpu(proc):
    """Waits for a child; its exit code and CPU seconds."""
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return proc.returncode, usage.ru_utime + usage.ru_stime


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def wait_listening(port, proc, what):
    deadline = time.monotonic() + 20
    while True:
        with open("/proc/net/tcp") as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                if fields[1].endswith(":%04X" % port) and fields[3] == "0A":
                    return
        if time.monotonic() > deadline or proc.poll() is not None:
            raise RuntimeError("%s did not start" % what)
        time.sleep(0.02)


class Result:
    def __init__(self, seconds, size, server_cpu, reader_cpu):
        self.mbps = size / seconds / 1e6
        self.server = server_cpu * GIB / size
        self.reader = reader_cpu * GIB / size


def sorpen_run(tools, work, image, size, mode, request, depth, max_blocks, verify):
    sorpen, reader_path = tools
    blocks = size // BLOCK
    args = [reader_path, "--blocks", str(blocks), "--depth", str(depth), "--max-blocks", str(max_blocks)]
    args += ["--whole"] if request is None else ["--request-blocks", str(request // BLOCK)]
    if mode == "TLS":
        args += ["--tls", work + "/server.pem", work + "/server.key"]
    if verify:
        args.append("--verify")
    reader = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    web = templogin.TempLoginServer(work + "/server.pem", work + "/server.key", b"")
    proc = None
    try:
        port = int(reader.stdout.readline().strip().split("=")[1])
        web.answer_body = templogin.body(vport=port).encode()
        env = dict(os.environ, SSL_CERT_FILE=work + "/ca.pem")
        proc = subprocess.Popen([sorpen, "-r", "127.0.0.1:%d" % web.port, "-u", "bench", "-p", "bench", "-f", image],
                                cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        if reader.stdout.readline().strip() != "mapped":
            raise RuntimeError("sorpen did not map the image")
        before = process_cpu(proc.pid)
        reader.stdin.write("go\n")
        reader.stdin.flush()
        line = reader.stdout.readline().split()
        after = process_cpu(proc.pid)
        if len(line) != 4 or int(line[1]) != size:
            raise RuntimeError("sorpen %s read failed" % mode)
        reader.wait(timeout=60)
        proc.wait(timeout=60)
        if reader.returncode != 0:
            raise RuntimeError("the reader failed")
        return Result(float(line[0]), size, after - before, float(line[2])), line[3]
    finally:
        for p in (proc, reader):
            if p is not None and p.poll() is None:
                p.kill()
                p.wait()
        web.stop()


def nbd_run(work, image, size, mode, request, depth):
    port = free_port()
    config = os.path.join(work, "nbd.conf")
    tls = ""
    if mode == "TLS":
        tls = "certfile = %s/server.pem\nkeyfile = %s/server.key\ncacertfile = %s/ca.pem\nforce_tls = true\n" % (
            work, work, work)
    with open(config, "w") as f:
        f.write("[generic]\nlistenaddr = 127.0.0.1\nport = %d\n%s[bench]\nexportname = %s\nreadonly = true\n"
                % (port, tls, image))
    nbd = subprocess.Popen(["nbd-server", "-C", config, "-d"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_listening(port, nbd, "nbd-server")
        uri = "nbd://127.0.0.1:%d/bench" % port
        if mode == "TLS":
            uri = "nbds://127.0.0.1:%d/bench?tls-certificates=%s" % (port, work + "/nbdtls")
        req = request
        before = process_cpu(nbd.pid)
        began = time.monotonic()
        copy = subprocess.Popen(["nbdcopy", "--connections=1", "--threads=1", "--no-extents",
                                 "--requests=%d" % depth, "--request-size=%d" % req, uri, "null:"])
        rc, reader_cpu = wait_cpu(copy)
        seconds = time.monotonic() - began
        after = process_cpu(nbd.pid)
        if rc != 0:
            raise RuntimeError("nbdcopy failed (%s)" % mode)
        return Result(seconds, size, after - before, reader_cpu)
    finally:
        nbd.terminate()
        nbd.wait()


def socat_run(work, image, size, mode):
    port = free_port()
    buffer = ["-b", str(1 << 20)]
    if mode == "TLS":
        listen = "OPENSSL-LISTEN:%d,bind=127.0.0.1,reuseaddr,cert=%s/server.pem,key=%s/server.key,verify=0" % (
            port, work, work)
        connect = "OPENSSL:127.0.0.1:%d,verify=0" % port
    else:
        listen = "TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr" % port
        connect = "TCP:127.0.0.1:%d" % port
    server = subprocess.Popen(["socat", "-u"] + buffer + ["OPEN:%s,rdonly" % image, listen],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_listening(port, server, "socat")
        began = time.monotonic()
        client = subprocess.Popen(["socat", "-u"] + buffer + [connect, "OPEN:/dev/null,wronly"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        rc, reader_cpu = wait_cpu(client)
        seconds = time.monotonic() - began
        src, server_cpu = wait_cpu(server)
        if rc != 0 or src != 0:
            raise RuntimeError("socat failed (%s)" % mode)
        return Result(seconds, size, server_cpu, reader_cpu)
    finally:
        if server.returncode is None and server.poll() is None:
            server.kill()
            server.wait()


def median(results, field):
    return statistics.median(getattr(r, field) for r in results)


def spread(results, field, digits):
    """'median (min-max)' of a field over the rounds."""
    values = [getattr(r, field) for r in results]
    return "%.*f (%.*f-%.*f)" % (digits, statistics.median(values), digits, min(values), digits, max(values))


def size_label(request, depth):
    return "%s x%d" % ("%d MiB" % (request >> 20) if request >= 1 << 20 else "%d KiB" % (request >> 10), depth)


def nbd_settings(request, depth):
    """The nbdcopy settings a case is measured with."""
    return NBD_WHOLE if request is None else [(request, depth)]


def too_small(size):
    """Lines naming the cases whose requests do not fit the image."""
    lines = []
    for label, request, depth in CASES:
        if request is None:
            continue
        if request > size:
            lines.append("%s: the %d MiB image is smaller than one request: one request of the whole image"
                         % (label, size >> 20))
        elif request * depth > size:
            lines.append("%s: the %d MiB image holds %d requests, fewer than the %d in flight"
                         % (label, size >> 20, size // request, depth))
    return lines


def print_table(runs, size, most):
    small, large = most
    rounds = sorted(set(len(results) for results in runs.values()))
    print("\n%s rounds run, %d MiB image; each median with its spread (min-max); ratios of the medians"
          % ("/".join(str(n) for n in rounds), size >> 20))
    print("sorpen at -m %d (responses of at most %d blocks) against nbd; -m %d/%d: sorpen's rate at -m %d over -m %d"
          % (small, small, large, small, large, small))
    chosen = []
    rows = []
    for mode in MODES:
        for label, request, depth in CASES:
            settings = nbd_settings(request, depth)
            best = max(settings, key=lambda k: median(runs[("nbd", mode, k)], "mbps"))
            if len(settings) > 1:
                chosen.append("%s %s: nbdcopy's best of %d settings is %s" % (
                    mode, label, len(settings), size_label(*best)))
            rows.append(("%s %s" % (mode, label), runs[("sorpen", mode, label, small)], runs[("nbd", mode, best)],
                         runs[("sorpen", mode, label, large)]))
    head = "%-16s %22s %22s %6s | %22s %7s"
    print("\nMB/s")
    print(head % ("case", "sorpen", "nbd", "ratio", "sorpen -m %d" % large, "%d/%d" % (large, small)))
    for name, s, n, l in rows:
        print(head % (name, spread(s, "mbps", 0), spread(n, "mbps", 0), "%.2f" % (median(s, "mbps") / median(n, "mbps")),
                      spread(l, "mbps", 0), "%.2f" % (median(l, "mbps") / median(s, "mbps"))))
    head = "%-16s %22s %22s %6s | %22s %22s"
    print("\nCPU seconds per GiB read (serving side / reading side)")
    print(head % ("case", "sorpen", "nbd-server", "ratio", "reader", "nbdcopy"))
    for name, s, n, _ in rows:
        print(head % (name, spread(s, "server", 2), spread(n, "server", 2),
                      "%.2f" % (median(s, "server") / median(n, "server")), spread(s, "reader", 2),
                      spread(n, "reader", 2)))
    for line in chosen:
        print(line)
    print("\nloopback limit (socat to socat, 1 MiB buffers):")
    for mode in MODES:
        r = runs[("socat", mode, "")]
        whole = median(runs[("sorpen", mode, "whole x1", small)], "mbps")
        print("  %-5s %s MB/s, CPU/GiB %s serving, %s reading; sorpen whole image at %.2f of it"
              % (mode, spread(r, "mbps", 0), spread(r, "server", 2), spread(r, "reader", 2),
                 whole / median(r, "mbps")))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--size-mib", type=int, default=1024)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--build", default=build_info.RELEASE)
    ap.add_argument("--max-blocks", type=int, nargs=2, default=[63, 2047], metavar=("SMALL", "LARGE"),
                    help="the two most-blocks-per-ReadResponse settings sorpen runs with (63 keeps a response"
                         " under 32 KiB; 2047 is about 1 MiB)")
    ap.add_argument("--no-build", action="store_true", help="use the programs in the build tree as they are")
    ap.add_argument("--smoke", action="store_true", help="sorpen only, each case once, bytes checked")
    args = ap.parse_args()
    if args.rounds < 1 or args.size_mib < 1:
        ap.error("--rounds and --size-mib must be at least 1")
    tree = os.path.abspath(args.build)
    tools = ensure_build(tree, not args.no_build)
    print("measured build: %s" % build_info.describe(tools[0]), flush=True)
    size = args.size_mib << 20
    work = tempfile.mkdtemp(prefix="sorpen-bench-")
    try:
        make_certificates(work)
        os.mkdir(work + "/nbdtls")
        # nbd-server with a CA insists on a client certificate.
        for source, name in (("ca.pem", "ca-cert.pem"), ("server.pem", "client-cert.pem"),
                             ("server.key", "client-key.pem")):
            shutil.copy(os.path.join(work, source), os.path.join(work, "nbdtls", name))
        image = os.path.join(work, "disk.img")
        digest = make_image(image, size)
        for line in too_small(size):
            print(line, flush=True)
        for mode in MODES:
            for label, request, depth in CASES:
                for most in args.max_blocks:
                    result, got = sorpen_run(tools, work, image, size, mode, request, depth, most, True)
                    if got != digest:
                        raise RuntimeError("sorpen %s %s -m %d served different bytes" % (mode, label, most))
                    if args.smoke:
                        print("%-5s %-10s -m %-5d %8.0f MB/s  SHA-256 matches" % (mode, label, most, result.mbps),
                              flush=True)
        if args.smoke:
            print("1 round run (bytes checked, nothing measured)")
            return
        print("every case read the image byte for byte (SHA-256)", flush=True)
        runs = {}
        for n in range(args.rounds):
            for mode in MODES:
                for label, request, depth in CASES:
                    # Alternating which setting runs first evens out what the run before leaves behind.
                    for most in args.max_blocks if n % 2 == 0 else args.max_blocks[::-1]:
                        runs.setdefault(("sorpen", mode, label, most), []).append(
                            sorpen_run(tools, work, image, size, mode, request, depth, most, False)[0])
                    for setting in nbd_settings(request, depth):
                        if ("nbd", mode, setting) in runs and len(runs[("nbd", mode, setting)]) > n:
                            continue  # the same setting as an earlier case, measured this round
                        runs.setdefault(("nbd", mode, setting), []).append(nbd_run(work, image, size, mode, *setting))
                runs.setdefault(("socat", mode, ""), []).append(socat_run(work, image, size, mode))
            print("round %d of %d done" % (n + 1, args.rounds), flush=True)
        print_table(runs, size, args.max_blocks)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
