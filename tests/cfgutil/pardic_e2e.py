"""pardic end to end: the command table, LRA configurations, memory failure
modes through the data manager stand-in and the master user's password
through the security stand-in."""

import hashlib
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cfgtest import BIN, RootCase, read_ini  # noqa: E402

LIB = os.environ.get("QEL_LIB", "build/lib")
TREE = """ready=1
obj 10 224 2
obj 20 197 10 DIMM_A
obj 21 225 20 5
obj 30 197 10 DIMM_B
obj 31 225 30 17
obj 40 197 10 DIMM_C
obj 50 224 2
obj 60 197 50 DIMM_D
obj 61 225 60 31
"""


class PardicCase(RootCase):
    def setUp(self):
        super().setUp()
        self.inst = self.path("inst")
        os.makedirs(self.inst)
        self.env["ZQINST_ROOT"] = self.inst
        self.lra = self.path("35", "ini", "zqlrdy32.ini")


class Script(PardicCase):
    def test_endless_script_ends_promptly_in_little_memory(self):
        start = time.monotonic()
        proc = subprocess.run(["/usr/bin/time", "-v", os.path.join(BIN, "pardic"), "-script", "/dev/zero"],
                              capture_output=True, text=True, env=self.env, timeout=30, cwd=self.root)
        self.assertLess(time.monotonic() - start, 20)
        self.assertEqual(proc.returncode, 15, proc.stderr)
        rss = re.search(r"Maximum resident set size \(kbytes\): (\d+)", proc.stderr)
        self.assertIsNotNone(rss, proc.stderr)
        self.assertLess(int(rss.group(1)), 50 * 1024)
        self.assertIn("script line 1 holds a NUL byte", proc.stderr)


class Table(PardicCase):
    def test_hello_and_list(self):
        r = self.pardic("command=hello")
        self.assertRc(r, 0)
        self.assertEqual(r.out, "Hello from lumvek\n")
        listed = re.findall(r"^  command=(\S+)$", self.pardic("command=?").out, re.M)
        self.assertEqual(listed, sorted(["addlrarespconfig", "removelrarespconfig", "addlraprotconfig",
                                         "removelraprotconfig", "setmasteruserpw", "clearthresholds",
                                         "clearmemfailures", "hello"]))
        self.assertRc(self.pardic(), 15)

    def test_hello_greets_after_its_help(self):
        # The options part of every command's help follows the greeting.
        other = self.pardic("command=clearthresholds", "-?")
        self.assertRc(other, 0)
        options = other.out[other.out.index("\nOPTIONS:\n"):]
        r = self.pardic("command=hello", "-?")
        self.assertRc(r, 0)
        self.assertEqual((r.out, r.err), (
            "pardic: server instrumentation configuration utility\n"
            "Usage: pardic command=COMMAND [PARAMETERS...] [OPTIONS...]\n\n"
            "COMMAND:\n  hello" + " " * 15 + "\n\nPARAMETERS:\n  NONE\n"
            "Hello from lumvek\n" + options, ""))


class Lra(PardicCase):
    RESP = ("command=addlrarespconfig", "type=12", "settings=3", "epfname=/usr/local/bin/onalert", "update=FALSE")
    PROT = ("command=addlraprotconfig", "type=12", "activatetimeout=30", "rechecktimeout=5", "condition=1",
            "canbeforced=TRUE", "update=FALSE")

    def test_add_update_and_duplicates(self):
        self.assertRc(self.pardic(*self.RESP), 0)
        self.assertRc(self.pardic(*self.PROT), 0)
        self.assertEqual(read_ini(self.lra), {
            "LRA Resp Configuration Section": {"lrarespid.0x00": "12"},
            "12": {"settings": "3", "epfName": "/usr/local/bin/onalert", "activateTimeout": "30",
                   "reCheckTimeout": "5", "condition": "1", "canBeForced": "TRUE"},
            "Prot Object Config": {"lraprotid.0x00": "12"}})
        r = self.pardic(*self.RESP)
        self.assertRc(r, 2)
        self.assertIn("Error! Duplicate alias name (12) found", r.err)
        self.assertRc(self.pardic(*self.RESP[:-1], "update=TRUE", ), 0)
        r = self.pardic("command=addlrarespconfig", "type=12", "settings=7", "epfname=/bin/x", "update=TRUE")
        self.assertRc(r, 0)
        data = read_ini(self.lra)
        self.assertEqual(data["LRA Resp Configuration Section"], {"lrarespid.0x00": "12"})
        self.assertEqual((data["12"]["settings"], data["12"]["epfName"]), ("7", "/bin/x"))
        self.assertRc(self.pardic("command=addlrarespconfig", "type=-3", "settings=1", "epfname=/x", "update=0"), 0)
        self.assertEqual(read_ini(self.lra)["LRA Resp Configuration Section"],
                         {"lrarespid.0x00": "12", "lrarespid.0x01": "-3"})

    def test_every_parameter_is_required(self):
        for drop in range(1, len(self.PROT)):
            args = self.PROT[:drop] + self.PROT[drop + 1:]
            with self.subTest(missing=self.PROT[drop]):
                r = self.pardic(*args)
                self.assertRc(r, 15)
                self.assertIn("COMMAND:\n  addlraprotconfig", r.out)
        self.assertRc(self.pardic(*self.RESP[:2], "settings=x", *self.RESP[3:]), 15)
        self.assertFalse(os.path.exists(self.lra))

    def test_remove_keeps_the_other_kind(self):
        self.pardic(*self.RESP)
        self.pardic(*self.PROT)
        self.assertRc(self.pardic("command=removelraprotconfig", "type=12"), 0)
        self.assertEqual(read_ini(self.lra), {
            "LRA Resp Configuration Section": {"lrarespid.0x00": "12"},
            "12": {"settings": "3", "epfName": "/usr/local/bin/onalert"},
            "Prot Object Config": {}})
        self.assertRc(self.pardic("command=removelrarespconfig", "type=12"), 0)
        self.assertEqual(read_ini(self.lra), {"LRA Resp Configuration Section": {}, "Prot Object Config": {}})

    def test_remove_failures(self):
        r = self.pardic("command=removelrarespconfig", "type=12")
        self.assertRc(r, 260 & 0xFF)
        self.assertIn(f"Failed to find INI: {self.lra}", r.err)
        self.write(self.lra, "[LRA Resp Configuration Section]\n")
        r = self.pardic("command=removelrarespconfig", "type=12")
        self.assertRc(r, 263 & 0xFF)
        self.assertIn("has no entries", r.err)
        self.assertRc(self.pardic("command=removelrarespconfig"), 15)


class MemoryFailures(PardicCase):
    def setUp(self):
        super().setUp()
        self.state = os.path.join(self.inst, "datamgr.state")
        self.write(self.state, TREE)

    def modes(self):
        out = {}
        for line in self.read(self.state).splitlines():
            f = line.split()
            if f[:1] == ["obj"] and f[2] == "225":
                out[f[1]] = int(f[4])
        return out

    def test_list(self):
        r = self.pardic("command=clearmemfailures", "listonly=TRUE")
        self.assertRc(r, 0)
        self.assertEqual(r.out, "List of occupied memory connectors:\nDIMM_A failure mode: 5\n"
                                "DIMM_B failure mode: 17\nDIMM_D failure mode: 31\n")

    def test_clear_table(self):
        cases = [
            (("failures=sbwe,ddvs", "connectors=dimm_b"), 17, {"21": 5, "31": 0, "61": 31}, "DIMM_B: ok\n"),
            (("connectors=DIMM_A,dimm_d",), 31, {"21": 0, "31": 17, "61": 0}, "DIMM_A: ok\nDIMM_D: ok\n"),
            (("failures=mbee",), 4, {"21": 1, "31": 17, "61": 27}, "DIMM_A: ok\nDIMM_B: ok\nDIMM_D: ok\n"),
        ]
        for args, mask, modes, lines in cases:
            with self.subTest(args=args):
                self.write(self.state, TREE)
                r = self.pardic("command=clearmemfailures", *args)
                self.assertRc(r, 0)
                self.assertEqual(r.out, f"Clearing failures using mask: {mask}\n" + lines)
                self.assertEqual(self.modes(), modes)

    def test_refusals_clear_nothing(self):
        for failures in ("bogus", "sbwe,bogus", "invalid", ""):
            with self.subTest(failures=failures):
                r = self.pardic("command=clearmemfailures", "failures=" + failures)
                self.assertRc(r, 15)
                self.assertIn("Error! invalid parameter: failures", r.out)
                self.assertEqual(self.modes(), {"21": 5, "31": 17, "61": 31})

    def test_no_connector_found(self):
        r = self.pardic("command=clearmemfailures", "connectors=DIMM_Z")
        self.assertRc(r, 1)  # 256, whose low byte would read as success
        self.assertIn("failed to find any memory connector based on the names provided", r.err)
        self.write(self.state, "ready=1\n")
        r = self.pardic("command=clearmemfailures", "listonly=true")
        self.assertRc(r, 1)
        self.assertIn("none found", r.err)

    def test_data_manager_failures(self):
        self.write(self.state, TREE.replace("ready=1", "ready=0"))
        r = self.pardic("command=clearmemfailures")
        self.assertRc(r, 255)
        self.assertIn("failed to connect to Data Manager, try later", r.err)
        self.write(self.state, TREE + "clearfail=6\n")
        r = self.pardic("command=clearmemfailures")
        self.assertRc(r, 6)
        self.assertEqual(r.out, "Clearing failures using mask: 31\nDIMM_A: ")
        self.assertIn("failed status: 6", r.err)


class MasterUser(PardicCase):
    def setUp(self):
        super().setUp()
        os.symlink(os.path.join(LIB, "libzqsecp32.so"), self.path("35", "bin", "libzqsecp32.so"))
        self.state = os.path.join(self.inst, "security.state")

    def stored_is(self, password):
        salt_hex, digest = self.read(self.state).strip().split(":")
        salt = bytes.fromhex(salt_hex)
        return hashlib.sha256(salt + password.encode()).hexdigest() == digest

    def test_set_change_and_refuse(self):
        self.assertRc(self.pardic("command=setmasteruserpw", "newpw=first pw"), 0)
        self.assertTrue(self.stored_is("first pw"))
        self.assertNotIn("first pw", self.read(self.state))
        # An existing user: the old password must be given and match.
        for args in (("newpw=x",), ("newpw=x", "oldpw=wrong")):
            with self.subTest(args=args):
                r = self.pardic("command=setmasteruserpw", *args)
                self.assertRc(r, 255)
                self.assertIn("Password setting failed", r.err)
                self.assertTrue(self.stored_is("first pw"))
        self.assertRc(self.pardic("command=setmasteruserpw", "newpw=0X4142", "encoded=TRUE",
                                  "oldpw=0x6669727374207077"), 0)
        self.assertTrue(self.stored_is("AB"))
        # The hexadecimal digits at each end of both letter cases, and 0 and 9.
        self.assertRc(self.pardic("command=setmasteruserpw", "newpw=0x3a4F5f6A3009", "encoded=TRUE",
                                  "oldpw=0x4142"), 0)
        self.assertTrue(self.stored_is(":O_j0\t"))
        # An empty old password counts as not given.
        self.assertRc(self.pardic("command=setmasteruserpw", "newpw=y", "oldpw="), 255)

    def test_default_password_is_a_setting(self):
        self.write(self.state, "")
        self.pardic("command=setmasteruserpw", "newpw=factory")
        self.write(os.path.join(self.inst, "security.conf"), "default_password=factory\n")
        self.assertRc(self.pardic("command=setmasteruserpw", "newpw=mine"), 0)
        self.assertTrue(self.stored_is("mine"))
        self.assertRc(self.pardic("command=setmasteruserpw", "newpw=again"), 255)

    def test_parameter_refusals(self):
        cases = [
            (("newpw=",), "Error! New password must be specified"),
            (("newpw=" + "a" * 256,), "Error! New password too long; maximum length is 255"),
            (("newpw=a", "oldpw=" + "b" * 256), "Error! Old password too long; maximum length is 255"),
            (("newpw=0x414", "encoded=TRUE"), "Error! new password improperly encoded"),
            (("newpw=4142", "encoded=TRUE"), "Error! new password improperly encoded"),
            (("newpw=0x41g2", "encoded=TRUE"), "Error! new password improperly encoded"),
            (("newpw=0x4100", "encoded=TRUE"), "Error! new password improperly encoded"),
            (("newpw=0x", "encoded=TRUE"), "Error! new password improperly encoded"),
            (("newpw=0x41", "oldpw=0x4", "encoded=TRUE"), "Error! old password improperly encoded"),
            # 516 characters, over the 514 of an encoded password; the text names 255.
            (("newpw=0x" + "41" * 257, "encoded=TRUE"), "Error! New password too long; maximum length is 255"),
            (("newpw=0x41", "oldpw=0x" + "41" * 257, "encoded=TRUE"),
             "Error! Old password too long; maximum length is 255"),
        ]
        for args, err in cases:
            with self.subTest(args=args):
                r = self.pardic("command=setmasteruserpw", *args)
                self.assertRc(r, 15)
                self.assertIn(err + "\nPassword setting failed\n", r.err)
                self.assertFalse(os.path.exists(self.state))
        self.assertRc(self.pardic("command=setmasteruserpw", "newpw=0x" + "41" * 256, "encoded=TRUE"), 0)
        self.assertTrue(self.stored_is("A" * 256))

    def test_longest_passwords(self):
        self.assertRc(self.pardic("command=setmasteruserpw", "newpw=" + "a" * 255), 0)
        self.assertTrue(self.stored_is("a" * 255))
        self.assertRc(self.pardic("command=setmasteruserpw", "newpw=" + "b" * 255, "oldpw=" + "a" * 255), 0)
        self.assertTrue(self.stored_is("b" * 255))

    def test_library_that_cannot_be_loaded_is_named(self):
        library = self.path("35", "bin", "libzqsecp32.so")
        program = os.path.join(BIN, "pardic")
        cases = [
            # (what the path holds, the loader's words after the program's name)
            (None, "error while loading shared libraries: %s: cannot open shared object file: "
                   "No such file or directory" % library),
            ("no library", "error while loading shared libraries: %s: invalid ELF header" % library),
            (os.path.join(LIB, "libzqship.so"), "symbol lookup error: %s: undefined symbol: SMSecSetMasterUserPswd"
             % library),
        ]
        for held, words in cases:
            with self.subTest(held):
                if os.path.lexists(library):
                    os.unlink(library)
                if held == "no library":
                    self.write(library, "no library\n" * 20)
                elif held:
                    os.symlink(held, library)
                r = self.pardic("command=setmasteruserpw", "newpw=x")
                self.assertEqual((r.rc, r.out, r.err), (255, "", "%s: %s\nPassword setting failed\n" % (program, words)))
                self.assertFalse(os.path.exists(self.state))


if __name__ == "__main__":
    unittest.main()
