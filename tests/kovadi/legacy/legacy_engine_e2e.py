#!/usr/bin/env python3
"""kovadi -r against older controllers, end to end: the remote entry hands the
run to the older command engine when the SPCMP port answers. Runs in network
and mount namespaces of its own (the SPCMP port 5869 is fixed): the binary
SPCMP peer on 127.0.1.5, the XML controller on 127.0.1.7:8443, and the
current-generation peer on 127.0.0.1, which must still take the current path."""
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

BIN = os.environ.get("QEL_BIN", "build/bin")
SRC = os.environ.get("QEL_SRC", ".")
KOVADI = os.path.join(BIN, "kovadi")
# libfaketime for the program's word size, time running ten times faster.
FASTER = (os.path.join(SRC, "tests", "tools", "faketime"), "-f", "+0 x10")
PEERS = os.path.join(SRC, "tests", "peers")
SPCMP = ["-r", "127.0.1.5", "-u", "root", "-p", "calvin"]
XML = ["-r", "127.0.1.7:8443", "-u", "root", "-p", "pa%ss"]


def run(args, cwd=None):
    p = subprocess.run([KOVADI, *args], capture_output=True, text=True, timeout=60, cwd=cwd,
                       stdin=subprocess.DEVNULL)
    return p.returncode, p.stdout, p.stderr


def run_exact(args, prefix=()):
    """As run, with the bytes as written: line ends are not translated."""
    p = subprocess.run([*prefix, KOVADI, *args], capture_output=True, timeout=60, stdin=subprocess.DEVNULL)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


class Peer:
    def __init__(self, tmp, script, *args):
        self.dir = tempfile.mkdtemp(dir=tmp)
        self.journal = os.path.join(self.dir, "journal")
        open(self.journal, "w").close()
        self.proc = subprocess.Popen([sys.executable, os.path.join(PEERS, *script), "--journal", self.journal,
                                      *args], stdout=subprocess.PIPE, text=True)
        if self.proc.stdout.readline().strip() != "ready":
            raise RuntimeError("peer %s did not start" % script[-1])

    def entries(self):
        with open(self.journal) as f:
            return [json.loads(line) for line in f if line.strip()]

    def stop(self):
        self.proc.kill()
        self.proc.wait()


class NewerPeer:
    def __init__(self, tmp):
        self.journal = os.path.join(tmp, "newer-journal")
        open(self.journal, "w").close()
        script = os.path.join(tmp, "newer.json")
        with open(script, "w") as f:
            json.dump({"exec": {"kovadi getsysinfo": {"rc": "0x0", "cmdrc": "0x0", "output": "newer answer"}}}, f)
        port_file = os.path.join(tmp, "newer-port")
        self.proc = subprocess.Popen([sys.executable, os.path.join(PEERS, "newer_controller.py"), "--cert",
                                      os.path.join(tmp, "c.pem"), "--key", os.path.join(tmp, "k.pem"),
                                      "--script", script, "--journal", self.journal, "--port-file", port_file])
        for _ in range(300):
            if os.path.exists(port_file):
                with open(port_file) as f:
                    text = f.read().strip()
                if text:
                    self.port = int(text)
                    return
            time.sleep(0.05)
        raise RuntimeError("newer peer did not start")

    def stop(self):
        self.proc.kill()
        self.proc.wait()


class OlderEngine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "k.pem", "-out",
                        "c.pem", "-days", "2", "-subj", "/CN=127.0.1.7", "-addext",
                        "subjectAltName=IP:127.0.1.7,IP:127.0.0.1"],
                       cwd=cls.tmp, check=True, capture_output=True)
        files = os.path.join(cls.tmp, "files")
        os.mkdir(files)
        cls.spcmp = Peer(cls.tmp, ("legacy", "spcmp_controller.py"), "--host", "127.0.1.5", "--ports", "5869")
        cls.xml = Peer(cls.tmp, ("legacy", "xml_controller.py"), "--host", "127.0.1.7", "--port", "8443",
                       "--cert", os.path.join(cls.tmp, "c.pem"), "--key", os.path.join(cls.tmp, "k.pem"),
                       "--files", files, "--password", "pa%ss")

    @classmethod
    def tearDownClass(cls):
        cls.spcmp.stop()
        cls.xml.stop()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    # -- the binary SPCMP controller (Pumo 3) ----------------------------------

    def test_spcmp_cases(self):
        cases = [
            # words, exit code, texts that must be in the output, texts that must not
            (["getniccfg"], 0, ["NIC Enabled = 1\nIP Address = 192.168.0.120\n"], []),
            (["GETNICCFG"], 0, ["NIC Enabled = 1"], []),
            (["getqelstat"], 0, ["frames: 7"], []),
            # The controller's status is the exit code, each bit of its byte.
            (["status", "128"], 128, [" Firmware: "], []),
            (["status", "1"], 1, [" Firmware: "], []),
            (["p3debug", "bogus"], 1, ["kovadi p3debug: Firmware: UNKNOWN COMMAND"], []),
            (["nosuchcmd"], 255, ["ERROR: the command that was entered is not valid\n"], []),
            (["-v", "1", "nosuchcmd"], 255, [], ["ERROR"]),
            (["clearasrscreen", "x"], 255,
             ["kovadi clearasrscreen: ERROR: The specified subcommand does not accept options\n"], []),
            (["getsysinfo", "-d"], 0, ["QEL Information:\n"], []),
            (["getled"], 255, ["ERROR: command is not supported on the target QEL\n"], []),
            (["config", "-g", "cfgSerial"], 9, ["\nUsage:\n\nkovadi config "], []),
            (["getconfig", "-h"], 0, ["idQelInfo\nmngQelControl\n"], []),
            (["fwupdate", "-s"], 0, ["0 No firmware update in progress\n"], []),
            (["help", "getled"], 255, ["\nSpecified subcommand \"getled\" is not supported on the \ntarget PUMO "
                                       "configuration\n(WOX/MC only)\n", "ERROR: invalid subcommand \"getled\"\n"],
             []),
            (["help", "getsysinfo"], 0, ["getsysinfo -- display general QEL and system information\n",
                                         "\nUsage:\n\nkovadi getsysinfo [-d] [-r] [-w] [-s] [-A] \n\n",
                                         " -d : display QEL details only\n"], [" -c : display chassis"]),
            (["help", "getqelstat"], 0, ["getqelstat -- display QEL internal statistics\n",
                                         "\nUsage:\n\n getqelstat [-c]\n"], []),
            (["version"], 0, ["KOVADI version"], []),
        ]
        for words, code, wanted, unwanted in cases:
            with self.subTest(words=words):
                rc, out, err = run([*SPCMP, *words])
                self.assertEqual(rc, code, out + err)
                for text in wanted:
                    self.assertIn(text, out)
                for text in unwanted:
                    self.assertNotIn(text, out)

    def test_password_is_wiped_from_the_argument_text(self):
        # A controller that never answers the first command holds the run while its words are read.
        silent = Peer(self.tmp, ("legacy", "spcmp_controller.py"), "--host", "127.0.1.6", "--ports", "5869",
                      "--fault", "silent-reply")
        words = [KOVADI, "-r", "127.0.1.6", "-u", "root", "-pcalvin", "getniccfg"]
        proc = subprocess.Popen(words, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            end = time.monotonic() + 60
            while not [e for e in silent.entries() if e.get("event") == "frame"] and time.monotonic() < end:
                time.sleep(0.05)
            with open("/proc/%d/cmdline" % proc.pid, "rb") as f:
                cmdline = f.read()
            frames = [e for e in silent.entries() if e.get("event") == "frame"]
        finally:
            proc.kill()
            proc.wait()
            silent.stop()
            silent.proc.stdout.close()
        self.assertTrue(frames)
        self.assertEqual(cmdline, b"".join(w.encode() + b"\0" for w in words).replace(b"calvin", b"\0" * 6))

    def test_platform_object_names_a_kind_of_no_known_type(self):
        # A type the engine does not know sends it to the platform object:
        # 1 to 5 are kinds (getled is for WOX/MC, 4, alone), others are refused.
        cases = [
            ("1", 255, "ERROR: command is not supported on the target QEL\n"),
            ("4", 1, "kovadi getled: Firmware: UNKNOWN COMMAND"),
            ("5", 255, "ERROR: command is not supported on the target QEL\n"),
            ("6", 255, "ERROR: Unknown QEL platform: 6\n"),
            ("0", 255, "ERROR: Unknown QEL platform: 0\n"),
        ]
        for platform, code, text in cases:
            with self.subTest(platform=platform):
                objects = os.path.join(self.tmp, "objects-%s.json" % platform)
                with open(objects, "w") as f:
                    json.dump({"1.2.0": "9", "17.7.0": platform}, f)
                peer = Peer(self.tmp, ("legacy", "spcmp_controller.py"), "--host", "127.0.1.6", "--ports", "5869",
                            "--objects", objects)
                try:
                    rc, out, err = run(["-r", "127.0.1.6", "-u", "root", "-p", "calvin", "getled"])
                finally:
                    peer.stop()
                self.assertEqual(rc, code, out + err)
                self.assertIn(text, out)
                if "Unknown" not in text:
                    self.assertNotIn("Unknown QEL platform", out)

    def test_spcmp_help_lists_the_older_table(self):
        rc, out, _ = run([*SPCMP, "help"])
        self.assertEqual(rc, 0, out)
        self.assertIn(" getsysinfo       -- display general QEL and system information\n", out)
        self.assertIn(" setqeltime       -- set the time on the Qel\n                     (not valid on PUMO 4)\n",
                      out)
        self.assertNotIn(" vmdisconnect", out)  # Pumo 4 only
        self.assertNotIn("p3debug", out)
        self.assertNotIn("setsvctag", out)
        self.assertNotIn(" getled ", out)  # WOX/MC only; this one is a Pumo 3
        # The controller's own command that the table lacks, with its description.
        self.assertIn(" getqelstat       -- display QEL internal statistics\n", out)
        self.assertIn("\nCommand options common to all commands:\n\n", out)
        # Without a command word: every listed row, with its limitation line.
        rc, out, _ = run(SPCMP)
        self.assertEqual(rc, 0)
        self.assertIn(" getled           -- display the LED settings on a module\n                     "
                      "(WOX/MC only)\n", out)
        self.assertNotIn("getqelstat", out)

    def test_spcmp_user_is_checked_before_any_command(self):
        before = len([e for e in self.spcmp.entries() if e.get("event") == "frame"])
        rc, out, _ = run(["-r", "127.0.1.5", "-u", "admin", "-p", "calvin", "getniccfg"])
        self.assertEqual(rc, 255)
        self.assertIn("ERROR: User authentication failed\n", out)
        after = len([e for e in self.spcmp.entries() if e.get("event") == "frame"])
        self.assertEqual(before, after)

    def test_spcmp_option_errors(self):
        cases = [
            (["-r", "127.0.1.5:", "-u", "root", "-p", "x", "getniccfg"], "kovadi:ERROR: -r port number invalid\n"),
            (["-r", "127.0.1.5:70000", "-u", "root", "-p", "x", "getniccfg"],
             "kovadi:ERROR: -r port number invalid\n"),
            (["-r", "127.0.1.5", "-u", "root", "getniccfg"],
             "ERROR: -r option requires -u and either -p or -i to be specified\n"),
            (["-r", "127.0.1.5", "-u", "root", "-i", "getniccfg"],
             "ERROR: -u requires either -p or -i to be specified\n"),
            (["-r", "127.0.1.5", "-p", "x", "-i", "getniccfg"], "ERROR: only one of the two is allowed, -p | -i\n"),
            (["-r", "127.0.1.5", "-v", "9", "-u", "root", "-p", "x", "getniccfg"], "kovadi:ERROR: -v opt argument.\n"),
            (["-r", "127.0.1.5", "-x", "-u", "root", "-p", "x"], " ERROR: illegal option -- x\n"),
        ]
        for args, text in cases:
            with self.subTest(args=args):
                rc, out, _ = run(args)
                self.assertEqual(rc, 255, out)
                self.assertIn(text, out)

    def test_spcmp_log_file(self):
        d = tempfile.mkdtemp(dir=self.tmp)
        log = os.path.join(d, "engine.log")
        rc, out, _ = run([*SPCMP, "-l", "7", "-L", log, "getniccfg"])
        self.assertEqual(rc, 0, out)
        with open(log) as f:
            text = f.read()
        self.assertRegex(text, r"^\n\n\*{55}\n\* kovadi log file opened at  .*\n\*{55}\n")
        self.assertIn("NIC Enabled = 1", text)
        self.assertRegex(text, r"\n\*{55}\n\* kovadi log file closed at  .*\n\*{55}\n$")
        self.assertEqual(stat.S_IMODE(os.stat(log).st_mode), 0o600)
        # Secrets the screen shows are masked in the log; an existing log
        # keeps its mode.
        rc, out, _ = run([*SPCMP, "config", "-g", "cfgQelTuning", "-o", "cfgQelTuneGenericFtpPasswd", "ftpSecret9"])
        self.assertEqual(rc, 0, out)
        os.chmod(log, 0o640)
        rc, out, _ = run([*SPCMP, "-l", "7", "-L", log, "getconfig", "-g", "cfgQelTuning"])
        self.assertEqual(rc, 0, out)
        self.assertIn("cfgQelTuneGenericFtpPasswd=ftpSecret9\n", out)
        with open(log) as f:
            text = f.read()
        runs = re.findall(r"\* kovadi log file opened at  [^\n]*\n\*{55}\n(.*?)\n\*{55}\n\* kovadi log file closed",
                          text, re.S)
        self.assertEqual(len(runs), 2, text)
        self.assertEqual(runs[1], out.replace("=ftpSecret9\n", "=********\n"))
        self.assertIn("cfgQelTuneGenericFtpPasswdType=", runs[1])
        self.assertEqual(stat.S_IMODE(os.stat(log).st_mode), 0o640)
        rc, out, _ = run([*SPCMP, "-l", "7", "-L", os.path.join(d, "no", "such.log"), "getniccfg"])
        self.assertEqual(rc, 255)
        self.assertIn("spadm: cannot open log file", out)

    # -- the XML controller (Pumo 4 behaviour) ---------------------------------

    def test_xml_commands(self):
        rc, out, err = run([*XML, "getsysinfo"])
        self.assertEqual(rc, 0, out + err)
        self.assertIn("QEL Information:\nFirmware Version = 3.10\n", out)
        http = [e for e in self.xml.entries() if e.get("event") == "http"]
        paths = [e["path"] for e in http]
        self.assertEqual(paths[0], "/cgi/login_rkovadi")
        self.assertEqual(http[0]["body"], "user=root&passwd=pa%%ss\0")
        self.assertIn("/cgi/bin", paths)
        self.assertEqual(paths[-1], "/cgi/logout_rkovadi")
        bins = [e for e in http if e["path"] == "/cgi/bin"]
        self.assertIn("<CMDINPUT>getoid -G1 -O2</CMDINPUT>", bins[0]["body"])
        self.assertIn("<CMDINPUT>getsysinfo </CMDINPUT>", bins[-1]["body"])
        self.assertIn(["Cookie", "sid=c0ffee42; path=/cgi/"], bins[-1]["headers"])
        logout = [e for e in http if e["path"] == "/cgi/logout_rkovadi"][-1]
        self.assertIn(["Connection", "close"], logout["headers"])

    def test_xml_help_and_kind(self):
        rc, out, _ = run([*XML, "help"])
        self.assertEqual(rc, 0, out)
        self.assertIn(" vmdisconnect     -- force virtual media disconnect\n", out)
        self.assertNotIn(" setqeltime ", out)  # not valid on Pumo 4
        rc, out, _ = run([*XML, "getled"])
        self.assertEqual(rc, 255)
        self.assertIn("ERROR: command is not supported on the target QEL\n", out)

    def test_xml_login_refused(self):
        rc, out, _ = run(["-r", "127.0.1.7:8443", "-u", "admin", "-p", "pa%ss", "getsysinfo"])
        self.assertEqual(rc, 255)
        self.assertNotIn("QEL Information", out)

    # -- a current controller keeps the current path ----------------------------

    def test_probe_is_silent_where_nothing_answers(self):
        # Nothing listens on 127.0.0.1 here, port 5869 included.
        banner = "KOVADI version 8.1.0\nCopyright (c) the KOVADI authors.\nAll rights reserved.\n"
        self.assertEqual(run_exact(["-r", "127.0.0.1", "version"]), (0, "\n" + banner + "\n", ""))
        # The newer path's own connect still reports each refusal: the first
        # attempt and the one after the pause (sped up), the probe's none.
        refused = "connect failed: Connection refused\n"
        self.assertEqual(run_exact(["-r", "127.0.0.1:1", "-u", "a", "-p", "b", "getsysinfo"], prefix=FASTER),
                         (1, "", refused * 2 + "ERROR: Unable to connect to QEL at specified IP address.\n"))


    def test_newer_controller_takes_the_current_path(self):
        peer = NewerPeer(self.tmp)
        try:
            rc, out, err = run(["-r", "127.0.0.1:%d" % peer.port, "-u", "admin", "-p", "pw", "getsysinfo"])
            self.assertEqual((rc, err), (0, ""), out)
            self.assertIn("newer answer", out)
            with open(peer.journal) as f:
                paths = [json.loads(line)["path"] for line in f if line.strip()]
            self.assertEqual(paths[0], "/cgi-bin/discover")
        finally:
            peer.stop()


if __name__ == "__main__":
    unittest.main()
