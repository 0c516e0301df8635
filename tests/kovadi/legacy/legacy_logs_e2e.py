#!/usr/bin/env python3
"""Log and dump commands of kovadi -r against the older SPCMP peer, end to
end: logs read in many pieces arrive whole (lines and bytes against the
peer's own records), paging at "[more]" in a pty, continuation faults end
with an error. Runs in namespaces of its own (port 5869 is fixed)."""
import json
import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from legacy_engine_e2e import KOVADI, PEERS, Peer  # noqa: E402

sys.path.insert(0, os.path.join(PEERS, "legacy"))
import logcert_wire as wire  # noqa: E402

HOST = ["-r", "127.0.1.8", "-u", "root", "-p", "calvin"]
BANNER = "\n/*******************************************************************\n*   %s\n" \
         "********************************************************************/\n"


def run(args):
    """kovadi's exit code and output as written (carriage returns kept)."""
    p = subprocess.run([KOVADI, *args], capture_output=True, timeout=60, stdin=subprocess.DEVNULL)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


def run_pty(args, keys):
    """kovadi with a pty as its terminal; each key is typed at a "[more]"."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(KOVADI, [KOVADI, *args])
    out, keys, answered = b"", list(keys), 0
    while True:
        ready, _, _ = select.select([fd], [], [], 30)
        if not ready:
            os.kill(pid, 9)
            break
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
        if keys and out.count(b"[more]") > answered:
            os.write(fd, keys.pop(0).encode())
            answered += 1
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return os.waitstatus_to_exitcode(status), out.decode("latin-1").replace("\r\n", "\n")


class Logs(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.peer = None

    def tearDown(self):
        self.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def stop(self):
        if self.peer:
            self.peer.stop()
            self.peer.proc.stdout.close()
            self.peer = None

    def start(self, **settings):
        self.stop()
        objects = os.path.join(self.tmp, "objects.json")
        with open(objects, "w") as f:
            json.dump({k.replace("_", "."): v for k, v in settings.items()}, f)
        self.peer = Peer(self.tmp, ("legacy", "spcmp_controller.py"), "--host", "127.0.1.8", "--ports", "5869",
                         "--objects", objects)

    def check_cases(self, cases):
        """Rows of (peer settings, words, exit code, text in the output)."""
        for settings, words, code, text in cases:
            with self.subTest(words=words, settings=settings):
                self.start(**settings)
                rc, out, err = run([*HOST, *words])
                self.assertEqual(rc, code, out + err)
                self.assertIn(text, out + err)

    def lines(self, prefix):
        return [e["line"] for e in self.peer.entries() if e.get("event") == "cmd" and e["line"].startswith(prefix)]

    def test_qel_log_in_many_pieces_arrives_whole(self):
        self.start(logs_qel="130")
        rc, out, err = run([*HOST, "getqellog", "-v"])
        self.assertEqual(rc, 0, err)
        records = "".join(wire.qel_record(i) for i in range(130))
        self.assertEqual(out, records + "NEXTRECORD=0x00000000\r\n130 records returned.\r\n")
        self.assertEqual(out.count("\r\n"), 132)
        asked = self.lines("getpumolog")
        self.assertGreater(len(asked), 2)
        self.assertEqual(asked[0], "getpumolog  -R -s 0x0 -c 0 -v")
        rc, out, _ = run([*HOST, "getqellog", "-c", "5", "-s", "0x10", "-A"])
        self.assertEqual(rc, 0)
        self.assertEqual(out, "".join(wire.qel_record(i) for i in range(16, 21)))
        self.assertEqual(self.lines("getpumolog")[-1], "getpumolog  -R  -A -s 0x10 -c 5 -v")
        rc, out, _ = run([*HOST, "getqellog", "-V", "-c", "0x3"])
        self.assertEqual(rc, 0)
        self.assertEqual(out, "nRecs=0, startrec=0, noHeaders=0, bufSz=4096 \r\n" +
                         "".join(wire.qel_record(i) for i in range(3)) +
                         "NEXTRECORD=0x00000003\r\n3 records returned.\r\n")

    def test_empty_qel_log_answers_the_trailer_alone(self):
        # An answer of exactly the 55-byte trailer holds no records and is whole.
        self.start(logs_qel="0")
        rc, out, err = run([*HOST, "getqellog", "-v"])
        self.assertEqual((rc, out, err), (0, "NEXTRECORD=0x00000000\r\n0 records returned.\r\n", ""))

    def test_qel_log_refusals_and_faults(self):
        cases = [
            # settings, words, exit code, text
            ({}, ["getqellog", "-c", "0"], 255, "kovadi getqellog: ERROR: Invalid record count [-c], must be >= 1\n"),
            ({}, ["getqellog", "-c", "-2"], 255, "Invalid record count [-c], must be >= 1"),
            ({}, ["getqellog", "-c", "2147483648"], 255, "Invalid record count [-c], must be >= 1"),
            ({}, ["getqellog", "-c", "2147483647"], 0, "QEL log entry 129: power supply 1 sensor warning\r\n"),
            ({}, ["getqellog", "-c", "1"], 0, "QEL log entry 0: power supply 0 sensor warning\r\n"),
            ({}, ["getqellog", "-i", "-A"], 255, "kovadi getqellog: ERROR: INVALID ARGUMENT\n"),
            ({}, ["getqellog", "-i"], 0, "Total Records: 130\n"),
            ({}, ["getqellog", "-x"], 255, "illegal option -- x"),
            ({"logs_fault": "qel-repeat"}, ["getqellog"], 255, "ERROR: the QEL repeated record 0x5"),
            ({"logs_fault": "qel-short"}, ["getqellog"], 255, "ERROR: the QEL log answer has no record trailer"),
        ]
        self.check_cases(cases)

    def test_record_counts_beyond_what_was_asked(self):
        # Each answer claims 2147483647 records: the totals are added in a wide type.
        self.start(logs_qel="130", logs_fault="qel-overcount")
        rc, out, err = run([*HOST, "getqellog", "-v"])
        self.assertEqual(rc, 0, err)
        pieces = len(self.lines("getpumolog"))
        self.assertGreater(pieces, 1)
        self.assertEqual(out, "".join(wire.qel_record(i) for i in range(130)) + "NEXTRECORD=0x00000000\r\n" +
                         "%d records returned.\r\n" % (pieces * wire.OVERCOUNT))
        # More than a count asked for is refused after the first answer is shown.
        for words, asked in ((["getqellog", "-c", "5"], 5), (["getqellog", "-c", "0x7fffffff", "-m"], 24)):
            with self.subTest(words=words):
                self.start(logs_qel="130", logs_fault="qel-overcount")
                rc, out, err = run([*HOST, *words])
                self.assertEqual((rc, err), (255, ""))
                self.assertEqual(out, "".join(wire.qel_record(i) for i in range(asked)) +
                                 "kovadi getqellog: ERROR: the QEL returned 2147483647 records, "
                                 "%d were asked for\n" % asked)
                self.assertEqual(len(self.lines("getpumolog")), 1)
        # getsel: more than remained ends the listing, whatever the skip.
        self.start(logs_sel="130", logs_fault="sel-overcount")
        rc, out, err = run([*HOST, "getsel", "-s", "100", "-v"])
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, "".join(wire.sel_record(i) for i in range(100, 130)) + "2147483647 records returned.\r\n")
        self.assertEqual(self.lines("getsel"), ["getsel -i", "getsel -s 100 -c 30 -v"])

    def test_clear_log(self):
        self.start()
        rc, out, _ = run([*HOST, "clrqellog"])
        self.assertEqual((rc, out), (0, "QEL log cleared\n"))
        self.assertEqual(self.lines("clearpumolog"), ["clearpumolog  -R "])
        rc, out, _ = run([*HOST, "getqellog", "-i"])
        self.assertEqual((rc, out), (0, "Total Records: 0\n"))
        rc, out, _ = run([*HOST, "clrqellog", "all"])
        self.assertEqual(rc, 255)
        self.assertIn("does not accept options", out)

    def test_sel_in_many_pieces_arrives_whole(self):
        self.start(logs_sel="130")
        rc, out, err = run([*HOST, "getsel", "-v"])
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, "".join(wire.sel_record(i) for i in range(130)) + "130 records returned.\r\n")
        asked = self.lines("getsel")
        self.assertEqual(asked[:2], ["getsel -i", "getsel -s 0 -c 130 -v"])
        self.assertGreater(len(asked), 3)
        rc, out, _ = run([*HOST, "getsel", "-c", "5", "-s", "3", "-E"])
        self.assertEqual(rc, 0)
        self.assertEqual(out, "".join(wire.sel_record(i, True) for i in range(3, 8)))
        self.assertEqual(self.lines("getsel")[-1], "getsel  -E -s 3 -c 5 -v")

    def test_sel_refusals_and_faults(self):
        cases = [
            ({"logs_sel": "0"}, ["getsel"], 0, "No SEL records to display\n"),
            ({"logs_sel": "130"}, ["getsel", "-s", "130"], 255,
             "kovadi getsel: ERROR: number of records specified to skip invalid\n"),
            ({}, ["getsel", "-c", "0"], 255, "Invalid record count [-c], must be >= 1"),
            ({}, ["getsel", "-i", "-v"], 255, "INVALID ARGUMENT"),
            ({"logs_sel": "7"}, ["getsel", "-i"], 0, "Total SEL Records: 7\n"),
            ({"logs_sel": "2"}, ["getsel", "-d", "5"], 0, "NOTE: -d option is no longer valid\n"),
            ({"logs_fault": "sel-zero"}, ["getsel"], 255, "ERROR: the QEL returned no SEL records from 0"),
        ]
        self.check_cases(cases)

    def test_paging_at_more(self):
        self.start(logs_sel="40")
        rc, out = run_pty([*HOST, "getsel", "-m", "-E"], ["q"])
        self.assertEqual(rc, 0, out)
        self.assertEqual(out, "".join(wire.sel_record(i, True) for i in range(12)) + "[more]\r       ")
        self.assertEqual(self.lines("getsel")[-1], "getsel  -E -s 0 -c 12 -v")
        rc, out = run_pty([*HOST, "getsel", "-m"], [" "])
        self.assertEqual(rc, 0, out)
        self.assertEqual(out, "".join(wire.sel_record(i) for i in range(24)) + "[more]\r" +
                         "".join(wire.sel_record(i) for i in range(24, 40)))
        self.start(logs_qel="30")
        rc, out = run_pty([*HOST, "getqellog", "-m"], ["x"])
        self.assertEqual(rc, 0, out)
        records = "".join(wire.qel_record(i) for i in range(30))  # the pty's "\r\r\n" reads back as "\r\n"
        self.assertEqual(out, records[:records.index("00024 ")] + "[more]\r" + records[records.index("00024 "):])
        self.assertEqual(self.lines("getpumolog"),
                         ["getpumolog  -R -s 0x0 -c 24 -v", "getpumolog  -R -s 0x18 -c 24 -v"])
        self.start(logs_trace="60")
        text = wire.trace_text(60).splitlines(True)
        rc, out = run_pty([*HOST, "gettracelog", "-m"], [" ", " "])
        self.assertEqual(rc, 0, out)
        self.assertEqual(out, "".join(text[:24]) + "[more]\r" + "".join(text[24:48]) + "[more]\r" +
                         "".join(text[48:]))
        rc, out = run_pty([*HOST, "gettracelog", "-m"], ["Q"])
        self.assertEqual(out, "".join(text[:24]) + "[more]\r       ")

    def test_trace_log_in_many_pieces_arrives_whole(self):
        self.start(logs_trace="400")
        text = wire.trace_text(400)
        self.assertGreater(len(text), 3 * wire.PIECE)
        self.assertNotEqual(text[wire.PIECE - 1], "\n")  # the first piece ends inside a line
        rc, out, err = run([*HOST, "gettracelog"])
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, text)
        asked = self.lines("readsyslog")
        self.assertEqual(asked[0], "readsyslog -R 0x0 4000")
        self.assertGreater(len(asked), 3)
        rc, out, _ = run([*HOST, "gettracelog", "-i"])
        self.assertEqual((rc, out), (0, "\r\nTotal Records: 400\r\n"))
        rc, out, _ = run([*HOST, "gettracelog", "-i", "-m"])
        self.assertEqual(rc, 255)
        self.assertIn("kovadi gettracelog: ERROR: INVALID ARGUMENT\n", out)
        self.start(logs_fault="trace-fail")
        rc, out, _ = run([*HOST, "gettracelog"])
        self.assertEqual(rc, 5, out)
        self.assertIn("Firmware: trace log read failed", out)

    def test_coredump_in_pieces_arrives_whole(self):
        self.start(logs_core="4000")
        rc, out, err = run([*HOST, "coredump"])
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, wire.core_text(4000))
        self.assertEqual(self.lines("coredump"), ["coredump  0x0 ", "coredump  0x5dc ", "coredump  0xbb8 "])
        self.start(logs_core="0")
        rc, out, _ = run([*HOST, "coredump"])
        self.assertEqual((rc, out), (0, "No coredump available\n"))
        self.start(logs_fault="core-repeat")
        rc, out, _ = run([*HOST, "coredump"])
        self.assertEqual(rc, 255)
        self.assertIn("ERROR: the QEL repeated coredump offset 0x40", out)

    def test_qeldump_sections(self):
        self.start()
        rc, out, err = run([*HOST, "qeldump"])
        self.assertEqual(rc, 0, err)
        expected = BANNER % "\n*   qeldump command\n*"
        for name in ("getsysinfo", "coredump", "memmap", "netstat", "getssninfo", "getp3sensors"):
            expected += BANNER % name + wire.DUMP[name]
        self.assertEqual(out, expected)  # a Pumo 3: six sections
        # -f saves the same dump to a file of the user's only.
        path = os.path.join(self.tmp, "dump")
        rc, saved, err = run([*HOST, "qeldump", "-f", path])
        self.assertEqual(rc, 0, saved + err)
        with open(path) as f:
            self.assertEqual(f.read(), expected)
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o600)


if __name__ == "__main__":
    unittest.main()
