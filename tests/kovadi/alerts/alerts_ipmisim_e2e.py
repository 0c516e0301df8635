#!/usr/bin/env python3
"""Event filters, alert policies and alert destinations set by kovadi on
OpenIPMI's ipmi_sim through the host library's real backend, checked with
ipmitool, and the other way round.

ipmi_sim keeps 15 event filters (PEF parameter 6) and 15 alert policy
entries (parameter 9). It keeps "Event Filter Table Data 1" (parameter 7,
which `ipmitool pef filter enable` writes) apart from the filter table, so
the filters are seeded with whole entries through `ipmitool raw`. It has no
LAN alert destinations (LAN parameter 17 counts 0, parameters 18 and 19
answer 0x80) and no OEM parameter for IPv6 destinations.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QEL_SRC", "."), "tests", "peers"))
import ipmisim  # noqa: E402

LAN_CHANNEL = 1


def entry(config=0x80, action=0x00, policy=1, severity=0x10, sensor_type=0x01, sensor=0xFF, trigger=0x01):
    """A 20-byte event filter entry: generator any, offset mask 0x0001."""
    return [config, action, policy, severity, 0xFF, 0xFF, sensor_type, sensor, trigger, 0x01, 0x00] + [0] * 9


def hexbytes(values):
    return [f"{v:#04x}" for v in values]


@unittest.skipUnless(ipmisim.have_ipmi_sim(), "ipmi_sim and ipmitool are not installed")
class AlertsOnIpmiSim(ipmisim.SimTestCase):
    # kovadi -------------------------------------------------------------
    def ok(self, *args):
        rc, out, err = self.run_kovadi(*args)
        self.assertEqual(rc, 0, " ".join(args) + "\n" + out + err)
        return out

    def config(self, group, index, obj, value):
        self.assertIn("modified successfully", self.ok("config", "-g", group, "-i", str(index), "-o", obj, value))

    def getconfig(self, group, index, obj):
        return self.ok("getconfig", "-g", group, "-i", str(index), "-o", obj).rstrip("\n")

    def group(self, group, index):
        lines = self.ok("getconfig", "-g", group, "-i", str(index)).splitlines()
        return dict(l.lstrip("# ").partition("=")[::2] for l in lines)

    # ipmitool -----------------------------------------------------------
    def raw(self, *values):
        out = self.sim.ipmitool("raw", *[f"{v:#04x}" for v in values]).stdout
        return [int(b, 16) for b in out.split()]

    def set_filter(self, number, data):
        self.raw(0x04, 0x12, 0x06, number, *data)

    def filter_entry(self, number):
        answer = self.raw(0x04, 0x13, 0x06, number, 0x00)
        self.assertEqual(answer[1], number, answer)
        return answer[2:]

    def set_policy(self, number, policy, destination, key):
        self.raw(0x04, 0x12, 0x09, number, policy, destination, key)

    def policy_entry(self, number):
        return self.raw(0x04, 0x13, 0x09, number, 0x00)[2:]

    def listed(self, *args):
        """Rows of an ipmitool listing by their first column, as columns."""
        rows = {}
        for line in self.sim.ipmitool(*args).stdout.splitlines():
            columns = [c.strip() for c in line.split("|")]
            if columns[0].isdigit():
                rows[int(columns[0])] = columns
        return rows

    # Event filters ------------------------------------------------------
    def test_filter_count_is_the_controllers(self):
        self.assertEqual(self.raw(0x04, 0x13, 0x05, 0x00, 0x00)[1], 15)
        self.assertEqual(self.group("cfgIpmiPef", 15)["cfgIpmiPefIndex"], "15")
        rc, out, err = self.run_kovadi("getconfig", "-g", "cfgIpmiPef", "-i", "16")
        self.assertEqual(rc, 8, out + err)
        self.assertIn("index 16 does not exist", out + err)

    def test_actions_set_by_kovadi_are_what_ipmitool_lists(self):
        # Filter 2 watches an OK severity: not shown, so display index d
        # names IPMI filter d + 1 from 2 on.
        self.set_filter(2, entry(severity=0x04, sensor_type=0x02))
        seeded = {}
        for number in (3, 4, 5, 6):
            seeded[number] = entry(action=0x10, policy=number, sensor=number)  # OEM action kept
            self.set_filter(number, seeded[number])
        # (display index, FilterAction, EnableAlerts, action byte, ipmitool's actions)
        cases = [(2, "1", "1", 0x13, "Alert,Power-off,OEM-defined"),
                 (3, "2", "0", 0x14, "Reset,OEM-defined"),
                 (4, "3", "1", 0x19, "Alert,Power-cycle,OEM-defined"),
                 (5, "0", "0", 0x10, "OEM-defined")]
        for display, action, alerts, _, _ in cases:
            self.config("cfgIpmiPef", display, "cfgIpmiPefAction", action)
            self.config("cfgIpmiPef", display, "cfgIpmiPefEnable", alerts)
        rows = self.listed("pef", "filter", "list")
        for display, action, alerts, byte, text in cases:
            number = display + 1
            with self.subTest(filter=number):
                want = list(seeded[number])
                want[1] = byte
                self.assertEqual(hexbytes(self.filter_entry(number)), hexbytes(want))
                row = rows[number]
                self.assertEqual(row[1:7], ["enabled, configurable", "Temperature", str(number), "Critical",
                                            "Threshold", "(0x01/0x0001),<LNC"], row)
                self.assertEqual(row[7], text, row)
                # The alert policy number is listed only for a filter that alerts.
                self.assertEqual(row[8:], [str(number)] if alerts == "1" else [], row)
                self.assertEqual(self.getconfig("cfgIpmiPef", display, "cfgIpmiPefAction"), action)
                self.assertEqual(self.getconfig("cfgIpmiPef", display, "cfgIpmiPefEnable"), alerts)
        # The hidden filter and the unseeded ones were not written.
        self.assertEqual(hexbytes(self.filter_entry(2)), hexbytes(entry(severity=0x04, sensor_type=0x02)))
        self.assertEqual(self.filter_entry(7), [0] * 20)

    def test_filters_set_by_ipmitool_are_what_getconfig_reads(self):
        # (IPMI filter, entry, FilterAction, EnableAlerts, FilterName)
        cases = [(1, entry(action=0x03), "1", "1", "Temperature Critical Assert Filter"),
                 (2, entry(action=0x16, severity=0x08, sensor_type=0x02), "1", "0", "Voltage Warning Assert Filter"),
                 (3, entry(action=0x0C, severity=0x20, sensor_type=0x04), "2", "0",
                  "Fan Non-Recoverable Assert Filter"),
                 (4, entry(action=0x09, sensor=0x00), "3", "1", "Unknown"),
                 (5, entry(action=0x11, config=0x00), "0", "1", "Temperature Critical Assert Filter")]
        for number, data, _, _, _ in cases:
            self.set_filter(number, data)
        rows = self.listed("pef", "filter", "list")
        self.assertEqual(rows[1][7], "Alert,Power-off", rows[1])
        for number, _, action, alerts, name in cases:
            with self.subTest(filter=number):
                self.assertEqual(self.group("cfgIpmiPef", number),
                                 {"cfgIpmiPefIndex": str(number), "cfgIpmiPefEnable": alerts,
                                  "cfgIpmiPefName": name, "cfgIpmiPefAction": action})

    # Alert policies -----------------------------------------------------
    def test_alert_enables_set_by_kovadi_are_what_ipmitool_lists(self):
        # Policy number 2, "try next entry", channel 1 destination 3, string key 5.
        for number in range(1, 9):
            self.set_policy(number, 0x21, 0x13, 0x05)
        on = {1: "1", 3: "1", 6: "1", 8: "1"}  # 6 and 8: IPv6 destinations 2 and 4
        for index in (1, 2, 3, 4):
            self.config("cfgIpmiPet", index, "cfgIpmiPetAlertEnable", on.get(index, "0"))
            self.config("cfgIpmiPetIPv6", index, "cfgIpmiPetIPv6AlertEnable", on.get(index + 4, "0"))
        rows = self.listed("pef", "policy", "list")
        for number in range(1, 9):
            with self.subTest(policy=number):
                enabled = on.get(number) == "1"
                self.assertEqual(self.policy_entry(number), [0x29 if enabled else 0x21, 0x13, 0x05])
                self.assertEqual(rows[number][1:5], ["2", "enabled" if enabled else "disabled", "Try-next-entry",
                                                     str(LAN_CHANNEL)], rows[number])
        self.assertEqual(self.policy_entry(9), [0, 0, 0])

    def test_alert_enables_set_by_ipmitool_are_what_getconfig_reads(self):
        for number in (2, 5, 7):
            self.sim.ipmitool("pef", "policy", "enable", str(number))
        for index in (1, 2, 3, 4):
            with self.subTest(index=index):
                self.assertEqual(self.getconfig("cfgIpmiPet", index, "cfgIpmiPetAlertEnable"),
                                 "1" if index == 2 else "0")
                self.assertEqual(self.getconfig("cfgIpmiPetIPv6", index, "cfgIpmiPetIPv6AlertEnable"),
                                 "1" if index in (1, 3) else "0")
        self.sim.ipmitool("pef", "policy", "disable", "2")
        self.assertEqual(self.getconfig("cfgIpmiPet", 2, "cfgIpmiPetAlertEnable"), "0")

    # Alert destinations -------------------------------------------------
    def destinations(self):
        return self.raw(0x0C, 0x02, LAN_CHANNEL, 17, 0x00, 0x00)[1] & 0x0F

    def test_destination_address_set_by_kovadi_is_what_ipmitool_prints(self):
        if self.destinations() == 0:
            # No destination to write: kovadi must say so, not claim success.
            rc, out, err = self.run_kovadi("config", "-g", "cfgIpmiPet", "-i", "2", "-o", "cfgIpmiPetAlertDestIpAddr",
                                       "10.1.2.3")
            self.assertNotEqual(rc, 0, out + err)
            self.assertIn("Failed to set the object value", out + err)
            self.assertEqual(self.sim.ipmitool("lan", "alert", "print", str(LAN_CHANNEL)).stdout.strip(), "")
            self.skipTest("ipmi_sim has no LAN alert destinations (parameter 17 counts 0)")
        self.config("cfgIpmiPet", 2, "cfgIpmiPetAlertDestIpAddr", "010.001.002.003")
        printed = self.sim.ipmitool("lan", "alert", "print", str(LAN_CHANNEL), "2").stdout
        self.assertRegex(printed, r"Alert IP Address\s*:\s*10\.1\.2\.3\b")
        self.sim.ipmitool("lan", "alert", "set", str(LAN_CHANNEL), "3", "ipaddr", "192.168.7.9")
        self.assertEqual(self.getconfig("cfgIpmiPet", 3, "cfgIpmiPetAlertDestIpAddr"), "192.168.7.9")
        self.assertEqual(self.getconfig("cfgIpmiPet", 2, "cfgIpmiPetAlertDestIpAddr"), "10.1.2.3")

    def test_ipv6_destination_needs_the_oem_parameter(self):
        # ipmi_sim answers the OEM system-information parameter with 0xC1.
        rc, out, err = self.run_kovadi("config", "-g", "cfgIpmiPetIPv6", "-i", "1", "-o",
                                   "cfgIpmiPetIPv6AlertDestIpAddr", "2001:db8::1")
        self.assertNotEqual(rc, 0, out + err)
        self.assertIn("Failed to set the object value", out + err)

    def test_testtrap_sends_nothing_to_a_destination_it_cannot_read(self):
        self.assertEqual(self.destinations(), 0)
        self.sim.ipmitool("pef", "policy", "enable", "1")
        self.assertEqual(self.getconfig("cfgIpmiPet", 1, "cfgIpmiPetAlertEnable"), "1")
        # The run ends on the controller's refusal of the destination, which
        # the host library names.
        self.assertEqual(self.run_kovadi("testtrap", "-i", "1"),
                         (1, "", "ERROR: Unable to perform requested operation. \nIf the operation attempted was to "
                                 "configure PUMO, possible reason may be that \nLocal Configuration using KOVADI is "
                                 "disabled.\n"
                                 "libzqhipm.so.8: 127.0.0.1:%d refused ZQHIPMGetLANConfigurationParameter (netFn 0x0C, "
                                 "command 0x02): completion code 0x80\n" % self.sim.port))

    def test_saved_traps_leave_out_the_destinations_that_cannot_be_read(self):
        self.assertEqual(self.destinations(), 0)
        saved = os.path.join(self.tmp, "pet.cfg")
        rc, out, err = self.run_kovadi("getconfig", "-f", saved, "-g", "cfgIpmiPet")
        self.assertEqual(rc, 0, out + err)
        self.assertTrue(out.endswith("QEL configuration saved to file successfully\n"), out)
        # ipmi_sim answers the destination with "parameter not supported": an
        # object this controller does not serve, left out without a word.
        self.assertEqual(err, "")
        with open(saved) as f:
            self.assertEqual(f.read(), "".join("[cfgIpmiPet]\n# cfgIpmiPetIndex=%d\ncfgIpmiPetAlertEnable=0\n\n" % n
                                               for n in range(1, 5)))
        rc, out, err = self.run_kovadi("config", "-f", saved, "-c")
        self.assertEqual((rc, err), (0, ""), out)
        self.assertTrue(out.endswith("QEL configuration file is valid\n"), out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
