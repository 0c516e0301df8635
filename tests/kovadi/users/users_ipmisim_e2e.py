#!/usr/bin/env python3
"""Users and serial over LAN set by kovadi on OpenIPMI's ipmi_sim through the
host library's real backend, checked with ipmitool logins and reads."""
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QEL_SRC", "."), "tests", "peers"))
import ipmisim  # noqa: E402

PASSWORD = "Wonder9land"


@unittest.skipUnless(ipmisim.have_ipmi_sim(), "ipmi_sim and ipmitool are not installed")
class UsersOnIpmiSim(ipmisim.SimTestCase):
    sim_options = {"sol": True}

    def setUp(self):
        super().setUp()
        self.pwfile = os.path.join(self.tmp, "alice.pw")
        fd = os.open(self.pwfile, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "w") as f:
            f.write(PASSWORD + "\n")

    def kovadi(self, *args):
        return self.run_kovadi(*args)

    def ok(self, *args):
        rc, out, err = self.kovadi(*args)
        self.assertEqual(rc, 0, " ".join(args) + "\n" + out + err)
        return out

    def login_as_alice(self):
        return subprocess.run(["ipmitool", "-I", "lanplus", "-H", "127.0.0.1", "-p", str(self.sim.port),
                               "-U", "alice", "-f", self.pwfile, "-L", "ADMINISTRATOR", "mc", "info"],
                              capture_output=True, text=True, timeout=60)

    def test_user_made_by_kovadi_logs_in_until_disabled(self):
        for obj, value in (("cfgUserAdminUserName", "alice"), ("cfgUserAdminPassword", PASSWORD),
                           ("cfgUserAdminIpmiLanPrivilege", "4")):
            self.ok("config", "-g", "cfgUserAdmin", "-i", "3", "-o", obj, value)
        # ipmi_sim answers the password test with success whatever the
        # password, so kovadi takes alice's password for blank and refuses to
        # enable her; ipmitool enables the account instead.
        rc, _, err = self.kovadi("config", "-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminEnable", "1")
        self.assertEqual(rc, 12, err)
        self.sim.ipmitool("user", "enable", "3")
        # One object at a time: the controller privilege word is an OEM
        # object that ipmi_sim does not have.
        for obj, value in (("cfgUserAdminUserName", "alice"), ("cfgUserAdminIpmiLanPrivilege", "4"),
                           ("cfgUserAdminEnable", "1")):
            self.assertEqual(self.ok("getconfig", "-g", "cfgUserAdmin", "-i", "3", "-o", obj), value + "\n", obj)
        login = self.login_as_alice()
        self.assertEqual(login.returncode, 0, login.stdout + login.stderr)
        self.assertRegex(login.stdout, r"IPMI Version\s*:")
        listing = self.sim.ipmitool("user", "list", "1").stdout
        row = [l for l in listing.splitlines() if re.match(r"^3\s", l)]
        self.assertTrue(row and "alice" in row[0] and "ADMINISTRATOR" in row[0], listing)
        self.ok("config", "-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminEnable", "0")
        self.assertEqual(self.ok("getconfig", "-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminEnable"), "0\n")
        refused = self.login_as_alice()
        self.assertNotEqual(refused.returncode, 0, refused.stdout)

    def test_sol_settings_reach_the_controller(self):
        # ipmi_sim keeps the enable switch and the bit rates; it answers the
        # privilege and timing parameters with "not supported", which kovadi
        # reports as a failure.
        self.ok("config", "-g", "cfgIpmiSol", "-o", "cfgIpmiSolBaudRate", "57600")
        self.ok("config", "-g", "cfgIpmiSol", "-o", "cfgIpmiSolEnable", "0")
        info = self.sim.ipmitool("sol", "info", "1").stdout

        def field(name):
            m = re.search(r"^%s\s*:\s*(.*?)\s*$" % re.escape(name), info, re.M)
            return m.group(1) if m else None
        self.assertEqual(field("Enabled"), "false", info)
        self.assertEqual(field("Non-Volatile Bit Rate (kbps)"), "57.6", info)
        self.assertEqual(field("Volatile Bit Rate (kbps)"), "57.6", info)
        self.ok("config", "-g", "cfgIpmiSol", "-o", "cfgIpmiSolEnable", "1")
        info = self.sim.ipmitool("sol", "info", "1").stdout
        self.assertEqual(field("Enabled"), "true", info)
        out = self.ok("getconfig", "-o", "cfgIpmiSolBaudRate", "-g", "cfgIpmiSol")
        self.assertEqual(out, "57600\n")
        for obj, value in (("cfgIpmiSolMinPrivilege", "3"), ("cfgIpmiSolSendThreshold", "50")):
            rc, _, _ = self.kovadi("config", "-g", "cfgIpmiSol", "-o", obj, value)
            self.assertNotEqual(rc, 0, obj)
    def test_user_lookup_passes_over_the_null_users_refused_name(self):
        # ipmi_sim answers Get User Name for user 1 with 0xCC.
        refused = self.sim.ipmitool("raw", "0x06", "0x46", "0x01", check=False)
        self.assertNotEqual(refused.returncode, 0, refused.stdout)
        listed = self.kovadi("getconfig", "-g", "cfgUserAdmin", "-i", "2")
        self.assertTrue(listed[1].startswith("# cfgUserAdminIndex=2\ncfgUserAdminUserName=admin\n"), listed)
        self.assertEqual(self.kovadi("getconfig", "-u", "admin"), listed)
        self.assertEqual(self.kovadi("getconfig", "-u", "nobody"), (8, "", "ERROR: The specified user does not exist.\n"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
