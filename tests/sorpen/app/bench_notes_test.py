"""The read benchmark's own texts: the cases its image is too small for
(each limit at its edge and one step past it) and a median with its spread."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "bench"))
import sorpen_read_bench as bench  # noqa: E402

MIB = 1 << 20


class Round:
    def __init__(self, mbps):
        self.mbps = mbps


def main():
    failures = []
    whole = "32 MiB x1: the %d MiB image is smaller than one request: one request of the whole image"
    flight = "1 MiB x16: the %d MiB image holds %d requests, fewer than the 16 in flight"
    for size, want in [
        (32 * MIB, []),
        (31 * MIB, [whole % 31]),
        (16 * MIB, [whole % 16]),
        (15 * MIB, [flight % (15, 15), whole % 15]),
        (1 * MIB, [flight % (1, 1), whole % 1]),
    ]:
        got = bench.too_small(size)
        if got != want:
            failures.append("%d MiB: %r, want %r" % (size // MIB, got, want))
    for values, digits, want in [([3.4, 1.2, 2.6], 0, "3 (1-3)"), ([0.456, 0.404, 0.5], 2, "0.46 (0.40-0.50)"),
                                 ([7.0], 1, "7.0 (7.0-7.0)")]:
        got = bench.spread([Round(v) for v in values], "mbps", digits)
        if got != want:
            failures.append("spread of %r: %r, want %r" % (values, got, want))
    for line in failures:
        print("FAIL: " + line)
    print("bench notes: %s" % ("passed" if not failures else "%d failed" % len(failures)))
    sys.exit(1 if failures else 0)


main()
