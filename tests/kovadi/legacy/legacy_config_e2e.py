#!/usr/bin/env python3
"""getconfig and config of kovadi -r against the older SPCMP peer, end to end:
the file round trip, entry choice of indexed groups, password digests, the
whole-file validation before any write. Runs in namespaces of its own."""
import hashlib
import json
import os
import shutil
import stat
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from legacy_engine_e2e import Peer, run  # noqa: E402
from shared_folder import KERNEL_GUARDS_LINKS, SharedFolder, refusal  # noqa: E402

HOST = ["-r", "127.0.1.6", "-u", "root", "-p", "calvin"]
SEED = {
    "1.3.0": "QEL product", "1.6.0": "myqel",
    "4.2.0": "1", "4.3.0": "192.168.0.120", "4.4.0": "255.255.255.0", "4.5.0": "192.168.0.1", "4.6.0": "0",
    "8.3.1": "root", "8.4.1": "secret", "8.5.1": "0x1ff",
    "8.3.5": "alice", "8.5.5": "0x1",
    "9.3.2": "10.0.0.9", "9.4.2": "1",
    "14.2.0": "115200", "14.3.0": "TRUE",
}


class ConfigFiles:
    """File helpers shared by the config tests of both controller forms; the
    class gives host (the kovadi words) and sets tmp and peer."""

    def fill_controller(self):
        """Gives every plain object a value, as a controller in service has."""
        rc, out, err = run([*self.host, "getconfig", "-f", self.path("empty.cfg")])
        self.assertEqual(rc, 0, out + err)
        lines = []
        with open(self.path("empty.cfg")) as f:
            for line in f:
                name, eq, value = line.rstrip("\n").partition("=")
                if eq and not name.startswith("#") and value == "":
                    ip = name.endswith(("Addr", "Address", "Netmask", "Gateway", "AddrBase"))
                    line = "%s=%s\n" % (name, "0.0.0.0" if ip else "0")
                lines.append(line)
        with open(self.path("empty.cfg"), "w") as f:
            f.writelines(lines)
        rc, out, err = run([*self.host, "config", "-f", self.path("empty.cfg")])
        self.assertEqual(rc, 0, out + err)

    def stored(self):
        return [(e["key"], e["value"]) for e in self.peer.entries() if e.get("event") == "stored"]

    def path(self, name):
        return os.path.join(self.tmp, name)

    def run_cases(self, cases):
        """Runs (words, exit code, text in the output, stored key and value)
        rows; then a user entry must print without its password."""
        for words, code, text, store in cases:
            with self.subTest(words=words):
                rc, out, err = run([*self.host, *words])
                self.assertEqual(rc, code, out + err)
                self.assertIn(text, out + err)
                if store:
                    self.assertIn(store, self.stored())
        rc, out, _ = run([*self.host, "getconfig", "-g", "cfgUserAdmin", "-i", "1"])
        self.assertNotIn("cfgUserAdminPassword", out)
        self.assertNotIn("secret", out)

    def apply_with_new_user(self, text):
        """Applies the text and a new user with -p; the writes of the run."""
        text += "\n[cfgUserAdmin]\ncfgUserAdminUserName=bob\ncfgUserAdminPassword=pw\ncfgUserAdminPrivilege=0x1\n"
        with open(self.path("a.cfg"), "w") as f:
            f.write(text)
        before = len(self.stored())
        rc, out, err = run([*self.host, "config", "-f", self.path("a.cfg"), "-p"])
        self.assertEqual(rc, 0, out + err)
        writes = dict(self.stored()[before:])
        self.assertEqual(writes["8.3.2"], "bob")  # the first free entry
        self.assertEqual(writes["8.4.2"], hashlib.md5(b"pw").hexdigest().upper())
        self.assertIn("1 lines removed from config file\n", out)
        with open(self.path("a.cfg")) as f:
            left = f.read()
        self.assertNotIn("cfgUserAdminPassword=pw", left)
        self.assertIn("cfgUserAdminUserName=bob\n", left)
        return writes

    def saved_seed(self, name):
        """The file getconfig saves of the seeded controller, with the checks
        of its entries and passwords."""
        first = self.getconfig_file(name)
        self.assertEqual(first.count("[cfgUserAdmin]\n"), 2)  # entries 1 and 5 only
        self.assertEqual(first.count("[cfgTraps]\n"), 1)
        self.assertIn("cfgUserAdminUserName=alice\n", first)
        self.assertIn("#cfgUserAdminPassword=\n", first)
        self.assertNotIn("secret", first)
        return first

    def getconfig_file(self, name):
        rc, out, err = run([*self.host, "getconfig", "-f", self.path(name)])
        self.assertEqual(rc, 0, out + err)
        self.assertIn("Configuration file created successfully\n", out)
        with open(self.path(name)) as f:
            return f.read()


class ConfigRoundTrip(ConfigFiles, unittest.TestCase):
    host = HOST

    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        objects = os.path.join(self.tmp, "objects.json")
        with open(objects, "w") as f:
            json.dump(SEED, f)
        self.peer = Peer(self.tmp, ("legacy", "spcmp_controller.py"), "--host", "127.0.1.6", "--ports", "5869",
                         "--objects", objects)
        self.addCleanup(self.peer.stop)
        self.fill_controller()

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_round_trip_is_an_empty_diff(self):
        first = self.saved_seed("a.cfg")
        self.assertEqual(stat.S_IMODE(os.stat(self.path("a.cfg")).st_mode), 0o600)
        self.assertIn("#idQelProductInfo=QEL product\n", first)
        self.assertIn("cfgNicIpAddress=192.168.0.120\n", first)
        rc, out, err = run([*HOST, "config", "-f", self.path("a.cfg")])
        self.assertEqual(rc, 0, out + err)
        self.assertIn("Configuration completed\n", out)
        writes = dict(self.stored())
        self.assertEqual(writes["4.3.0"], "192.168.0.120")
        self.assertEqual(writes["8.5.5"], "0x1")
        # Existing entries keep their keys; commented passwords are not written.
        self.assertNotIn("8.3.1", writes)
        self.assertNotIn("8.4.1", writes)
        self.assertEqual(self.getconfig_file("b.cfg"), first)

    def test_edited_file_writes_new_values_and_a_new_user(self):
        text = self.getconfig_file("a.cfg").replace("cfgNicIpAddress=192.168.0.120", "cfgNicIpAddress=10.1.2.3")
        writes = self.apply_with_new_user(text)
        self.assertEqual(writes["4.3.0"], "10.1.2.3")
        after = self.getconfig_file("c.cfg")
        self.assertIn("cfgNicIpAddress=10.1.2.3\n", after)
        self.assertEqual(after.count("[cfgUserAdmin]\n"), 3)

    def test_file_writes_refuse_a_link_planted_in_a_shared_folder(self):
        shared = SharedFolder(self.tmp)
        link, victim = shared.plant("all.cfg")
        rc, out, err = run([*HOST, "getconfig", "-f", link])
        self.assertEqual((rc, out), (11, refusal(link) + "\n"), err)
        shared.assert_untouched(self, link, victim)

        text = b"[cfgUserAdmin]\ncfgUserAdminUserName=bob\ncfgUserAdminPassword=pw\ncfgUserAdminPrivilege=0x1\n"
        link, victim = shared.plant("user.cfg", content=text)
        shared_entries = ["all.cfg", "user.cfg"]
        rc, out, err = run([*HOST, "config", "-f", link, "-p"])
        self.assertNotEqual(rc, 0)
        if not KERNEL_GUARDS_LINKS:
            self.assertEqual(rc, 255, out + err)
            self.assertTrue(out.endswith(refusal(link) + "\n"), out)
        self.assertTrue(os.path.islink(link))
        with open(victim, "rb") as f:
            self.assertEqual(f.read(), text)
        self.assertEqual(sorted(os.listdir(shared.dir)), shared_entries)
        self.assertEqual(sorted(os.listdir(shared.victims)), shared_entries)

    def test_a_bad_line_anywhere_stops_before_any_write(self):
        cases = [
            ("[cfgLanNetworking]\ncfgNicGateway=10.0.0.1\n[cfgSerial]\ncfgSerialConsoleEnable=true\n", 4),
            ("[cfgLanNetworking]\ncfgNicGateway=10.0.0.1\n[cfgTraps]\ncfgTrapsDestIpAddr=1.2.3\n", 4),
            ("[cfgLanNetworking]\ncfgNicGateway=10.0.0.1\n[cfgUserAdmin]\ncfgUserAdminUserName=eve\n"
             "cfgUserAdminPassword=%s\n" % ("x" * 21), 5),
            ("[cfgLanNetworking]\ncfgNicGateway=10.0.0.1\ncfgNicNoSuch=1\n", 3),
            ("[cfgLanNetworking]\ncfgNicGateway=10.0.0.1\n[idQelInfo]\nidQelProductInfo=x\n", 4),
        ]
        for text, line in cases:
            with self.subTest(text=text):
                with open(self.path("bad.cfg"), "w") as f:
                    f.write(text)
                before = len(self.stored())
                for extra in ([], ["-c"]):
                    rc, out, err = run([*HOST, "config", "-f", self.path("bad.cfg"), *extra])
                    self.assertEqual(rc, 1004 & 0xFF, out + err)
                    self.assertIn("Problem exists on line %d of config file\n" % line, out)
                self.assertEqual(len(self.stored()), before)
        with open(self.path("good.cfg"), "w") as f:
            f.write("[cfgLanNetworking]\ncfgNicGateway=10.0.0.1\n")
        rc, out, _ = run([*HOST, "config", "-c", "-f", self.path("good.cfg")])
        self.assertEqual(rc, 0, out)
        self.assertIn("Configuration file validated successfully", out)
        rc, out, _ = run([*HOST, "config", "-f", self.path("missing.cfg")])
        self.assertEqual(rc, 1000 & 0xFF, out)

    def test_group_values_are_read_up_to_511_characters(self):
        for length, shown in ((511, 511), (512, 511)):
            with self.subTest(length=length):
                self.peer.stop()
                objects = os.path.join(self.tmp, "objects-%d.json" % length)
                with open(objects, "w") as f:
                    json.dump(dict(SEED, **{"1.6.0": "n" * length}), f)
                self.peer = Peer(self.tmp, ("legacy", "spcmp_controller.py"), "--host", "127.0.1.6", "--ports",
                                 "5869", "--objects", objects)
                self.addCleanup(self.peer.stop)
                rc, out, err = run([*self.host, "getconfig", "-g", "idQelInfo"])
                self.assertEqual(rc, 0, out + err)
                self.assertIn("\nidQelName=" + "n" * shown + "\n", out)

    def test_single_objects_and_reads(self):
        cases = [
            # words, exit code, text in the output, stored key and value
            (["config", "-g", "cfgTraps", "-o", "cfgTrapsDestIpAddr", "-i", "2", ""], 0,
             "Object value successfully modified", ("9.3.2", "")),
            (["config", "-g", "cfgLanNetworking", "-o", "cfgNicGateway", ""], 33,
             "invalid IP field, expecting dotted decimal, a.b.c.d format", None),
            (["config", "-g", "cfgSerial", "-o", "cfgSerialConsoleEnable", "true"], 33,
             "invalid entry, expecting <0 | 1 | TRUE | FALSE>", None),
            (["config", "-g", "cfgSerial", "-o", "cfgSerialConsoleEnable", "TRUE"], 0, "successfully",
             ("14.3.0", "TRUE")),
            (["config", "-g", "cfgMonitor", "-o", "cfgMonitorBatteryRule", "256"], 33, "only 8 bit, 0-255", None),
            (["config", "-g", "cfgMonitor", "-o", "cfgMonitorBatteryRule", "255"], 0, "successfully", None),
            # Each part of an address holds at most three digits.
            (["config", "-g", "cfgLanNetworking", "-o", "cfgNicGateway", "10.0.0.255"], 0, "successfully", None),
            (["config", "-g", "cfgLanNetworking", "-o", "cfgNicGateway", "10.0.0.0255"], 33,
             "invalid IP field, expecting dotted decimal format range of 0-255", None),
            (["config", "-g", "cfgLanNetworking", "-o", "cfgNicGateway", "10.0.0.256"], 33,
             "invalid IP field, expecting dotted decimal format range of 0-255", None),
            # Names of 256 characters are looked up, of 257 refused; so are values.
            (["config", "-g", "g" * 256, "-o", "x", "1"], 11, 'ERROR: group "%s" is not found' % ("g" * 256), None),
            (["config", "-g", "g" * 257, "-o", "x", "1"], 19, "ERROR: groupname too long", None),
            (["config", "-g", "cfgSerial", "-o", "o" * 256, "1"], 14,
             'ERROR: specified object name "%s"' % ("o" * 256), None),
            (["config", "-g", "cfgSerial", "-o", "o" * 257, "1"], 20, "ERROR: objectname too long", None),
            (["config", "-g", "idQelInfo", "-o", "idQelName", "v" * 256], 33,
             "invalid string length of 256, expected up to 15 characters", None),
            (["config", "-g", "idQelInfo", "-o", "idQelName", "v" * 257], 6, "ERROR: argument exceeds max length", None),
            (["config", "-f", "f" * 160], 1000 & 0xFF, "Unable to open specified file: " + "f" * 160, None),
            (["config", "-f", "f" * 161], 2, "ERROR: filename too long", None),
            (["config", "-i", "16", "-g", "cfgTraps", "-o", "cfgTrapsEnable", "1"], 0, "successfully", None),
            (["config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminPassword", "-i", "5", "y" * 21], 6,
             "ERROR: password length exceeds max length allowed [20]", None),
            (["config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminPassword", "-i", "5", "y" * 20], 0, "successfully",
             ("8.4.5", hashlib.md5(b"y" * 20).hexdigest().upper())),
            (["config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminUserName", "al"], 13, "-i <index> required", None),
            (["config", "-g", "idQelInfo", "-o", "idQelProductInfo", "x"], 36, "read only object", None),
            (["config", "-g", "idQelInfo", "-o", "idQelName", 'a"b'], 0, "successfully", ("1.6.0", 'a"b')),
            (["config", "-g", "nosuch", "-o", "x", "1"], 11, 'ERROR: group "nosuch" is not found', None),
            (["config", "-g", "cfgSerial", "x"], 9, "Usage:", None),
            (["config", "-c", "x"], 9, "Usage:", None),
            (["config", "-i", "17", "-g", "cfgTraps", "-o", "cfgTrapsEnable", "1"], 7, "between 1-16", None),
            (["getconfig", "-g", "cfgUserAdmin"], 12, "-i <index> required", None),
            (["getconfig", "-g", "cfgUserAdmin", "-i", "5"], 0, "cfgUserAdminUserName=alice\n", None),
            (["getconfig", "-g", "idQelInfo"], 0, "# idQelType=3\n# idQelProductInfo=QEL product\n", None),
            (["getconfig", "-u", "alice"], 0, "cfgUserAdminPrivilege=0x1\n", None),
            (["getconfig", "-u", "nobody"], 23, 'ERROR: username "nobody" is not found', None),
            (["getconfig", "-f", "x", "-g", "y"], 9, "Usage:", None),
            (["getconfig"], 9, "Usage:", None),
            (["getconfig", "-h"], 0, "cfgUserAdmin\ncfgTraps\n", None),
            # Names of 255 characters are looked up, of 256 refused; indexes run 1-16 in two digits.
            (["getconfig", "-g", "g" * 255], 40, 'ERROR: group "%s" is not found' % ("g" * 255), None),
            (["getconfig", "-g", "g" * 256], 6, "ERROR: excessive length for group name", None),
            (["getconfig", "-u", "u" * 255], 23, 'ERROR: username "%s" is not found' % ("u" * 255), None),
            (["getconfig", "-u", "u" * 256], 6, "ERROR: excessive length for user name", None),
            (["getconfig", "-f", self.path("f" * (160 - len(self.path(""))))], 0, "", None),
            (["getconfig", "-f", "f" * 161], 2, "ERROR: filename too long", None),
            (["getconfig", "-g", "cfgTraps", "-i", "16"], 0, "cfgTrapsEnable=", None),
            (["getconfig", "-g", "cfgTraps", "-i", "1"], 0, "cfgTrapsEnable=", None),
            (["getconfig", "-g", "cfgTraps", "-i", "17"], 7, "ERROR: index must be between 1-16", None),
            (["getconfig", "-g", "cfgTraps", "-i", "0"], 7, "ERROR: index must be between 1-16", None),
            (["getconfig", "-g", "cfgTraps", "-i", "016"], 7, "ERROR: index must be between 1-16", None),
        ]
        self.run_cases(cases)


if __name__ == "__main__":
    unittest.main()
