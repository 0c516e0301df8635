#!/usr/bin/env python3
"""Users, user domains, smart card, serial channel and serial over LAN end to
end: the built kovadi, as root, against the simulated controller."""
import os
import sys
import unittest
from collections import Counter

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kovadi_sim import KovadiTestCase  # noqa: E402

PASSWORD = "Wonder9land"
BLANK_MSG = "ERROR: The specified value is not allowed to be configured if the user name \nor password is blank.\n"


class Users(KovadiTestCase):
    def user(self, index, obj, value):
        """Exit code and standard error (a failed run adds the controller note on standard output)."""
        rc, _, err = self.kovadi("config", "-g", "cfgUserAdmin", "-i", str(index), "-o", obj, value)
        return rc, err

    def calls(self):
        return Counter(line.split("\t", 1)[0] for line in self.log().splitlines())

    def store(self, key):
        return bytes.fromhex(self.qelsim("show", key))

    def make_alice(self, index=3):
        for obj, value in (("cfgUserAdminUserName", "alice"), ("cfgUserAdminPassword", PASSWORD),
                           ("cfgUserAdminIpmiLanPrivilege", "4"), ("cfgUserAdminEnable", "1")):
            rc, err = self.user(index, obj, value)
            self.assertEqual(rc, 0, obj + err)

    def test_new_user_shows_and_request_counts_are_pinned(self):
        self.qelsim("log", "clear")
        rc, err = self.user(3, "cfgUserAdminUserName", "alice")
        self.assertEqual(rc, 0, err)
        calls = self.calls()
        # One name set after the uniqueness walk over users 1 to 16.
        self.assertEqual((calls["ZQHIPMGetUserName"], calls["ZQHIPMSetUserName"]), (16, 1), calls)
        for obj, value in (("cfgUserAdminPassword", PASSWORD), ("cfgUserAdminIpmiLanPrivilege", "4"),
                           ("cfgUserAdminEnable", "1")):
            self.assertEqual(self.user(3, obj, value)[0], 0, obj)
        self.qelsim("log", "clear")
        out = self.ok("getconfig", "-g", "cfgUserAdmin", "-i", "3")
        self.assertEqual(out, "# cfgUserAdminIndex=3\ncfgUserAdminUserName=alice\n"
                              "# cfgUserAdminPassword=******** (Write-Only)\ncfgUserAdminEnable=1\n"
                              "cfgUserAdminPrivilege=0x00000000\ncfgUserAdminIpmiLanPrivilege=4\n"
                              "cfgUserAdminIpmiSerialPrivilege=15\ncfgUserAdminSolEnable=0\n")
        calls = self.calls()
        # Nothing about users is cached: one name read, the LAN access for the
        # enable state (enabled: no serial read) and for the LAN limit, the
        # serial access, the payload access, and the privilege word (token 4:
        # header and one piece).
        self.assertEqual({k: calls[k] for k in ("ZQHIPMGetUserName", "ZQHIPMGetUserAccessInfo",
                                                "ZQHIPMGetUserPayloadAccessData",
                                                "ZQHIPMGetQELExtendedConfigParameter")},
                         {"ZQHIPMGetUserName": 1, "ZQHIPMGetUserAccessInfo": 3,
                          "ZQHIPMGetUserPayloadAccessData": 1, "ZQHIPMGetQELExtendedConfigParameter": 2})
        self.assertIn("alice", self.ok("getconfig", "-u", "alice"))

    def test_account_rules(self):
        # Enabling needs a name, then a password; other settings need a name.
        self.assertEqual(self.user(5, "cfgUserAdminEnable", "1"), (12, BLANK_MSG))
        self.assertEqual(self.user(5, "cfgUserAdminIpmiLanPrivilege", "4"), (12, BLANK_MSG))
        self.assertEqual(self.user(5, "cfgUserAdminUserName", "carol")[0], 0)
        self.assertEqual(self.user(5, "cfgUserAdminEnable", "1"), (12, BLANK_MSG))
        self.assertEqual(self.user(5, "cfgUserAdminEnable", "0")[0], 0)
        self.assertEqual(self.user(5, "cfgUserAdminPassword", PASSWORD)[0], 0)
        self.assertEqual(self.user(5, "cfgUserAdminEnable", "1")[0], 0)
        # Names are unique, the user's own name included.
        dup = "ERROR: The specified user already exists. Duplicate user names are not allowed.\n"
        self.assertEqual(self.user(6, "cfgUserAdminUserName", "carol"), (14, dup))
        self.assertEqual(self.user(5, "cfgUserAdminUserName", "carol"), (14, dup))
        self.assertEqual(self.user(6, "cfgUserAdminUserName", "bad.name")[0], 2)
        self.assertEqual(self.user(5, "cfgUserAdminPassword", "")[0], 2)
        self.assertEqual(self.user(5, "cfgUserAdminUserName", "a" * 17)[0], 2)
        # Two named users (root and carol): carol can go, then root is the last.
        self.assertEqual(self.user(5, "cfgUserAdminUserName", "")[0], 0)
        out = self.ok("getconfig", "-g", "cfgUserAdmin", "-i", "5")
        self.assertIn("cfgUserAdminUserName=\n", out)
        self.assertIn("cfgUserAdminEnable=0\n", out)
        self.assertIn("cfgUserAdminIpmiLanPrivilege=15\n", out)
        self.qelsim("log", "clear")
        rc, err = self.user(2, "cfgUserAdminUserName", "")
        self.assertEqual(rc, 1)
        self.assertTrue(err.startswith("ERROR: Removal of last user is not allowed.\n"), err)
        self.assertNotIn("ZQHIPMSetUserName", self.log())
        self.assertIn("cfgUserAdminUserName=root", self.ok("getconfig", "-g", "cfgUserAdmin", "-i", "2"))

    def test_password_is_checked_by_the_controller_and_never_shown(self):
        self.make_alice()
        rc, out, err = self.kovadi("-d", "config", "-g", "cfgUserAdmin", "-i", "3", "-o",
                                   "cfgUserAdminPassword", "Other2pass")
        self.assertEqual(rc, 0)
        long_pw = "Lengthy-Password-20c"
        rc, out2, err2 = self.kovadi("-d", "config", "-g", "cfgUserAdmin", "-i", "3", "-o",
                                     "cfgUserAdminPassword", long_pw)
        self.assertEqual(rc, 0)
        for text in (out + err + out2 + err2, self.log()):
            self.assertNotIn("Other2pass", text)
            self.assertNotIn(long_pw, text)
            self.assertNotIn(PASSWORD, text)
        self.assertNotIn(PASSWORD.encode().hex(" "), self.log())
        # The stand-in keeps the form: 20 bytes for a password beyond 16.
        self.assertEqual(self.store("user.3.password")[0], 20)
        # A blank test of a set password fails on the controller: enabling is allowed.
        self.assertEqual(self.user(3, "cfgUserAdminEnable", "1")[0], 0)

    def test_privilege_word_round_trips_in_its_own_form(self):
        self.make_alice()
        self.assertEqual(self.user(3, "cfgUserAdminPrivilege", "0x000001ff")[0], 0)
        self.assertIn("cfgUserAdminPrivilege=0x000001ff\n", self.ok("getconfig", "-g", "cfgUserAdmin", "-i", "3"))
        self.assertEqual(self.user(3, "cfgUserAdminPrivilege", "0x200")[0], 2)

    def test_serial_settings_change_only_their_own_bits(self):
        self.qelsim("set", "serial.2.29", "2f 12")
        self.qelsim("set", "serial.2.7", "9f 0a")
        self.qelsim("log", "clear")
        self.ok("config", "-g", "cfgIpmiSerial", "-o", "cfgIpmiSerialEchoControl", "0")
        writes = [l for l in self.log().splitlines() if l.startswith("ZQHIPMSetSerialConfigurationParameter")]
        self.assertEqual(len(writes), 2, writes)
        self.assertIn("req=0c/10 02 1d 6d 12", writes[0])
        self.assertIn("req=0c/10 02 1d 2d 12", writes[1])
        self.ok("config", "-g", "cfgIpmiSerial", "-o", "cfgIpmiSerialNewLineSequence", "3")
        self.assertEqual(self.store("serial.2.29"), bytes([0x2D, 0x32]))
        self.ok("config", "-g", "cfgIpmiSerial", "-o", "cfgIpmiSerialInputNewLineSequence", "1")
        self.assertEqual(self.store("serial.2.29"), bytes([0x2D, 0x31]))
        self.ok("config", "-g", "cfgIpmiSerial", "-o", "cfgIpmiSerialFlowControl", "1")
        self.assertEqual(self.store("serial.2.7"), bytes([0x5F, 0x0A]))
        self.ok("config", "-g", "cfgIpmiSerial", "-o", "cfgIpmiSerialBaudRate", "19200")
        self.assertEqual(self.store("serial.2.7"), bytes([0x5F, 0x07]))
        self.assertEqual(self.kovadi("config", "-g", "cfgIpmiSerial", "-o", "cfgIpmiSerialBaudRate", "4800")[0], 2)
        self.ok("config", "-g", "cfgIpmiSerial", "-o", "cfgIpmiSerialChanPrivLimit", "3")
        self.assertEqual(self.store("channel.2.access.nv")[1], 3)
        self.assertEqual(self.store("channel.2.access.vol")[1], 3)
        self.ok("config", "-g", "cfgIpmiSerial", "-o", "cfgIpmiSerialConnectionMode", "1")
        out = self.ok("getconfig", "-g", "cfgIpmiSerial")
        for line in ("cfgIpmiSerialConnectionMode=1", "cfgIpmiSerialBaudRate=19200", "cfgIpmiSerialFlowControl=1",
                     "cfgIpmiSerialChanPrivLimit=3", "cfgIpmiSerialEchoControl=0", "cfgIpmiSerialLineEdit=1",
                     "cfgIpmiSerialNewLineSequence=3", "cfgIpmiSerialInputNewLineSequence=1"):
            self.assertIn(line + "\n", out)

    def test_sol_settings_keep_the_bits_they_do_not_own(self):
        self.qelsim("set", "sol.1.2", "c4")
        self.qelsim("set", "sol.1.3", "0c 60")
        self.ok("config", "-g", "cfgIpmiSol", "-o", "cfgIpmiSolMinPrivilege", "3")
        self.assertEqual(self.store("sol.1.2"), bytes([0xC3]))
        self.ok("config", "-g", "cfgIpmiSol", "-o", "cfgIpmiSolSendThreshold", "0x19")
        self.assertEqual(self.store("sol.1.3"), bytes([0x0C, 0x19]))
        self.ok("config", "-g", "cfgIpmiSol", "-o", "cfgIpmiSolBaudRate", "57600")
        self.assertEqual((self.store("sol.1.5"), self.store("sol.1.6")), (b"\x09", b"\x09"))
        self.qelsim("log", "clear")
        for obj, value in (("cfgIpmiSolAccumulateInterval", "300"), ("cfgIpmiSolAccumulateInterval", "0"),
                           ("cfgIpmiSolBaudRate", "4800"), ("cfgIpmiSolMinPrivilege", "5")):
            with self.subTest(obj=obj, value=value):
                self.assertNotEqual(self.kovadi("config", "-g", "cfgIpmiSol", "-o", obj, value)[0], 0)
        self.assertNotIn("ZQHIPMSetSOLConfigurationParameter", self.log())
        self.ok("config", "-g", "cfgIpmiSol", "-o", "cfgIpmiSolEnable", "0")
        self.assertEqual(self.store("sol.1.1"), b"\x00")

    def test_user_domains_and_smart_card(self):
        self.ok("config", "-g", "cfgUserDomain", "-i", "7", "-o", "cfgUserDomainName", "corp.example")
        self.assertIn("cfgUserDomainName=corp.example\n", self.ok("getconfig", "-g", "cfgUserDomain", "-i", "7"))
        self.assertIn("cfgUserDomainName=\n", self.ok("getconfig", "-g", "cfgUserDomain", "-i", "8"))
        self.assertEqual(self.kovadi("getconfig", "-g", "cfgUserDomain", "-i", "41")[0], 2)
        self.ok("config", "-g", "cfgSmartCard", "-o", "cfgSmartCardLogonEnable", "2")
        self.ok("config", "-g", "cfgSmartCard", "-o", "cfgSmartCardCRLEnable", "1")
        self.assertEqual(self.store("extcfg.37.0"), bytes([2, 1]))
        self.assertNotEqual(self.kovadi("config", "-g", "cfgSmartCard", "-o", "cfgSmartCardLogonEnable", "3")[0], 0)

    def test_file_round_trip_of_the_user_groups(self):
        self.make_alice()
        self.assertEqual(self.user(3, "cfgUserAdminSolEnable", "1")[0], 0)
        self.assertEqual(self.user(3, "cfgUserAdminPrivilege", "0x000001ff")[0], 0)
        self.ok("config", "-g", "cfgUserDomain", "-i", "2", "-o", "cfgUserDomainName", "lab.example")
        self.ok("config", "-g", "cfgIpmiSol", "-o", "cfgIpmiSolAccumulateInterval", "25")
        first, second = os.path.join(self.tmp, "a.cfg"), os.path.join(self.tmp, "b.cfg")
        groups = ("cfgUserAdmin", "cfgUserDomain", "cfgSmartCard", "cfgIpmiSol", "cfgIpmiSerial")
        for group in groups:
            with self.subTest(group=group):
                self.ok("getconfig", "-f", first, "-g", group)
                with open(first) as f:
                    text = f.read()
                self.assertNotIn(PASSWORD, text)
                self.ok("config", "-f", first)
                self.ok("getconfig", "-f", second, "-g", group)
                with open(second) as f:
                    self.assertEqual(f.read(), text)
                self.assertEqual(os.stat(first).st_mode & 0o777, 0o600)

    def test_restore_keeps_each_users_enable_state_and_messaging(self):
        # The file holds no IPMI messaging flag: a restore writes each LAN
        # privilege back with the flag as the controller holds it, apart
        # from the enable state.
        for index, name in ((3, "alice"), (4, "bob"), (5, "carol")):
            for obj, value in (("cfgUserAdminUserName", name), ("cfgUserAdminPassword", PASSWORD),
                               ("cfgUserAdminIpmiLanPrivilege", "4")):
                self.assertEqual(self.user(index, obj, value)[0], 0, obj)
        held = {2: (0x14, 1), 3: (0x04, 1), 4: (0x14, 2), 5: (0x03, 2)}  # LAN access, state (2 disabled)
        for index, (access, state) in held.items():
            self.qelsim("set", "user.%d.access.1" % index, "%02x" % access)
            self.qelsim("set", "user.%d.state" % index, "%02x" % state)
        saved = os.path.join(self.tmp, "users.cfg")
        self.ok("getconfig", "-f", saved, "-g", "cfgUserAdmin")
        self.qelsim("log", "clear")
        self.ok("config", "-f", saved)
        for index, (access, state) in held.items():
            self.assertEqual((self.store("user.%d.access.1" % index), self.store("user.%d.state" % index)),
                             (bytes([access]), bytes([state])), index)
        lan = [(f.split()[2], f.split()[1]) for name, f, *_ in (l.split("\t") for l in self.log().splitlines())
               if name == "ZQHIPMSetUserAccessInfo" and int(f.split()[1][6:], 16) & 0x80]
        self.assertEqual(lan, [("uid=0x2", "byte1=0x91"), ("uid=0x3", "byte1=0x81"), ("uid=0x4", "byte1=0x91"),
                               ("uid=0x5", "byte1=0x81")])


if __name__ == "__main__":
    unittest.main(verbosity=2)
