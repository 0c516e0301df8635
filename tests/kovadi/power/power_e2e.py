#!/usr/bin/env python3
"""serveraction, qelreset, qelresetcfg, getssninfo, closessn, testemail and
testtrap of the built kovadi against the simulated controller: what each
journals, and that refusals send nothing."""
import os
import struct
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kovadi_sim import FAKETIME, KovadiTestCase  # noqa: E402

SYNTAX = "ERROR: The syntax of the command specified is not correct.\n"


class Power(KovadiTestCase):
    def test_power_actions_journal_one_request_each(self):
        for action, effect in (("powercycle", "chassis power-cycle"), ("hardreset", "chassis hard-reset")):
            before = len(self.journal())
            rc, out, err = self.kovadi("serveraction", action)
            self.assertEqual((rc, out), (0, "Server power operation successful\n"), err)
            self.assertEqual(self.journal()[before:], [effect])
        rc, out, _ = self.kovadi("serveraction", "powerstatus")
        self.assertEqual((rc, out), (0, "Server power status: ON\n"))
        before = len(self.journal())
        self.assertEqual(self.kovadi("serveraction", "powerup")[:2], (0, "Server is already powered ON.\n"))
        self.assertEqual(self.journal()[before:], [])

    def test_powerdown_then_cycle_powers_on(self):
        self.assertEqual(self.kovadi("serveraction", "powerdown")[0], 0)
        self.assertEqual(self.kovadi("serveraction", "powerstatus")[1], "Server power status: OFF\n")
        self.assertEqual(self.kovadi("serveraction", "powerdown")[:2], (0, "Server is already powered OFF.\n"))
        before = len(self.journal())
        self.assertEqual(self.kovadi("serveraction", "powercycle")[0], 0)
        self.assertEqual(self.journal()[before:], ["chassis power-up"])
        self.assertEqual(self.kovadi("serveraction", "powerstatus")[1], "Server power status: ON\n")

    def test_serveraction_refusals(self):
        for args, code, err in ((("serveraction",), 2, "ERROR: A server action command must be specified.\n"),
                                (("serveraction", "PowerUp"), 2, SYNTAX),
                                (("serveraction", "a", "b"), 2, SYNTAX)):
            rc, _, e = self.kovadi(*args)
            self.assertEqual((rc, e), (code, err), args)
        self.assertEqual(self.journal(), [])

    def test_sessions_listed_and_closed(self):
        rc, out, _ = self.kovadi("getssninfo")
        self.assertEqual(rc, 0)
        self.assertEqual(out.splitlines(), [
            "SSNID Type              User             IP Address       Login Date/Time    ",
            "-" * 75,
            "1     KOVADI            root             127.0.0.1        12/26/2026 10:00:00",
            "2     GUI               admin            192.168.0.10     12/26/2026 11:00:00",
            "5     SSH               root             192.168.0.20     12/26/2026 11:30:00"])
        rc, out, _ = self.kovadi("getssninfo", "-A", "-u", "admin")
        self.assertEqual((rc, out), (0, '"2" "GUI" "admin" "192.168.0.10" "12/26/2026 11:00:00"\n'))
        self.assertEqual(self.kovadi("closessn", "-i", "2")[:2], (0, "Session 2 closed successfully\n"))
        self.assertEqual(self.journal(), ["session-close id 2"])
        self.assertEqual(len(self.kovadi("getssninfo", "-A")[1].splitlines()), 2)
        self.assertEqual(self.kovadi("closessn", "-u", "root")[:2],
                         (0, 'Session(s) of user "root" closed successfully\n'))
        self.assertEqual(self.kovadi("getssninfo")[:2], (0, "No active sessions currently exist.\n"))
        self.assertEqual(self.kovadi("getssninfo", "-u", "x")[:2],
                         (0, "No active sessions currently exist for the specified user.\n"))

    def test_session_refusals_send_nothing(self):
        cases = ((("closessn", "-i", "0"), 1, "ERROR: Invalid Session ID.\n"),
                 (("closessn", "-i", "65536"), 1, "ERROR: Invalid Session ID.\n"),
                 (("closessn", "-i", "5", "-a"), 1, "ERROR: More than one option is not allowed with this command.\n"),
                 (("closessn", "-u", "u" * 27), 1, "ERROR: Specified user name is too long.\n"),
                 (("closessn", "-u", "a,All=1"), 1, SYNTAX),
                 (("getssninfo", "-u", "u" * 256), 1, "ERROR: Specified user name is too long.\n"),
                 (("getssninfo", "-u", "x,UserName=root"), 1, SYNTAX))
        for args, code, err in cases:
            rc, _, e = self.kovadi(*args)
            self.assertEqual((rc, e), (code, err), args)
        self.assertEqual(self.journal(), [])
        rc, out, _ = self.kovadi("closessn", "-i", "9")
        self.assertEqual((rc, out), (1, "ERROR: Session 9 close failed\n"))

    def test_resets(self):
        self.assertEqual(self.kovadi("qelreset", "medium")[0], 2)
        rc, out, _ = self.kovadi("qelreset", "soft")
        self.assertEqual(rc, 0)
        self.assertTrue(out.startswith("QEL reset operation initiated successfully."))
        rc, out, _ = self.kovadi("qelresetcfg")
        self.assertEqual(rc, 0)
        self.assertEqual(self.journal(), ["action hard-reset index 0", "action config-reset index 0"])
        rc, _, err = self.kovadi("qelresetcfg", "-f", "x")
        self.assertEqual((rc, err), (2, "ERROR: Invalid syntax. The specified subcommand does not require any "
                                        "options.\n"))

    def test_refused_resets_fail(self):
        failed = (1, "", "ERROR: Unable to perform requested operation. \nIf the operation attempted was to configure "
                         "PUMO, possible reason may be that \nLocal Configuration using KOVADI is disabled.\n")
        self.qelsim("set", "actions.refuse", "d5")
        for words in (("qelreset",), ("qelreset", "hard", "-f"), ("qelresetcfg",), ("qelresetcfg", "-f")):
            self.assertEqual(self.kovadi(*words), failed, words)
        self.assertEqual(self.journal(), [])

    def test_qelreset_refused_during_update_even_forced(self):
        self.qelsim("set", "fwstatus", "04000640" + "32000000" + "64000000" + "00000000")
        self.assertEqual(self.kovadi("fwupdate", "-s")[1], "Firmware update in progress [50 percent complete]\n")
        rc, _, err = self.kovadi("qelreset", "hard", "-f")
        self.assertEqual(rc, 1)
        self.assertIn("A firmware update is currently in progress.", err)
        self.assertEqual(self.journal(), [])

    def test_qelreset_by_update_state(self):
        refused = (1, "", "ERROR: A firmware update is currently in progress. Unable to reset the\nQEL at this time.\n")
        reset = (0, "QEL reset operation initiated successfully. It may take up to a minute \nfor the QEL to come back "
                    "online again.\n", "")
        # The controller's update states (low byte of 0x400600NN): preparing
        # (1, 2) and in progress (3 to 5) hold the reset back; complete,
        # failed, bad checksum, none, ready and the unknown 0x0d do not.
        for code, result in ((0x01, refused), (0x02, refused), (0x03, refused), (0x05, refused), (0x06, reset),
                             (0x07, reset), (0x08, reset), (0x09, reset), (0x0A, reset), (0x0D, reset)):
            with self.subTest(code=code):
                self.qelsim("set", "fwstatus", "%02x000640" % code)
                before = len(self.journal())
                self.assertEqual(self.kovadi("qelreset", "soft", "-f"), result)
                self.assertEqual(len(self.journal()) - before, 0 if result == refused else 1)

    def test_resets_wait_for_a_running_partition_operation(self):
        # Partition 1's last operation started at T0 and takes 60 s; the
        # runs look at T0 + 10 s (running) or T0 + 61 s (done).
        t0 = "2027-03-01 10:00:00"
        start = int(time.mktime(time.strptime(t0, "%Y-%m-%d %H:%M:%S")))
        self.qelsim("set", "sd.part.1", "424f4f540000" "00" "40000000" "02")
        busy = ("ERROR: A Kinlet SD card partition operation is in progress.  Resetting the Tovik may corrupt the "
                "Kinlet SD card. Use -f flag to force %s.\n")
        reset = ("QEL reset operation initiated successfully. It may take up to a minute \nfor the QEL to come back "
                 "online again.\n")
        restore = ("The QEL configuration has initiated restoration to factory defaults. \nPlease wait up to a minute "
                   "for this process to complete before accessing \nthe QEL again.\n")
        cases = [  # operation code, seconds after T0, words, result, journalled
            (0x20, 10, ("qelreset", "soft"), (2, "", busy % "qelreset"), []),
            (0x21, 10, ("qelreset", "hard"), (2, "", busy % "qelreset"), []),
            (0x20, 10, ("qelresetcfg",), (2, "", busy % "qelresetcfg"), []),
            # Only a create or a format holds qelreset back; any running
            # operation holds qelresetcfg back.
            (0x12, 10, ("qelreset", "soft"), (0, reset, ""), ["action hard-reset index 0"]),
            (0x12, 10, ("qelresetcfg",), (2, "", busy % "qelresetcfg"), []),
            (0x20, 61, ("qelreset", "soft"), (0, reset, ""), ["action hard-reset index 0"]),
            (0x12, 61, ("qelresetcfg",), (0, restore, ""), ["action config-reset index 0"]),
            (0x20, 10, ("qelreset", "soft", "-f"), (0, reset, ""), ["action hard-reset index 0"]),
            (0x21, 10, ("qelresetcfg", "-f"), (0, restore, ""), ["action config-reset index 0"]),
        ]
        for code, seconds, words, result, journalled in cases:
            with self.subTest(code=code, seconds=seconds, words=words):
                op = bytes([0, 0, 0, 0, 0, 0, code]) + struct.pack("<Q", start) + bytes([60])
                self.qelsim("set", "sd.op.1", op.hex())
                before = len(self.journal())
                at = "@2027-03-01 10:%02d:%02d" % divmod(seconds, 60)
                self.assertEqual(self.kovadi(*words, prefix=[FAKETIME, "-f", at]), result)
                self.assertEqual(self.journal()[before:], journalled)
        # The last of sixteen partitions counts too: fifteen finished
        # creates, then a running format.
        for n in range(1, 17):
            self.qelsim("set", "sd.part.%d" % n, "424f4f54%02x00" % n + "00" "01000000" "02")
            op = bytes([0, 0, 0, 0, 0, 0, 0x20 if n < 16 else 0x21]) + struct.pack("<Q", start) + \
                bytes([0 if n < 16 else 60])
            self.qelsim("set", "sd.op.%d" % n, op.hex())
        self.assertEqual(self.kovadi("qelreset", "soft", prefix=[FAKETIME, "-f", "@2027-03-01 10:00:10"]),
                         (2, "", busy % "qelreset"))

    def test_a_failed_update_status_query_lets_the_reset_go_on(self):
        # The query reads token 241 first; a refused read learns no state,
        # which is no update in progress.
        reset = ("QEL reset operation initiated successfully. It may take up to a minute \nfor the QEL to come back "
                 "online again.\n")
        for rule in ("ZQHIPMGetQELExtendedConfigParameter 1 cc 0xc1", "ZQHIPMGetQELExtendedConfigParameter 1 cc 0xd4",
                     "ZQHIPMGetQELExtendedConfigParameter 1 cc 0xcc"):
            with self.subTest(rule=rule):
                before = len(self.journal())
                self.qelsim("fault", *rule.split())
                self.assertEqual(self.kovadi("qelreset", "soft"), (0, reset, ""))
                self.assertEqual(self.journal()[before:], ["action hard-reset index 0"])
                # The status subcommand fails on the same refusal.
                self.qelsim("fault", *rule.split())
                self.assertEqual(self.kovadi("fwupdate", "-s"), (2, "", ""))
        self.assertEqual(self.kovadi("fwupdate", "-s"), (0, "Firmware update is not currently in progress\n", ""))

    def test_testemail(self):
        rc, out, _ = self.kovadi("testemail", "-i", "2")
        self.assertEqual((rc, out), (0, "Test email sent successfully\n"))
        self.assertEqual(self.journal(), ["action test-email index 2"])
        for args, err in ((("-i", "5"), "ERROR: Invalid index value. Only index values 1 - 4 are permitted.\n"),
                          (("-i", "abc"), "ERROR: Invalid index value. Only index values 1 - 4 are permitted.\n"),
                          (("-x", "1"), "ERROR: Invalid syntax. The requestsed subcommand requires -i <index> to\n"
                                        "be specified.\n")):
            self.assertEqual(self.kovadi("testemail", *args)[0::2], (2, err), args)
        self.assertEqual(self.kovadi("testtrap", "-x", "1")[0::2], (2, SYNTAX))
        self.assertEqual(len(self.journal()), 1)

    def test_testtrap_sends_one_immediate_alert(self):
        self.ok("config", "-g", "cfgIpmiPet", "-i", "1", "-o", "cfgIpmiPetAlertDestIpAddr", "192.0.2.5")
        rc, out, err = self.kovadi("testtrap", "-i", "1")
        journal = self.journal()
        self.assertEqual(rc, 0, out + err)
        self.assertIn("Test trap sent successfully", out)
        self.assertEqual(len([l for l in journal if l.startswith("alert immediate")]), 1, journal)

    def test_testtrap_refuses_an_unconfigured_destination(self):
        self.ok("config", "-g", "cfgIpmiPet", "-i", "2", "-o", "cfgIpmiPetAlertEnable", "1")
        self.ok("config", "-g", "cfgIpmiPet", "-i", "2", "-o", "cfgIpmiPetAlertDestIpAddr", "0.0.0.0")
        before = len(self.journal())
        self.assertEqual(self.kovadi("testtrap", "-i", "2"),
                         (1, "", "ERROR: Trap destination address must be configured.\n"))
        self.assertEqual(self.journal()[before:], [])


if __name__ == "__main__":
    unittest.main()
