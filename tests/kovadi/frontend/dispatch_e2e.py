#!/usr/bin/env python3
"""kovadi's local dispatcher end to end, as root against the simulated
controller: command tables by controller kind, help, the interface rule, -d,
the single-instance pid file and the signal handler."""
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kovadi_sim import KOVADI, QELSIM, KovadiTestCase, small_pipe, wait_in_a_write  # noqa: E402

PID_FILE = "/var/run/local_kovadi.pid"
NOTE = ("NOTE: The specified subcommand is not supported in the interface that is \n"
        "currently being used.\n")


class Dispatch(KovadiTestCase):
    """kovadi run here directly: the test owns the pid file."""

    def setUp(self):
        super().setUp()
        if os.path.exists(PID_FILE):
            os.unlink(PID_FILE)

    def run_kovadi(self, *args):
        p = subprocess.run([KOVADI, *args], env=self.env, capture_output=True, text=True, timeout=60)
        return p.returncode, p.stdout, p.stderr

    def listed(self, out):
        return [line.split()[0] for line in out.splitlines() if " -- " in line]

    def test_help_lists_the_rows_of_the_controller_kind(self):
        modular_only_refused = {"sslkeyupload", "usercertupload", "usercertview"}
        never_local = {"arp", "ifconfig", "netstat", "ping", "qeldump"}
        for kind, refused in (("monolithic", set()), ("modular", modular_only_refused)):
            with self.subTest(kind=kind):
                self.seed(kind)
                rc, out, err = self.run_kovadi("help")
                self.assertEqual(rc, 0, err)
                lines = out.splitlines()
                self.assertEqual(lines[0], " ")
                self.assertEqual(lines[-1], " ")
                names = self.listed(out)
                self.assertEqual(names[0], "help")
                self.assertIn(" help [subcommand]      -- display usage summary for a subcommand", lines)
                self.assertIn(" getconfig              -- display QEL configuration properties", lines)
                self.assertFalse(never_local & set(names))
                self.assertFalse(refused & set(names))
                if not refused:
                    self.assertTrue(modular_only_refused <= set(names))
                self.assertNotIn("vmkey", names)

    def test_the_middleware_chooses_the_pass_through_table(self):
        pass_through = {"getled", "getversion", "sslencryptionstrength", "sslresetcfg"}
        rc, out, err = self.run_kovadi("help")
        self.assertEqual(rc, 0, err)
        self.assertFalse(pass_through & set(self.listed(out)))
        self.qelsim("set", "kcspt.middleware", "01")
        for kind, modular_refused in (("monolithic", False), ("modular", True)):
            with self.subTest(kind=kind):
                self.seed(kind)
                rc, out, err = self.run_kovadi("help")
                self.assertEqual(rc, 0, err)
                names = self.listed(out)
                self.assertTrue(pass_through <= set(names), names)
                self.assertEqual("getlqmversion" in names, not modular_refused)
                self.assertIn("getconfig", names)
        log = subprocess.run([QELSIM, "log"], env=self.env, capture_output=True, text=True).stdout
        self.assertIn("req=30/d2 03 02", log)
        # getled goes to the controller's command line, which does not know it here.
        rc, out, err = self.run_kovadi("getled")
        self.assertEqual(rc, 0, err)
        self.assertIn("The current firmware version does not support this sub command.", err)

    def test_help_through_the_table_exits_1(self):
        rc, out, err = self.run_kovadi("HELP")
        self.assertEqual(rc, 1)
        self.assertIn("getconfig", self.listed(out))
        rc, out, err = self.run_kovadi("help", "getconfig")
        self.assertEqual(rc, 1)
        self.assertIn("getconfig", out)
        self.assertNotIn("NOTE", out)
        # The help of a row this interface refuses ends with the NOTE between empty lines.
        rc, out, err = self.run_kovadi("help", "arp")
        self.assertEqual((rc, err), (1, ""))
        self.assertTrue(out.startswith("arp -- "), out)
        self.assertTrue(out.endswith("\n\n" + NOTE + "\n"), out)
        rc, out, err = self.run_kovadi("help", "GetConfig")
        self.assertEqual(rc, 1)
        self.assertIn("ERROR: Invalid subcommand specified.", err)
        rc, out, err = self.run_kovadi("help", "getconfig", "extra")
        self.assertEqual(rc, 1)
        self.assertIn("ERROR: Invalid syntax. Too many options specified.", err)

    def test_vmkey_lives_in_the_internal_table(self):
        rc, out, err = self.run_kovadi("help", "vmkey")
        self.assertEqual(rc, 0, err)
        self.assertIn("vmkey", out)
        rc, out, err = self.run_kovadi("-d", "help", "vmkey")
        self.assertEqual(rc, 1)
        self.assertIn("ERROR: Invalid subcommand specified.", err)
        # More words than the help word and vmkey: the help row, which refuses them.
        rc, out, err = self.run_kovadi("help", "vmkey", "extra")
        self.assertEqual((rc, out, err), (1, "", "ERROR: Invalid syntax. Too many options specified.\n"))

    def test_refusals_and_syntax(self):
        rc, out, err = self.run_kovadi("arp")
        self.assertEqual(rc, 11)
        self.assertEqual(out, NOTE + "\n")
        self.seed("modular")
        rc, out, err = self.run_kovadi("usercertview")
        self.assertEqual(rc, 11)
        self.assertEqual(out, NOTE + "\n")
        rc, out, err = self.run_kovadi("-d")
        self.assertEqual(rc, 2)
        self.assertIn("ERROR: Invalid subcommand specified.", err)
        rc, out, err = self.run_kovadi("nosuchcommand")
        self.assertEqual(rc, 2)
        self.assertIn("ERROR: Invalid subcommand specified.", err)

    def test_the_note_is_for_a_refused_subcommand_only(self):
        # A handler's 11 is about an option, group or object of a subcommand
        # this kind runs: its own message, no NOTE.
        option = "ERROR: The specified option is not supported with the interface being used.\n"
        pumo = "ERROR: This option is not supported on this type of PUMO.\n"
        cases = {
            "monolithic": [
                (("arp",), 11, NOTE + "\n", ""),
                (("getconfig", "-g", "cfgSerial", "-o", "cfgSerialBaudRate"), 0, "115200\n", ""),
            ],
            "modular": [
                (("arp",), 11, NOTE + "\n", ""),
                (("usercertview",), 11, NOTE + "\n", ""),
                (("getconfig", "-g", "cfgSerial", "-o", "cfgSerialBaudRate"), 11, "", option),
                # A group this kind does not serve: 11 without a word.
                (("getconfig", "-g", "cfgIpmiSerial"), 11, "", ""),
                (("config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "57600"), 11, "", pumo),
                (("config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "-c", "57600"), 11, "", pumo),
                (("getconfig", "-g", "cfgSerial", "-o", "cfgSerialSshEnable"), 0, "1\n", ""),
            ],
        }
        for kind, rows in cases.items():
            self.seed(kind)
            for args, code, out, err in rows:
                with self.subTest(kind=kind, args=args):
                    self.assertEqual(self.run_kovadi(*args), (code, out, err))

    def test_a_successful_run_traces_no_error(self):
        rc, out, err = self.run_kovadi("-d", "getsvctag")
        self.assertEqual((rc, err), (0, ""))
        lines = out.splitlines()
        self.assertEqual([line for line in lines if "ERROR" in line], [])
        self.assertEqual(len([line for line in lines
                              if re.fullmatch(r"\d{8} DEBUG: qelipmi\.cpp \[\d+\]: QelIpmiInit succeeded", line)]), 1,
                         lines)

    def test_pid_file_names_this_run(self):
        # Each case: what stands at the pid file before the run, the run's
        # code and standard error. The file is replaced by one of mode 0644
        # (under umask 0 too) that holds the run's id; a link there is not
        # followed, and what it names is not made.
        target = os.path.join(self.tmp, "target")
        cases = (
            ("absent", 0, ""),
            ("old file", 0, ""),
            ("dangling link", 2, "ERROR: Unable to perform the requested operation\n"),
        )
        for case, code, err in cases:
            with self.subTest(case=case):
                if os.path.lexists(PID_FILE):
                    os.unlink(PID_FILE)
                if case == "old file":
                    with open(PID_FILE, "w") as f:
                        f.write("123456789012345")
                elif case == "dangling link":
                    os.symlink(target, PID_FILE)
                p = subprocess.Popen([KOVADI, "help"], env=self.env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, preexec_fn=lambda: os.umask(0))
                out, got_err = p.communicate(timeout=60)
                self.assertEqual((p.returncode, got_err), (code, err))
                self.assertFalse(os.path.lexists(target))
                if code == 0:
                    st = os.lstat(PID_FILE)
                    self.assertTrue(stat.S_ISREG(st.st_mode))
                    self.assertEqual(stat.S_IMODE(st.st_mode), 0o644)
                    with open(PID_FILE) as f:
                        self.assertEqual(f.read(), str(p.pid))
        os.unlink(PID_FILE)

    def test_only_a_live_kovadi_blocks_a_run(self):
        other = subprocess.Popen(["sleep", "30"])
        fake_dir = os.path.join(self.tmp, "bin")
        os.makedirs(fake_dir)
        fake = os.path.join(fake_dir, "kovadi")
        shutil.copy(shutil.which("sleep"), fake)
        live = subprocess.Popen([fake, "30"])
        # "self": the id of the run itself (the shell that writes it becomes
        # kovadi), left by an earlier run whose id came round again.
        blocked = "\nOne Instance of Local KOVADI is already executing. Exiting the current session.\n\n"
        rows = (("", 0), ("garbage", 0), (str(other.pid), 0), ("999999999", 0), ("self", 0), (str(live.pid), 1))
        try:
            for content, code in rows:
                with self.subTest(content=content):
                    p = subprocess.run(
                        ["sh", "-c", 'c=$1; [ "$c" = self ] && c=$$; printf %s "$c" >"$2"; exec "$3" help',
                         "sh", content, PID_FILE, KOVADI],
                        env=self.env, capture_output=True, text=True, timeout=60)
                    self.assertEqual(p.returncode, code, p.stderr)
                    if code == 0:
                        self.assertIn("getconfig", self.listed(p.stdout))
                    else:
                        self.assertEqual(p.stdout, blocked)
        finally:
            for p in (other, live):
                p.kill()
                p.wait()

    def test_signals_only_leave_a_trace_line(self):
        # A pipe smaller than the traced output holds kovadi in a write while
        # the signal arrives; then the pipe is drained and the run goes on.
        r, w = small_pipe(4096)
        proc = subprocess.Popen([KOVADI, "-d", "help"], env=self.env, stdout=w, stderr=subprocess.DEVNULL)
        os.close(w)
        wait_in_a_write(self, proc, r, limit=20)
        proc.send_signal(signal.SIGINT)
        time.sleep(0.2)
        out = b""
        while chunk := os.read(r, 65536):
            out += chunk
        os.close(r)
        self.assertEqual(proc.wait(timeout=30), 1)  # -d help runs help through the table
        self.assertIn(b"KovadiControlHandler(2) called", out)

    def test_a_closed_output_ends_the_run(self):
        p = subprocess.run(["sh", "-c", '"$0" -d help | head -n 1 >/dev/null', KOVADI], env=self.env, timeout=30)
        self.assertEqual(p.returncode, 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
