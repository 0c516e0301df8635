#!/usr/bin/env python3
"""The whole configuration of OpenIPMI's ipmi_sim saved by getconfig -f and
put back by config -f through the host library's real backend, compared with
FreeIPMI's ipmi-config checkout before and after; the groups and objects the
controller does not serve; the reading of an address source that is neither
static nor DHCP."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QEL_SRC", "."), "tests", "peers"))
import ipmisim  # noqa: E402

FAKETIME = os.path.join(os.environ.get("QEL_SRC", "."), "tests", "tools", "faketime")
# config waits 50 ms between objects: ten times as fast here.
FAST = (FAKETIME, "-f", "+0 x10")
ERASE = "\r" + " " * 79 + "\r"
GET_FAILED = "ERROR: Failed to get object value.\n"

# What ipmi_sim does not serve: the maker's own groups (the power supplies
# among them: refused requests read as no value), and the objects of
# standard groups it has no value for.
NOT_SERVED = ["cfgActiveDirectory", "cfgEmailAlert", "cfgIPv6LanNetworking", "cfgIPv6URL", "cfgLDAP",
              "cfgLdapRoleGroup", "cfgNetTuning", "cfgOobSnmp", "cfgQelSecurity", "cfgQelTuning", "cfgQelVirtual",
              "cfgRemoteHosts", "cfgSerial", "cfgServerInfo", "cfgServerPowerSupply", "cfgSessionManagement",
              "cfgSmartCard", "cfgStandardSchema", "cfgUserDomain", "idQelInfo", "ifcQelManagedNodeOs"]


def not_served(group):
    return "ERROR: Group %s is not served by this controller and was left out of the file.\n" % group


def no_value(obj, group, index=None):
    at = " at index %d" % index if index is not None else ""
    return "ERROR: Object %s of group %s%s has no valid value and was left out of the file.\n" % (obj, group, at)


def sections(text):
    """[(group, {object: value})] of a configuration file, "# " lines too."""
    out = []
    for line in text.splitlines():
        m = re.match(r"^\[(\w+)\]$", line)
        if m:
            out.append((m.group(1), {}))
            continue
        m = re.match(r"^(?:# )?(\w+)=(.*)$", line)
        if m and out:
            out[-1][1][m.group(1)] = m.group(2)
    return out


def checkout_value(text, section, key):
    body = re.search(r"^Section %s\n(.*?)^EndSection" % re.escape(section), text, re.M | re.S).group(1)
    m = re.search(r"^\s*%s\s+(.*?)\s*$" % re.escape(key), body, re.M)
    return m.group(1) if m else None


@unittest.skipUnless(ipmisim.have_ipmi_sim(), "ipmi_sim and ipmitool are not installed")
class WholeConfigurationOnIpmiSim(ipmisim.SimTestCase):
    maxDiff = None
    sim_options = {"users": [("bob", "Bob12pass"), ("carl", "Carl12pass"), ("dave", "Dave12pass")], "sol": True}

    def static_addressing(self):
        for words in (("ipsrc", "static"), ("ipaddr", "10.20.30.40"), ("netmask", "255.255.0.0"),
                      ("defgw", "ipaddr", "10.20.0.1")):
            self.sim.ipmitool("lan", "set", "1", *words)

    def checkout(self):
        return self.sim.ipmi_config_checkout("core", "pef", "chassis")

    def logs_in(self, user, password):
        pw = os.path.join(self.tmp, user + ".pw")
        fd = os.open(pw, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "w") as f:
            f.write(password + "\n")
        return self.sim.ipmitool("mc", "guid", user=user, password_file=pw, retries=1, check=False).returncode == 0

    def test_saved_configuration_puts_the_controller_back(self):
        self.static_addressing()
        # A disabled user, and one without IPMI messaging on the LAN channel
        # (which ipmi_sim keeps in one flag with the enable state).
        self.sim.ipmitool("user", "disable", "4")
        self.sim.ipmitool("raw", "0x06", "0x43", "0x81", "0x05", "0x04")  # Set User Access: messaging off
        self.assertEqual([self.logs_in(*u) for u in (("bob", "Bob12pass"), ("carl", "Carl12pass"),
                                                      ("dave", "Dave12pass"))], [True, False, False])
        before = self.checkout()
        for section in ("User4", "User5"):
            self.assertEqual(checkout_value(before, section, "Lan_Enable_IPMI_Msgs"), "No")
        saved = os.path.join(self.tmp, "all.cfg")
        rc, out, err = self.run_kovadi("getconfig", "-f", saved, exact=True)
        self.assertEqual(rc, 0, out + err)
        self.assertTrue(out.endswith(ERASE + "QEL configuration saved to file successfully\n"), out[-200:])
        expected = "".join(not_served(g) for g in NOT_SERVED[:2])
        expected += no_value("cfgIpmiSerialChanPrivLimit", "cfgIpmiSerial") + no_value("cfgIpmiSolBaudRate", "cfgIpmiSol")
        expected += "".join(not_served(g) for g in NOT_SERVED[2:])
        self.assertEqual(err, expected)
        with open(saved) as f:
            text = f.read()
        found = sections(text)
        groups = [g for g, _ in found]
        for group in NOT_SERVED:
            self.assertNotIn(group, groups)
        # As many event filters as the controller has (FreeIPMI's count: the
        # capabilities ipmi_sim reports count one more than it serves), and
        # the users it has but the null user.
        filters = len(re.findall(r"^Section Event_Filter_\d+$", before, re.M))
        self.assertEqual(filters, 15)
        self.assertEqual(groups.count("cfgIpmiPef"), filters)
        users = [o for g, o in found if g == "cfgUserAdmin"]
        self.assertEqual([(u["cfgUserAdminIndex"], u["cfgUserAdminUserName"], u["cfgUserAdminEnable"],
                           u["cfgUserAdminIpmiLanPrivilege"]) for u in users],
                         [("2", "admin", "1", "4"), ("3", "bob", "1", "4"), ("4", "carl", "0", "4"),
                          ("5", "dave", "0", "4")])
        # The values agree with FreeIPMI's.
        lan = dict(found)["cfgLanNetworking"]
        self.assertEqual(lan["cfgNicIpAddress"], checkout_value(before, "Lan_Conf", "IP_Address"))
        self.assertEqual(lan["cfgNicNetmask"], checkout_value(before, "Lan_Conf", "Subnet_Mask"))
        self.assertEqual(lan["cfgNicGateway"], checkout_value(before, "Lan_Conf", "Default_Gateway_IP_Address"))
        self.assertEqual(lan["cfgNicUseDhcp"], "0")
        self.assertEqual(dict(found)["cfgIpmiLan"]["cfgIpmiPetCommunityName"],
                         checkout_value(before, "Community_String", "Community_String"))

        # Changed behind kovadi's back, the controller is put back.
        self.sim.ipmitool("lan", "set", "1", "ipaddr", "10.20.99.99")
        self.sim.ipmitool("lan", "set", "1", "defgw", "ipaddr", "10.20.0.254")
        community = b"private".ljust(18, b"\0")
        self.sim.ipmitool("raw", "0x0c", "0x01", "0x01", "0x10", *["0x%02x" % b for b in community])
        self.sim.ipmitool("user", "set", "name", "3", "carol")
        self.assertNotEqual(self.checkout(), before)
        log = os.path.join(self.state, "requests.log")
        for _ in range(2):  # and a second time, over an unchanged controller
            if os.path.exists(log):
                os.remove(log)
            rc, out, err = self.run_kovadi("config", "-f", saved, pre=FAST, exact=True)
            self.assertEqual((rc, err), (0, ""), out[-300:])
            self.assertTrue(out.endswith(ERASE + "QEL configuration from file completed successfully\n"), out[-200:])
            self.assertEqual(self.checkout(), before)
            # Each LAN privilege written after a read of the access, with
            # messaging as the controller held it.
            with open(log) as f:
                lines = [l.split("\t") for l in f.read().splitlines()]
            access = [(l[0], l[1].split()[2], l[1].split()[1]) for l in lines if l[0] in (
                "ZQHIPMGetUserAccessInfo", "ZQHIPMSetUserAccessInfo") and l[1].split()[1] != "byte1=0x0"]
            expected = []
            for uid, byte1 in ((2, 0x91), (3, 0x91), (4, 0x81), (5, 0x81)):
                expected += [("ZQHIPMGetUserAccessInfo", "uid=%#x" % uid, "ch=0x1"),
                             ("ZQHIPMSetUserAccessInfo", "uid=%#x" % uid, "byte1=%#x" % byte1)]
            self.assertEqual(access, expected)
        self.assertEqual([self.logs_in(*u) for u in (("bob", "Bob12pass"), ("carl", "Carl12pass"),
                                                      ("dave", "Dave12pass"))], [True, False, False])

    def test_unspecified_address_source_is_an_unknown_value(self):
        # ipmi_sim starts with source 0, "unspecified": kovadi reads only 1
        # (static) and 2 (DHCP), and takes no other value for either.
        cases = [(0, 1, "", GET_FAILED), (1, 0, "0\n", ""), (2, 0, "1\n", ""), (3, 1, "", GET_FAILED),
                 (4, 1, "", GET_FAILED)]
        for source, code, out, err in cases:
            with self.subTest(source=source):
                self.sim.ipmitool("raw", "0x0c", "0x01", "0x01", "0x04", "0x%02x" % source)
                self.assertEqual(self.run_kovadi("getconfig", "-g", "cfgLanNetworking", "-o", "cfgNicUseDhcp"),
                                 (code, out, err))
        # So no file is saved from such a controller: one that restored the
        # unknown source as DHCP (or as static) would change it.
        self.sim.ipmitool("raw", "0x0c", "0x01", "0x01", "0x04", "0x00")
        saved = os.path.join(self.tmp, "lan.cfg")
        rc, out, err = self.run_kovadi("getconfig", "-f", saved, "-g", "cfgLanNetworking", exact=True)
        # Each message takes the place of the progress text.
        self.assertEqual((rc, out, err), (1, ERASE + "[cfgLanNetworking]" + ERASE + ERASE,
                                          no_value("cfgNicIpAddress", "cfgLanNetworking") + GET_FAILED))
        self.assertFalse(os.path.exists(saved))


if __name__ == "__main__":
    unittest.main(verbosity=2)
