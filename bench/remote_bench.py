#!/usr/bin/env python3
"""Times a remote kovadi command, `kovadi -r <peer> -u .. -p .. getsysinfo`,
against the project's simulated controller (tests/peers/newer_controller.py)
as the tests run it: it writes each answer's header and body apart and leaves
Nagle's algorithm on, as a real controller may. Its certificate is
self-signed, so the run verifies against the system's trust store, prints the
certificate alert and connects a second time without verification.

  bench/remote_bench.py [--runs N] [--build DIR] [--no-build] [--goal MS]

Each run is a whole process; the peer's timing marks (its --timing file) split
it into:
  start-up   kovadi's start to the peer's first accept;
  connects   each connection's accept to its finished handshake, and from a
             failed handshake to the next accept (the certificate alert);
  requests   the first request to the start of the logout request, the time
             between them included (discover, login, exec);
  logout     the start of the logout request to kovadi's exit.
The table shows medians with their spread (min and max; the parts' medians
need not add up to the total's) and kovadi's CPU time; the last lines
compare the medians with the goal.

The trust store's part is measured apart: as root, the same runs go on in
a mount namespace of their own each, interleaved, once with the system's
trust file bound over itself and once with a file of one certificate bound
over it; the difference of their medians is what the system's trust file
costs a run (the verification reads it, then connects again without).
A third set of runs goes to a peer whose certificate the file trusts (the
system's file with the peer's CA added): its verification finds the CA's
subject in the file and succeeds.
"""

import argparse
import json
import os
import resource
import shutil
import ssl
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "kovadi", "remote"))
import build_info  # noqa: E402  (bench/, beside this script)
from remote_e2e import make_certs, wait_port  # noqa: E402

PEER = os.path.join(ROOT, "tests", "peers", "newer_controller.py")
PASSWORD = "Secr3t-pw"
OUTPUT = "Host Name = bench\nFirmware Version = 1.50\n"
PARTS = ("start-up", "connects", "requests", "logout")
DEFAULT_TRUST = ssl.get_default_verify_paths().openssl_cafile


def split(began, ended, marks):
    """The parts of one run from the peer's marks (time, event, detail)."""
    parts = dict.fromkeys(PARTS, 0.0)
    accepts = [t for t, e, _ in marks if e == "accept"]
    if not accepts:
        raise RuntimeError("the peer saw no connection")
    parts["start-up"] = accepts[0] - began
    opened = None
    for t, event, _ in marks:
        if event == "accept":
            if opened is not None and opened[1] == "tls-failed":
                parts["connects"] += t - opened[0]
            opened = (t, "accept")
        elif event in ("tls", "tls-failed") and opened is not None:
            parts["connects"] += t - opened[0]
            opened = (t, event)
    requests = [(t, d) for t, e, d in marks if e == "request"]
    logout = [t for t, d in requests if d == "/cgi-bin/logout"]
    first = requests[0][0] if requests else ended
    last = logout[0] if logout else ended
    parts["requests"] = last - first
    parts["logout"] = ended - last
    return parts


def one_run(kovadi, port, timing, trust=None):
    """Wall time and parts of one run; with `trust`, in a mount namespace
    with that file bound over the default trust file."""
    open(timing, "w").close()
    command = [kovadi, "-r", "127.0.0.1:%d" % port, "-u", "admin", "-p", PASSWORD, "getsysinfo"]
    if trust is not None:
        command = ["unshare", "-m", "sh", "-c", 'mount --bind "$0" "$1" && shift && exec "$@"', trust,
                   DEFAULT_TRUST, *command]
    began = time.monotonic()
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = proc.communicate(timeout=60)
    ended = time.monotonic()
    if proc.returncode != 0 or OUTPUT.encode() not in out:
        raise RuntimeError("kovadi -r failed (%s): %s %s" % (proc.returncode, out.decode(errors="replace"),
                                                           err.decode(errors="replace")))
    time.sleep(0.05)  # the peer's last mark
    marks = []
    with open(timing) as f:
        for line in f:
            t, event, *detail = line.split()
            marks.append((float(t), event, detail[0] if detail else ""))
    return ended - began, split(began, ended, marks)


def cpu_ms():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (usage.ru_utime + usage.ru_stime) * 1000.0


def start_peer(tmp, cert, name):
    """A simulated controller with `cert`; (process, port, timing file)."""
    script = os.path.join(tmp, "script.json")
    with open(script, "w") as f:
        json.dump({"exec": {"*": {"rc": "0x0", "cmdrc": "0x0", "output": OUTPUT}}}, f)
    timing, port_file = os.path.join(tmp, name + ".timing"), os.path.join(tmp, name + ".port")
    peer = subprocess.Popen([sys.executable, PEER, "--cert", os.path.join(tmp, cert + ".pem"), "--key",
                             os.path.join(tmp, cert + ".key"), "--script", script, "--journal",
                             os.path.join(tmp, name + ".journal"), "--port-file", port_file, "--timing", timing])
    return peer, wait_port(port_file, peer), timing


def trust_split(kovadi, port, timing, tmp, runs, trusted):
    """The runs with the system's trust file and with one certificate, each
    bound over the default trust file, against the self-signed peer; prints
    both and their difference. Then runs against `trusted` (port, timing), a
    peer whose CA is added to the system's file: one connect, verified."""
    if os.geteuid() != 0 or shutil.which("unshare") is None or not os.path.isfile(DEFAULT_TRUST):
        print("trust store: not measured apart (needs root, unshare and %s)" % DEFAULT_TRUST)
        return None
    system = os.path.realpath(DEFAULT_TRUST)
    with open(system) as f:
        text = f.read()
    count = text.count("-----BEGIN CERTIFICATE-----")
    with_ca = os.path.join(tmp, "system-and-ca.pem")
    with open(with_ca, "w") as f, open(os.path.join(tmp, "ca.pem")) as ca:
        f.write(text + ca.read())
    runs_of = (("%d certificates" % count, system, port, timing), ("1 certificate", os.path.join(tmp, "ca.pem"),
                                                                  port, timing),
               ("%d + the peer's CA" % count, with_ca, *trusted))
    walls = {row[0]: [] for row in runs_of}
    for _ in range(runs):
        for name, path, p, t in runs_of:
            walls[name].append(one_run(kovadi, p, t, trust=path)[0] * 1000.0)
    print("trust file bound over %s, each run in a mount namespace of its own:" % DEFAULT_TRUST)
    for name, *_ in runs_of[:2]:
        v = walls[name]
        print("  %-22s %6.1f ms %6.1f ms %6.1f ms" % (name, statistics.median(v), min(v), max(v)))
    first, second = (walls[row[0]] for row in runs_of[:2])
    diffs = sorted(a - b for a, b in zip(first, second))
    print("  %-22s %6.1f ms (difference of the medians; of the paired runs %.1f to %.1f ms)"
          % ("trust store", statistics.median(first) - statistics.median(second), diffs[0], diffs[-1]))
    v = walls[runs_of[2][0]]
    print("  %-22s %6.1f ms %6.1f ms %6.1f ms (a peer the file trusts: verified, one"
          " connect)" % (runs_of[2][0], statistics.median(v), min(v), max(v)))
    return statistics.median(v)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--runs", type=int, default=21)
    ap.add_argument("--build", default=build_info.RELEASE)
    ap.add_argument("--no-build", action="store_true", help="use kovadi in the build tree as it is")
    ap.add_argument("--goal", type=float, default=40.0, help="median wall time to reach, ms")
    args = ap.parse_args()
    tree = os.path.abspath(args.build)
    if args.no_build:
        kovadi = os.path.join(tree, "bin", "kovadi")
    elif tree == build_info.RELEASE:
        kovadi = os.path.join(build_info.optimised_bin("kovadi"), "kovadi")
    else:
        subprocess.run(["cmake", "--build", tree, "-j", "6", "--target", "kovadi"], check=True,
                       stdout=subprocess.DEVNULL)
        kovadi = os.path.join(tree, "bin", "kovadi")
    print("measured build: %s" % build_info.describe(kovadi), flush=True)
    tmp = tempfile.mkdtemp(prefix="remote-bench-")
    peer = trusted_peer = None
    try:
        make_certs(tmp)
        peer, port, timing = start_peer(tmp, "self", "self")
        trusted_peer, *trusted = start_peer(tmp, "good", "good")
        one_run(kovadi, port, timing)  # warms the page cache; not counted
        walls, parts, cpus = [], {p: [] for p in PARTS}, []
        for _ in range(args.runs):
            before = cpu_ms()
            wall, split_ms = one_run(kovadi, port, timing)
            cpus.append(cpu_ms() - before)
            walls.append(wall * 1000.0)
            for p in PARTS:
                parts[p].append(split_ms[p] * 1000.0)
        median = statistics.median(walls)
        print("kovadi -r ... getsysinfo against newer_controller.py (answers written header, then body;"
              " Nagle on), %d runs" % args.runs)
        print("%-10s %9s %9s %9s" % ("", "median", "min", "max"))
        print("%-10s %6.1f ms %6.1f ms %6.1f ms" % ("total", median, min(walls), max(walls)))
        for p in PARTS:
            v = parts[p]
            print("%-10s %6.1f ms %6.1f ms %6.1f ms" % (p, statistics.median(v), min(v), max(v)))
        print("%-10s %6.1f ms %6.1f ms %6.1f ms" % ("CPU", statistics.median(cpus), min(cpus), max(cpus)))
        verified = trust_split(kovadi, port, timing, tmp, args.runs, trusted)
        for what, value in (("", median), (" verified", verified)):
            if value is not None:
                print("goal%s: median <= %.0f ms; measured %.1f ms: %.2fx the goal (%s)"
                      % (what, args.goal, value, value / args.goal, "met" if value <= args.goal else "not met"))
    finally:
        for p in (peer, trusted_peer):
            if p is not None:
                p.kill()
                p.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
