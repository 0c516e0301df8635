#!/usr/bin/env python3
"""The host library's real backend with the default settings against a
controller it cannot reach: a closed port, a silent one, one that answers
the cipher suite look slowly page after page, a host without a route and a
network without one. Each kovadi run names the reason once on stderr, in
the kernel's words where FreeIPMI has none, and ends within the run's 30 s
whatever it reads. The runs go under libfaketime at five times the speed;
the addresses without a route lie in a network namespace of the run's own."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.environ.get("QEL_SRC", "."), "tests", "peers"))
import ipmisim  # noqa: E402
import quiet_controller  # noqa: E402
from realbackend_e2e import CONTROLLER_NOTE, DEFAULT_TIMEOUT_MS, FAKETIME, KOVADI  # noqa: E402

SPEED = 5
RUN_BOUND_S = 30.0
# An address of the documentation range, in a network that has no route to it
# or only a route that says so.
NOWHERE = "192.0.2.1"
NO_NETWORK = "true"
NO_ROUTE = "ip route add unreachable 192.0.2.0/24"
# A page every 150 ms of the run's clock: within the look's wait for one
# answer (300 ms), so only the look's own deadline ends it.
PAGE_DELAY_S = 0.15 / SPEED
FAILED_GET = "ERROR: Failed to get object value.\n"
# getconfig -f shows the group it reads on the line it then erases.
ERASE = "\r" + " " * 79 + "\r"
SAVE_PROGRESS = ERASE + "[cfgActiveDirectory]" + ERASE

# name, host (None: the peer's port), network (None: the machine's), peer
# (None: no peer; else its page delay, None inside: silent), reason, waits
CASES = [
    ("closed port", "127.0.0.1", NO_NETWORK, None, "connection timeout (port unreachable)", True),
    ("silent port", None, None, (None,), "connection timeout", True),
    ("slow pages", None, None, (PAGE_DELAY_S,), "connection timeout", True),
    ("no route", NOWHERE, NO_ROUTE, None, "no route to host", False),
    ("unreachable network", NOWHERE, NO_NETWORK, None, "network unreachable", False),
]


def in_network(setup):
    """A command prefix: a mount namespace with a /run of its own (kovadi's
    pid file) and, with `setup`, a network namespace with only loopback and
    what `setup` adds."""
    if setup is None:
        return ["unshare", "-m", "--propagation", "private", "sh", "-c",
                'mount -t tmpfs tmpfs /run && exec "$0" "$@"']
    return ["unshare", "-m", "-n", "--propagation", "private", "sh", "-c",
            'mount -t tmpfs tmpfs /run && ip link set lo up && %s && exec "$0" "$@"' % setup]


@unittest.skipUnless(ipmisim.have_real_backend(), "the host library has no real-controller backend")
class UnreachableController(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.state = os.path.join(self.tmp, "state")

    def kovadi(self, host, network, *args):
        """rc, stdout, stderr (as written) and the run's time on its own clock."""
        if os.path.exists(self.state):
            shutil.rmtree(self.state)
        env = {k: v for k, v in os.environ.items() if not k.startswith("QELSIM_")}
        env.update(QELSIM_STATE=self.state, QELSIM_BACKEND="lan", QELSIM_HOST=host, QELSIM_USER="admin")
        start = time.monotonic()
        p = subprocess.run(in_network(network) + [FAKETIME, "-f", "+0 x%d" % SPEED, KOVADI, *args], env=env,
                           capture_output=True, timeout=120, stdin=subprocess.DEVNULL)
        return p.returncode, p.stdout.decode(), p.stderr.decode(), (time.monotonic() - start) * SPEED

    def log(self):
        with open(os.path.join(self.state, "requests.log")) as f:
            return f.read().splitlines()

    def test_each_reason_named_and_each_run_bounded(self):
        saved = os.path.join(self.tmp, "saved.cfg")
        for name, host, network, peer, reason, waits in CASES:
            controller = quiet_controller.QuietController(peer[0]).start() if peer else None
            try:
                target = host or "127.0.0.1:%d" % controller.port
                for args, progress in ((["getconfig", "-f", saved], SAVE_PROGRESS),
                                       (["getconfig", "-g", "cfgIpmiLan", "-o", "cfgIpmiLanEnable"], "")):
                    with self.subTest(name, args=args[:2]):
                        rc, out, err, took = self.kovadi(target, network, *args)
                        self.assertEqual((rc, out, err), (1, progress + CONTROLLER_NOTE, "libzqhipm.so.8: no session "
                                                          "with %s: %s\n%s" % (target, reason, FAILED_GET)))
                        self.assertFalse(os.path.exists(saved))
                        # One wait for the controller, then every request fails at once.
                        lines = self.log()
                        reasons = [l.split("\tbackend=")[1] for l in lines if "\tbackend=" in l]
                        self.assertEqual(reasons[0], "session: " + reason, lines)
                        self.assertTrue(all(r.startswith("session: %s (kept" % reason) for r in reasons[1:]), lines)
                        self.assertLessEqual(took, RUN_BOUND_S, lines)
                        if waits:
                            # The session time-out is waited whole.
                            self.assertGreaterEqual(took, DEFAULT_TIMEOUT_MS / 1000, lines)
                        else:
                            # No time-out: no pause of the access layer either.
                            self.assertNotIn("\tans=timeout\t", "\n".join(lines))
                            self.assertLess(took, 5.0, lines)
                if peer and peer[0] is not None:
                    with self.subTest(name, pages=controller.pages):
                        # Pages of each run's look, each in time, until the
                        # look's own deadline.
                        self.assertGreaterEqual(controller.pages, 2)
                        self.assertLessEqual(controller.pages, 2 * 8)
            finally:
                if controller:
                    controller.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
