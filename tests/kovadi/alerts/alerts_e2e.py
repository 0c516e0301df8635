#!/usr/bin/env python3
"""Alert groups end to end: the built kovadi, as root, against the simulated
controller: every object of each group by index, the filter walk made once,
the action bits kept, a round trip through a configuration file."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kovadi_sim import KovadiTestCase, getconfig_pairs  # noqa: E402

IPV6 = "2001:db8:85a3:1234:5678:8a2e:370:7334"  # 39 characters, three blocks

# (group, index, object, value, value read back)
CASES = [
    ("cfgIpmiPef", 2, "cfgIpmiPefAction", "3", "3"),
    ("cfgIpmiPef", 4, "cfgIpmiPefEnable", "0", "0"),
    ("cfgIpmiPet", 3, "cfgIpmiPetAlertDestIpAddr", "010.001.002.003", "10.1.2.3"),
    ("cfgIpmiPet", 1, "cfgIpmiPetAlertEnable", "0", "0"),
    ("cfgIpmiPetIPv6", 2, "cfgIpmiPetIPv6AlertDestIpAddr", IPV6, IPV6),
    ("cfgIpmiPetIPv6", 4, "cfgIpmiPetIPv6AlertEnable", "0", "0"),
    ("cfgEmailAlert", 2, "cfgEmailAlertEnable", "1", "1"),
    ("cfgEmailAlert", 2, "cfgEmailAlertAddress", "ops@example.com", "ops@example.com"),
    ("cfgEmailAlert", 3, "cfgEmailAlertCustomMsg", "disk alarm", "disk alarm"),
    ("cfgOobSnmp", None, "cfgOobSnmpAgentCommunity", "rack-room", "rack-room"),
    ("cfgOobSnmp", None, "cfgOobSnmpAgentEnable", "0", "0"),
    ("cfgRemoteHosts", None, "cfgRhostsSyslogEnable", "1", "1"),
    ("cfgRemoteHosts", None, "cfgRhostsSyslogPort", "1514", "1514"),
    ("cfgRemoteHosts", None, "cfgRhostsSyslogServer2", "logs.example.com", "logs.example.com"),
    ("cfgRemoteHosts", None, "cfgRhostsSmtpServerIpAddr", "10.9.8.7", "10.9.8.7"),
]


class Alerts(KovadiTestCase):
    def get(self, group, index, obj):
        extra = ["-i", str(index)] if index is not None else []
        out = self.ok("getconfig", "-g", group, *extra)
        for name, value in getconfig_pairs(out):
            if name == obj:
                return value
        self.fail(f"{obj} not in {out}")

    def test_each_object_by_index(self):
        for group, index, obj, value, back in CASES:
            with self.subTest(obj=obj, index=index):
                extra = ["-i", str(index)] if index is not None else []
                out = self.ok("config", "-g", group, *extra, "-o", obj, value)
                self.assertIn("modified successfully", out)
                self.assertEqual(self.get(group, index, obj), back)
        # The IPv6 text went out in blocks of 11, 16 and 12 characters.
        self.assertEqual("".join(self.qelsim("show", "pet6.2").split()).lower(), IPV6.encode().hex())
        # Other indexes kept their values.
        self.assertEqual(self.get("cfgIpmiPet", 2, "cfgIpmiPetAlertDestIpAddr"), "0.0.0.0")
        self.assertEqual(self.get("cfgIpmiPef", 1, "cfgIpmiPefAction"), "0")

    def test_filter_names_and_walk_made_once(self):
        self.ok("getconfig", "-g", "cfgIpmiPef", "-i", "1")
        reads = [l for l in self.log().splitlines() if l.startswith("ZQHIPMGetPEFConfiguration")]
        # 39 filters walked once for the display indexes, then three reads of
        # filter 1 (action, enable bit, name).
        self.assertEqual(len(reads), 42)
        self.assertEqual(self.get("cfgIpmiPef", 2, "cfgIpmiPefName"), "Temperature Critical Assert Filter")

    def test_action_keeps_bits_it_does_not_own(self):
        # Filter 1: alert, OEM action (bit 4) and power down.
        self.qelsim("set", "pef.6.1", "80130108ffff01ff01ffff000000000000000000")
        self.ok("config", "-g", "cfgIpmiPef", "-i", "1", "-o", "cfgIpmiPefAction", "2")
        self.assertIn("80150108", self.qelsim("show", "pef.6.1").replace(" ", "").lower())
        self.ok("config", "-g", "cfgIpmiPef", "-i", "1", "-o", "cfgIpmiPefAction", "0")
        self.assertIn("80110108", self.qelsim("show", "pef.6.1").replace(" ", "").lower())
        self.ok("config", "-g", "cfgIpmiPef", "-i", "1", "-o", "cfgIpmiPefEnable", "0")
        self.assertIn("80100108", self.qelsim("show", "pef.6.1").replace(" ", "").lower())

    def test_bad_values_refused(self):
        for group, index, obj, value in [("cfgIpmiPet", 1, "cfgIpmiPetAlertDestIpAddr", "10.1.2"),
                                         ("cfgIpmiPetIPv6", 1, "cfgIpmiPetIPv6AlertDestIpAddr", "a" * 40),
                                         ("cfgEmailAlert", 1, "cfgEmailAlertAddress", "admin"),
                                         ("cfgIpmiPef", 1, "cfgIpmiPefEnable", "2")]:
            with self.subTest(obj=obj):
                rc, out, err = self.kovadi("config", "-g", group, "-i", str(index), "-o", obj, value)
                self.assertNotEqual(rc, 0, out + err)

    def test_round_trip_is_empty_diff(self):
        for group, index, obj, value, _ in CASES:
            extra = ["-i", str(index)] if index is not None else []
            self.ok("config", "-g", group, *extra, "-o", obj, value)
        # An empty firmware-update address reads back as a value config refuses.
        self.ok("config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsFwUpdateIpAddr", "10.0.0.5")
        first = os.path.join(self.tmp, "first.cfg")
        second = os.path.join(self.tmp, "second.cfg")
        for group in ["cfgEmailAlert", "cfgIpmiPef", "cfgIpmiPet", "cfgIpmiPetIPv6", "cfgOobSnmp", "cfgRemoteHosts"]:
            with self.subTest(group=group):
                self.ok("getconfig", "-f", first, "-g", group)
                self.assertGreater(os.path.getsize(first), 0)
                self.ok("config", "-f", first)
                self.ok("getconfig", "-f", second, "-g", group)
                with open(first) as a, open(second) as b:
                    self.assertEqual(a.read(), b.read())


if __name__ == "__main__":
    unittest.main()
