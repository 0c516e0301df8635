#!/usr/bin/env python3
"""fwupdate of the built kovadi: a TFTP update followed on one line while
the simulated controller walks its status over (sped-up) time, the overall
deadline of a stuck update, failed updates exiting non-zero, the option
errors, and a local image flashed by the real holvap against the
flash-engine stand-in, holvap found from kovadi's own location: beside it in
the build tree, in <prefix>/sbin of an install."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "holvap"))
from kovadi_sim import BIN, FAKETIME, KOVADI, PRIVATE_RUN, QELSIM, KovadiTestCase, word_bits, wrapped  # noqa: E402
from harness import Rig  # noqa: E402

WORD_BITS = word_bits()
ERASER = "\r" + " " * 77 + "\r"
WALK_STUCK = "0400064009"  # in progress, for ever


class Tftp(KovadiTestCase):
    def run_kovadi(self, *args, speed=None):
        if speed and WORD_BITS == 32:
            # libfaketime's i386 build does not speed the status poll's
            # sleeps here: the walk would take real minutes.
            self.skipTest("sped-up time is not available to a 32-bit kovadi")
        # Bytes as written: the progress line's carriage returns stay.
        prefix = [FAKETIME, "-f", "+0 x%d" % speed] if speed else []
        p = subprocess.run([*prefix, *wrapped(*args)], env=self.env, capture_output=True, timeout=120)
        return p.returncode, p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")

    def enable(self):
        rc, _, err = self.run_kovadi("config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsFwUpdateTftpEnable", "1")
        self.assertEqual(rc, 0, err)

    def test_update_walks_to_completion(self):
        self.enable()
        rc, out, err = self.run_kovadi("fwupdate", "-g", "-u", "-a", "10.0.0.5", "-d", "/images", speed=100)
        self.assertEqual(rc, 0, err)
        self.assertEqual(self.journal()[-2:], ["tftp-fetch 10.0.0.5 /images", "action tftp-update index 0"])
        shown = [part for part in out.split(ERASER) if part]
        self.assertTrue(shown[0].startswith("Firmware update in progress [") or shown[0] == "Ready for firmware update",
                        shown)
        self.assertIn("Firmware update completed successfully", shown)
        self.assertTrue(out.endswith(ERASER + "Firmware update completed successfully. The QEL is in the process of\n"
                                     "resetting. Your connection will be lost. Please wait up to a minute before "
                                     "starting a new session.\n"), out[-300:])
        self.assertNotIn("\n", "".join(shown[:-1]))

    def test_stuck_update_ends_at_the_deadline(self):
        self.enable()
        self.qelsim("set", "fwwalk.script", WALK_STUCK)
        rc, out, err = self.run_kovadi("fwupdate", "-g", "-u", "-a", "10.0.0.5", speed=3000)
        self.assertEqual(rc, 1, err)
        self.assertEqual(err, "ERROR: The firmware update did not complete in the time allowed.\n")
        self.assertIn("Firmware update in progress [100 percent complete]", out)

    def test_failed_statuses_exit_non_zero(self):
        self.enable()
        for code, text in (("07", "Firmware update operation failed."), ("08", "Invalid firmware image"),
                           ("0b", "TFTP IP address is not reachable.")):
            self.qelsim("set", "fwwalk.script", code + "00064001")
            rc, out, _ = self.run_kovadi("fwupdate", "-g", "-u", "-a", "10.0.0.5", speed=100)
            self.assertEqual(rc, 1, text)
            self.assertTrue(out.endswith(ERASER + text + "\n"), out)

    def test_refusals_send_nothing(self):
        # Refused in the TFTP steps, they still end the progress line with an empty line.
        rc, out, err = self.run_kovadi("fwupdate", "-g", "-u", "-a", "10.0.0.5")
        self.assertEqual((rc, out, err), (12, "\n", "ERROR: TFTP firmware update is currently disabled.\n"))
        self.enable()
        syntax = "The syntax of the command specified is not correct."
        cases = (((), "A TFTP IP address has not been specified but is required."),
                 (("-a", "10.0.0.5", "-d", "x,SID=0"), syntax),
                 (("-a", "10.0.0.5,SourcePath=/etc"), syntax))
        for args, text in cases:
            rc, out, err = self.run_kovadi("fwupdate", "-g", "-u", *args)
            self.assertEqual((rc, out, err), (2, "\n", "ERROR: " + text + "\n"), args)
        self.assertEqual(self.journal(), [])

    def test_option_errors(self):
        syntax = "The syntax of the command specified is not correct."
        cases = (((), syntax),
                 (("-p",), "The -p option requires -u to also be specifed."),
                 (("-p", "-u", "-g"), syntax),
                 (("-s", "-u"), "The -s option is not valid with any other option."),
                 (("-r", "-u"), "The -r option is not valid with any other option."),
                 (("-g",), "The -g option requires -u to also be specifed."),
                 (("-a", "1.2.3.4", "-u"), "The -a option requires -g and -u to also be specifed."),
                 (("-d", "/x"), "The -d option requires -p or -g to also be specifed."),
                 (("-p", "-u", "-d", "d" * 65), "Specified path is too long."),
                 # 64 characters are not too long: the next check answers.
                 (("-d", "d" * 64), "The -d option requires -p or -g to also be specifed."))
        for args, text in cases:
            rc, out, err = self.run_kovadi("fwupdate", *args)
            self.assertEqual((rc, out, err), (2, "", "ERROR: " + text + "\n"), args)

    def test_busy_and_status(self):
        self.assertEqual(self.run_kovadi("fwupdate", "-u")[:2], (0, ""))
        self.qelsim("set", "fwstatus", "0a000640")
        self.assertEqual(self.run_kovadi("fwupdate", "-s")[:2], (0, "Ready for firmware update\n"))
        rc, _, err = self.run_kovadi("fwupdate", "-u")
        self.assertEqual((rc, err), (1, "ERROR: A firmware update operation is already in progress.\n"))

    def test_rollback(self):
        rc, out, _ = self.run_kovadi("fwupdate", "-r")
        self.assertEqual(rc, 0)
        self.assertTrue(out.startswith("Firmware rollback initiated successfully."), out)
        self.assertEqual(self.journal(), ["fw-rollback 1", "action hard-reset index 0"])


class LocalImage(unittest.TestCase):
    """The real holvap started by kovadi, from the build tree and from an
    install under a temporary prefix, each finding the flasher from its own
    location; a holvap first in PATH is never run."""

    @classmethod
    def setUpClass(cls):
        # A temporary prefix outside the build tree, its name with a blank.
        cls.prefix_root = tempfile.mkdtemp(prefix="fwupdate-prefix ")
        cls.prefix = os.path.join(cls.prefix_root, "usr")
        for component in ((), ("--component", "simulator")):
            subprocess.run(["cmake", "--install", os.path.dirname(BIN), "--prefix", cls.prefix, *component],
                           check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix_root, ignore_errors=True)

    def setUp(self):
        if WORD_BITS == 32:
            # The flash polls run at real speed there (see run_kovadi).
            self.skipTest("sped-up time is not available to a 32-bit flasher")
        self.rig = Rig()
        self.rig.errors = []
        env = dict(os.environ, QELSIM_STATE=self.rig.state)
        subprocess.run([QELSIM, "seed", "modular", "ready"], env=env, check=True)
        self.rig.set_firmware(1, 0x20, 1)
        self.rig.set_feature(3, 6)
        # A holvap found through PATH would leave this mark.
        self.rig.script(os.path.join(self.rig.stubs, "holvap"), f'echo PATH >> "{self.rig.tmp}/programs.log"\n')

    def tearDown(self):
        self.rig.close()

    def run_local(self, directory, kovadi=KOVADI, trace=False):
        p = subprocess.run([*PRIVATE_RUN, kovadi, *(["-d"] if trace else []), "fwupdate", "-p", "-u", "-d",
                            directory], cwd=self.rig.work, env=self.rig.env(), capture_output=True, timeout=120)
        self.assertNotIn("PATH", self.rig.programs())
        return p.returncode, p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")

    def flashed(self, kovadi, flasher):
        self.rig.image(blocks=2)
        rc, out, err = self.run_local(self.rig.work, kovadi=kovadi, trace=True)
        self.assertEqual(rc, 0, out + err)
        image = os.path.join(self.rig.work, "firmimg.ujt")
        commands = [line.split("Full command: ", 1)[1] for line in out.splitlines()
                    if re.fullmatch(r"\d{8} DEBUG: fwupdate_local\.cpp \[\d+\]: Full command: .*", line)]
        self.assertEqual(commands, ["%s -noxml -f -i=%s" % (flasher, image)])
        self.assertIn("\nTovik6 Version (current) :\t1.45 BUILD 7\n", out)
        self.assertIn("Firmware Updated Successfully", out)

    def test_flasher_beside_the_build_tree_program(self):
        self.flashed(KOVADI, os.path.join(BIN, "holvap"))

    def test_flasher_in_the_sbin_of_the_install(self):
        self.flashed(os.path.join(self.prefix, "bin", "kovadi"), os.path.join(self.prefix, "sbin", "holvap"))

    def test_flasher_updates_to_the_new_version(self):
        self.rig.image(blocks=2)
        rc, out, err = self.run_local(self.rig.work)
        self.assertEqual((rc, err), (0, ""), out)
        self.assertTrue(out.startswith("Tovik6 Firmware Upgrade Utility\n"), out[:200])
        self.assertIn("\nTovik6 Version (current) :\t1.45 BUILD 7\n", out)
        self.assertIn("Firmware Updated Successfully", out)
        self.assertTrue(out.endswith("Uninitializing firmware update services. Please wait..." + ERASER), out[-200:])

    def test_missing_image_and_failing_flasher(self):
        rc, out, err = self.run_local(self.rig.work)
        self.assertEqual((rc, err), (1, "ERROR: Unable to locate firmware image file in specified path.\n"))
        self.assertIn("Uninitializing firmware update services.", out)
        # An image for another controller generation: the flasher names the
        # failure and exits 14.
        self.rig.image(blocks=2, generation=5)
        rc, out, err = self.run_local(self.rig.work)
        self.assertEqual(rc, 1, out)
        self.assertEqual(err, "holvap: Invalid Image: Generation or Platform Mismatch\n"
                              "ERROR: The firmware flasher failed with exit status 14.\n")

    def test_missing_flasher_is_named(self):
        # A program copied alone into a folder of its own has no flasher beside it.
        lonely = os.path.join(self.rig.tmp, "lonely", "bin")
        os.makedirs(lonely)
        shutil.copy2(os.path.join(self.prefix, "bin", "kovadi"), lonely)
        os.symlink(os.path.join(self.prefix, "lib"), os.path.join(self.rig.tmp, "lonely", "lib"))
        self.rig.image(blocks=2)
        rc, out, err = self.run_local(self.rig.work, kovadi=os.path.join(lonely, "kovadi"))
        self.assertEqual((rc, err), (1, "ERROR: Unable to start the firmware flasher %s/holvap.\n" % lonely), out)


if __name__ == "__main__":
    unittest.main()
