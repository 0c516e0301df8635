#!/usr/bin/env python3
"""The controller core's standard requests against OpenIPMI's ipmi_sim
through the host library's real backend: chassis power and control, the
watchdog timer and the BMC's identity as the property layer reads them,
cross-checked with ipmitool on the same controller."""
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QEL_SRC", "."), "tests", "peers"))
import ipmisim  # noqa: E402

BIN = os.environ.get("QEL_BIN", "build/bin")
SVC = os.path.join(BIN, "svc_tool")


def field(text, name):
    m = re.search(r"^\s*%s\s*:\s*(.*?)\s*$" % re.escape(name), text, re.M)
    return m.group(1) if m else None


@unittest.skipUnless(ipmisim.have_ipmi_sim(), "ipmi_sim and ipmitool are not installed")
class CoreAgainstIpmiSim(ipmisim.SimTestCase):
    def svc(self, *args):
        p = subprocess.run([SVC, *args], env=self.env, capture_output=True, text=True, timeout=60)
        return p.stdout.strip()

    def get(self, cls, prop, length="256"):
        out = self.svc("get", cls, prop, length)
        status, _, value = out.partition(" ")
        self.assertEqual(status, "0", out)
        return value

    def test_power_status_matches_chassis_status(self):
        ours = self.get("OEM_VORN_System", "PowerStatus", "32")
        theirs = field(self.sim.ipmitool("chassis", "status").stdout, "System Power")
        self.assertEqual(ours.lower(), theirs.lower())

    def test_watchdog_matches_mc_watchdog_get(self):
        # Timer use OS load, no action (the only one ipmi_sim takes without
        # a chassis), 30.0 s initial countdown.
        self.sim.ipmitool("raw", "0x06", "0x24", "0x03", "0x00", "0x00", "0x00", "0x2c", "0x01")
        text = self.sim.ipmitool("mc", "watchdog", "get").stdout
        initial = re.search(r"Initial Countdown:\s*([\d.]+) sec", text)
        self.assertTrue(initial, text)
        self.assertEqual(self.get("OEM_VORN_Watchdog", "InitialCountdown", "65"), str(int(float(initial.group(1)))))
        self.assertIn("No action (0x00)", text)
        self.assertEqual(self.get("OEM_VORN_Watchdog", "RecoveryAction", "65"), "None")

    def test_bmc_identity_matches_mc_info(self):
        info = self.sim.ipmitool("mc", "info").stdout
        self.assertEqual(self.get("OEM_VORN_BMC", "IpmiVersion"), field(info, "IPMI Version"))
        major, minor = field(info, "Firmware Revision").split(".")
        ours = self.get("OEM_VORN_BMC", "FirmwareVersion")
        self.assertEqual([int(p) for p in ours.split(".")], [int(major), int(minor)])

    def test_getsysinfo_matches_ipmitool(self):
        # What ipmi_sim keeps, set with ipmitool, is what getsysinfo prints;
        # the controller's own records and the host's System Info parameters
        # are not in ipmi_sim and print as <UNKNOWN>.
        for words in (("ipaddr", "10.0.0.9"), ("netmask", "255.255.0.0"), ("defgw", "ipaddr", "10.0.0.1"),
                      ("macaddr", "02:1e:c9:01:02:03")):
            self.sim.ipmitool("lan", "set", "1", *words)
        self.sim.ipmitool("raw", "0x06", "0x24", "0x03", "0x00", "0x00", "0x00", "0x58", "0x02")
        rc, out, err = self.run_kovadi("getsysinfo")
        lan = self.sim.ipmitool("lan", "print", "1").stdout
        chassis = self.sim.ipmitool("chassis", "status").stdout
        watchdog = self.sim.ipmitool("mc", "watchdog", "get").stdout
        ours = dict(re.findall(r"^(\S[^=]*?)\s+= (.*)$", out.split("IPv6 settings:")[0], re.M))
        ours.update(re.findall(r"^(\S[^=]*?)\s+= (.*)$", out.split("System Information:")[-1], re.M))
        self.assertEqual(ours["Current IP Address"], field(lan, "IP Address"), out + err)
        self.assertEqual(ours["Current IP Netmask"], field(lan, "Subnet Mask"))
        self.assertEqual(ours["Current IP Gateway"], field(lan, "Default Gateway IP"))
        self.assertEqual(ours["MAC Address"].lower(), field(lan, "MAC Address").lower())
        self.assertEqual(ours["Power Status"].lower(), field(chassis, "System Power").lower())
        initial = re.search(r"Initial Countdown:\s*([\d.]+) sec", watchdog).group(1)
        self.assertEqual(ours["Initial countdown value"], "%d seconds" % int(float(initial)))
        for missing in ("Firmware Version", "Host Name", "OS Name"):
            self.assertEqual(ours[missing], "<UNKNOWN>", missing)
        # Some values are missing: the run says so.
        self.assertEqual(rc, 1)


if __name__ == "__main__":
    unittest.main()
