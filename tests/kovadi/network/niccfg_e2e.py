#!/usr/bin/env python3
"""getniccfg and setniccfg, the refused diagnostic subcommands and the network
configuration groups end to end against the simulated controller."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kovadi_sim import KovadiTestCase  # noqa: E402

LOCAL_CONFIG = ("ERROR: Unable to perform requested operation. \nIf the operation attempted was to configure PUMO, "
                "possible reason may be that \nLocal Configuration using KOVADI is disabled.\n")
SYNTAX = "ERROR: The syntax of the command specified is not correct.\n"


class Sim(KovadiTestCase):
    def lan_writes(self):
        return [l for l in self.qelsim("log").splitlines()
                if l.startswith(("ZQHIPMSetLANConfigurationParameter", "ZQHIPMSetQELExtendedConfigParameter",
                                 "ZQHIPMSetChannelAccessInfo"))]

    def ipv4(self):
        rc, out, err = self.kovadi("getniccfg")
        self.assertEqual((rc, err), (0, ""), out)
        return dict(re.findall(r"^(NIC Enabled|IPv4 Enabled|DHCP Enabled|IP Address|Subnet Mask|Gateway)\s+= (.*)$",
                               out.split("IPv6 settings:")[0], re.M))


class NicConfig(Sim):
    def test_getniccfg_layout(self):
        rc, out, err = self.kovadi("getniccfg")
        self.assertEqual((rc, err), (0, ""))
        lines = out.split("\n")
        self.assertEqual(lines[:8], ["", "IPv4 settings:", "NIC Enabled     = 1", "IPv4 Enabled    = 1",
                                     "DHCP Enabled    = 0", "IP Address      = 192.168.0.120",
                                     "Subnet Mask     = 255.255.255.0", "Gateway         = 192.168.0.1"])
        self.assertEqual(lines[8:11], ["", "IPv6 settings:", "IPv6 Enabled       = 0"])
        self.assertIn("Link Local Address = fe80::21e:c9ff:feaa:bbcc/64", lines)
        # An empty entry of the address list: no address, no prefix length.
        self.assertIn("IP Address 15      = ", lines)
        self.assertNotIn("/0", out)
        lom = out.split("LOM Status:\n")[1].splitlines()
        self.assertEqual([l.split(" = ")[0].rstrip() for l in lom],
                         ["NIC Selection", "Link Detected", "Speed", "Duplex Mode", "Active LOM in Shared Mode"])
        self.assertEqual(self.kovadi("getniccfg", "-x"),
                         (2, "", "ERROR: Invalid syntax. The specified subcommand does not require any options.\n"))

    def test_static_dhcp_and_toggle(self):
        self.assertEqual(self.kovadi("setniccfg", "-s", "10.1.2.3", "255.255.252.0", "10.1.0.1"),
                         (0, "Static IP configuration enabled and modified successfully\n", ""))
        self.assertEqual(self.ipv4(), {"NIC Enabled": "1", "IPv4 Enabled": "1", "DHCP Enabled": "0",
                                       "IP Address": "10.1.2.3", "Subnet Mask": "255.255.252.0",
                                       "Gateway": "10.1.0.1"})
        self.assertEqual(self.kovadi("setniccfg", "-d"), (0, "DHCP is now ENABLED\n", ""))
        self.qelsim("log", "clear")
        self.assertEqual(self.kovadi("setniccfg", "-d"), (0, "DHCP is already ENABLED\n", ""))
        self.assertEqual(self.lan_writes(), [])
        self.assertEqual(self.ipv4()["DHCP Enabled"], "1")
        self.assertEqual(self.kovadi("setniccfg", "-o"), (0, "NIC is now DISABLED\n", ""))
        self.assertEqual(self.ipv4()["NIC Enabled"], "0")
        self.assertEqual(self.kovadi("setniccfg", "-o"), (0, "NIC is now ENABLED\n", ""))
        self.assertEqual(self.ipv4()["NIC Enabled"], "1")
        # While DHCP is on the static form still goes through: it turns DHCP off first.
        self.assertEqual(self.kovadi("setniccfg", "-s", "10.1.2.4", "255.255.0.0", "10.1.0.1")[0], 0)
        self.assertEqual(self.ipv4()["DHCP Enabled"], "0")
        self.assertEqual(self.ipv4()["IP Address"], "10.1.2.4")

    def test_ipv6_forms(self):
        self.assertEqual(self.kovadi("setniccfg", "-d6"), (0, "DHCP6 is already ENABLED\n", ""))
        self.assertEqual(self.kovadi("setniccfg", "-s6", "2001:db8::5", "64", "2001:db8::1"),
                         (0, "Static IP configuration enabled and modified successfully\n", ""))
        out = self.kovadi("getniccfg")[1]
        for line in ("DHCP6 Enabled      = 0", "IP Address 1       = 2001:db8::5", "Prefix Length      = 64",
                     "Gateway            = 2001:db8::1"):
            self.assertIn(line + "\n", out)
        self.assertEqual(self.kovadi("setniccfg", "-d6"), (0, "DHCP6 is now ENABLED\n", ""))
        # "::" as the first address hides the prefix line.
        self.kovadi("setniccfg", "-s6", "::", "64", "2001:db8::1")
        out = self.kovadi("getniccfg")[1]
        self.assertIn("IP Address 1       = ::\n", out)
        self.assertNotIn("Prefix Length", out)
        for bad in ("1:2:3:4:5:6:7:8:", "1:2::3:", "fe80::1"):
            with self.subTest(address=bad):
                rc, out, err = self.kovadi("setniccfg", "-s6", bad, "64", "2001:db8::1")
                self.assertNotEqual(rc, 0)

    def test_vlan_through_config(self):
        for obj, value in (("cfgNicVLanID", "42"), ("cfgNicVLanPriority", "5"), ("cfgNicVLanEnable", "1")):
            self.assertEqual(self.kovadi("config", "-g", "cfgLanNetworking", "-o", obj, value),
                             (0, "Object value modified successfully\n", ""), obj)
        out = self.kovadi("getconfig", "-g", "cfgLanNetworking")[1]
        for line in ("cfgNicVLanEnable=1", "cfgNicVLanID=42", "cfgNicVLanPriority=5"):
            self.assertIn(line + "\n", out)
        for obj, bad in (("cfgNicVLanID", "4095"), ("cfgNicVLanPriority", "8")):
            self.qelsim("log", "clear")
            self.assertNotEqual(self.kovadi("config", "-g", "cfgLanNetworking", "-o", obj, bad)[0], 0)
            self.assertEqual(self.lan_writes(), [])

    def test_checks_and_invalid_addresses_send_nothing(self):
        cases = [
            ((), SYNTAX), (("10.0.0.1",), SYNTAX), (("-6",),
             "ERROR: The -6 option can only be used in combination with the -d or -s option.\n"),
            (("-6", "-o"), "ERROR: The -6 option can only be used in combination with the -d or -s option.\n"),
            (("-o", "-d"), "ERROR: The -o option cannot be used with any other options.\n"),
            (("-o", "-6", "-d"), "ERROR: The -o option cannot be used with any other options.\n"),
            (("-s", "10.0.0.1", "255.0.0.0", "10.0.0.254", "10.0.0.9"), SYNTAX),
            (("-d", "10.0.0.1"), SYNTAX),
            (("-s", "10.0.0.1", "255.0.0.0"), "ERROR: The -s option requires IP address, subnet mask, and gateway.\n"),
            (("-d", "-s", "10.0.0.1", "255.0.0.0", "10.0.0.254"),
             "ERROR: The -s option cannot be used with any other options.\n"),
            (("-s", "127.0.0.1", "255.0.0.0", "10.0.0.254"), "ERROR: Invalid IP address specified.\n"),
            (("-s", "10.0.0.1", "255.0.255.0", "10.0.0.254"), "ERROR: Invalid subnet mask specified.\n"),
            (("-s", "10.0.0.1", "255.255.255.255", "10.0.0.254"), "ERROR: Invalid subnet mask specified.\n"),
            (("-s", "10.0.0.1", "mask", "10.0.0.254"), "ERROR: Invalid subnet mask specified.\n"),
            (("-s", "10.0.0.1", "255.0.0.0", "224.0.0.1"), "ERROR: Invalid gateway address specified.\n"),
            (("-x",), SYNTAX),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.qelsim("log", "clear")
                self.assertEqual(self.kovadi("setniccfg", *args), (2, "", message))
                self.assertEqual(self.lan_writes(), [])
        self.assertEqual(self.ipv4()["IP Address"], "192.168.0.120")

    def test_failed_static_write_restores_dhcp(self):
        self.kovadi("setniccfg", "-d")
        # The DHCP write passes, the address write is refused.
        self.qelsim("fault", "0c/01", "1", "pass")
        self.qelsim("fault", "0c/01", "1", "cc", "0xcc")
        self.assertEqual(self.kovadi("setniccfg", "-s", "10.9.9.9", "255.255.0.0", "10.9.0.1"), (1, "", LOCAL_CONFIG))
        self.qelsim("faults", "clear")
        ipv4 = self.ipv4()
        self.assertEqual(ipv4["DHCP Enabled"], "1")
        self.assertEqual(ipv4["IP Address"], "192.168.0.120")

    def test_failed_static_write_leaves_dhcp_off_and_privilege_refusals(self):
        # DHCP was off: the failed address write does not turn it on.
        self.qelsim("fault", "0c/01", "1", "pass")
        self.qelsim("fault", "0c/01", "1", "cc", "0xcc")
        self.assertEqual(self.kovadi("setniccfg", "-s", "10.9.9.9", "255.255.0.0", "10.9.0.1"), (1, "", LOCAL_CONFIG))
        self.qelsim("faults", "clear")
        self.assertEqual(self.ipv4()["DHCP Enabled"], "0")
        # An IPv6 address write refused: the failure said, DHCP6 back on.
        self.qelsim("fault", "ZQHIPMSetQELExtendedConfigParameter", "1", "pass")
        self.qelsim("fault", "ZQHIPMSetQELExtendedConfigParameter", "1", "cc", "0xcc")
        self.assertEqual(self.kovadi("setniccfg", "-s6", "2001:db8::5", "64", "2001:db8::1"), (1, "", LOCAL_CONFIG))
        self.qelsim("faults", "clear")
        self.assertEqual(self.kovadi("setniccfg", "-d6"), (0, "DHCP6 is already ENABLED\n", ""))
        privilege = "ERROR: Insufficient user privileges to perform operation.\n"
        for args in (("-d",), ("-s", "10.9.9.9", "255.255.0.0", "10.9.0.1")):
            with self.subTest(args=args):
                self.qelsim("fault", "0c/01", "1", "cc", "0xd4")
                self.assertEqual(self.kovadi("setniccfg", *args), (9, "", privilege))
                self.qelsim("faults", "clear")

    def test_diagnostics_refused_locally(self):
        for args in (("ping", "10.0.0.1"), ("arp",), ("netstat",), ("ifconfig",)):
            with self.subTest(args=args):
                rc, out, err = self.kovadi(*args)
                self.assertEqual(rc, 11)
                self.assertIn("NOTE: The specified subcommand is not supported in the interface", out + err)

    def test_help(self):
        rc, out, err = self.kovadi("help", "setniccfg")
        self.assertIn("kovadi setniccfg -s6 <ipv6_address> <prefix_length> <ipv6_gateway>\n", out)
        self.assertIn("-d6 : enable DHCP6\n", out)
        rc, out, err = self.kovadi("help", "ping")
        self.assertIn("ipaddress : the IP address of the remote endpoint to ping\n", out)


class ModularNicConfig(Sim):
    kind = "modular"

    def test_modular_kind(self):
        rc, out, err = self.kovadi("getniccfg")
        self.assertEqual((rc, err), (0, ""))
        self.assertIn("IPv6 settings:", out)
        self.assertNotIn("LOM Status:", out)
        self.assertEqual(self.kovadi("setniccfg", "-d6"), (2, "", SYNTAX))
        rc, out, err = self.kovadi("help", "setniccfg")
        self.assertNotIn("-s6", out)


class NetworkGroups(Sim):
    def round_trip(self, group):
        a, b = os.path.join(self.tmp, "a.cfg"), os.path.join(self.tmp, "b.cfg")
        for step in (("getconfig", "-f", a, "-g", group), ("config", "-f", a, "-c"), ("config", "-f", a),
                     ("getconfig", "-f", b, "-g", group)):
            rc, out, err = self.kovadi(*step)
            self.assertEqual(rc, 0, "%s: %s%s" % (" ".join(step), out, err))
        with open(a) as fa, open(b) as fb:
            first, second = fa.read(), fb.read()
        self.assertEqual(first, second)
        return first

    def test_round_trips(self):
        self.kovadi("config", "-g", "cfgIpmiLan", "-o", "cfgIpmiPetCommunityName", "private")
        self.kovadi("config", "-g", "cfgQelTuning", "-o", "cfgQelTuneIpBlkFailCount", "7")
        for group in ("cfgLanNetworking", "cfgNetTuning", "cfgIPv6LanNetworking", "cfgIPv6URL", "cfgIpmiLan",
                      "cfgQelTuning"):
            with self.subTest(group=group):
                text = self.round_trip(group)
                if group == "cfgIpmiLan":
                    self.assertIn("cfgIpmiPetCommunityName=private\n", text)
                if group == "cfgQelTuning":
                    self.assertIn("cfgQelTuneIpBlkFailCount=7\n", text)
                    objects = [l for l in text.splitlines() if re.match(r"#? ?cfgQelTune", l)]
                    self.assertGreaterEqual(len(objects), 24, text)

    def test_encryption_key(self):
        key = "00112233445566778899AABBCCDDEEFF01234567"
        self.assertEqual(self.kovadi("config", "-g", "cfgIpmiLan", "-o", "cfgIpmiEncryptionKey", key.lower()),
                         (0, "Object value modified successfully\n", ""))
        self.assertEqual(self.kovadi("getconfig", "-g", "cfgIpmiLan", "-o", "cfgIpmiEncryptionKey"),
                         (0, key + "\n", ""))
        for bad in ("0x" + key[:38], key + "0", key[:39], "12G4"):
            with self.subTest(value=bad):
                self.qelsim("log", "clear")
                rc, out, err = self.kovadi("config", "-g", "cfgIpmiLan", "-o", "cfgIpmiEncryptionKey", bad)
                self.assertNotEqual(rc, 0)
                self.assertEqual([l for l in self.qelsim("log").splitlines()
                                  if l.startswith("ZQHIPMSetChannelSecurityKeys") and "req=" in l
                                  and " 01 " in l.split("req=")[1][:12]], [])
        self.assertEqual(self.kovadi("getconfig", "-g", "cfgIpmiLan", "-o", "cfgIpmiEncryptionKey")[1], key + "\n")

    def test_security_objects(self):
        for obj, value in (("cfgQelTuneIpRangeEnable", "1"), ("cfgQelTuneIpRangeAddr", "10.0.0.0"),
                           ("cfgQelTuneIpRangeMask", "255.0.0.0"), ("cfgQelTuneIpBlkEnable", "1"),
                           ("cfgQelTuneIpBlkFailCount", "16"), ("cfgQelTuneIpBlkFailWindow", "10"),
                           ("cfgQelTuneIpBlkPenaltyTime", "65535")):
            self.assertEqual(self.kovadi("config", "-g", "cfgQelTuning", "-o", obj, value),
                             (0, "Object value modified successfully\n", ""), obj)
            self.assertEqual(self.kovadi("getconfig", "-g", "cfgQelTuning", "-o", obj), (0, value + "\n", ""), obj)
        for obj, bad in (("cfgQelTuneIpBlkFailCount", "17"), ("cfgQelTuneIpBlkFailWindow", "9"),
                         ("cfgQelTuneIpRangeAddr", "10.0.0")):
            self.assertNotEqual(self.kovadi("config", "-g", "cfgQelTuning", "-o", obj, bad)[0], 0, obj)


if __name__ == "__main__":
    unittest.main(verbosity=2)
