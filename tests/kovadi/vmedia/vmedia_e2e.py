#!/usr/bin/env python3
"""The SD card, its partitions, the remote image share, virtual-media
disconnect and the local console switch end to end: the built kovadi, as
root, against the simulated controller, whose state, journal and request log
the tests read back."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kovadi_sim import FAKETIME, KovadiTestCase  # noqa: E402

T0 = "@2027-03-01 10:00:00"
# The simulated card takes 30 s to initialise and 10 s to create a partition.
POLL_STEP = 4
POLL_LIMIT = 12


class Base(KovadiTestCase):
    kind = "modular"

    def kovadi(self, *args, at=None):
        return super().kovadi(*args, prefix=[FAKETIME, "-f", at] if at else [])

    def stored(self, key):
        return self.qelsim("show", key).strip()

    def poll(self, args, start, done):
        """Queries at POLL_STEP-second steps of the fake clock until `done`
        shows; never more than POLL_LIMIT queries."""
        for n in range(1, POLL_LIMIT + 1):
            out = self.ok(*args, at="@%s" % start(n * POLL_STEP))
            if done in out:
                return n, out
        self.fail("%s not done after %d queries" % (" ".join(args), POLL_LIMIT))


def clock(seconds):
    return "2027-03-01 10:%02d:%02d" % divmod(seconds, 60)


class SdCard(Base):
    def test_initialise_create_list_attach_delete(self):
        self.assertEqual(self.ok("kinletsd", "initialize", at=T0),
                         "Initialization of the Kinlet SD Card is now in progress.\n")
        self.assertIn("sd initialise", self.journal())
        first = self.ok("kinletsd", "status", at="@" + clock(1))
        self.assertIn("In Progress", first)
        n, out = self.poll(["kinletsd", "status"], clock, "Complete")
        self.assertGreater(n, 1, "initialisation takes time on the card")
        self.assertLessEqual(n, 30 // POLL_STEP + 1)
        self.assertIn(" Initialize SD Card    100 %          Complete", out)

        create = ["kinletpartition", "create", "-i", "1", "-o", "drive1", "-e", "hdd", "-t", "empty", "-f",
                  "fat16", "-s", "20"]
        self.assertEqual(self.ok(*create, at="@" + clock(100)), "Partition creation has been initiated.\n")
        self.ok("kinletpartition", "create", "-i", "3", "-o", "CD", "-e", "CDDVD", "-t", "EMPTY", "-f", "raw",
                "-s", "100", at="@" + clock(100))
        part = bytes.fromhex(self.stored("sd.part.1"))
        self.assertEqual(part[:6], b"DRIVE1")
        self.assertIn("sd create 3 size 100", self.journal())
        out = self.ok("kinletpartition", "status", "-i", "1", at="@" + clock(101))
        self.assertIn("In Progress", out)
        n, out = self.poll(["kinletpartition", "status", "-i", "1"], lambda s: clock(100 + s), "Complete")
        self.assertLessEqual(n, 10 // POLL_STEP + 1)
        self.assertIn(" 1            Create Partition      100 %        Complete       ", out)
        out = self.ok("kinletpartition", "status", "-a", at="@" + clock(200))
        self.assertEqual(out.count("Create Partition"), 2, out)

        listing = self.ok("kinletpartition", "list")
        self.assertEqual(listing.splitlines()[1:5], [
            " Partition   Label    Size      State      Access       Device Type   ",
            "=" * 68,
            " 1           DRIVE1   20 MB     Detached   Read Only    HDD        ",
            " 3           CD       100 MB    Detached   Read Only    CD-DVD     ",
        ])
        self.ok("config", "-g", "cfgKinletPartition", "-i", "1", "-o", "cfgKinletPartitionAttachState", "1")
        self.assertIn("sd attach 1", self.journal())
        self.assertIn(" 1           DRIVE1   20 MB     Attached ", self.ok("kinletpartition", "list"))
        self.assertEqual(self.ok("kinletpartition", "delete", "-i", "3"), "Partition deletion has been initiated.\n")
        self.assertIn("sd delete 3", self.journal())
        self.assertNotIn("sd.part.3", self.qelsim("show"))
        listing = self.ok("kinletpartition", "list")
        self.assertNotIn(" 3  ", listing)
        self.assertIn(" 1           DRIVE1", listing)
        self.assertEqual(self.ok("kinletpartition", "status", "-i", "4"), "")
        # Initialising again removes every partition.
        self.ok("kinletsd", "initialize", at="@" + clock(300))
        self.assertEqual(self.ok("kinletpartition", "list"), "No Kinlet partitions currently exist.\n")

    def test_texts_and_codes(self):
        syntax = "ERROR: The syntax of the command specified is not correct.\n"
        missing = "Some Necessary tag(s) are missing: -i -o -e -t -f & -s must be specified for create partition.\n"
        base = ["kinletpartition", "create", "-i", "2", "-o", "d2", "-e", "hdd", "-t", "empty", "-f", "ext3"]
        cases = [
            (("kinletsd",), 2, "", syntax),
            (("kinletsd", "Initialize"), 2, "", "ERROR: Invalid subcommand specified.\n"),
            (("kinletsd", "status", "extra"), 2, "", syntax),
            (("kinletpartition",), 2, "", syntax),
            (("kinletpartition", "format"), 2, "", syntax),
            (("kinletpartition", "list", "x"), 2, "", syntax),
            (tuple(base), 2, missing, syntax),
            (tuple(base[:4]), 2, missing, syntax),
            (tuple(base[:5] + ["drive12"] + base[6:] + ["-s", "5"]), 2, "",
             "ERROR: Partition label exceeds maximum limit of 6 alphanumeric characters.\n"),
            (tuple(base[:5] + ["d-2"] + base[6:] + ["-s", "5"]), 2, "",
             "ERROR: Partition label must be an alphanumeric character string.\n"),
            (tuple(base[:7] + ["usb"] + base[8:] + ["-s", "5"]), 2, "", "ERROR: Invalid partition emulation type.\n"),
            (tuple(base[:9] + ["image"] + base[10:] + ["-s", "5"]), 2, "",
             "ERROR: Partition of type \"image\" not supported on local kovadi.\n"),
            (tuple(base[:9] + ["full"] + base[10:] + ["-s", "5"]), 2, "", "ERROR: Invalid partition image type.\n"),
            (tuple(base[:11] + ["ntfs", "-s", "5"]), 2, "", "ERROR: Invalid partition format type.\n"),
            (tuple(base[:2] + ["-i", "17"] + base[4:] + ["-s", "5"]), 2, "", "ERROR: Invalid partition index value.\n"),
            (tuple(base + ["-s", "99999"]), 2, "", "ERROR: Unknown error.\n"),
            (("kinletpartition", "delete"), 2, "", syntax),
            (("kinletpartition", "delete", "-i", "0"), 2, "", "ERROR: Invalid partition index value.\n"),
            (("kinletpartition", "delete", "-i", "17"), 2, "", "ERROR: Invalid partition index value.\n"),
            (("kinletpartition", "delete", "-i", "5"), 2, "", "ERROR: Partition does not exist.\n"),
            (("kinletpartition", "status"), 2, "", syntax),
            (("kinletpartition", "status", "-x"), 2, "", syntax),
            (("kinletpartition", "status", "-i", "0"), 2, "", syntax),
            (("kinletpartition", "status", "-i", "3"), 0, "", "ERROR: Partition 3 does not exist.\n"),
            (("kinletpartition", "status", "-a"), 0, "No Kinlet activity currently in progress.\n", ""),
            (("kinletpartition", "list"), 0, "No Kinlet partitions currently exist.\n", ""),
            (("vmkey",), 2, "", syntax),
            (("vmkey", "RESET"), 2, "", syntax),
            (("vmkey", "reset"), 0, "Kinlet operation successful\n", ""),
        ]
        for args, code, out, err in cases:
            with self.subTest(args=args):
                self.assertEqual(self.kovadi(*args), (code, out, err))
        self.assertNotIn("sd.part.2", self.qelsim("show"))

    def test_refusals_become_messages(self):
        create = ["kinletpartition", "create", "-i", "2", "-o", "A", "-e", "hdd", "-t", "empty", "-f", "raw",
                  "-s", "5"]
        # The completion code is the storage engine's status: 5 is "disabled".
        self.qelsim("fault", "30/a4/20", "1", "cc", "5")
        self.assertEqual(self.kovadi(*create), (2, "", "ERROR: Kinlet - disabled\n"))
        # A code without a message row ends the run silently.
        self.qelsim("fault", "30/a4/20", "1", "cc", "0x40")
        self.assertEqual(self.kovadi(*create), (2, "", ""))
        self.assertNotIn("sd.part.2", self.qelsim("show"))
        # A pending status (2) on the check is accepted, and nothing is sent.
        self.qelsim("fault", "30/a4/00", "1", "cc", "2")
        self.assertEqual(self.kovadi("kinletsd", "initialize"),
                         (0, "Initialization of the Kinlet SD Card is now in progress.\n", ""))
        self.assertNotIn("sd initialise", self.journal())

    def test_file_leaves_out_what_the_card_refused(self):
        # The card answers its first n questions and refuses the rest: the
        # group is left out, or the run fails, until a file holds the size
        # alone, with no stand-in values.
        path = os.path.join(self.tmp, "sd.cfg")
        text = ""
        for n in range(1, 16):
            self.qelsim("faults", "clear")
            self.qelsim("fault", "30/a4/00", str(n), "pass")
            self.qelsim("fault", "30/a4/00", "100", "cc", "0xce")
            rc, out, err = self.kovadi("getconfig", "-f", path, "-g", "cfgKinletSD")
            self.assertIn(rc, (0, 1000 % 256), err)
            text = open(path).read() if rc == 0 else ""
            if text:
                break
        self.assertEqual(text, "[cfgKinletSD]\n# cfgKinletSDSize=2048 MB\n\n")

    def test_index_outside_the_card_sends_nothing(self):
        self.qelsim("log", "clear")
        self.kovadi("kinletpartition", "delete", "-i", "17")
        self.kovadi("config", "-g", "cfgKinletPartition", "-i", "17", "-o", "cfgKinletPartitionAttachState", "1")
        self.kovadi("kinletpartition", "status", "-i", "0")
        self.assertNotIn("req=30/a4", self.log())
        # A valid index does reach the card.
        self.kovadi("kinletpartition", "delete", "-i", "16")
        self.assertIn("req=30/a4", self.log())

    def test_status_index_taken_modulo_256(self):
        self.ok("kinletpartition", "create", "-i", "1", "-o", "A", "-e", "floppy", "-t", "empty", "-f", "fat32",
                "-s", "8", at=T0)
        out = self.ok("kinletpartition", "status", "-i", "257", at="@" + clock(60))
        self.assertIn(" 1            Create Partition      100 %        Complete", out)

    def test_card_absent_and_disabled(self):
        self.qelsim("set", "sd.card", "90 00 08 00 00 00 06 00 00")
        self.assertEqual(self.kovadi("kinletsd", "initialize"), (2, "", "ERROR: SD card not present.\n"))
        self.assertEqual(self.kovadi("kinletpartition", "list"), (2, "", "ERROR: SD card not present.\n"))
        self.qelsim("set", "sd.card", "84 00 08 00 00 00 06 00 00")
        self.assertEqual(self.kovadi("kinletsd", "status"), (2, "", "ERROR: Kinlet not enabled.\n"))
        self.assertEqual(self.kovadi("vmkey", "reset"), (2, "", "ERROR: Kinlet not enabled.\n"))
        self.assertNotIn("sd initialise", self.journal())

    def test_enable_value_by_its_full_reading(self):
        cfg = ["config", "-g", "cfgKinletSD", "-o", "cfgKinletSDEnable"]
        for value, code, flag in (("0", 0, 0x84), ("0x1", 0, 0x94), ("0x0", 0, 0x84), ("1", 0, 0x94),
                                  ("2", 2, 0x94), ("0x2", 2, 0x94), ("yes", 2, 0x94), ("", 2, 0x94)):
            with self.subTest(value=value):
                rc, _, _ = self.kovadi(*cfg, value)
                self.assertEqual(rc, code)
                self.assertEqual(int(self.stored("sd.card").split()[0], 16), flag)

    def test_round_trips_are_empty_diffs(self):
        self.ok("kinletpartition", "create", "-i", "2", "-o", "Boot", "-e", "hdd", "-t", "empty", "-f", "ext2",
                "-s", "64", at=T0)
        self.ok("config", "-g", "cfgKinletPartition", "-i", "2", "-o", "cfgKinletPartitionAttachState", "1")
        a, b = os.path.join(self.tmp, "a.cfg"), os.path.join(self.tmp, "b.cfg")
        for group in ("cfgQelVirtual", "cfgKinletSD", "cfgKinletPartition"):
            with self.subTest(group=group):
                for step in (("getconfig", "-f", a, "-g", group), ("config", "-f", a, "-c"), ("config", "-f", a),
                             ("getconfig", "-f", b, "-g", group)):
                    self.ok(*step)
                with open(a) as fa, open(b) as fb:
                    text = fa.read()
                    self.assertEqual(text, fb.read())
                self.assertIn("[%s]" % group, text)
        self.assertIn("cfgKinletPartitionAttachState=1", text)
        self.assertIn("# cfgKinletPartitionFlashOSVolLabel=BOOT", text)

    def test_help(self):
        out = self.ok("help", "vmkey")
        self.assertTrue(out.startswith("ATTENTION: vmkey is a deprecated command!\n"), out)
        # help of a listed word answers 1, as for every subcommand.
        self.assertIn("kovadi kinletsd initialize", self.kovadi("help", "kinletsd")[1])
        self.assertIn("kovadi kinletpartition create -i 1 -o Drive1", self.kovadi("help", "kinletpartition")[1])
        self.assertIn("kovadi localConRedirDisable  0/1", self.kovadi("help", "localconredirdisable")[1])
        self.assertIn("-s                  : display current Remote Image status",
                      self.kovadi("help", "remoteimage")[1])
        listed = self.ok("help")
        for word in ("kinletsd", "kinletpartition", "vmdisconnect", "remoteimage", "localconredirdisable"):
            self.assertIn(" %s " % word, listed)
        self.assertNotIn(" vmkey ", listed)


class WithoutAddInModule(Base):
    kind = "monolithic"

    def test_sd_subcommands_are_absent(self):
        self.qelsim("sensor", "0x70", "0")
        for args in (("kinletsd", "status"), ("kinletpartition", "list"), ("vmdisconnect",)):
            with self.subTest(args=args):
                self.assertEqual(self.kovadi(*args), (1, "", "ERROR: Invalid subcommand specified.\n"))
        listed = self.ok("help")
        for word in ("kinletsd", "kinletpartition", "vmdisconnect"):
            self.assertNotIn(" %s " % word, listed)
        self.assertIn(" remoteimage ", listed)
        self.assertEqual(self.journal(), [])


class RemoteImageAndConsole(Base):
    def test_connect_status_disconnect(self):
        out = self.ok("remoteimage", "-c", "-u", "bob", "-p", "Pa55word", "-l", "//h/a.iso", "-s")
        self.assertEqual(out, "Remote Image is now Configured\nRemote File Share is Enabled\nUserName bob\n"
                              "ShareName //h/a.iso\n")
        self.assertEqual(self.journal(), ["share mask 4 enabled 0", "share mask 8 enabled 0",
                                          "share mask 16 enabled 0", "share mask 1 enabled 1"])
        out = self.ok("remoteimage", "-d")
        self.assertTrue(out.startswith("Disable Remote File Started."), out)
        self.assertEqual(self.journal()[-1], "share mask 1 enabled 0")
        # Detaching a detached share writes nothing.
        self.ok("remoteimage", "-d")
        self.assertEqual(len(self.journal()), 5)
        self.assertIn("Remote File Share is Disabled", self.ok("remoteimage", "-s"))

    def test_password_never_shown_traced_or_logged(self):
        rc, out, err = self.kovadi("-d", "remoteimage", "-c", "-u", "bob", "-p", "Pa55word", "-l", "//h/a.iso",
                                   "-s")
        self.assertEqual(rc, 0, out + err)
        shown = out + err + self.log() + "\n".join(self.journal())
        self.assertNotIn("Pa55word", shown)
        self.assertNotIn("50 61 35 35", shown.lower())
        self.assertNotIn("50613535", shown.lower())
        self.assertIn("bytes hidden", self.log())

    def test_option_rules(self):
        cases = [
            (("remoteimage",), "ERROR: The syntax of the command specified is not correct.\n"),
            (("remoteimage", "-u", "x"), "ERROR: The -u option requires -c to also be specifed.\n"),
            (("remoteimage", "-l", "x"), "ERROR: The -l option requires -c to also be specifed.\n"),
            (("remoteimage", "-p", "x"), "ERROR: The -p option requires -c to also be specifed.\n"),
            (("remoteimage", "-c", "-d"), "ERROR: Invalid syntax. The -d option is not valid with -c.\n"),
            (("remoteimage", "-c", "-d", "-u", "x"), "ERROR: Invalid syntax. The -d option is not valid with -u.\n"),
            (("remoteimage", "-c"), "ERROR: The -c option requires -l to also be specifed.\n"),
            (("remoteimage", "-c", "-l", "//h/a.iso", "-u", "x"),
             "ERROR: The -c option requires -p to also be specifed.\n"),
            (("remoteimage", "-x"), "ERROR: The syntax of the command specified is not correct.\n"),
            (("vmdisconnect", "now"), "ERROR: Invalid syntax. The specified subcommand does not require any options.\n"),
            (("localconredirdisable",), "ERROR: The syntax of the command specified is not correct.\n"),
            (("localconredirdisable", "2"), "ERROR: The specified object value is not valid.\n"),
            (("localconredirdisable", "x"), "ERROR: The specified object value is not valid.\n"),
            (("localconredirdisable", "-1"), "ERROR: The specified object value is not valid.\n"),
        ]
        for args, err in cases:
            with self.subTest(args=args):
                self.assertEqual(self.kovadi(*args), (2, "", err))
        self.assertEqual(self.journal(), [])

    def test_vmdisconnect_and_console_switch(self):
        self.assertEqual(self.ok("vmdisconnect"), "Virtual Media disconnect operation successful\n")
        self.assertEqual(self.journal(), ["action vm-disconnect index 0"])
        self.assertEqual(self.ok("localconredirdisable", "1"), "Remote console redirection is disabled\n\n")
        self.assertEqual(self.journal()[-1], "console-disable mask 1 local 1 post 0")
        self.assertEqual(self.ok("localConRedirDisable", "256"), "Remote console redirection is enabled\n\n")
        self.assertEqual(self.journal()[-1], "console-disable mask 1 local 0 post 0")


if __name__ == "__main__":
    unittest.main(verbosity=2)
