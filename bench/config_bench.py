#!/usr/bin/env python3
"""Times local kovadi runs against the simulated controller and splits each
run's wall time into what it is spent on, so that the cost of kovadi's own
code shows apart from the process around it.

  bench/config_bench.py [--runs N] [--bin DIR]

Without --bin it measures the optimised build (build-release/, built when
needed) and prints which build it measured.

Runs as root (local kovadi requires it) in a private mount namespace with a
/run of its own, so the single-instance pid file of other runs does not
interfere. The commands run interleaved, N rounds. Columns, for each command
(medians of the N runs, the spread min-max beside wall and stand-in):
  wall ms        the whole process, start to exit;
  sleep ms       the sleeps it asked for, in one traced run (strace, summing
                 nanosleep and clock_nanosleep: the settle pause of the object
                 model's start, the pause between config writes);
  stand-in ms    time inside the controller stand-in (its requests and state
                 records, as it reports through QELSIM_TIMES);
  rest ms        wall less sleep and stand-in: process start-up, loading the
                 libraries (the stand-in loads its FreeIPMI library even for
                 the simulated backend), kernel work, and kovadi's own code;
  beyond version ms
                 rest less the rest of a `version` run, which does nothing
                 but start and exit: the command's work, libraries it loads
                 on the way included (noisy; a negative value is noise);
  kovadi ms      CPU time spent in kovadi's own code (its binary), from a
                 profile of N more runs (perf record, one sample per 20 us of
                 CPU); "-" when perf cannot record here.
"""


import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

import build_info  # bench/, beside this script
from local_runs import local_bin, sleep_ms  # bench/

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


PERF_PERIOD_US = 20


def own_ms(command, env, runs, tmp):
    """CPU ms per run sampled inside the kovadi binary itself, or None."""
    if shutil.which("perf") is None:
        return None
    data = os.path.join(tmp, "perf.data")
    samples = 0
    for _ in range(runs):
        p = subprocess.run(["perf", "record", "-e", "cpu-clock", "-c", str(PERF_PERIOD_US * 1000), "-q", "-o", data,
                            "--", *command], env=env, capture_output=True, check=False)
        if not os.path.exists(data) or p.returncode not in (0, 1, 2, 3, 11):
            return None
        report = subprocess.run(["perf", "report", "-i", data, "--stdio", "--sort", "dso", "-F", "sample,dso"],
                                capture_output=True, text=True, check=False)
        for line in report.stdout.splitlines():
            fields = line.split()
            if len(fields) == 2 and not line.startswith("#") and fields[1] == os.path.basename(command[0]):
                samples += int(fields[0])
        os.unlink(data)
    return samples * PERF_PERIOD_US / 1000.0 / runs


def spread(values):
    return "%.1f-%.1f" % (min(values), max(values))


def wall_ms(commands, env, runs, tmp):
    """Per command: the wall ms and stand-in ms of its runs, and the exit
    code; the commands run interleaved, round by round."""
    times, standin, rc = {}, {}, {}
    report = os.path.join(tmp, "standin.times")
    env = dict(env, QELSIM_TIMES=report)
    for _ in range(runs):
        for name, command in commands:
            start = time.perf_counter()
            rc[name] = subprocess.run(command, env=env, capture_output=True, check=False).returncode
            times.setdefault(name, []).append((time.perf_counter() - start) * 1000.0)
            standin.setdefault(name, []).append(standin_ms(report))
    return {name: (times[name], standin[name], rc[name]) for name, _ in commands}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--bin", help="the programs' folder (default: the optimised build's)")
    args = parser.parse_args()
    args.bin = local_bin(__file__, args.bin)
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
        print("%-24s %4s %8s %13s %8s %11s %11s %8s %17s %9s" % (
            "command", "exit", "wall ms", "(min-max)", "sleep ms", "stand-in ms", "(min-max)", "rest ms",
            "beyond version ms", "kovadi ms"))
        base = None
        walls = wall_ms(commands, env, args.runs, tmp)
        for name, command in commands:
            walls_of, standins_of, rc = walls[name]
            wall, standin = statistics.median(walls_of), statistics.median(standins_of)
            slept = sleep_ms(command, env, tmp)
            rest = wall - slept - standin
            if base is None:
                base = rest
            own = own_ms(command, env, args.runs, tmp)
            print("%-24s %4d %8.1f %13s %8.1f %11.1f %11s %8.1f %17.2f %9s" % (
                name, rc, wall, spread(walls_of), slept, standin, spread(standins_of), rest, rest - base,
                "-" if own is None else "%.2f" % own))
        print("(medians of %d interleaved runs with their spread; rest = start-up, libraries, kernel and kovadi's"
              " code; beyond version =" % args.runs)
        print(" rest less version's rest; kovadi ms = CPU in kovadi's own binary, profiled over %d more runs;"
              % args.runs)
        print(" a non-zero exit is a group whose classes are not built yet)")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
