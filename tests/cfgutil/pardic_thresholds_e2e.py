"""pardic clearthresholds end to end against the simulated controller behind
libzqhipm.so.8 (its request log read with qelsim) and the host base library
stand-in. Waits run 100 times faster through the support library stand-in's
time scale."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cfgtest import BIN, RootCase, read_ini  # noqa: E402
import subprocess  # noqa: E402

LIB = os.environ.get("QEL_LIB", "build/lib")
INI = ("; thresholds\n[IPM10 Configuration]\nfan1.lower=300\nfan1.upper=9000\n"
       "[IPM10 Startup Configuration]\nfirst=1\n[Other]\nkeep=yes\n")
DEVICE_ID = "20 01 02 10 {version:02x} bf 8f 1d 00 01 00 00 00 00 00"

RESET = ("req=06/02@30", "req=06/02@c0", "req=06/01@c2", "req=06/01@c4", "req=06/02\t")


class ClearThresholds(RootCase):
    def setUp(self):
        super().setUp()
        for lib in ("libzqhipm.so.8", "libzqhbas.so.8"):
            os.symlink(os.path.join(LIB, lib), self.path("44", "bin", lib))
        self.env.update(ZQINST_ROOT=self.root, QELSIM_STATE=self.path("sim"), ZQSUPT_TIME_SCALE="100")
        self.ini = self.path("zqisdy32.ini")
        self.write(self.ini, INI)
        self.qelsim("set", "thresholds.present", "01")
        self.host(283, version=0x01)

    def qelsim(self, *args):
        proc = subprocess.run([os.path.join(BIN, "qelsim"), *args], capture_output=True, text=True, env=self.env,
                              timeout=30)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return proc.stdout

    def host(self, system_id, version):
        self.write(self.path("hostbase.conf"), f"system_id={system_id}\n")
        self.qelsim("set", "device.id", DEVICE_ID.format(version=version))

    def requests(self):
        return [line for line in self.qelsim("log").splitlines() if line.startswith("ZQHIPMCommand")]

    def clear(self, *args):
        return self.pardic("command=clearthresholds", *args)

    def test_unsupported_hosts_change_nothing(self):
        for system_id, version in ((283, 0x51), (283, 0x02), (300, 0x01)):
            with self.subTest(system_id=system_id, version=version):
                self.host(system_id, version)
                self.qelsim("log", "clear")
                r = self.clear()
                self.assertRc(r, 1)  # 256, whose low byte would read as success
                self.assertEqual(self.read(self.ini), INI)
                self.assertEqual(self.requests(), [])

    def test_listed_model_clears_and_resets(self):
        for model in (262, 265, 266, 283, 289, 309):
            with self.subTest(model=model):
                self.write(self.ini, INI)
                self.host(model, 0x01)
                self.qelsim("log", "clear")
                started = time.monotonic()
                r = self.clear("reboot=TRUE")
                self.assertRc(r, 0)
                # Two backplane waits of 5 s and 60 one-second steps, at a hundredth.
                self.assertGreaterEqual(time.monotonic() - started, 0.69)
                self.assertLess(time.monotonic() - started, 30)
                self.assertEqual(r.out, "Resetting Firmware" + "." * 60 + "\n")
                self.assertEqual(read_ini(self.ini), {"IPM10 Configuration": {}, "IPM10 Startup Configuration": {},
                                                      "Other": {"keep": "yes"}})
                log = self.requests()
                self.assertEqual(len(log), 5, log)
                for line, want in zip(log, RESET):
                    self.assertIn(want, line)
                self.assertIn("type=0xb rsSA=0x30", log[0])
                self.assertIn("type=0xa rsSA=0xc0", log[1])
                self.assertIn("rsplen=0xe", log[2])

    def test_backplanes_that_answer_badly_are_reset(self):
        self.qelsim("set", "thresholds.c2.cc", "c1")
        # Five bytes of data: eight bytes received with the header.
        self.qelsim("set", "thresholds.c4.id", "01 02 03 04 05")
        self.qelsim("log", "clear")
        # The reset of 0xC2 (the fourth raw request) is not carried out.
        self.qelsim("fault", "ZQHIPMCommand", "3", "ioctl", "0")
        self.qelsim("fault", "ZQHIPMCommand", "1", "result", "0")
        r = self.clear()
        self.assertRc(r, 0)
        self.assertTrue(r.out.startswith("Resetting DBP \nFailed to Reset Back Plane \nResetting DBP \n"
                                         "Resetting Firmware"), r.out)
        log = self.requests()
        wanted = ["req=06/02@30", "req=06/02@c0", "req=06/01@c2", "req=06/02@c2", "req=06/01@c4", "req=06/02@c4",
                  "req=06/02\t"]
        self.assertEqual(len(log), len(wanted), log)
        for line, want in zip(log, wanted):
            self.assertIn(want, line)

    def test_failed_backplane_reset_is_printed(self):
        self.qelsim("fault", "ZQHIPMCommand", "1", "ioctl", "0")
        self.qelsim("fault", "ZQHIPMCommand", "1", "result", "0")
        r = self.clear()
        self.assertRc(r, 0)
        self.assertTrue(r.out.startswith("Failed to Reset BP \nResetting Firmware"), r.out)

    def test_first_section_missing_keeps_the_second(self):
        text = "[IPM10 Startup Configuration]\nfirst=1\n"
        other = self.path("other.ini")
        self.write(other, text)
        self.assertRc(self.clear("inifile=" + other), 0)
        self.assertEqual(self.read(other), text)

    def test_failures(self):
        self.assertRc(self.clear("bogus=1"), 255)
        self.write(self.path("hostbase.conf"), "fail=1\n")
        self.assertRc(self.clear(), 255)
        self.assertEqual(self.read(self.ini), INI)
        self.host(283, 0x01)
        # Each host library is loaded from the host product's bin folder only,
        # and named as the loader names a library a program needs.
        for library in ("libzqhbas.so.8", "libzqhipm.so.8"):
            with self.subTest(library):
                path = self.path("44", "bin", library)
                os.unlink(path)
                r = self.clear()
                self.assertEqual((r.rc, r.out, r.err),
                                 (255, "", "%s: error while loading shared libraries: %s: cannot open shared object "
                                  "file: No such file or directory\n" % (os.path.join(BIN, "pardic"), path)))
                self.assertEqual(self.read(self.ini), INI)


if __name__ == "__main__":
    unittest.main()
