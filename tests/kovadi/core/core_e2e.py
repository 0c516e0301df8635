#!/usr/bin/env python3
"""The controller core end to end: the built kovadi, as root, against the
simulated controller: the next-boot group, the BMC check after a failing
subcommand, and the journal of host power effects."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kovadi_sim import KovadiTestCase  # noqa: E402

NOTE = "The QEL is unable to communicate with the BMC."


class Core(KovadiTestCase):
    def test_server_info_group_shows_the_seeded_values(self):
        self.qelsim("set", "boot.5", "80 20 00 00 00")  # next boot only, virtual CD-DVD
        rc, out, err = self.kovadi("getconfig", "-g", "cfgServerInfo")
        self.assertEqual(rc, 0, out + err)
        self.assertEqual(out, "cfgServerBootOnce=1\ncfgServerFirstBootDevice=vCD-DVD\n")

    def test_first_boot_device_and_boot_once_land_and_read_back(self):
        rc, out, err = self.kovadi("config", "-g", "cfgServerInfo", "-o", "cfgServerFirstBootDevice", "PXE")
        self.assertEqual(rc, 0, out + err)
        rc, out, err = self.kovadi("config", "-g", "cfgServerInfo", "-o", "cfgServerBootOnce", "0")
        self.assertEqual(rc, 0, out + err)
        # Selector PXE (1) in bits 5-2; valid and persistent.
        self.assertEqual(self.qelsim("show", "boot.5").split()[-5:], ["c0", "04", "00", "00", "00"])
        rc, out, _ = self.kovadi("getconfig", "-g", "cfgServerInfo", "-o", "cfgServerFirstBootDevice")
        self.assertEqual((rc, out), (0, "PXE\n"))
        rc, out, _ = self.kovadi("getconfig", "-g", "cfgServerInfo", "-o", "cfgServerBootOnce")
        self.assertEqual((rc, out), (0, "0\n"))
        # A name that is neither a device nor a partition label is refused.
        rc, out, err = self.kovadi("config", "-g", "cfgServerInfo", "-o", "cfgServerFirstBootDevice", "NOLABEL9")
        self.assertNotEqual(rc, 0)
        rc, out, _ = self.kovadi("getconfig", "-g", "cfgServerInfo", "-o", "cfgServerFirstBootDevice")
        self.assertEqual(out, "PXE\n")
        self.assertEqual(self.journal(), [])

    def test_failing_subcommand_on_a_healthy_controller_has_no_note(self):
        rc, out, err = self.kovadi("getconfig", "-g", "cfgSerial", "-o", "cfgNoSuch")
        self.assertEqual(rc, 5, out + err)
        self.assertNotIn(NOTE, out + err)

    def test_failing_subcommand_on_a_stopped_controller_shows_the_note(self):
        with open(os.path.join(self.state, "faults"), "w") as f:
            f.write("* 100000 ioctl 5\n")
        rc, out, err = self.kovadi("getconfig", "-g", "cfgSerial")
        self.assertNotEqual(rc, 0)
        self.assertIn(NOTE, out)


if __name__ == "__main__":
    unittest.main()
