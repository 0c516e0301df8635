#!/usr/bin/env python3
"""Decodes the same SEL file with kovadi's decoder and with ipmitool, both as
whole processes printing every record to /dev/null, and prints the ratio.

  bench/sel_decode_bench.py [--records N] [--bin DIR] [--runs N] [--min-ratio R]

kovadi's side is `sel_decode_bench --read FILE --print` (kovadi's decoder
compiled optimised, one line per record); ipmitool's side is `ipmitool sel
readraw FILE`, with OpenIPMI's ipmi_sim (tests/peers/ipmisim.py) as the
interface ipmitool insists on. Both read the same file of N generated records.
A first run of each side checks that it printed one line per record. Then
both sides run interleaved, each also on a one-record file: that run is the
side's fixed cost (start-up, and ipmitool's session with ipmi_sim), and the
second ratio compares what is left, the decoding and printing of N records.
The table shows medians of the runs. With --min-ratio the run fails when the
whole-process ratio (ipmitool's time / kovadi's) is below R.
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

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "peers"))
import ipmisim  # noqa: E402


def timed(command):
    start = time.monotonic()
    p = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=600)
    seconds = time.monotonic() - start
    if p.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(command), p.stderr.decode(errors="replace").strip()))
    return seconds


def lines_of(command):
    p = subprocess.run(command, capture_output=True, timeout=600)
    return p.returncode, p.stdout.count(b"\n"), p.stderr.decode(errors="replace").strip()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--records", type=int, default=1000000)
    ap.add_argument("--bin", default=os.environ.get("QEL_BIN", os.path.join(ROOT, "build", "bin")))
    ap.add_argument("--min-ratio", type=float, default=0.0)
    ap.add_argument("--runs", type=int, default=5, help="interleaved runs of each side; medians count")
    args = ap.parse_args()
    if args.records < 1 or args.records > 10_000_000:
        ap.error("--records must be 1 to 10000000")
    if not ipmisim.have_tools():
        print("ipmi_sim and ipmitool are needed (scripts/setup installs them)", file=sys.stderr)
        return 2
    tmp = tempfile.mkdtemp()
    try:
        raw = os.path.join(tmp, "sel.raw")
        one = os.path.join(tmp, "one.raw")
        bench = os.path.join(args.bin, "sel_decode_bench")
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
            for name, command in sides:
                rc, lines, err = lines_of(command(raw))
                if rc != 0 or lines != args.records:
                    print("%s printed %d lines for %d records: %s" % (name, lines, args.records, err), file=sys.stderr)
                    return 1
            times = {}
            for _ in range(max(1, args.runs)):
                for name, command in sides:
                    for path in (raw, one):
                        times.setdefault((name, path), []).append(timed(command(path)))
        med = {key: statistics.median(values) for key, values in times.items()}
        k_all, i_all = med[("kovadi", raw)], med[("ipmitool", raw)]
        k_fix, i_fix = med[("kovadi", one)], med[("ipmitool", one)]
        ratio = i_all / k_all
        work = (i_all - i_fix) / (k_all - k_fix) if k_all > k_fix else float("inf")
        print("same %d records from one file, both printing each to /dev/null; medians of %d interleaved runs"
              % (args.records, max(1, args.runs)))
        print("%-26s %12s %12s" % ("", "kovadi", "ipmitool"))
        print("%-26s %10.3f s %10.3f s" % ("whole process", k_all, i_all))
        print("%-26s %10.3f s %10.3f s" % ("fixed cost (1 record)", k_fix, i_fix))
        print("%-26s %10.3f s %10.3f s" % ("N records less fixed cost", k_all - k_fix, i_all - i_fix))
        print("ratio, whole processes (ipmitool / kovadi):      %.2fx" % ratio)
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
