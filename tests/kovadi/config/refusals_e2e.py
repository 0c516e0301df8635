#!/usr/bin/env python3
"""No object reads as a value when a request behind it was refused. For every
object of the configuration mapping table, on each controller kind, getconfig
-o reads it once to learn the requests behind it (those after the start-up
every run makes), then once more for each of those requests with the
simulated controller refusing it, every time it is made, with "invalid
command" and with a plain failure. Each refused read must fail (a non-zero
exit, nothing on standard output) or say the object is not supported."""
import concurrent.futures
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kovadi_sim import Controller  # noqa: E402

TABLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "kovadi", "frontend",
                      "subcommands", "config", "config_tables.cpp")
NOT_SUPPORTED = "ERROR: The specified option is not supported with the interface being used.\n"
# 0xC1: the controller does not implement the request; 0xCE: it could not answer.
CODES = (0xC1, 0xCE)
PARTITION = "424f4f540000" "00" "40000000" "02"  # BOOT, 64 MB, EXT3
# Each kind with what it is seeded with beyond its defaults: a partition, so
# the partition objects are read, and on the monolithic kind the pass-through
# middleware, so the objects read through the controller's command line are.
KINDS = (("monolithic", {"sd.part.1": PARTITION, "kcspt.middleware": "01"}),
         ("modular", {"sd.part.1": PARTITION}))
# Refusals that leave a true value: (object, refused request, code).
ALLOWED = {
    # The boot device is an SD-card partition or the IPMI boot flags: a
    # controller that does not implement the card's requests boots by the
    # flags, which were read.
    ("cfgServerFirstBootDevice", "30/a4/15", 0xC1),
    # The partition index row asks nothing itself and prints the index; the
    # requests before it are the add-in module's and the middleware's tests,
    # which count a failed test as present.
    *(("cfgKinletPartitionIndex", t, code) for t in ("04/2d/70", "30/d2/03") for code in CODES),
}
# The middleware question picks the command table and the class tables: its
# refusal counts as no middleware, so a value read without it may stand.
RULES = {"30/d2/03"}
WORKERS = min(8, os.cpu_count() or 1)


def mapping():
    """(group, object, index) of every mapping row; the index 1 for an indexed
    group, None for a plain one."""
    with open(TABLES) as f:
        text = f.read()
    indexed = {g for g, n in re.findall(r'\{"(\w+)", "\w+", "\w+", "[^"]*", \(0x[0-9a-f]+U << 16\) \| (\d+)\}', text)
               if n != "0"}
    rows = re.findall(r'\{"(\w+)", "([\w ]+)", "\w+", "[^"]+", 0x[0-9a-f]+\}', text)
    return [(g, o, 1 if g in indexed else None) for g, o in rows]


def target(line):
    """The fault target of a request-log line (network function, command and
    first data byte), or None for a call the library answers itself."""
    fields = line.split("\t")
    req = next((f for f in fields if f.startswith("req=")), "req=-")[4:]
    if req == "-":
        return None
    words = req.split(" ")
    return words[0] + ("/" + words[1] if len(words) > 1 else "")


class Refusals(unittest.TestCase):
    def run_one(self, kind, seed, args, faults=None):
        sim = Controller(kind)
        try:
            for key, value in seed.items():
                sim.qelsim("set", key, value)
            if faults:
                with open(os.path.join(sim.state, "faults"), "w") as f:
                    f.write(faults)
            rc, out, err = sim.kovadi(*args)
            return rc, out, err, sim.log().splitlines()
        finally:
            sim.close()

    def check_kind(self, kind, seed):
        rows = mapping()
        self.assertGreater(len(rows), 0)
        args = {}
        for group, obj, index in rows:
            args[obj] = ["getconfig", "-g", group, "-o", obj] + (["-i", str(index)] if index else [])
        with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
            base = dict(zip(args, pool.map(lambda a: self.run_one(kind, seed, a), args.values())))
            # The start-up every run makes: the longest prefix all logs share.
            logs = [b[3] for b in base.values()]
            start = 0
            while all(len(l) > start and l[start] == logs[0][start] for l in logs):
                start += 1
            self.assertGreater(start, 0)
            cases = []
            for group, obj, index in rows:
                behind = []
                for line in base[obj][3][start:]:
                    t = target(line)
                    if t is not None and t not in behind:
                        behind.append(t)
                cases += [(group, obj, index, t, code) for t in behind for code in CODES]

            def refused(case):
                group, obj, index, t, code = case
                faults = "* %d pass\n%s 100000 cc 0x%x\n" % (start, t, code)
                return case, self.run_one(kind, seed, args[obj], faults)

            results = list(pool.map(refused, cases))
        self.assertGreater(len(results), 0)
        for (group, obj, index, t, code), (rc, out, err, log) in results:
            with self.subTest(kind=kind, object=obj, refused=t, code=hex(code)):
                self.assertTrue(any("fault=%s cc" % t in line for line in log[start:]), "the refusal was made")
                if (obj, t, code) in ALLOWED:
                    self.assertEqual(rc, 0)
                    continue
                base_rc, base_out = base[obj][:2]
                if t in RULES and rc == 0 and base_rc == 0 and out == base_out:
                    continue
                if rc != 0:
                    # What a failed run prints (the controller check after a
                    # failed subcommand) holds no value.
                    if base_rc == 0 and base_out.strip():
                        self.assertNotIn(base_out.rstrip("\n"), out.splitlines(), "a failed read prints no value")
                else:
                    self.assertEqual((out, err), ("", NOT_SUPPORTED), "a refused read is no value")

    def test_monolithic(self):
        self.check_kind(*KINDS[0])

    def test_modular(self):
        self.check_kind(*KINDS[1])


if __name__ == "__main__":
    unittest.main()
