#!/usr/bin/env python3
"""The older engine's own controller commands through kovadi -r, end to end:
the texts they send, their refusals, the firmware-version checks, the hard
reset's confirmation, local authentication and the time. Runs in namespaces
of its own: a Pumo 3 on 127.0.1.8, a WOX/MC on 127.0.1.9 (both SPCMP) and a
Pumo 4 (XML) on 127.0.1.10:8443."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from legacy_engine_e2e import KOVADI, Peer, run, run_exact  # noqa: E402

PUMO3 = ["-r", "127.0.1.8", "-u", "root", "-p", "calvin"]
WOXMC = ["-r", "127.0.1.9", "-u", "root", "-p", "calvin"]
PUMO4 = ["-r", "127.0.1.10:8443", "-u", "root", "-p", "calvin"]
LONG = ["w" * 60] * 5  # 305 characters with their blanks


def run_input(args, text, env=None):
    """kovadi with text on standard input (None: an input that ends at once)."""
    p = subprocess.run([KOVADI, *args], capture_output=True, text=True, timeout=60,
                       input=text if text is not None else "", env=env)
    return p.returncode, p.stdout, p.stderr


class ControllerCommands(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "k.pem", "-out",
                        "c.pem", "-days", "2", "-subj", "/CN=127.0.1.10", "-addext", "subjectAltName=IP:127.0.1.10"],
                       cwd=cls.tmp, check=True, capture_output=True)
        objects = os.path.join(cls.tmp, "traps.json")
        with open(objects, "w") as f:
            # Trap 2 configured and enabled, trap 3 configured but disabled.
            f.write('{"9.3.2": "10.0.0.9", "9.4.2": "1", "9.3.3": "10.0.0.3", "9.4.3": "0"}')
        wox = os.path.join(cls.tmp, "wox.json")
        with open(wox, "w") as f:
            f.write('{"1.2.0": "4", "1.6.0": "QEL=WOX/MC"}')
        files = os.path.join(cls.tmp, "files")
        os.mkdir(files)
        cls.pumo3 = Peer(cls.tmp, ("legacy", "spcmp_controller.py"), "--host", "127.0.1.8", "--ports", "5869",
                         "--objects", objects)
        cls.woxmc = Peer(cls.tmp, ("legacy", "spcmp_controller.py"), "--host", "127.0.1.9", "--ports", "5869",
                         "--objects", wox)
        cls.pumo4 = Peer(cls.tmp, ("legacy", "xml_controller.py"), "--host", "127.0.1.10", "--port", "8443",
                         "--cert", os.path.join(cls.tmp, "c.pem"), "--key", os.path.join(cls.tmp, "k.pem"),
                         "--files", files)

    @classmethod
    def tearDownClass(cls):
        for peer in (cls.pumo3, cls.woxmc, cls.pumo4):
            peer.stop()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def lines(self, peer):
        return [e["line"] for e in peer.entries() if e.get("event") == "command"]

    def stored(self, peer):
        return [(e["key"], e["value"]) for e in peer.entries() if e.get("event") == "stored"]

    def firmware(self, host, version):
        rc, out, err = run([*host, "p3debug", "propset", "FIRMWARE_REVISION", *([version] if version else [])])
        self.assertEqual(rc, 0, out + err)

    def check(self, peer, host, cases):
        """Each case: words, exit code, texts wanted in the output, the line
        the controller must get last (None: no controller command at all)."""
        for words, code, wanted, sent in cases:
            with self.subTest(words=words):
                before = len(self.lines(peer))
                rc, out, err = run([*host, *words])
                self.assertEqual(rc, code, out + err)
                for text in wanted:
                    self.assertIn(text, out)
                new = self.lines(peer)[before:]
                if sent is None:
                    self.assertEqual(new, [])
                else:
                    self.assertEqual(new[-1:], [sent])

    def test_commands_that_send_their_own_text(self):
        self.check(self.pumo3, PUMO3, [
            (["testemail", "-i", "2"], 0, ["Test alert sent successfully\n"], "testalert -e -i 2 "),
            (["testalphapage", "-u", "bob"], 0, ["Test alert sent"], "testalert -a -u bob "),
            (["testnumpage", "-i", "1"], 0, ["Test alert sent"], "testalert -n -i 1 "),
            (["getsensors", "-s", "3"], 0, ["Sensor 1: Temperature = 31 C\n"], "getp3sensors -s 3 "),
            (["getsensors"], 0, ["Sensor 1"], "getp3sensors "),
            (["qelresetcfg"], 0, ["QEL configuration reset to defaults\n"], "zubcresetcfg "),
            (["getqeltime", "-u"], 0, ["QEL time = 20261227013000\n"], "getgmt -u "),
            (["getqeltime"], 0, ["QEL time"], "getgmt "),
            (["clearasrscreen"], 0, ["ASR screen cleared\n"], "clearasr  -i kovadi_LINUX"),
            (["allowEnDisRem", "TRUE"], 255,
             ["kovadi allowEnDisRem: ERROR: allowEnDisRem is NOT supported on this OS.\n"], None),
            (["qelresetcfg", "now"], 255, ["does not accept options"], None),
        ])

    def test_words_beyond_the_budget_send_a_refused_text(self):
        before = len(self.pumo3.entries())
        rc, out, _ = run([*PUMO3, "getqeltime", *LONG])
        self.assertEqual(rc, 1, out)
        self.assertIn("kovadi getqeltime: Firmware: UNKNOWN COMMAND", out)
        frames = [e for e in self.pumo3.entries()[before:] if e.get("event") == "frame"]
        self.assertEqual(bytes.fromhex(frames[-1]["payload"]).split(b"\0")[0], b"!?")
        # The words with their blanks may take 248 characters, not 249.
        for length, sent in ((247, b"getgmt " + b"w" * 247 + b" "), (248, b"!?")):
            before = len(self.pumo3.entries())
            run([*PUMO3, "getqeltime", "w" * length])
            frames = [e for e in self.pumo3.entries()[before:] if e.get("event") == "frame"]
            self.assertEqual(bytes.fromhex(frames[-1]["payload"]).split(b"\0")[0], sent)

    def test_testtrap(self):
        self.check(self.pumo3, PUMO3, [
            (["testtrap", "-i", "2"], 0, ["Test trap sent successfully\n"], "testalert -t -i 2 "),
            (["testtrap", "-i", "3"], 255, ["ERROR: trap with index 3 is not configured properly.\nPlease make sure "
                                            "the specified trap is configured and enabled\n"], None),
            (["testtrap", "-i", "4"], 255, ["trap with index 4 is not configured properly"], None),
            (["testtrap", "-i", "17"], 255, ["ERROR: invalid index specified. Index must be 1-16\n"], None),
            (["testtrap", "-i", "x"], 255, ["Index must be 1-16"], None),
            (["testtrap"], 255, ["ERROR: testrap requires an index parameter: testtrap -i <1-16>\n"], None),
            (["testtrap", "-x"], 255, ["ERROR: illegal option -- x\n"], None),
        ])

    def test_qelreset_kinds(self):
        self.check(self.pumo3, PUMO3, [
            (["qelreset", "soft", "5"], 0, ["QEL reset in progress\n"], "pum3reset 1 5"),
            (["qelreset", "graceful"], 0, ["QEL reset in progress"], "pum3reset 2 "),
            (["qelreset"], 0, ["QEL reset in progress"], "pum3reset "),
            (["qelreset", "Soft"], 255, ["kovadi qelreset: ERROR: invalid reset type, \"Soft\".\n"], None),
            (["qelreset", "soft", "5", "6"], 255, ["\nUsage:\n\nkovadi qelreset "], None),
        ])

    def test_hard_reset_asks_first(self):
        cases = [
            # answer on standard input, exit code, whether the reset is sent
            ("yes\n", 0, True),
            ("YES\n", 0, True),
            ("y\n", 0, False),
            ("No\n", 0, False),
            ("Yes please\n", 0, False),
            ("Yes", 255, False),  # the input ends before the line does
            (None, 255, False),
        ]
        for answer, code, sent in cases:
            with self.subTest(answer=answer):
                before = len(self.lines(self.pumo3))
                rc, out, err = run_input([*PUMO3, "qelreset", "hard", "3"], answer)
                self.assertEqual(rc, code, out + err)
                self.assertIn("\nWarning: Hard reset will destroy the PCI configuration space in the QEL.\n", out)
                self.assertIn("Are you sure you want to proceed?  (Yes/No) = ", out)
                new = self.lines(self.pumo3)[before:]
                if sent:
                    self.assertEqual(new, ["pum3reset 0 3"])
                    self.assertIn("QEL reset in progress\n", out)
                else:
                    self.assertEqual(new, [])
                    self.assertIn("\nHard Reset aborted.\n", out)

    def test_serveraction_version_gate(self):
        older = "ERROR: This command is only supported on QEL firmware version 2.0 or later.\n"
        gate = "kovadi serveraction: ERROR: This command requires firmware version >= 2.0\n"
        cases = [
            # firmware, words, exit code, texts, line sent last
            ("1.9", ["powerup"], 255, [older, gate], "p3debug propget FIRMWARE_REVISION"),
            ("2.0", ["powerup"], 0, ["Server action scheduled\n"], "serveraction powerup "),
            ("10.0", ["-d", "5", "powercycle"], 0, ["Server action scheduled"], "serveraction -d 5 powercycle "),
            ("3.10", ["gracepowerdown"], 0, ["Server action scheduled"], "serveraction gracepowerdown "),
            ("", ["powerup"], 255, ["kovadi serveraction: Firmware: ERROR: Could not return target firmware version.\n",
                                  gate], "p3debug propget FIRMWARE_REVISION"),
        ]
        self.addCleanup(self.firmware, PUMO3, "3.10")
        for version, words, code, wanted, sent in cases:
            with self.subTest(version=version, words=words):
                self.firmware(PUMO3, version)
                self.check(self.pumo3, PUMO3, [(["serveraction", *words], code, wanted, sent)])
        self.firmware(PUMO3, "3.10")
        rc, out, _ = run([*PUMO3, "serveraction", "powerup"])
        self.assertEqual(rc, 0, out)

    def test_serveraction_on_woxmc_and_pumo4_skips_the_gate(self):
        self.firmware(WOXMC, "1.9")
        self.check(self.woxmc, WOXMC, [
            (["serveraction", "powerdown"], 0, ["Server action scheduled"], "serveraction powerdown "),
            (["serveraction", "gracepowerdown"], 0, ["Server action scheduled"], "serveraction gracepowerdown "),
        ])
        self.firmware(PUMO4, "1.9")
        self.check(self.pumo4, PUMO4, [
            (["serveraction", "powerup"], 0, ["Server action scheduled"], "serveraction powerup "),
            (["serveraction", "-d", "3", "gracepowerdown"], 255,
             ["ERROR: 'gracepowerdown' is not valid on the target QEL configuration.\n"], None),
            (["qelreset", "soft"], 0, ["QEL reset in progress"], "pum3reset 1 "),
            (["setqeltime", "-s"], 255, ["ERROR: command is not supported on the target QEL\n"], None),
        ])

    def test_setqeltime(self):
        self.check(self.pumo3, PUMO3, [
            (["setqeltime", "-u", "1700000000", "-o", "60"], 0, [], "setgmt -u 1700000000 -o 60  -R"),
            (["setqeltime", "-d", "20260101120000.000000+060"], 0, [], "setgmt -d 20260101120000.000000+060  -R"),
            (["setqeltime"], 255, ["kovadi setqeltime: ERROR: only one option allowed to set -s | -u | -d\n"], None),
            (["setqeltime", "-s", "-u", "5"], 255, ["only one option allowed"], None),
            (["setqeltime", "-x"], 255, ["illegal option -- x"], None),
        ])
        self.check(self.woxmc, WOXMC, [(["setqeltime", "-u", "5"], 0, [], "setgmt -u 5 ")])
        # -s: the host's clock and its offset from UTC (TZ of two hours east).
        for peer, host, lead in ((self.pumo3, PUMO3, "setgmt -R"), (self.woxmc, WOXMC, "setgmt")):
            with self.subTest(host=host[1]):
                start = int(time.time())
                rc, out, err = run_input([*host, "setqeltime", "-s"], "", env=dict(os.environ, TZ="QLT-2"))
                end = int(time.time())
                self.assertEqual(rc, 0, out + err)
                m = re.fullmatch(re.escape(lead) + r" -u (\d+) -o (-?\d+)", self.lines(peer)[-1])
                self.assertIsNotNone(m, self.lines(peer)[-1])
                self.assertTrue(start <= int(m.group(1)) <= end)
                self.assertEqual(int(m.group(2)), 7200)

    def test_localauthenable(self):
        self.addCleanup(self.firmware, PUMO3, "3.10")
        self.firmware(PUMO3, "3.1")
        rc, out, _ = run([*PUMO3, "localauthenable"])
        self.assertEqual(rc, 0, out)
        self.assertIn("localauthenable setting is FALSE\n", out)
        for word, stored, shown in (("TRUE", "TRUE", "TRUE"), ("false", "FALSE", "FALSE"), ("true", "TRUE", "TRUE")):
            with self.subTest(word=word):
                rc, out, err = run([*PUMO3, "localauthenable", word])
                self.assertEqual((rc, out), (0, ""), err)
                self.assertEqual(self.stored(self.pumo3)[-1], ("18.13.0", stored))
                rc, out, _ = run([*PUMO3, "localauthenable"])
                self.assertIn("localauthenable setting is %s\n" % shown, out)
        usage = "kovadi localauthenable: ERROR: Usage: kovadi  localauthenable [<TRUE | FALSE>]\n"
        before = len(self.stored(self.pumo3))
        for words in (["maybe"], ["TRUE", "FALSE"], ["1"]):
            with self.subTest(words=words):
                rc, out, _ = run([*PUMO3, "localauthenable", *words])
                self.assertEqual(rc, 255, out)
                self.assertIn(usage, out)
        self.assertEqual(len(self.stored(self.pumo3)), before)
        for version in ("3.20", "3.21", "10.0"):
            with self.subTest(version=version):
                self.firmware(PUMO3, version)
                rc, out, _ = run([*PUMO3, "localauthenable", "FALSE"])
                self.assertEqual(rc, 255, out)
                self.assertIn("ERROR: This command is not supported in QEL firmware 3.20 and later\n", out)
        self.assertEqual(len(self.stored(self.pumo3)), before)
        self.firmware(PUMO3, "")
        rc, out, _ = run([*PUMO3, "localauthenable"])
        self.assertEqual(rc, 5, out)
        self.assertIn("kovadi localauthenable: Firmware: ERROR: Could not determine target firmware version\n", out)

    def test_localauthenable_over_xml(self):
        self.firmware(PUMO4, "3.1")
        rc, out, err = run([*PUMO4, "localauthenable", "TRUE"])
        self.assertEqual(rc, 255, out + err)  # not valid on Pumo 4
        self.assertIn("ERROR: command is not supported on the target QEL\n", out)

    def test_setqel_is_local_only(self):
        rc, out, _ = run([*PUMO3, "setqel", "-d"])
        self.assertEqual(rc, 255, out)
        self.assertIn("kovadi:ERROR: The setqel command is not available for remote QEL administration.\n", out)
        self.assertNotIn("Host Name=", out)

    def test_config_of_one_object_prints_its_line_alone(self):
        # Success prints its line and nothing after it; a failure's message gets its line end.
        # The XML form first reports its login and the self-signed certificate, blanking the line after each exchange.
        xml = ("User authentication in progress. Please wait...Security Alert: Certificate is invalid - self-signed "
               "certificate\n" + ("\r" + " " * 73 + "\r") * 2)
        for host, prelude in ((PUMO3, ""), (WOXMC, ""), (PUMO4, xml)):
            with self.subTest(host=host[1]):
                self.assertEqual(run_exact([*host, "config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "57600"]),
                                 (0, prelude + "Object value successfully modified\n", ""))
                self.assertEqual(run_exact([*host, "config", "-g", "cfgSerial", "-o", "cfgSerialConsoleEnable", "true"]),
                                 (33, prelude + "kovadi config: ERROR: invalid entry, expecting <0 | 1 | TRUE | FALSE>\n\n",
                                  ""))
        self.assertIn(("14.2.0", "57600"), self.stored(self.pumo3))
        self.assertIn(("14.2.0", "57600"), self.stored(self.woxmc))


if __name__ == "__main__":
    unittest.main()
