#!/usr/bin/env python3
"""SEL records added to OpenIPMI's ipmi_sim with `ipmitool sel add` are read
and decoded by the access layer (through the host library's real backend)
with the same record ids, times and sensor types that `ipmitool sel list`
shows; clearing the SEL empties what `ipmitool sel info` counts."""
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QEL_SRC", "."), "tests", "peers"))
import ipmisim  # noqa: E402

TOOL = os.path.join(os.environ.get("QEL_BIN", "build/bin"), "qelipmi_tool")
SEL_TIME = 1299075605  # 2011-03-02 14:20:05 UTC

# One event per sensor type of the decoder's specific table: our sensor type
# name and the one ipmitool gives the same type.
EVENTS = [
    (0x01, 0x01, 0x07, "Temperature", "Temperature"),
    (0x02, 0x01, 0x00, "Voltage", "Voltage"),
    (0x03, 0x01, 0x09, "Current", "Current"),
    (0x04, 0x01, 0x02, "Fan", "Fan"),
    (0x05, 0x6F, 0x00, "Intrusion", "Physical Security"),
    (0x06, 0x6F, 0x01, "Secure Mode", "Platform Security"),
    (0x07, 0x6F, 0x00, "Processor", "Processor"),
    (0x08, 0x6F, 0x01, "Power Supply", "Power Supply"),
    (0x09, 0x6F, 0x04, "Power Unit", "Power Unit"),
    (0x0C, 0x6F, 0x01, "Memory", "Memory"),
    (0x0D, 0x6F, 0x01, "Drive Slot", "Drive Slot"),
    (0x0F, 0x6F, 0x00, "Post", "System Firmware"),
    (0x10, 0x6F, 0x02, "Event Log", "Event Logging Disabled"),
    (0x12, 0x6F, 0x00, "System Event", "System Event"),
    (0x13, 0x6F, 0x04, "Critical Event", "Critical Interrupt"),
    (0x14, 0x6F, 0x00, "Button", "Button"),
    (0x15, 0x6F, 0x00, "Module", "Module"),
    (0x16, 0x6F, 0x00, "Micro Controller", "Microcontroller"),
    (0x17, 0x0A, 0x00, "Add-in Card", "Add-in Card"),
    (0x19, 0x6F, 0x00, "Chip Set", "Chip Set"),
    (0x1B, 0x6F, 0x00, "Cable", "Cable"),
    (0x1D, 0x6F, 0x01, "System Boot", "System Boot"),
    (0x1E, 0x6F, 0x00, "Boot Error", "Boot Error"),
    (0x1F, 0x6F, 0x01, "OS Event", "OS Boot"),
    (0x20, 0x6F, 0x01, "OS Stop", "OS Critical Stop"),
    (0x21, 0x6F, 0x02, "Slot ", "Slot"),
    (0x22, 0x6F, 0x00, "ACPI", "System ACPI Power State"),
    (0x23, 0x6F, 0x01, "Watchdog", "Watchdog"),
    (0x24, 0x6F, 0x00, "Platform", "Platform Alert"),
    (0x25, 0x6F, 0x00, "Presence", "Entity Presence"),
    (0x27, 0x6F, 0x00, "LAN", "LAN"),
    (0x28, 0x6F, 0x02, "Health", "Management Subsys Health"),
    (0x29, 0x6F, 0x00, "Battery", "Battery"),
    (0x2A, 0x6F, 0x00, "Session Audit", "Session Audit"),
    (0x2B, 0x6F, 0x01, "Version Change", "Version Change"),
    (0x2C, 0x6F, 0x04, "FRU", "FRU State"),
]


@unittest.skipUnless(ipmisim.have_ipmi_sim(), "ipmi_sim and ipmitool are not installed")
class SelAgainstIpmiSim(ipmisim.SimTestCase):
    def tool(self, *args):
        p = subprocess.run([TOOL, *args], env=self.env, capture_output=True, text=True, timeout=120)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        return p.stdout

    def sel_info_entries(self):
        m = re.search(r"^Entries\s*:\s*(\d+)", self.sim.ipmitool("sel", "info").stdout, re.M)
        return int(m.group(1))

    def test_records_match_ipmitool_and_clear_empties_the_log(self):
        self.sim.ipmitool("raw", "0x0a", "0x49", *["0x%02x" % b for b in SEL_TIME.to_bytes(4, "little")])
        events = os.path.join(self.tmp, "events")
        with open(events, "w") as f:
            for sensor_type, event_type, ed1, _, _ in EVENTS:
                f.write("0x04 0x%02x 0x30 0x%02x 0x%02x 0xff 0xff\n" % (sensor_type, event_type, ed1))
        self.sim.ipmitool("sel", "add", events)
        listed = [line for line in self.sim.ipmitool("sel", "list").stdout.splitlines() if "|" in line]
        self.assertEqual(len(listed), len(EVENTS))

        out = self.tool("sel").splitlines()
        self.assertEqual(out[0], "count=%d" % len(EVENTS))
        ours = [dict(kv.split("=", 1) for kv in line.split("\t")) for line in out[1:]]
        self.assertEqual(len(ours), len(EVENTS))
        for line, record, (sensor_type, _, _, our_name, their_name) in zip(listed, ours, EVENTS):
            fields = [f.strip() for f in line.split("|")]
            self.assertEqual(int(fields[0], 16), int(record["id"]), line)
            date = record["date"]
            self.assertRegex(date, r"^\d{14}\.000000$")
            stamp = "%s/%s/%s" % (date[4:6], date[6:8], date[2:4]), "%s:%s:%s" % (date[8:10], date[10:12], date[12:14])
            self.assertEqual(fields[1], stamp[0], line)
            self.assertTrue(fields[2].startswith(stamp[1]), line)
            self.assertEqual(record["type"], our_name, line)
            self.assertTrue(fields[3].startswith(their_name), "%#x: %s" % (sensor_type, line))
            self.assertNotIn("unknown event", record["event"], line)

        self.assertEqual(self.tool("clearsel").strip(), "clearSel=0")
        self.assertEqual(self.sel_info_entries(), 0)
        self.assertEqual(self.tool("sel").splitlines(), ["count=0"])


if __name__ == "__main__":
    unittest.main()
