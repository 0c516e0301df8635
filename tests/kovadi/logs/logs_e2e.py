#!/usr/bin/env python3
"""The log subcommands end to end: the built kovadi, as root, against the
simulated controller: every option and paging form of getsel, getqellog and
gettracelog, the clears, and the core dump and crash screen actions."""
import os
import pty
import select
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kovadi_sim import KovadiTestCase, sel_entry, wrapped  # noqa: E402

RULE = "-" * 79
BASE_TIME = 1700000000  # 11/14/2023 22:13:20 UTC
SYNTAX = "ERROR: The syntax of the command specified is not correct.\n"
NO_OPTIONS = "ERROR: Invalid syntax. The specified subcommand does not require any options.\n"
HOT = "The temperature is greater than the upper critical threshold."


def display(stamp):
    return time.strftime("%m/%d/%Y %H:%M:%S", time.gmtime(stamp))


class Logs(KovadiTestCase):
    def setUp(self):
        super().setUp()
        # The tests fill the SEL themselves: the seeded records go first.
        self.qelsim("sel", "clear")

    def kovadi(self, *args):
        return super().kovadi(*args, timeout=300, stdin=subprocess.DEVNULL)

    def load_sel(self, count):
        path = os.path.join(self.tmp, "sel.bin")
        with open(path, "wb") as f:
            for i in range(count):
                f.write(sel_entry(BASE_TIME + i))
        self.qelsim("sel", "load", path)

    def set_log(self, n, text):
        self.qelsim("set", "log.%d" % n, text.encode().hex())

    def one_line(self, i):
        return "%s system Critical %s" % (display(BASE_TIME + i - 1), HOT)

    def raw(self, i):
        return " ".join("0x%02x" % b for b in struct.pack("<H", i) + sel_entry(BASE_TIME + i - 1)[2:])

    def test_options_on_a_ten_record_sel(self):
        self.load_sel(10)
        labelled_1 = ["Record:      1", "Date/Time:   " + display(BASE_TIME), "Source:      system",
                      "Severity:    Critical", "Description: " + HOT, RULE]
        cases = [
            (["getsel", "-s", "2", "-c", "100", "-o"], 0, [self.one_line(i) for i in range(2, 11)], ""),
            (["getsel", "--start", "9", "--count", "1", "-o"], 0, [self.one_line(9)], ""),
            (["getsel", "-s", "11"], 1, [], "ERROR: Starting record specified exceeds number of records available.\n"),
            (["getsel", "-c", "0"], 2, [], "ERROR: The number of records to display must be greater than zero.\n"),
            (["getsel", "-s", "0"], 2, [], "ERROR: The starting record must be greater than zero.\n"),
            (["getsel", "-i"], 0, ["Total Records: 10"], ""),
            (["getsel", "-i", "-A"], 0, ["10"], ""),
            (["getsel", "-i", "-o"], 2, [], SYNTAX),
            (["getsel", "-i", "-s", "1"], 2, [], SYNTAX),
            (["getsel", "-i", "--more"], 2, [], SYNTAX),
            (["getsel", "-x"], 2, [], SYNTAX),
            (["getsel", "extra"], 2, [], SYNTAX),
            (["getsel", "-c", "1"], 0, labelled_1, ""),
            (["getsel", "-c", "1", "-A"], 0, [display(BASE_TIME), "system", "Critical", HOT, RULE], ""),
            (["getsel", "-c", "1", "-E"], 0, labelled_1[:4] + ["Log Data:    " + self.raw(1)] + labelled_1[4:], ""),
            (["getsel", "-c", "2", "-o", "-E"], 0, [self.one_line(1), self.raw(1), self.one_line(2), self.raw(2)], ""),
            (["getsel", "-R", "-s", "9"], 0, [self.raw(9), self.raw(10)], ""),
            (["getqellog", "-E"], 2, [], "ERROR: The -E option is not valid for the specified log.\n"),
            (["gettracelog", "-R"], 2, [], "ERROR: The -R option is not valid for the specified log.\n"),
        ]
        for args, code, lines, err in cases:
            rc, out, stderr = self.kovadi(*args)
            self.assertEqual((rc, out.splitlines(), stderr), (code, lines, err), args)

    def test_records_without_a_time_stamp_show_not_applicable_in_every_layout(self):
        # Types 0xE0 and above carry OEM bytes where other records have
        # their time stamp.
        path = os.path.join(self.tmp, "sel.bin")
        oem = [struct.pack("<HB", 0, kind) + bytes(range(1, 14)) for kind in (0xE0, 0xFF)]
        with open(path, "wb") as f:
            f.write(oem[0] + sel_entry(BASE_TIME) + oem[1])
        self.qelsim("sel", "load", path)
        raw = ["0x01 0x00 0xe0 " + " ".join("0x%02x" % b for b in range(1, 14)),
               " ".join("0x%02x" % b for b in struct.pack("<H", 2) + sel_entry(BASE_TIME)[2:]),
               "0x03 0x00 0xff " + " ".join("0x%02x" % b for b in range(1, 14))]
        when = ["Not Applicable", display(BASE_TIME), "Not Applicable"]
        what = [("Ok", "This is an OEM record."), ("Critical", HOT), ("Ok", "This is an OEM record.")]
        labelled, labelled_raw, bare, one, one_raw = [], [], [], [], []
        for n in range(3):
            severity, text = what[n]
            head = ["Record:      %d" % (n + 1), "Date/Time:   " + when[n], "Source:      system",
                    "Severity:    " + severity]
            tail = ["Description: " + text, RULE]
            labelled += head + tail
            labelled_raw += head + ["Log Data:    " + raw[n]] + tail
            bare += [when[n], "system", severity, text, RULE]
            one.append("%s system %s %s" % (when[n], severity, text))
            one_raw += [one[-1], raw[n]]
        for args, lines in ((["getsel"], labelled), (["getsel", "-E"], labelled_raw), (["getsel", "-A"], bare),
                            (["getsel", "-o"], one), (["getsel", "-o", "-E"], one_raw)):
            self.assertEqual(self.kovadi(*args), (0, "".join(l + "\n" for l in lines), ""), args)

    def test_sel_of_two_thousand_records_reads_whole_in_every_paging_form(self):
        self.load_sel(2000)
        expected = [self.one_line(i) for i in range(1, 2001)]
        rc, out, err = self.kovadi("getsel", "-o")
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), expected)
        # Windows of -s and -c, the last one running past the end.
        got = []
        for start in range(1, 2001, 300):
            rc, out, err = self.kovadi("getsel", "-o", "-s", str(start), "-c", "300")
            self.assertEqual(rc, 0, err)
            got += out.splitlines()
        self.assertEqual(got, expected)
        # A screen at a time: every prompt answered with a key other than q.
        lines, prompts, rc = self.paged(["getsel", "-o", "--more"], " ")
        self.assertEqual(rc, 0)
        self.assertEqual(lines, expected)
        # The last screen is full too: its prompt follows the last record.
        self.assertEqual(prompts, 100)

    def paged(self, args, key):
        """Runs kovadi with its standard input on a terminal; answers each
        "[more]" with `key`. The printed lines (prompts erased), the prompt
        count and the exit code."""
        master, slave = pty.openpty()
        p = subprocess.Popen(wrapped(*args), env=self.env, stdin=slave, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        os.close(slave)
        data = b""
        prompts = 0
        eraser = b"\r" + b" " * 77 + b"\r"
        deadline = time.monotonic() + 300
        while time.monotonic() < deadline:
            ready, _, _ = select.select([p.stdout], [], [], 5)
            if not ready:
                continue
            chunk = os.read(p.stdout.fileno(), 65536)
            if not chunk:
                break
            data += chunk
            while data.endswith(b"[more]") and data.count(b"[more]") > prompts:
                prompts += 1
                os.write(master, key.encode())
                break
        p.wait(timeout=60)
        p.stdout.close()
        p.stderr.close()
        os.close(master)
        text = data.replace(b"[more]" + eraser, b"").decode()
        return text.splitlines(), prompts, p.returncode

    def test_more_stops_at_q_after_the_first_screen(self):
        self.load_sel(50)
        lines, prompts, rc = self.paged(["getsel", "--more"], "q")
        self.assertEqual((rc, prompts), (0, 1))
        # Five counted lines a record: the prompt follows the fourth.
        self.assertEqual(len(lines), 4 * 6)
        self.assertEqual(lines[-6], "Record:      4")
        # Raw records never bring up the prompt.
        lines, prompts, rc = self.paged(["getsel", "-R", "--more"], "q")
        self.assertEqual((rc, prompts, len(lines)), (0, 0, 50))
        # Without a terminal, end of input stops the reader at the first prompt.
        rc, out, _ = self.kovadi("getsel", "--more", "-A")
        self.assertEqual(rc, 0)
        self.assertEqual(len(out.split("[more]")), 2)

    def test_clrsel_empties_the_sel(self):
        self.load_sel(3)
        self.assertEqual(self.kovadi("clrsel", "-x"), (2, "", NO_OPTIONS))
        self.assertEqual(self.kovadi("clrsel"), (0, "The SEL was cleared successfully\n", ""))
        self.assertEqual(self.kovadi("getsel", "-i", "-A"), (0, "0\n", ""))
        self.assertEqual(self.kovadi("getsel"), (0, "There are no records available to display.\n", ""))
        rc, _, err = self.kovadi("getsel", "-s", "1")
        self.assertEqual((rc, err), (1, "ERROR: Starting record specified exceeds number of records available.\n"))

    def test_controller_and_trace_logs_in_their_screens(self):
        self.set_log(1, "Jan  5 10:00:00 host kernel: 2009 Link up\n"
                        "Jan  5 10:00:01 host kernel: 1970 Early %s %n\n")
        self.set_log(3, "Feb  1 01:02:03 host app: 2010 trace here\n")
        rc, out, err = self.kovadi("getqellog")
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), [
            "Record:      1", "Date/Time:   Jan  5 10:00:00", "Source:      kernel", "Description: Link up", RULE,
            "Record:      2", "Date/Time:   System Boot 10:00:01", "Source:      kernel",
            "Description: Early %s %n", RULE])
        self.assertEqual(self.kovadi("getqellog", "-o", "-s", "2"),
                         (0, "System Boot 10:00:01 kernel Early %s %n\n", ""))
        self.assertEqual(self.kovadi("getqellog", "-A", "-c", "1"),
                         (0, "Jan  5 10:00:00\nkernel\nLink up\n%s\n" % RULE, ""))
        self.assertEqual(self.kovadi("gettracelog", "-o"), (0, "Feb  1 01:02:03 app 2010 trace here\n", ""))
        self.assertEqual(self.kovadi("gettracelog", "-i"), (0, "Total Records: 1\n", ""))

    def test_clrqellog_clears_once_and_reports_a_refusal_on_stdout(self):
        self.assertEqual(self.kovadi("clrqellog"), (0, "The QEL log was cleared successfully\n", ""))
        self.assertEqual(self.journal(), ["action clear-log index 0"])
        self.assertEqual(self.kovadi("getqellog", "-i", "-A"), (0, "0\n", ""))
        self.assertEqual(self.kovadi("clrqellog", "now"), (2, "", NO_OPTIONS))
        self.qelsim("set", "actions.refuse", "d5")
        rc, out, _ = self.kovadi("clrqellog")
        self.assertEqual(rc, 2)
        self.assertIn("Unable to clear the QEL log. \nPossible reason may be that Local Configuration using "
                      "KOVADI is disabled.\n", out)
        self.assertEqual(self.journal(), ["action clear-log index 0"])

    def test_coredump_and_its_actions(self):
        self.assertEqual(self.kovadi("coredump"), (0, "core: stand-in controller core dump\n\n", ""))
        self.assertEqual(self.kovadi("coredump", "-x"), (2, "", NO_OPTIONS))
        self.assertEqual(self.kovadi("coredumpdelete"), (0, "Coredump request completed successfully\n", ""))
        self.assertEqual(self.kovadi("coredump"), (0, "There is no coredump currently available.\n", ""))
        self.assertEqual(self.kovadi("clearasrscreen"), (0, "ASR request completed successfully\n", ""))
        self.assertEqual(self.kovadi("clearasrscreen", "1"), (2, "", NO_OPTIONS))
        self.assertEqual(self.journal(), ["action clear-coredump index 0", "action clear-asr-screen index 0"])
        self.qelsim("set", "actions.refuse", "d5")
        for word in ("coredumpdelete", "clearasrscreen"):
            rc, out, err = self.kovadi(word)
            self.assertEqual(rc, 1, word)
            self.assertIn("ERROR: Unable to perform requested operation. \n", err)
        self.assertEqual(len(self.journal()), 2)

    def test_help_texts(self):
        rc, out, _ = self.kovadi("help", "getsel")
        self.assertIn("getsel -- display records from the System Event Log (SEL)\n", out)
        self.assertIn(" kovadi getsel [-s <start>] [-c <count>] [-A] [-o] [-E] [-R] [--more]\n", out)
        self.assertIn(" -R : display only RAW SEL data for each record\n", out)
        rc, out, _ = self.kovadi("help", "gettracelog")
        self.assertIn(" kovadi gettracelog [-s <start>] [-c <count>] [--more] [-A] [-o]\n", out)
        self.assertNotIn(" -E :", out)
        rc, out, _ = self.kovadi("help", "clearasrscreen")
        self.assertEqual(out, "clearasrscreen -- clear the last ASR (crash) screen\n\nUsage:\n\nkovadi clearasrscreen\n\n")


if __name__ == "__main__":
    unittest.main()
