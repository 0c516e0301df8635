"""lumvek's SNMP switches (against the SNMP library stand-in's states), trap
timing, the SMUX password and the SMIL privilege levels."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cfgtest import RootCase, read_ini  # noqa: E402

SNMP = "zqsndy32.ini"


class SnmpSwitches(RootCase):
    def state(self, **kw):
        self.write(self.path("ecfl.state"), "".join(f"{k}={v}\n" for k, v in kw.items()))

    def test_switch_table(self):
        cases = [
            ({}, "enablesnmp", 0, "Corvane SNMP enabled\n"),
            ({}, "disablesnmp", 0, "Corvane SNMP disabled\n"),
            ({"snmp": 1}, "getsnmpstatus", 0, "Corvane SNMP enabled\n"),
            ({"snmp": 0}, "getsnmpstatus", 0, "Corvane SNMP disabled\n"),
            ({"os_snmp": 0}, "enablesnmp", 300 & 0xFF, "OS SNMP support not installed\n"),
            ({"agent": 0}, "disablesnmp", 301 & 0xFF, "Corvane SNMP not installed\n"),
            ({"fail": 5}, "getsnmpstatus", 5, "Failed to get Corvane SNMP status\n"),
            ({"fail": 5, "shown": 0}, "enablesnmp", 5, ""),
            ({}, "enablesnmpsets", 0, "Corvane SNMP Sets enabled\n"),
            ({"sets": 1}, "getsnmpsetsstatus", 0, "Corvane SNMP Sets enabled\n"),
            ({"agent": 0}, "getsnmpsetsstatus", 301 & 0xFF, "Corvane SNMP not installed\n"),
            ({"fail": 9}, "disablesnmpsets", 9, "Failed to disable Corvane SNMP Sets\n"),
        ]
        for state, cmd, rc, out in cases:
            with self.subTest(state=state, cmd=cmd):
                self.state(**state)
                r = self.lumvek("command=" + cmd)
                self.assertRc(r, rc)
                self.assertEqual(r.out, out)

    def test_switches_persist_and_force(self):
        self.state(agent=0)
        self.assertRc(self.lumvek("command=enablesnmpsets"), 301 & 0xFF)
        self.assertRc(self.lumvek("command=enablesnmpsets", "force=TRUE"), 0)
        self.assertEqual(self.lumvek("command=getsnmpsetsstatus").out, "Corvane SNMP Sets enabled\n")
        self.assertRc(self.lumvek("command=enablesnmp"), 0)
        self.assertEqual(self.lumvek("command=getsnmpstatus").out, "Corvane SNMP enabled\n")
        self.assertRc(self.lumvek("command=getsnmpstatus", "force=TRUE"), 15)


class TrapAndSmux(RootCase):
    def setUp(self):
        super().setUp()
        self.ini = self.ini34(SNMP)
        self.write(self.ini, "[MIB Manager]\nsnmpsets.enabled=TRUE\n", 0o600)

    def manager(self):
        return read_ini(self.ini)["MIB Manager"]

    def test_trap_values(self):
        cases = [
            ("settrapthrottle", "99", 15, "minimum value is 100; maximum value is 60000"),
            ("settrapthrottle", "60001", 15, "minimum value is 100; maximum value is 60000"),
            ("settrapthrottle", "ten", 15, "Error! Invalid value\n"),
            ("settrapthrottle", "100", 0, ""),
            ("settrapthrottle", "60000", 0, ""),
            ("settrapthrottle", "500", 0, ""),
            ("settrapstartdelay", "99", 15, "minimum value is 100; maximum value is 300000"),
            ("settrapstartdelay", "100", 0, ""),
            ("settrapstartdelay", "300000", 0, ""),
            ("settrapstartdelay", "300001", 15, "maximum value is 300000"),
        ]
        for cmd, value, rc, err in cases:
            with self.subTest(cmd=cmd, value=value):
                r = self.lumvek("command=" + cmd, "value=" + value)
                self.assertRc(r, rc)
                self.assertIn(err, r.err)
        self.assertEqual(self.manager(), {"snmpsets.enabled": "TRUE", "trapthrottle.msecs": "500",
                                          "trapstartdelay.msecs": "300000"})
        r = self.lumvek("command=settrapthrottle", "value=default")
        self.assertRc(r, 0)
        self.assertEqual(r.out, "Command completed successfully\n")
        r = self.lumvek("command=settrapthrottle", "value=default")
        self.assertRc(r, 0)
        self.assertNotIn("trapthrottle.msecs", self.manager())
        r = self.lumvek("command=settrapthrottle")
        self.assertRc(r, 15)
        self.assertIn("Error! Value not specified", r.err)

    def test_smux_password_keeps_mode(self):
        r = self.lumvek("command=setsmuxpassword", "password=s3cret word")
        self.assertRc(r, 0)
        self.assertEqual(self.manager()["smux.password"], "s3cret word")
        self.assertEqual(os.stat(self.ini).st_mode & 0o777, 0o600)
        r = self.lumvek("command=setsmuxpassword", "password=" + "p" * 256)
        self.assertRc(r, 15)
        self.assertIn("Error! Password too long; maximum length is 255", r.err)
        self.assertNotIn("p" * 20, r.out + r.err)
        self.assertRc(self.lumvek("command=setsmuxpassword", "password=" + "p" * 255), 0)
        self.assertRc(self.lumvek("command=setsmuxpassword", "password="), 0)
        self.assertNotIn("smux.password", self.manager())
        self.assertEqual(os.stat(self.ini).st_mode & 0o777, 0o600)

    def test_not_installed(self):
        os.unlink(self.ini)
        for args in (("command=settrapthrottle", "value=500"), ("command=setsmuxpassword", "password=x")):
            with self.subTest(args=args):
                r = self.lumvek(*args)
                self.assertRc(r, 45)
                self.assertEqual(r.out, "Corvane SNMP not installed\n")
                self.assertFalse(os.path.exists(self.ini))


class Smil(RootCase):
    def setUp(self):
        super().setUp()
        self.ini = self.ini34("zqdmdy32.ini")

    def test_levels(self):
        self.assertRc(self.lumvek("command=setsmilreqglobalrpl", "privlevel=poweruser"), 0)
        self.assertRc(self.lumvek("command=setsmilreqtyperpl", "reqtype=7", "privlevel=user"), 0)
        r = self.lumvek("command=setsmilreqsubtyperpl", "reqtype=7", "subtype=2,1", "privlevel=admin")
        self.assertRc(r, 0)
        self.assertEqual(r.out, "Command completed successfully\n")
        data = read_ini(self.ini)
        self.assertEqual(data["ZQSMIL"], {"request.globalrpl": "poweruser"})
        self.assertEqual(data["SMIL Request Type RPL"], {"7": "user"})
        self.assertEqual(list(data["SMIL Request Subtype RPL"].items()), [("7.2", "admin"), ("7.1", "admin")])
        self.assertRc(self.lumvek("command=setsmilreqtyperpl", "reqtype=7", "privlevel=default"), 0)
        self.assertEqual(read_ini(self.ini)["SMIL Request Type RPL"], {})

    def test_refusals_write_nothing(self):
        cases = [
            (("command=setsmilreqglobalrpl", "privlevel=Admin"), "privlevel"),
            (("command=setsmilreqtyperpl", "reqtype=x", "privlevel=user"), "reqtype"),
            (("command=setsmilreqsubtyperpl", "reqtype=7", "subtype=1,x", "privlevel=user"), "subtype"),
            (("command=setsmilreqsubtyperpl", "reqtype=7", "subtype=1,,2", "privlevel=user"), "subtype"),
            (("command=setsmilreqsubtyperpl", "reqtype=7", "privlevel=user"), "subtype"),
        ]
        for args, name in cases:
            with self.subTest(args=args):
                r = self.lumvek(*args)
                self.assertRc(r, 15)
                self.assertIn(f"\nError! Missing or invalid parameter: {name}\n", r.out)
                self.assertFalse(os.path.exists(self.ini))

    def test_failed_first_write_is_reported(self):
        r = self.lumvek("command=setsmilreqsubtyperpl", "reqtype=7", "subtype=1,2", "privlevel=admin",
                        env={"ZQSUPT_INI_FAIL_KEY": "7.1"})
        self.assertRc(r, 11)
        self.assertIn("\nError! Command failed: 11\n", r.out)
        self.assertEqual(read_ini(self.ini)["SMIL Request Subtype RPL"], {"7.2": "admin"})


if __name__ == "__main__":
    unittest.main()
