#!/usr/bin/env python3
"""getconfig and config of kovadi -r against the older XML controller (Pumo 4
form: text getoid/setoid commands in the Hvr envelope), end to end: the file
round trip, an edited file, a bad file refused whole, single objects. Runs in
namespaces of its own (the banner port 5869 is fixed)."""
import html
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from legacy_config_e2e import SEED, ConfigFiles  # noqa: E402
from legacy_engine_e2e import PEERS, Peer, run  # noqa: E402

sys.path.insert(1, os.path.join(PEERS, "legacy"))
import text_objects  # noqa: E402

HOST = ["-r", "127.0.1.8:8443", "-u", "root", "-p", "calvin"]
BAD_BYTE = 1004 & 0xFF


def filled(seed):
    """The seed with a value for every other writable object of the plain
    groups and of the used entries, as a controller in service has."""
    objects = dict(seed)
    for gid, _, entries, key, rows in text_objects.GROUPS:
        used = [i for i in range(1, entries + 1) if seed.get("%d.%d.%d" % (gid, key, i))] if entries else [0]
        for oid, (name, kind, access, vtype, flags) in enumerate(rows, 1):
            if name and kind == text_objects.VALUE and access & 1 and flags & 1:
                for i in used:
                    objects.setdefault("%d.%d.%d" % (gid, oid, i), "0.0.0.0" if vtype == text_objects.IP else "0")
    return objects


class XmlConfig(ConfigFiles, unittest.TestCase):
    host = HOST

    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp, True)
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "k.pem", "-out",
                        "c.pem", "-days", "2", "-subj", "/CN=127.0.1.8", "-addext", "subjectAltName=IP:127.0.1.8"],
                       cwd=self.tmp, check=True, capture_output=True)
        os.mkdir(self.path("files"))
        with open(self.path("objects.json"), "w") as f:
            json.dump(filled(SEED), f)
        self.peer = Peer(self.tmp, ("legacy", "xml_controller.py"), "--host", "127.0.1.8", "--port", "8443",
                         "--cert", self.path("c.pem"), "--key", self.path("k.pem"), "--files", self.path("files"),
                         "--objects", self.path("objects.json"))
        self.addCleanup(self.peer.stop)

    def commands(self):
        """The command lines the controller received in the envelope."""
        out = []
        for e in self.peer.entries():
            if e.get("event") == "http" and e["path"] == "/cgi/bin":
                body = e["body"]
                out.append(html.unescape(body[body.index("<CMDINPUT>") + 10:body.index("</CMDINPUT>")]))
        return out

    def events(self, kind):
        return [e for e in self.peer.entries() if e.get("event") == kind]

    def test_round_trip_is_an_empty_diff(self):
        first = self.saved_seed("a.cfg")
        self.assertIn("#idQelType=5\n", first)
        self.assertIn("#idQelProductInfo=QEL product\n", first)
        self.assertIn("cfgNicIpAddress=192.168.0.120\n", first)
        self.assertIn("cfgTrapsDestIpAddr=10.0.0.9\n", first)
        self.assertNotIn("UNKNOWN", first)
        commands = self.commands()
        self.assertIn("getoid -t", commands)
        self.assertIn("getoid -g cfgUserAdmin -i 5", commands)
        self.assertIn("getoid -G8 -O3 -i16", commands)  # the key of every entry is read
        before = len(self.stored())
        rc, out, err = run([*HOST, "config", "-f", self.path("a.cfg")])
        self.assertEqual(rc, 0, out + err)
        self.assertIn("Configuration completed\n", out)
        writes = dict(self.stored()[before:])
        self.assertEqual(writes["4.3.0"], "192.168.0.120")
        self.assertEqual(writes["8.5.5"], "0x1")
        self.assertEqual(writes["9.4.2"], "1")
        # Existing entries keep their keys; commented and read-only lines are not written.
        for key in ("8.3.1", "8.3.5", "9.3.2", "8.4.1", "1.3.0", "1.2.0"):
            self.assertNotIn(key, writes)
        self.assertIn('setoid -c -g cfgLanNetworking -o cfgNicIpAddress "192.168.0.120"', self.commands())
        self.assertIn('setoid -g cfgUserAdmin -i 5 -o cfgUserAdminPrivilege "0x1"', self.commands())
        self.assertEqual(self.getconfig_file("b.cfg"), first)

    def test_edited_file_writes_changed_values_and_a_new_user(self):
        text = self.getconfig_file("a.cfg")
        text = text.replace("cfgNicIpAddress=192.168.0.120", "cfgNicIpAddress=10.1.2.3")
        text = text.replace("idQelName=myqel", "idQelName=it's \"mine\"")
        writes = self.apply_with_new_user(text)
        self.assertEqual(writes["4.3.0"], "10.1.2.3")
        self.assertEqual(writes["1.6.0"], "it's \"mine\"")
        # The check and the write carry the value quoted the same way.
        checked = [e["sent"] for e in self.events("checked") if e["object"] == "idQelName"]
        self.assertEqual(checked[-1], "it\\'s \\\"mine\\\"")
        after = self.getconfig_file("c.cfg")
        self.assertIn("cfgNicIpAddress=10.1.2.3\n", after)
        self.assertIn("idQelName=it's \"mine\"\n", after)
        self.assertEqual(after.count("[cfgUserAdmin]\n"), 3)

    def test_a_bad_file_is_refused_whole(self):
        head = "[cfgLanNetworking]\ncfgNicGateway=10.0.0.1\n"
        cases = [
            # file text, exit code, text in the output
            (head + "[cfgSerial]\ncfgSerialConsoleEnable=true\n", 0xF9, "Firmware: invalid boolean"),
            (head + "[cfgTraps]\ncfgTrapsDestIpAddr=1.2.3\n", 0xF9, "Firmware: invalid IP address"),
            (head + "[cfgMonitor]\ncfgMonitorBatteryRule=256\n", 0xF9, "Firmware: integer out of range"),
            (head + "[cfgUserAdmin]\ncfgUserAdminUserName=eve\ncfgUserAdminPassword=%s\n" % ("x" * 21), BAD_BYTE,
             "Problem exists on line 5 of config file\n"),
            (head + "cfgNicNoSuch=1\n", BAD_BYTE, "Problem exists on line 3 of config file\n"),
            (head + "[idQelInfo]\nidQelProductInfo=x\n", BAD_BYTE, "Problem exists on line 4 of config file\n"),
            (head + "[cfgNoSuch]\nx=1\n", 40, "Problem exists on line 4 of config file\n"),
        ]
        for text, code, message in cases:
            with self.subTest(text=text):
                with open(self.path("bad.cfg"), "w") as f:
                    f.write(text)
                before = len(self.stored())
                writes = len(self.events("set"))
                for extra in ([], ["-c"]):
                    rc, out, err = run([*HOST, "config", "-f", self.path("bad.cfg"), *extra])
                    self.assertEqual(rc, code, out + err)
                    self.assertIn(message, out)
                    self.assertNotIn("Configuration completed", out)
                self.assertEqual(len(self.stored()), before)
                self.assertEqual(len(self.events("set")), writes)
        self.assertNotIn("10.0.0.1", [v for _, v in self.stored()])
        with open(self.path("good.cfg"), "w") as f:
            f.write(head)
        rc, out, _ = run([*HOST, "config", "-c", "-f", self.path("good.cfg")])
        self.assertEqual(rc, 0, out)
        self.assertIn("Configuration file validated successfully", out)
        self.assertNotIn("10.0.0.1", [v for _, v in self.stored()])

    def test_single_objects_and_reads(self):
        cases = [
            # words, exit code, text in the output, stored key and value
            (["config", "-g", "cfgTraps", "-o", "cfgTrapsDestIpAddr", "-i", "2", ""], 0,
             "Object value successfully modified", ("9.3.2", "")),
            (["config", "-g", "cfgSerial", "-o", "cfgSerialConsoleEnable", "TRUE"], 0, "successfully",
             ("14.3.0", "TRUE")),
            (["config", "-g", "cfgSerial", "-o", "cfgSerialConsoleEnable", "true"], 33,
             "invalid entry, expecting <0 | 1 | TRUE | FALSE>", None),
            (["config", "-g", "idQelInfo", "-o", "idQelProductInfo", "x"], 36, "read only object", None),
            (["config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminUserName", "al"], 13, "-i <index> required", None),
            (["config", "-g", "nosuch", "-o", "x", "1"], 11, 'ERROR: group "nosuch" is not found', None),
            (["getconfig", "-g", "cfgUserAdmin", "-i", "5"], 0, "cfgUserAdminUserName=alice\n", None),
            (["getconfig", "-g", "idQelInfo"], 0, "# idQelType=5\n# idQelProductInfo=QEL product\n", None),
            (["getconfig", "-g", "cfgLanNetworking", "-i", "3"], 0xFE, "Firmware: invalid group", None),
            (["getconfig", "-u", "alice"], 0, "cfgUserAdminPrivilege=0x1\n", None),
            (["getconfig", "-u", "nobody"], 23, 'ERROR: username "nobody" is not found', None),
            (["getconfig", "-h"], 0, "\nAvailable QEL Configuration Groups:\n\nidQelInfo\n", None),
        ]
        self.run_cases(cases)


if __name__ == "__main__":
    unittest.main()
