#!/usr/bin/env python3
"""Decodes the same SEL file with kovadi's decoder and with ipmitool, both as
whole processes printing every record to /dev/null, and prints the ratio.

  bench/sel_decode_bench.py [--records N] [--bin DIR] [--runs N] [--min-ratio R]

kovadi's side is `sel_decode_bench --read FILE --print` (kovadi's decoder
compiled optimised, one line per record); ipmitool's side is `ipmitool sel
readraw FILE`, with OpenIPMI's ipmi_sim (tests/peers/ipmisim.py) as the
interface ipmitool insists on. Both read the same file of N generated records.
Without --bin it measures the optimised build (build-release/, built when
needed).

A first run of each side checks what it printed: one line per record, the
same record id, date and time on both sides, and kovadi's sentence and
severity of each record the expected ones (sel_decode_expected.txt: the
generated records repeat their sensors, event data and directions every 108
records; ipmitool words its events its own way). Then both sides run
interleaved, each also on a one-record file: that run is the side's fixed
cost (start-up, and ipmitool's session with ipmi_sim), and the second ratio
compares what is left, the decoding and printing of N records. The table
shows the medians of the runs with their spread (min-max). With --min-ratio
the run fails when the whole-process ratio (ipmitool's time / kovadi's) is
below R.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import build_info  # bench/, beside this script

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "peers"))
import ipmisim  # noqa: E402

EXPECTED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sel_decode_expected.txt")
# kovadi: "N | YYYYMMDDhhmmss.000000 | sentence | severity"
OURS = re.compile(r"(\d+) \| (\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d)\.000000 \| (.*) \| (\d)")
# ipmitool: "   id | mm/dd/yy | hh:mm:ss UTC | sensor | event | direction"
THEIRS = re.compile(r" *([0-9a-f]+) \| (\d\d)/(\d\d)/(\d\d) \| (\d\d):(\d\d):(\d\d) UTC \|")


def timed(command):
    start = time.monotonic()
    p = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=600)
    seconds = time.monotonic() - start
    if p.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(command), p.stderr.decode(errors="replace").strip()))
    return seconds


def output_to(name, command, path):
    """Runs `command` with its standard output in `path`."""
    with open(path, "wb") as out:
        p = subprocess.run(command, stdout=out, stderr=subprocess.PIPE, timeout=600)
    if p.returncode != 0:
        raise RuntimeError("%s failed: %s" % (name, p.stderr.decode(errors="replace").strip()))


def compare(records, ours_path, theirs_path):
    """The first difference of the two outputs from what they promise, or None."""
    with open(EXPECTED, encoding="utf-8", newline="") as f:
        expected = f.read().split("\n")[:-1]
    with open(ours_path, encoding="utf-8", newline="") as ours, \
            open(theirs_path, encoding="utf-8", errors="replace", newline="") as theirs:
        for i, (mine, other) in enumerate(zip(ours, theirs)):
            if i >= records:
                break
            m, t = OURS.fullmatch(mine.removesuffix("\n")), THEIRS.match(other)
            if m is None or t is None or not mine.endswith("\n"):
                return "record %d: unreadable line: %r / %r" % (i + 1, mine, other)
            number, year, month, day, hour, minute, second, text, severity = m.groups()
            if int(number) != i + 1 or int(t.group(1), 16) != (i + 1) & 0xFFFF:
                return "record %d: ids %s and %s" % (i + 1, number, t.group(1))
            if (month, day, year[2:], hour, minute, second) != t.groups()[1:]:
                return "record %d: dates %r and %r" % (i + 1, mine, other)
            if "%s | %s" % (text, severity) != expected[i % len(expected)]:
                return "record %d: %r, expected %r" % (i + 1, mine, expected[i % len(expected)])
        for name, f in (("kovadi", ours), ("ipmitool", theirs)):
            f.seek(0)
            lines = sum(1 for _ in f)
            if lines != records:
                return "%s printed %d lines for %d records" % (name, lines, records)
    return None


def spread(values):
    """The median and the spread of a side's runs."""
    return "%.3f s (%.3f-%.3f)" % (statistics.median(values), min(values), max(values))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--records", type=int, default=1000000)
    ap.add_argument("--bin", help="the programs' folder (default: the optimised build's)")
    ap.add_argument("--min-ratio", type=float, default=0.0)
    ap.add_argument("--runs", type=int, default=5, help="interleaved runs of each side; medians count")
    args = ap.parse_args()
    if args.records < 1 or args.records > 10_000_000:
        ap.error("--records must be 1 to 10000000")
    if not ipmisim.have_tools():
        print("ipmi_sim and ipmitool are needed (scripts/setup installs them)", file=sys.stderr)
        return 2
    bench = os.path.join(args.bin or build_info.optimised_bin("sel_decode_bench"), "sel_decode_bench")
    print("measured build: %s (the decoder benchmark itself is compiled optimised without sanitizers in every"
          " build)" % build_info.describe(bench), flush=True)
    runs = max(1, args.runs)
    tmp = tempfile.mkdtemp()
    try:
        raw = os.path.join(tmp, "sel.raw")
        one = os.path.join(tmp, "one.raw")
        p = subprocess.run([bench, "--records", str(args.records), "--write", raw], capture_output=True, text=True,
                           timeout=600)
        if p.returncode != 0:
            print(p.stdout + p.stderr, file=sys.stderr)
            return 1
        loop = re.search(r"([0-9]+) records/s", p.stdout).group(1)
        with open(raw, "rb") as f, open(one, "wb") as g:
            g.write(f.read(16))
        with ipmisim.IpmiSim(os.path.join(tmp, "bmc")) as sim:
            sides = [("kovadi", lambda path: [bench, "--read", path, "--print"]),
                     ("ipmitool", lambda path: sim.ipmitool_command("sel", "readraw", path))]
            printed = [os.path.join(tmp, name + ".out") for name, _ in sides]
            for (name, command), path in zip(sides, printed):
                output_to(name, command(raw), path)
            difference = compare(args.records, *printed)
            if difference is not None:
                print(difference, file=sys.stderr)
                return 1
            for path in printed:
                os.unlink(path)
            times = {}
            for _ in range(runs):
                for name, command in sides:
                    for path in (raw, one):
                        times.setdefault((name, path), []).append(timed(command(path)))
        med = {key: statistics.median(values) for key, values in times.items()}
        k_all, i_all = med[("kovadi", raw)], med[("ipmitool", raw)]
        k_fix, i_fix = med[("kovadi", one)], med[("ipmitool", one)]
        ratio = i_all / k_all
        work = (i_all - i_fix) / (k_all - k_fix) if k_all > k_fix else float("inf")
        ratios = sorted(i / k for i, k in zip(times[("ipmitool", raw)], times[("kovadi", raw)]))
        print("same %d records from one file, both printing each to /dev/null; the same ids, dates and times, and"
              " kovadi's texts as expected" % args.records)
        print("medians of %d interleaved runs, spread min-max" % runs)
        print("%-26s %22s %22s" % ("", "kovadi", "ipmitool"))
        print("%-26s %22s %22s" % ("whole process", spread(times[("kovadi", raw)]), spread(times[("ipmitool", raw)])))
        print("%-26s %22s %22s" % ("fixed cost (1 record)", spread(times[("kovadi", one)]),
                                   spread(times[("ipmitool", one)])))
        print("%-26s %22s %22s" % ("N records less fixed cost", "%.3f s" % (k_all - k_fix), "%.3f s" % (i_all - i_fix)))
        print("ratio, whole processes (ipmitool / kovadi):      %.2fx (runs %.2f-%.2fx)"
              % (ratio, ratios[0], ratios[-1]))
        print("ratio, fixed costs apart (ipmitool / kovadi):    %.2fx" % work)
        print("(kovadi's decode loop alone, no printing, not compared: %s records/s)" % loop)
        if args.min_ratio and ratio < args.min_ratio:
            print("kovadi is not %.2fx as fast as ipmitool" % args.min_ratio, file=sys.stderr)
            return 1
        return 0
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
