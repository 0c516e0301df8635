#!/usr/bin/env python3
"""Times local kovadi runs against the simulated controller and shows how much
of each run is spent in sleeping (the settle pause of the object model's
start, the pause between the objects config writes) and in the stand-in
itself (its requests and state records, as it reports through QELSIM_TIMES),
so that the cost of our own code is visible next to them.

  bench/config_bench.py [--runs N] [--bin DIR]

Without --bin it measures the optimised build (build-release/, built when
needed) and prints which build it measured.

Runs as root (local kovadi requires it) in a private mount namespace with a
/run of its own, so the single-instance pid file of other runs does not
interfere. For each command: the median wall time of N runs, the sleep time
asked for in one traced run (strace, summing nanosleep and clock_nanosleep),
the median time spent inside the stand-in, and what is left: our own time.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import build_info  # bench/, beside this script
from local_runs import private_namespace, sleep_ms  # bench/

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))


def standin_ms(path):
    """Sums the stand-in's time over the lines its processes wrote."""
    total = 0
    try:
        with open(path) as f:
            for line in f:
                fields = dict(part.split("=", 1) for part in line.split())
                total += int(fields.get("ns", "0"))
        os.unlink(path)
    except FileNotFoundError:
        pass
    return total / 1e6


def wall_ms(command, env, runs, tmp):
    times, standin, rc = [], [], 0
    report = os.path.join(tmp, "standin.times")
    env = dict(env, QELSIM_TIMES=report)
    for _ in range(runs):
        start = time.perf_counter()
        rc = subprocess.run(command, env=env, capture_output=True, check=False).returncode
        times.append((time.perf_counter() - start) * 1000.0)
        standin.append(standin_ms(report))
    return statistics.median(times), statistics.median(standin), rc



def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--bin", help="the programs' folder (default: the optimised build's)")
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("config_bench: local kovadi runs need root")
    private_namespace(__file__)
    if args.bin is None:
        args.bin = build_info.optimised_bin("kovadi", "qelsim", "zqhipm")
    kovadi = os.path.join(args.bin, "kovadi")
    tmp = tempfile.mkdtemp()
    try:
        env = dict(os.environ, QELSIM_STATE=os.path.join(tmp, "state"))
        subprocess.run([os.path.join(args.bin, "qelsim"), "seed", "monolithic", "ready"], env=env, check=True,
                       capture_output=True)
        commands = [
            ("version", [kovadi, "version"]),
            ("getconfig one object", [kovadi, "getconfig", "-g", "cfgQelTuning", "-o", "cfgQelTuneSshPort"]),
            ("getconfig whole group", [kovadi, "getconfig", "-g", "cfgSerial"]),
            ("getconfig -f", [kovadi, "getconfig", "-f", os.path.join(tmp, "all.cfg")]),
            ("getconfig -f one group", [kovadi, "getconfig", "-f", os.path.join(tmp, "serial.cfg"), "-g", "cfgSerial"]),
        ]
        print("build measured: " + build_info.describe(kovadi))
        print("%-24s %4s %10s %10s %10s %10s" % ("command", "exit", "wall ms", "sleep ms", "stand-in ms", "own ms"))
        for name, command in commands:
            wall, standin, rc = wall_ms(command, env, args.runs, tmp)
            slept = sleep_ms(command, env, tmp)
            print("%-24s %4d %10.1f %10.1f %11.1f %10.1f" % (name, rc, wall, slept, standin, wall - slept - standin))
        print("(median of %d runs; a non-zero exit is a group whose classes are not built yet)" % args.runs)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
