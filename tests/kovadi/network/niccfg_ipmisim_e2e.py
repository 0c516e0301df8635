#!/usr/bin/env python3
"""setniccfg -s through the real-controller backend: ipmitool's lan print of
OpenIPMI's ipmi_sim shows what kovadi wrote."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QEL_SRC", "."), "tests", "peers"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import ipmisim  # noqa: E402
from kovadi_sim import wrapped  # noqa: E402


def field(text, name):
    m = re.search(r"^%s\s*:\s*(.*?)\s*$" % re.escape(name), text, re.M)
    return m.group(1) if m else None


@unittest.skipUnless(ipmisim.have_ipmi_sim(), "ipmi_sim and ipmitool are not installed")
class SetniccfgAgainstIpmiSim(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.sim = ipmisim.IpmiSim(os.path.join(self.tmp, "bmc")).start()
        self.env = dict(os.environ, QELSIM_STATE=os.path.join(self.tmp, "state"), **self.sim.backend_env())

    def tearDown(self):
        self.sim.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def kovadi(self, *args):
        p = subprocess.run(wrapped(*args), env=self.env, capture_output=True, text=True, timeout=120)
        return p.returncode, p.stdout, p.stderr

    def test_static_address_is_what_lan_print_shows(self):
        rc, out, err = self.kovadi("setniccfg", "-s", "10.20.30.40", "255.255.252.0", "10.20.28.1")
        self.assertEqual(rc, 0, out + err)
        text = self.sim.ipmitool("lan", "print", "1").stdout
        self.assertEqual(field(text, "IP Address"), "10.20.30.40")
        self.assertEqual(field(text, "Subnet Mask"), "255.255.252.0")
        self.assertEqual(field(text, "Default Gateway IP"), "10.20.28.1")
        self.assertEqual(field(text, "IP Address Source"), "Static Address")
        rc, out, err = self.kovadi("setniccfg", "-s", "10.20.30.40", "255.0.255.0", "10.20.28.1")
        self.assertEqual((rc, err), (2, "ERROR: Invalid subnet mask specified.\n"))
        self.assertEqual(field(self.sim.ipmitool("lan", "print", "1").stdout, "Subnet Mask"), "255.255.252.0")


if __name__ == "__main__":
    unittest.main(verbosity=2)
