#!/usr/bin/env python3
"""kovadi getsel and clrsel on OpenIPMI's ipmi_sim through the host
library's real backend: records added with `ipmitool sel add` are listed
with the record ids, times and sensor types of `ipmitool sel list`, and
clrsel empties what `ipmitool sel info` counts."""
import os
import re
import sys
import unittest

SRC = os.environ.get("QEL_SRC", ".")
sys.path.insert(0, os.path.join(SRC, "tests", "peers"))
sys.path.insert(0, os.path.join(SRC, "tests", "kovadi", "access"))
import ipmisim  # noqa: E402
from sel_ipmisim_e2e import EVENTS, SEL_TIME  # noqa: E402

RULE = "-" * 79


@unittest.skipUnless(ipmisim.have_ipmi_sim(), "ipmi_sim and ipmitool are not installed")
class GetselOnIpmiSim(ipmisim.SimTestCase):
    def kovadi(self, *args):
        rc, out, err = self.run_kovadi(*args)
        self.assertEqual(rc, 0, " ".join(args) + "\n" + out + err)
        return out

    def sel_info_entries(self):
        m = re.search(r"^Entries\s*:\s*(\d+)", self.sim.ipmitool("sel", "info").stdout, re.M)
        return int(m.group(1))

    def records(self):
        """getsel -E as a list of dicts of the labelled values."""
        out, records, current = self.kovadi("getsel", "-E"), [], {}
        for line in out.splitlines():
            if line == RULE:
                records.append(current)
                current = {}
            elif ":" in line:
                label, value = line.split(":", 1)
                current[label] = value.strip()
        return records

    def test_getsel_lists_what_ipmitool_lists_and_clrsel_empties_it(self):
        self.sim.ipmitool("raw", "0x0a", "0x49", *["0x%02x" % b for b in SEL_TIME.to_bytes(4, "little")])
        events = os.path.join(self.tmp, "events")
        with open(events, "w") as f:
            for sensor_type, event_type, ed1, _, _ in EVENTS:
                f.write("0x04 0x%02x 0x30 0x%02x 0x%02x 0xff 0xff\n" % (sensor_type, event_type, ed1))
        self.sim.ipmitool("sel", "add", events)
        listed = [line for line in self.sim.ipmitool("sel", "list").stdout.splitlines() if "|" in line]
        self.assertEqual(len(listed), len(EVENTS))
        self.assertEqual(self.kovadi("getsel", "-i"), "Total Records: %d\n" % len(EVENTS))

        ours = self.records()
        self.assertEqual(len(ours), len(EVENTS))
        their_names = {sensor_type: name for sensor_type, _, _, _, name in EVENTS}
        for n, (line, record) in enumerate(zip(listed, ours), start=1):
            fields = [f.strip() for f in line.split("|")]
            raw = [int(b, 16) for b in record["Log Data"].split()]
            self.assertEqual(len(raw), 16)
            self.assertEqual(record["Record"], str(n))
            self.assertEqual(int(fields[0], 16), raw[0] | raw[1] << 8, line)
            date, clock = record["Date/Time"].split(" ")
            month, day, year = date.split("/")
            self.assertIn(fields[1], ("%s/%s/%s" % (month, day, year), "%s/%s/%s" % (month, day, year[2:])), line)
            self.assertTrue(fields[2].startswith(clock), line)
            self.assertTrue(fields[3].startswith(their_names[raw[10]]), line)
            self.assertEqual(record["Source"], "system")
            self.assertNotIn("unknown event", record["Description"], line)

        self.assertEqual(self.kovadi("clrsel"), "The SEL was cleared successfully\n")
        self.assertEqual(self.sel_info_entries(), 0)
        self.assertEqual(self.kovadi("getsel"), "There are no records available to display.\n")

    def test_record_without_a_time_stamp_shows_not_applicable(self):
        oem = list(range(1, 14))
        answer = self.sim.ipmitool("raw", "0x0a", "0x44", "0x00", "0x00", "0xe0", *["0x%02x" % b for b in oem])
        record_id = [int(b, 16) for b in answer.stdout.split()]
        raw = " ".join("0x%02x" % b for b in record_id + [0xE0] + oem)
        self.assertEqual(self.kovadi("getsel", "-E"),
                         "Record:      1\nDate/Time:   Not Applicable\nSource:      system\nSeverity:    Ok\n"
                         "Log Data:    %s\nDescription: This is an OEM record.\n%s\n" % (raw, RULE))
        self.assertEqual(self.kovadi("getsel", "-o"), "Not Applicable system Ok This is an OEM record.\n")


if __name__ == "__main__":
    unittest.main()
