#!/usr/bin/env python3
"""Shows what the older-controller probe costs a remote run against a
current controller. Every `kovadi -r` first asks the SPCMP port 5869 of the
target whether an older controller answers; against a current one the
connection is refused and the run goes on the current path.

  bench/legacy_probe_bench.py [--runs N] [--bin DIR] [--check]

Runs in network and mount namespaces of its own (as root), so nothing else
listens on 127.0.0.1:5869. Prints, as medians of N runs with their spread
(min-max):
  - a whole remote run (`getsysinfo`) against the simulated current
    controller (tests/peers/newer_controller.py);
  - the probe's own connect to port 5869, timed by strace -T inside one run;
  - the difference between `kovadi -r 127.0.0.1:PORT` and `kovadi -r ab:PORT`
    (both print the usage without any request; the short host skips the probe).
With --check (the smoke test) it also fails unless every run went as that
says: the probe's connect seen in each run, none for the short host, and
both usage runs ending alike.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
CONNECT = re.compile(r"connect\(\d+, \{sa_family=AF_INET, sin_port=htons\(5869\).*<([0-9.]+)>")


def own_namespace():
    if os.environ.get("PROBE_BENCH_NS") == "1":
        return
    env = dict(os.environ, PROBE_BENCH_NS="1")
    os.execvpe("unshare", ["unshare", "-n", "-m", "--propagation", "private", "sh", "-c",
                           'ip link set lo up && mount -t tmpfs tmpfs /run && exec "$0" "$@"', sys.executable,
                           os.path.abspath(__file__), *sys.argv[1:]], env)


def timed(command):
    start = time.perf_counter()
    p = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                       timeout=60)
    return (time.perf_counter() - start) * 1000.0, p.returncode


def start_peer(tmp):
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "k.pem", "-out", "c.pem",
                    "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                   cwd=tmp, check=True, capture_output=True)
    script = os.path.join(tmp, "script.json")
    with open(script, "w") as f:
        json.dump({"exec": {"kovadi getsysinfo": {"rc": "0x0", "cmdrc": "0x0", "output": "ok"}}}, f)
    port_file = os.path.join(tmp, "port")
    proc = subprocess.Popen([sys.executable, os.path.join(ROOT, "tests", "peers", "newer_controller.py"),
                             "--cert", os.path.join(tmp, "c.pem"), "--key", os.path.join(tmp, "k.pem"),
                             "--script", script, "--journal", os.path.join(tmp, "journal"),
                             "--port-file", port_file])
    for _ in range(300):
        if os.path.exists(port_file) and open(port_file).read().strip():
            return proc, int(open(port_file).read())
        time.sleep(0.05)
    proc.kill()
    raise SystemExit("the simulated controller did not start")


def probe_connect_ms(kovadi, host, port, tmp):
    if not shutil.which("strace"):
        return None
    trace = os.path.join(tmp, "strace.out")
    subprocess.run(["strace", "-f", "-T", "-e", "trace=connect", "-o", trace, kovadi, "-r", "%s:%d" % (host, port)],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    with open(trace) as f:
        times = [float(m.group(1)) * 1000.0 for m in map(CONNECT.search, f) if m]
    return sum(times) if times else None


def check(failures, ok, what):
    if not ok:
        failures.append(what)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=20)
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "bin"))
    ap.add_argument("--check", action="store_true", help="fail unless each run went as expected")
    args = ap.parse_args()
    own_namespace()
    kovadi = os.path.join(args.bin, "kovadi")
    tmp = tempfile.mkdtemp()
    proc, port = start_peer(tmp)
    try:
        whole, probed, skipped, connects, failures = [], [], [], [], []
        if args.check:
            check(failures, shutil.which("strace") is not None, "strace is not installed")
        for run in range(args.runs):
            ms, rc = timed([kovadi, "-r", "127.0.0.1:%d" % port, "-u", "admin", "-p", "pw", "getsysinfo"])
            if rc != 0:
                raise SystemExit("the remote run failed with exit code %d" % rc)
            whole.append(ms)
            ms, probed_rc = timed([kovadi, "-r", "127.0.0.1:%d" % port])
            probed.append(ms)
            ms, skipped_rc = timed([kovadi, "-r", "ab:%d" % port])
            skipped.append(ms)
            c = probe_connect_ms(kovadi, "127.0.0.1", port, tmp)
            if c is not None:
                connects.append(c)
            if args.check:
                check(failures, probed_rc == skipped_rc,
                      "run %d: the usage runs ended with %d and %d" % (run + 1, probed_rc, skipped_rc))
                check(failures, c is not None, "run %d: no connect to port 5869" % (run + 1))
                check(failures, probe_connect_ms(kovadi, "ab", port, tmp) is None,
                      "run %d: the short host was probed" % (run + 1))
        print("runs: %d (medians, spread min-max)" % args.runs)
        print("whole remote run (getsysinfo, current controller): %8.2f ms  (%.2f-%.2f)"
              % (statistics.median(whole), min(whole), max(whole)))
        if connects:
            print("probe connect to port 5869 (strace -T):            %8.3f ms  (%.3f-%.3f)"
                  % (statistics.median(connects), min(connects), max(connects)))
        pairs = [a - b for a, b in zip(probed, skipped)]
        print("run with probe minus run without probe:            %8.2f ms  (runs %.2f-%.2f)"
              % (statistics.median(probed) - statistics.median(skipped), min(pairs), max(pairs)))
        print("probe share of the whole run:                      %8.2f %%"
              % (100.0 * (statistics.median(connects) if connects else 0.0) / statistics.median(whole)))
        if failures:
            raise SystemExit("\n".join(["check failed:"] + failures))
    finally:
        proc.kill()
        proc.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
