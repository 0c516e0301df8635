#!/usr/bin/env python3
"""PEF alerting of the LAN channel and the SNMP community read by the access
layer on OpenIPMI's ipmi_sim (through the host library's real backend) as
ipmitool shows them, and the Set Channel Access requests of the alerting
switch.

ipmi_sim answers Set Channel Access with success but keeps alerting on,
and keeps "public" whatever community is written; ipmitool's own
`lan set N alert` writes the alerting bit inverted, so the written bytes
are checked in the stand-in's request log instead.
"""
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QEL_SRC", "."), "tests", "peers"))
import ipmisim  # noqa: E402

TOOL = os.path.join(os.environ.get("QEL_BIN", "build/bin"), "qelipmi_tool")


@unittest.skipUnless(ipmisim.have_ipmi_sim(), "ipmi_sim and ipmitool are not installed")
class PetOnIpmiSim(ipmisim.SimTestCase):
    def tool(self, *args):
        p = subprocess.run([TOOL, *args], env=self.env, capture_output=True, text=True, timeout=120)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        return dict(kv.split("=", 1) for line in p.stdout.splitlines() for kv in line.split(" "))

    def channel_alerting(self):
        info = self.sim.ipmitool("channel", "info", "1").stdout
        return re.findall(r"^\s*Alerting\s*:\s*(\S+)", info, re.M)

    def test_reads_are_what_ipmitool_shows(self):
        seen = self.tool("alerting")
        self.assertEqual(seen["getPetState"], "0")
        self.assertEqual(seen["getLanPetCommunityName"], "0")
        self.assertEqual(self.channel_alerting(), ["enabled", "enabled"])  # volatile, non-volatile
        self.assertEqual(seen["state"], "1")
        community = re.search(r"^SNMP Community String\s*:\s*(\S*)", self.sim.ipmitool("lan", "print", "1").stdout,
                              re.M).group(1)
        self.assertEqual(seen["community"], community)

    def test_switch_writes_non_volatile_then_volatile(self):
        # Access byte 0x02 (always available) and privilege 0x04 as ipmi_sim
        # keeps them; bit 5 set disables alerting, the privilege is not set.
        for value, access in (("0", 0x22), ("1", 0x02)):
            with self.subTest(state=value):
                if os.path.exists(os.path.join(self.state, "requests.log")):
                    os.remove(os.path.join(self.state, "requests.log"))
                self.assertEqual(self.tool("alerting", value)["setPetState"], "0")
                with open(os.path.join(self.state, "requests.log")) as f:
                    sent = re.findall(r"req=06/40 ([0-9a-f ]+)\t", f.read())
                self.assertEqual(sent, ["01 %02x 04" % (access | 0x40), "01 %02x 04" % (access | 0x80)])
        self.assertEqual(self.channel_alerting(), ["enabled", "enabled"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
