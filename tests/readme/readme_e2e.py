#!/usr/bin/env python3
"""The README's examples, taken from README.md and run as written: the set-up
command (after its package step), every local kovadi example, the flash of a
test image and the NVMe library's example, from a checkout whose path holds a
blank, with only the environment the README exports. Each example exits as
its comment says (0 without one). Every kovadi example the README's prose
names is one of the examples run."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QEL_SRC", "."), "tests", "peers"))
import ipmisim  # noqa: E402

BIN = os.environ.get("QEL_BIN", "build/bin")
SRC = os.environ.get("QEL_SRC", ".")
FAKETIME_LIB = "/usr/$LIB/faketime/libfaketime.so.1"
NOTE = ("NOTE: The specified subcommand is not supported in the interface that is \n"
        "currently being used.\n")


def word_bits():
    with open(os.path.join(BIN, "kovadi"), "rb") as elf:
        return 32 if elf.read(5)[4] == 1 else 64


def readme():
    with open(os.path.join(SRC, "README.md")) as f:
        return f.read()


def section(text, heading):
    """The text under a heading, up to the next heading of its level or above."""
    level = len(heading) - len(heading.lstrip("#"))
    start = text.index(heading + "\n") + len(heading) + 1
    ends = [m.start() for m in re.finditer(r"^#{1,%d} " % level, text[start:], re.M)]
    return text[start:start + ends[0]] if ends else text[start:]


def blocks(text):
    """The indented code blocks of a text, each as its lines."""
    return [[line[4:] for line in b.splitlines()] for b in re.findall(r"(?:^|\n)\n((?:    .*\n)+)", text)]


def expected_exit(line):
    m = re.search(r"#\s*exits (\d+)", line)
    return int(m.group(1)) if m else 0


class Checkout:
    """A checkout as the README's reader has it, in a folder whose name holds
    a blank: the tree's folders and this build's programs as build/."""

    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="readme-")
        self.root = os.path.join(self.tmp, "qel checkout")
        os.mkdir(self.root)
        for name in ("tests", "scripts", "README.md"):
            os.symlink(os.path.join(os.path.abspath(SRC), name), os.path.join(self.root, name))
        os.symlink(os.path.dirname(os.path.abspath(BIN)), os.path.join(self.root, "build"))
        self.out = os.path.join(self.tmp, "out")
        os.mkdir(self.out)

    def run(self, lines, speed=None, timeout=600, env=None):
        """Runs the lines one after another in one shell (exports and cd carry
        over) in a private /run; returns (exit, stdout, stderr) of each line."""
        script = ['cd "$QEL_TEST_ROOT"']
        for n, line in enumerate(lines):
            o = os.path.join(self.out, str(n))
            script.append('{ %s\n} >"%s.out" 2>"%s.err" </dev/null; echo $? >"%s.rc"' % (line, o, o, o))
        # The test's own settings and the search path it is given, else the system's.
        given = env or {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin"}
        env = {k: v for k, v in os.environ.items() if k in ("HOME", "LANG", "ASAN_OPTIONS", "UBSAN_OPTIONS")}
        env["PATH"] = given["PATH"]
        env.update(QEL_TEST_ROOT=self.root)
        if speed:
            env.update(LD_PRELOAD=FAKETIME_LIB, FAKETIME="+0 x%d" % speed, FAKETIME_DONT_RESET="1")
        p = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c",
                            'mount -t tmpfs tmpfs /run && exec bash -c "$0"', "\n".join(script)],
                           env=env, capture_output=True, timeout=timeout)
        if p.returncode != 0:
            raise AssertionError("the examples' shell failed: %r" % p.stderr)
        results = []
        for n in range(len(lines)):
            o = os.path.join(self.out, str(n))
            with open(o + ".rc") as f:
                rc = int(f.read())
            with open(o + ".out", "rb") as f:
                out = f.read().decode(errors="replace")
            with open(o + ".err", "rb") as f:
                err = f.read().decode(errors="replace")
            results.append((rc, out, err))
        return results

    def close(self):
        shutil.rmtree(self.tmp, ignore_errors=True)


class Readme(unittest.TestCase):
    def setUp(self):
        self.text = readme()
        self.checkout = Checkout()

    def tearDown(self):
        self.checkout.close()

    def setup_line(self):
        line = blocks(section(self.text, "## Set-up on a fresh Debian 12 machine (as root)"))[0][0]
        # The package step is the machine's: the rest is run as written.
        self.assertTrue(line.startswith("./scripts/setup && "), line)
        return line[len("./scripts/setup && "):]

    def check_results(self, lines, results):
        for line, (rc, out, err) in zip(lines, results):
            with self.subTest(example=line):
                self.assertEqual(rc, expected_exit(line), out[-500:] + err[-500:])
                if rc == 0 and line.lstrip().startswith(("kovadi", "holvap", "qelsim")):
                    self.assertEqual(err, "")

    def test_local_kovadi_examples(self):
        examples = blocks(section(self.text, "### kovadi"))[0]
        lines = [self.setup_line()] + examples
        # The long waits (config's pauses, the TFTP update's walk) run on sped-up time.
        results = self.checkout.run(lines, speed=20 if word_bits() == 64 else None)
        self.check_results(lines, results)
        by_line = dict(zip(lines, results))
        self.assertTrue(by_line[lines[0]][1].startswith("cfgSerialBaudRate="), by_line[lines[0]])
        self.assertEqual(by_line["kovadi closessn -i 5"][1], "Session 5 closed successfully\n")
        self.assertEqual(by_line["kovadi ping 192.168.0.1              # exits 11: remote interface only"][1:],
                         (NOTE + "\n", ""))
        sel = by_line["kovadi getsel -s 1 -c 10"][1]
        self.assertEqual(sel.count("Record:"), 6, sel)
        self.assertTrue(sel.startswith("Record:      1\nDate/Time:   12/26/2026 09:00:00\nSource:      system\n"
                                       "Severity:    Ok\nDescription: The system event log was cleared.\n"), sel)
        self.assertIn("Common Name (CN)         : qel-standin\n", by_line["kovadi sslcertview -t 1"][1])
        tftp = by_line["kovadi fwupdate -g -u -a 192.168.0.100 -d /images"][1]
        self.assertTrue(tftp.endswith("Firmware update completed successfully. The QEL is in the process of\n"
                                      "resetting. Your connection will be lost. Please wait up to a minute before "
                                      "starting a new session.\n"), tftp[-300:])
        saved = by_line["kovadi getconfig -f all.cfg; kovadi config -f all.cfg -c; kovadi config -f all.cfg"]
        # Saved, validated and applied back with no message.
        self.assertEqual(saved[2], "")
        self.assertEqual(saved[1].count("QEL configuration saved to file successfully\n"), 1, saved[1][-300:])
        self.assertEqual(saved[1].count("QEL configuration file is valid\n"), 1, saved[1][-300:])
        self.assertTrue(saved[1].endswith("QEL configuration from file completed successfully\n"), saved[1][-300:])

    def test_flash_of_a_test_image(self):
        if word_bits() == 32:
            self.skipTest("libfaketime's 32-bit build does not speed the flasher's waits")
        kovadi = section(self.text, "### kovadi")
        prepare = [blocks(kovadi)[0][0]]
        flash = [line for b in blocks(section(self.text, "### holvap"))[1:] for line in b]
        lines = [self.setup_line()] + prepare + flash
        results = self.checkout.run(lines, speed=100)
        self.check_results(lines, results)
        by_line = dict(zip(lines, results))
        out = by_line["holvap -noxml -f -i=firmimg.ujt"][1]
        self.assertTrue(out.startswith("Tovik6 Firmware Upgrade Utility\n"), out[:200])
        self.assertIn("\nTovik6 Version (current) :\t2.10 BUILD 0\n", out)
        self.assertTrue(out.endswith("\nFirmware Updated Successfully\n"), out[-200:])
        out = by_line["kovadi fwupdate -p -u -d ."][1]
        self.assertIn("\nTovik6 Version (current) :\t1.45 BUILD 7\n", out)
        self.assertIn("\nFirmware Updated Successfully\n", out)

    def test_nvme_library_example(self):
        lines = [line for b in blocks(section(self.text, "### libnevrim.so")) for line in b]
        results = self.checkout.run(lines)
        self.check_results(lines, results)
        found = results[-1][1].splitlines()
        self.assertEqual(len(found), 2, found)
        self.assertTrue(found[0].startswith('{"op":"discover","status":0,"count":1,"array":"set","drives":[{"bdf":'
                                            '"03:00.0",'), found[0])
        self.assertTrue(found[1].startswith('{"op":"info","status":0,"fr":"GDC5302Q",'), found[1])

    def test_peer_examples(self):
        """Each `scripts/peer NAME` block: the peer prints a command of the
        README's form, which runs as printed and exits as the README says."""
        examples = [[line.strip() for line in b] for b in blocks(self.text) if b[0].strip().startswith("scripts/peer ")]
        self.assertEqual([b[0] for b in examples], ["scripts/peer controller", "scripts/peer older",
                                                    "scripts/peer sorpen", "scripts/peer morbay",
                                                    "scripts/peer ipmi_sim"])
        have_ipmi_sim = ipmisim.have_ipmi_sim()  # and the build's real backend
        for start, client in examples:
            name = start.split()[1]
            if name == "ipmi_sim" and not have_ipmi_sim:
                continue
            with self.subTest(peer=name):
                env = dict(os.environ, PATH=os.path.abspath(BIN) + ":/usr/sbin:/usr/bin:/sbin:/bin")
                env = {k: v for k, v in env.items() if not k.startswith(("QELSIM_", "SSL_CERT"))}
                peer = subprocess.Popen([os.path.join(self.checkout.root, "scripts", "peer"), name],
                                        cwd=self.checkout.root, env=env, stdout=subprocess.PIPE, text=True)
                try:
                    printed = peer.stdout.readline().rstrip("\n")
                    command = client.split("#")[0].strip()
                    # The README's example with the run's own address, port and folder.
                    form = re.sub(r"\d+", r"\\d+", re.escape(command)).replace("XXXXXXXX", r"\w+")
                    self.assertRegex(printed, "^" + form + "$")
                    rc, out, err = self.checkout.run([printed], env=env)[0]
                    self.assertEqual(rc, expected_exit(client), out + err)
                    if name == "ipmi_sim":
                        self.assertEqual((out, err), ("Total Records: 0\n", ""))
                finally:
                    peer.terminate()
                    self.assertEqual(peer.wait(30), 0)
                    peer.stdout.close()

    def test_seeding_again_gives_the_same_controller(self):
        lines = ["export QELSIM_STATE=$(mktemp -d) PATH=$PWD/build/bin:$PATH",
                 "qelsim seed monolithic ready && qelsim show", "kovadi closessn -i 5 && qelsim sel add 00000200000000200004013001595a55",
                 "qelsim seed monolithic ready && qelsim show"]
        results = self.checkout.run(lines)
        self.assertEqual([r[0] for r in results], [0, 0, 0, 0], results)
        # The SEL's last add and erase times are clock readings of each seeding.
        clock = ("sel.added ", "sel.erased ")
        first, again = ([line for line in r[1].splitlines(True) if not line.startswith(clock)] for r in (results[1], results[3]))
        self.assertEqual(again, first)
        keys = [line.split()[0] for line in results[1][1].splitlines()]
        self.assertTrue({"sel.added", "sel.erased"} <= set(keys), keys)
        self.assertTrue({"file.22.1", "sel.records", "sessions"} <= set(keys), keys)

    def test_every_kovadi_example_of_the_prose_is_run(self):
        run = {line.split("#")[0].strip() for b in blocks(self.text) for line in b}
        for example in re.findall(r"`(kovadi [^`]*)`", self.text):
            if re.search(r"[<\[|]|\.\.\.", example):
                continue  # a form, not an example
            with self.subTest(example=example):
                self.assertIn(example, run)


if __name__ == "__main__":
    unittest.main(verbosity=2)
