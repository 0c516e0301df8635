#!/usr/bin/env python3
"""Decodes the same SEL with kovadi's decoder and with ipmitool, in one run,
and prints both rates.

  bench/sel_decode_bench.py [--records N] [--bin DIR] [--min-ratio R]

kovadi's side is build/bin/sel_decode_bench (the decoder compiled optimised),
which generates N SEL records, writes them to a raw file and decodes them
against an in-memory SDR repository. ipmitool's side is `ipmitool sel readraw`
of that same file, with OpenIPMI's ipmi_sim (tests/peers/ipmisim.py) as the
interface ipmitool insists on. With --min-ratio the run fails when kovadi is
not that many times faster.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "peers"))
import ipmisim  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--records", type=int, default=100000)
    ap.add_argument("--bin", default=os.environ.get("QEL_BIN", os.path.join(ROOT, "build", "bin")))
    ap.add_argument("--min-ratio", type=float, default=0.0)
    ap.add_argument("--runs", type=int, default=3, help="runs of each side; the best one counts")
    args = ap.parse_args()
    if args.records < 1 or args.records > 10_000_000:
        ap.error("--records must be 1 to 10000000")
    if not ipmisim.have_tools():
        print("ipmi_sim and ipmitool are needed (scripts/setup installs them)", file=sys.stderr)
        return 2
    tmp = tempfile.mkdtemp()
    try:
        raw = os.path.join(tmp, "sel.raw")
        ours = 0.0
        for run in range(max(1, args.runs)):
            cmd = [os.path.join(args.bin, "sel_decode_bench"), "--records", str(args.records)]
            p = subprocess.run(cmd + (["--write", raw] if run == 0 else []), capture_output=True, text=True,
                               timeout=600)
            if p.returncode != 0:
                print(p.stdout + p.stderr, file=sys.stderr)
                return 1
            ours = max(ours, float(re.search(r"in [0-9.]+ s: ([0-9]+) records/s", p.stdout).group(1)))
        elapsed = float("inf")
        with ipmisim.IpmiSim(os.path.join(tmp, "bmc")) as sim:
            for _ in range(max(1, args.runs)):
                start = time.monotonic()
                q = sim.ipmitool("sel", "readraw", raw, check=False)
                lines = len(q.stdout.splitlines())
                if q.returncode != 0 or lines != args.records:
                    print(f"ipmitool sel readraw failed ({lines} lines): {q.stderr.strip()}", file=sys.stderr)
                    return 1
                elapsed = min(elapsed, time.monotonic() - start)
        theirs = args.records / elapsed if elapsed > 0 else 0.0
        ratio = ours / theirs if theirs > 0 else float("inf")
        print(f"records:                 {args.records}")
        print(f"kovadi decoder:          {ours:12.0f} records/s")
        print(f"ipmitool sel readraw:    {theirs:12.0f} records/s ({elapsed:.3f} s, best of the runs, session set-up included)")
        print(f"ratio:                   {ratio:12.1f}x")
        if args.min_ratio and ratio < args.min_ratio:
            print(f"kovadi's decoder is not {args.min_ratio}x as fast as ipmitool", file=sys.stderr)
            return 1
        return 0
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
