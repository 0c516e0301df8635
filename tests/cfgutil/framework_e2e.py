"""The command framework end to end: help and listing, options, scripts,
exit statuses and signals, through lumvek and the framework's test program."""

import os
import re
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cfgtest import BIN, RootCase  # noqa: E402

LUMVEK_COMMANDS = sorted([
    "deviceevt", "prepfileaccess", "inisetdata", "inicopydata", "propgetdata", "propsetdata",
    "addpopalias", "removepopalias", "listpopalias", "addmpialias", "removempialias", "listmpialias",
    "addepialias", "removeepialias", "listepialias", "adddareg", "removedareg", "enablesnmp",
    "disablesnmp", "getsnmpstatus", "enablesnmpsets", "disablesnmpsets", "getsnmpsetsstatus",
    "setsmuxpassword", "settrapstartdelay", "settrapthrottle", "setsmilreqglobalrpl",
    "setsmilreqtyperpl", "setsmilreqsubtyperpl"])
USAGE = "Usage: lumvek command=COMMAND [PARAMETERS...] [OPTIONS...]\n"


class Framework(RootCase):
    def prog(self, *args, **kw):
        return self.run_prog("cfgtest_prog", *args, **kw)

    def test_no_arguments_and_help(self):
        r = self.lumvek()
        self.assertRc(r, 15)
        self.assertIn(USAGE, r.out)
        self.assertIn("OPTIONS:\n  -?                  Display help\n", r.out)
        self.assertTrue(r.out.endswith("running the script, return value is SM_STATUS_CVCMD_SCRIPT_ERROR.\n"))
        r = self.lumvek("-?")
        self.assertRc(r, 0)
        self.assertIn(USAGE, r.out)
        self.assertIn("NOTES:\n", r.out)

    def test_command_list_is_sorted_bytewise(self):
        r = self.lumvek("command=?")
        self.assertRc(r, 0)
        listed = re.findall(r"^  command=(\S+)$", r.out, re.M)
        self.assertEqual(listed, LUMVEK_COMMANDS)
        self.assertIn("\nCOMMANDS:\n", r.out)
        self.assertEqual(self.lumvek("command").out, r.out)

    def test_command_help_layout(self):
        r = self.lumvek("command=setsmilreqsubtyperpl", "-?")
        self.assertRc(r, 0)
        self.assertIn("\nCOMMAND:\n  setsmilreqsubtyperplSets required privilege level for SMIL request subtype\n", r.out)
        self.assertIn("\nPARAMETERS:\n  reqtype=u32         (req.) request type\n", r.out)
        self.assertIn("  privlevel=STRING    (req.) required privilege level or 'default'\n", r.out)
        self.assertIn("\nCOMMENTS:\nRequest subtype parameter can be comma-separated list of values.\n", r.out)
        r = self.lumvek("command=enablesnmp", "-?")
        self.assertIn("  enablesnmp          Enables Corvane SNMP\n\nPARAMETERS:\n  NONE\n", r.out)
        r = self.lumvek("command=inicopydata", "-?")
        self.assertIn("  skipsections=STRING list of sections to skip\n", r.out)
        # A name and type of 19 characters get no space, longer ones 22 spaces.
        r = self.prog("command=echo", "-?")
        self.assertIn("  averylongparameter=STRING" + " " * 22 + "a long name\n", r.out)
        self.assertIn("  thirteenchars=STRINGnineteen\n", r.out)
        self.assertIn("  fourteenchars_=STRING" + " " * 22 + "twenty\n", r.out)
        self.assertIn("  b=STRING            another word\n", r.out)

    def test_unknown_and_case_differing_commands(self):
        for name in ("nosuch", "EnableSnmp"):
            r = self.lumvek("command=" + name)
            self.assertRc(r, 15)
            self.assertTrue(r.out.startswith(f"Error! command {name} not found\n\n"), r.out)
            self.assertIn(USAGE, r.out)

    def test_invalid_parameters_rerun_with_help(self):
        r = self.lumvek("command=settrapthrottle", "valu=1", "value==2")
        self.assertRc(r, 15)
        # Last word first, each as typed; the command's help follows the errors.
        self.assertTrue(r.out.startswith("Error! invalid parameter: value==2\nError! invalid parameter: valu=1\n"
                                         "lumvek: "), r.out)
        self.assertIn("\nCOMMAND:\n  settrapthrottle", r.out)
        self.assertRc(self.lumvek("command=getsnmpstatus", "x=1"), 15)

    def test_a_password_word_is_named_without_its_value(self):
        cases = [
            (self.lumvek, ("command=setsmuxpassword", "password==hunter2"), "password=********"),
            (self.pardic, ("command=setmasteruserpw", "newpw=a", "oldpw==hunter2"), "oldpw=********"),
            (self.pardic, ("command=setmasteruserpw", "NEWPW=hunter2"), "NEWPW=********"),
        ]
        for run, args, shown in cases:
            with self.subTest(args=args):
                r = run(*args)
                self.assertRc(r, 15)
                self.assertTrue(r.out.startswith(f"Error! invalid parameter: {shown}\n"), r.out)
                self.assertNotIn("hunter2", r.out + r.err)

    def test_options_table(self):
        cases = [
            (("-ts", "5"), 15, "Error! invalid timestamp level\n"),
            (("-ts", "0"), 15, "Error! invalid timestamp level\n"),
            (("-ts", "12"), 15, "Error! invalid timestamp level\n"),
            (("-bogus",), 15, "Error! invalid option -bogus\n"),
            (("-outc",), 0, "Hello"),
        ]
        for args, rc, text in cases:
            with self.subTest(args=args):
                r = self.prog("command=hello", *args)
                self.assertRc(r, rc)
                self.assertIn(text, r.out)
        r = self.prog("a=1", "command=hello")
        self.assertRc(r, 15)

    def test_name_lengths(self):
        # A command name of 255 characters is looked up; 256 are refused.
        r = self.prog("command=" + "c" * 255)
        self.assertRc(r, 15)
        self.assertNotIn("length out of range", r.out)
        r = self.prog("command=" + "c" * 256)
        self.assertRc(r, 15)
        self.assertTrue(r.out.startswith("Error! command name length out of range [1...256]\ncfgtest\n"), r.out)
        # Output file names likewise.
        out = self.long_path(255, "out.txt")
        r = self.prog("command=hello", "-outc", out)
        self.assertRc(r, 0)
        self.assertEqual(self.read(out), "Hello from lumvek\n")
        r = self.prog("command=hello", "-outc", self.long_path(256, "out.txt"))
        self.assertRc(r, 15)
        self.assertTrue(r.out.startswith("Error! file name length out of range [1...256]\ncfgtest\n"), r.out)
        self.assertFalse(os.path.exists(self.long_path(256, "out.txt")))

    def test_script_word_needs_a_file_after_it(self):
        r = self.prog("command=hello", "-script")
        self.assertRc(r, 15)
        self.assertTrue(r.out.startswith("Error! invalid option -script\n"), r.out)

    def test_timestamps(self):
        r = self.prog("command=hello", "-ts", "4")
        self.assertRegex(r.out, r"^\[\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4}\] Hello from lumvek\n$")
        for level in ("1", "2", "3"):
            self.assertEqual(self.prog("command=hello", "-ts", level).out, "Hello from lumvek\n")

    def test_redirection(self):
        out, err = self.path("out.txt"), self.path("err.txt")
        r = self.prog("command=echo", "a=1", "b=x y", "-outcX", out, "-erra", err)
        self.assertRc(r, 0)
        self.assertEqual(r.out, "")
        self.assertEqual(self.read(out), "[a=1]\n[b=x y]\n")
        self.prog("command=echo", "a=2", "-outa", out)
        self.assertEqual(self.read(out), "[a=1]\n[b=x y]\n[a=2]\n")
        # A file each option makes is private to the user.
        for option in ("-outc", "-outa", "-errc", "-erra"):
            with self.subTest(option):
                made = self.path("made" + option)
                self.assertRc(self.prog("command=echo", "a=3", option, made), 0)
                self.assertEqual(os.stat(made).st_mode & 0o777, 0o600)
        # An error stream appended to keeps what it had; a new one starts afresh.
        for option, runs in (("-erra", 2), ("-errc", 1)):
            with self.subTest(option):
                errors = self.path("errors" + option)
                for _ in range(2):
                    self.assertRc(self.lumvek("command=settrapthrottle", "value=ten", option, errors), 15)
                self.assertEqual(self.read(errors), "Error! Invalid value\n" * runs)
        r = self.prog("command=hello", "-outc", self.path("missing", "x"))
        self.assertRc(r, 15)
        self.assertIn("Error! unable to open file", r.out)

    def script(self, text, *extra):
        path = self.path("script.txt")
        self.write(path, text)
        return self.prog("-script", path, *extra)

    def test_script_lines(self):
        r = self.script("  # comment\n; another\n\n\tcommand=echo a=\"x # y\" #tail\n"
                        "command=echo a=\\\\\\\"q\ncommand=echo b=last")
        self.assertRc(r, 0)
        self.assertEqual(r.out, "[a=x # y]\n[#tail]\n[a=\\\"q]\n[b=last]\n")

    def test_script_result_reflects_every_failure(self):
        r = self.script("command=status status=3\ncommand=status status=0\n")
        self.assertRc(r, 3)
        r = self.script("command=status status=0\ncommand=status status=0\n")
        self.assertRc(r, 0)
        self.assertRc(self.script("# only a comment\n"), 255)

    def test_script_maxerrors(self):
        r = self.script("command=status status=1\ncommand=status status=0\ncommand=status status=2\n"
                        "command=status status=5\n", "-MAXERRORS", "2")
        self.assertRc(r, 2)
        self.assertNotIn("status 5", r.out)
        self.assertRc(self.prog("-script", self.path("none.txt")), 255)
        # A limit of 1 stops at the first failure; 0, or no number, sets none.
        lines = "command=status status=0\ncommand=status status=3\ncommand=status status=4\n"
        for extra, rc, out in ((("-maxerrors", "1"), 3, "status 0\nstatus 3\n"),
                               (("-maxerrors", "0"), 4, "status 0\nstatus 3\nstatus 4\n"),
                               # a number past 32 bits is a large limit, never a small one
                               (("-maxerrors", "4294967297"), 4, "status 0\nstatus 3\nstatus 4\n"),
                               (("-maxerrors",), 4, "status 0\nstatus 3\nstatus 4\n")):
            with self.subTest(extra=extra):
                r = self.script(lines, *extra)
                self.assertRc(r, rc)
                self.assertEqual(r.out, out)

    def test_overlong_script_line_is_refused_whole(self):
        long_line = "command=echo a=" + "x" * 300
        r = self.script(long_line + "\ncommand=echo b=after\n")
        self.assertRc(r, 15)
        self.assertEqual(r.out, "[b=after]\n")
        self.assertIn("script line 1 is longer than 255 characters", r.err)
        ok_line = "command=echo a=" + "x" * (255 - 15)
        self.assertEqual(self.script(ok_line).out, "[a=" + "x" * 240 + "]\n")
        # 255 characters before the line end, with or without a carriage
        # return, and a last line without any; 256 characters are refused.
        for end in ("\n", "\r\n", ""):
            with self.subTest(end=repr(end)):
                r = self.script(ok_line + end + "command=echo b=next\n" if end else ok_line)
                self.assertRc(r, 0)
                self.assertEqual(r.out, "[a=" + "x" * 240 + "]\n" + ("[b=next]\n" if end else ""))
                r = self.script(ok_line + "y" + end + "command=echo b=next\n" if end else ok_line + "y")
                self.assertRc(r, 15)
                self.assertEqual(r.out, "[b=next]\n" if end else "")
                self.assertEqual(r.err, "Error! script line 1 is longer than 255 characters\n")

    def test_huge_script_line_is_dropped_while_read(self):
        huge = "command=echo a=" + "x" * (8 << 20)
        r = self.script(huge + "\n#" + "c" * 400 + "\ncommand=echo b=after\n")
        self.assertRc(r, 15)
        self.assertEqual(r.out, "[b=after]\n")
        self.assertIn("script line 1 is longer than 255 characters", r.err)
        self.assertNotIn("script line 2", r.err)  # an over-long comment stays a comment
        r = self.script((huge + "\n") * 2 + "command=echo c=never\n", "-maxerrors", "2")
        self.assertRc(r, 15)
        self.assertEqual(r.out, "")

    def test_script_with_a_nul_byte_stops_there(self):
        r = self.script("command=echo a=1\ncommand=echo \0b=2\ncommand=echo c=3\n")
        self.assertRc(r, 15)
        self.assertEqual(r.out, "[a=1]\n")
        self.assertIn("script line 2 holds a NUL byte", r.err)

    def test_script_that_is_no_file_of_text(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        # A FIFO nobody writes opens at once and holds no command.
        self.assertRc(self.prog("-script", fifo), 255)
        self.assertRc(self.prog("-script", self.root), 255)
        r = self.prog("-script", "/dev/zero")
        self.assertRc(r, 15)
        self.assertIn("script line 1 holds a NUL byte", r.err)
        # A terminal nobody types at is read without waiting: a read error.
        master, slave = os.openpty()
        try:
            r = self.prog("-script", os.ttyname(slave))
        finally:
            os.close(master)
            os.close(slave)
        self.assertRc(r, 255)
        self.assertEqual(r.err, "Error! script cannot be read after line 0\n")

    def test_status_with_zero_low_byte_exits_1(self):
        for status, rc in ((256, 1), (258, 2), (512, 1), (-1, 255), (272, 16), (0, 0)):
            with self.subTest(status=status):
                self.assertRc(self.prog("command=status", f"status={status}"), rc)

    def signal_run(self, sig):
        proc = subprocess.Popen([os.path.join(BIN, "cfgtest_prog"), "command=wait"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, env=self.env)
        try:
            self.assertEqual(proc.stdout.readline(), "waiting\n")
            proc.send_signal(sig)
            out, err = proc.communicate(timeout=20)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        return proc.returncode, out, err

    def test_signals_stop_waits_and_run_cleanups_once(self):
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(sig=sig):
                rc, out, err = self.signal_run(sig)
                self.assertEqual(rc, 0, err)
                self.assertEqual(out, "cleanup\nstopped\n")


if __name__ == "__main__":
    unittest.main()
