#!/usr/bin/env python3
"""The remote CLI service's objects through getconfig and config against the
simulated controller, and the LAN parameters of the access layer against
OpenIPMI's ipmi_sim, cross-checked with ipmitool."""
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QEL_SRC", "."), "tests", "peers"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import ipmisim  # noqa: E402
from kovadi_sim import BIN, KovadiTestCase  # noqa: E402

LAN_TOOL = os.path.join(BIN, "lan_tool")


class RemoteCliConfig(KovadiTestCase):
    def ext_writes(self):
        return [l for l in self.qelsim("log").splitlines() if l.startswith("ZQHIPMSetQELExtendedConfigParameter")]

    def test_remote_cli_enable(self):
        self.assertEqual(self.kovadi("getconfig", "-g", "cfgQelTuning", "-o", "cfgQelTuneRemoteKovadiEnable"),
                         (0, "1\n", ""))
        self.qelsim("log", "clear")
        self.assertEqual(self.kovadi("config", "-g", "cfgQelTuning", "-o", "cfgQelTuneRemoteKovadiEnable", "0"),
                         (0, "Object value modified successfully\n", ""))
        writes = self.ext_writes()
        self.assertEqual(len(writes), 1, writes)
        # Token 18, mask 0x1: the one field and nothing else.
        self.assertIn("token=0x12 ", writes[0])
        self.assertRegex(writes[0], r"req=2e/03 ([0-9a-f]{2} ){11}[0-9a-f]{2} [0-9a-f]{2} 01 01 00 00 ")
        self.assertEqual(self.kovadi("getconfig", "-g", "cfgQelTuning", "-o", "cfgQelTuneRemoteKovadiEnable"),
                         (0, "0\n", ""))
        rc, out, err = self.kovadi("config", "-g", "cfgQelTuning", "-o", "cfgQelTuneRemoteKovadiEnable", "yes")
        self.assertNotEqual(rc, 0)
        self.assertEqual(self.kovadi("getconfig", "-g", "cfgQelTuning", "-o", "cfgQelTuneRemoteKovadiEnable")[1],
                         "0\n")

    def test_remote_cli_timeout(self):
        self.assertEqual(self.kovadi("getconfig", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtKovadiTimeout"),
                         (0, "300\n", ""))
        self.assertEqual(self.kovadi("config", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtKovadiTimeout", "1920"),
                         (0, "Object value modified successfully\n", ""))
        self.assertEqual(self.kovadi("getconfig", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtKovadiTimeout"),
                         (0, "1920\n", ""))
        for bad in ("9", "1921", "abc"):
            with self.subTest(value=bad):
                self.qelsim("log", "clear")
                rc, out, err = self.kovadi("config", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtKovadiTimeout",
                                           bad)
                self.assertNotEqual(rc, 0, out + err)
                self.assertEqual(self.ext_writes(), [])
        self.assertEqual(self.kovadi("getconfig", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtKovadiTimeout")[1],
                         "1920\n")

    def test_session_management_round_trip(self):
        a, b = os.path.join(self.tmp, "a.cfg"), os.path.join(self.tmp, "b.cfg")
        self.kovadi("config", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtKovadiTimeout", "600")
        for step in (("getconfig", "-f", a, "-g", "cfgSessionManagement"), ("config", "-f", a, "-c"),
                     ("config", "-f", a), ("getconfig", "-f", b, "-g", "cfgSessionManagement")):
            rc, out, err = self.kovadi(*step)
            self.assertEqual(rc, 0, "%s: %s%s" % (" ".join(step), out, err))
        with open(a) as fa, open(b) as fb:
            first, second = fa.read(), fb.read()
        self.assertEqual(first, second)
        objects = [l.split("=", 1)[0] for l in first.splitlines() if "=" in l and not l.startswith("#")]
        self.assertEqual(objects, ["cfgSsnMgtWebserverTimeout", "cfgSsnMgtTelnetIdleTimeout",
                                   "cfgSsnMgtSshIdleTimeout", "cfgSsnMgtKovadiTimeout",
                                   "cfgSsnMgtConsRedirMaxSessions"])
        self.assertIn("cfgSsnMgtKovadiTimeout=600\n", first)


def lan_print_field(text, name):
    m = re.search(r"^%s\s*:\s*(.*?)\s*$" % re.escape(name), text, re.M)
    return m.group(1) if m else None


@unittest.skipUnless(ipmisim.have_ipmi_sim(), "ipmi_sim and ipmitool are not installed")
class LanAgainstIpmiSim(ipmisim.SimTestCase):
    def tool(self, *args):
        p = subprocess.run([LAN_TOOL, *args], env=self.env, capture_output=True, text=True, timeout=120)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        return p.stdout.strip()

    def lan_print(self):
        return self.sim.ipmitool("lan", "print", "1").stdout

    def test_what_we_write_ipmitool_prints(self):
        for what, value in (("ip", "10.20.30.40"), ("mask", "255.255.252.0"), ("gateway", "10.20.28.1"),
                            ("dhcp", "0"), ("vlanid", "123"), ("vlan", "1"), ("priority", "5")):
            self.assertEqual(self.tool("set", what, value), "0", what)
        text = self.lan_print()
        self.assertEqual(lan_print_field(text, "IP Address"), "10.20.30.40")
        self.assertEqual(lan_print_field(text, "Subnet Mask"), "255.255.252.0")
        self.assertEqual(lan_print_field(text, "Default Gateway IP"), "10.20.28.1")
        self.assertEqual(lan_print_field(text, "IP Address Source"), "Static Address")
        self.assertEqual(lan_print_field(text, "802.1q VLAN ID"), "123")
        self.assertEqual(lan_print_field(text, "802.1q VLAN Priority"), "5")
        self.assertEqual(self.tool("set", "dhcp", "1"), "0")
        self.assertEqual(lan_print_field(self.lan_print(), "IP Address Source"), "DHCP Address")
        self.assertEqual(self.tool("set", "vlan", "0"), "0")
        self.assertEqual(lan_print_field(self.lan_print(), "802.1q VLAN ID"), "Disabled")
        self.assertEqual(self.tool("get", "vlanid"), "0 123")  # the id stays behind the enable bit
        # Refused limits never reach the controller.
        self.assertEqual(self.tool("set", "vlanid", "4096"), "4")
        self.assertEqual(self.tool("set", "priority", "8"), "4")
        self.assertEqual(self.tool("get", "vlanid"), "0 123")

    def test_what_ipmitool_sets_we_read(self):
        for args in (("ipaddr", "172.16.5.9"), ("netmask", "255.255.0.0"), ("defgw", "ipaddr", "172.16.0.1"),
                     ("ipsrc", "static"), ("vlan", "id", "42")):
            self.sim.ipmitool("lan", "set", "1", *args)
        self.assertEqual(self.tool("get", "ip"), "0 172.16.5.9")
        self.assertEqual(self.tool("get", "mask"), "0 255.255.0.0")
        self.assertEqual(self.tool("get", "gateway"), "0 172.16.0.1")
        self.assertEqual(self.tool("get", "dhcp"), "0 0")
        self.assertEqual(self.tool("get", "vlanid"), "0 42")
        self.assertEqual(self.tool("get", "vlan"), "0 1")
        self.sim.ipmitool("lan", "set", "1", "ipsrc", "dhcp")
        self.assertEqual(self.tool("get", "dhcp"), "0 1")
        self.sim.ipmitool("lan", "set", "1", "vlan", "id", "off")
        self.assertEqual(self.tool("get", "vlan"), "0 0")


if __name__ == "__main__":
    unittest.main(verbosity=2)
