#!/usr/bin/env python3
"""kovadi -r subcommands that move local files, end to end against the
simulated controller: configuration files, uploads, downloads, the log pager
and the peer's faults."""
import os
import pty
import re
import select
import stat
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from remote_e2e import KOVADI, PeerTestCase, openssl  # noqa: E402
from shared_folder import SharedFolder, refusal  # noqa: E402

OK = {"rc": "0x0", "cmdrc": "0x0", "output": ""}
GROUPS = [
    ["cfgSerial", [["cfgSerialBaudRate", "57600"], ["# cfgSerialHistorySize", "8192"],
                   ["cfgSerialCommunity", "pub;lic"]]],
    ["cfgUserAdmin", [["# cfgUserAdminIndex", "2"], ["cfgUserAdminUserName", "bob"],
                      ["cfgUserAdminEnable", "1"]]],
    ["cfgNic", [["cfgNicIpAddress", "192.0.2.7"]]],
]


def own_errors(err):
    """Standard error without the older-controller probe's line."""
    return err.replace("connect failed: Connection refused\n", "")


def execs(peer):
    return [bytes.fromhex(r["body"]).rstrip(b"\0").decode() for r in peer.requests()
            if r["path"] == "/cgi-bin/exec"]


def commands(peer):
    out = []
    for body in execs(peer):
        m = re.search(r"<CMDINPUT>(.*)</CMDINPUT>", body, re.S)
        out.append(m.group(1).replace("&quot;", '"').replace("&lt;", "<").replace("&gt;", ">")
                   .replace("&apos;", "'").replace("&amp;", "&"))
    return out


def error_lines(err):
    """kovadi's own messages on standard error (the older engine's probe may note a refused connect)."""
    return "".join(line for line in err.splitlines(True) if line.startswith("ERROR: "))


class FilesTest(PeerTestCase):
    def setUp(self):
        super().setUp()
        self.work = tempfile.mkdtemp(dir=self.tmp)

    def path(self, name):
        return os.path.join(self.work, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def assert_only(self, *names):
        self.assertEqual(sorted(os.listdir(self.work)), sorted(names))

    # -- the generic exec ------------------------------------------------------

    def test_forms_without_a_local_file_go_to_the_generic_exec(self):
        cases = [
            (["getconfig", "-g", "cfgSerial"], "cfgSerialBaudRate=57600"),
            (["config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "19200"], "Object value modified successfully"),
            (["fwupdate", "-g", "-u", "-a", "192.0.2.9", "-d", "/fw"], "Firmware update has been initiated"),
            (["sshpkauth", "-v", "-i", "2", "-k", "all"], "Key=none"),
            (["usercertupload", "-t", "1", "-i", "17", "-f", "x"], "index refused"),
            (["usercertupload", "-t", "1", "-i", "0", "-f", "x"], "index refused"),
            (["usercertupload", "-t", "3", "-i", "1", "-f", "x"], "type refused"),
            (["usercertupload", "-t", "0", "-i", "1", "-f", "x"], "type refused"),
        ]
        for words, text in cases:
            with self.subTest(words=words):
                line = "kovadi " + " ".join(words)
                p = self.peer(script={"exec": {line: {"rc": "0x0", "cmdrc": "0x3", "output": text}}})
                rc, out, err = self.remote(p.port, *words)
                self.assertEqual(rc, 3, err)
                self.assertIn(text, out)
                self.assertEqual(commands(p)[-1], line)

    def test_return_codes_that_are_no_numbers_fail(self):
        cases = [{"rc": "zz", "cmdrc": "0x0", "output": "x"}, {"rc": "0x0", "cmdrc": "zz", "output": "x"},
                 {"rc": "", "cmdrc": "0x0", "output": "x"}, {"rc": "0x0", "cmdrc": "0x", "output": "x"}]
        for answer in cases:
            with self.subTest(answer=answer):
                p = self.peer(script={"exec": {"*": answer}})
                rc, out, err = self.remote(p.port, "getconfig", "-g", "cfgSerial")
                self.assertNotEqual(rc, 0)
                self.assertIn("ERROR: Unable to run the command on the QEL.", err)

    # -- configuration files ---------------------------------------------------

    def config_peer(self, refuse=None, extra=None):
        script = {"config": {"version": "1.50", "groups": GROUPS, "refuse": refuse or {}}}
        script["exec"] = extra or {}
        return self.peer(script=script)

    def test_getconfig_then_config_round_trip(self):
        p = self.config_peer()
        rc, out, err = self.remote(p.port, "getconfig", "-f", self.path("saved.cfg"))
        self.assertEqual(rc, 0, err)
        self.assertIn("QEL configuration saved to file successfully", out)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("saved.cfg")).st_mode), 0o600)
        saved = self.read("saved.cfg")
        self.assertEqual(saved.split(b"\r\n")[0], b"[cfgSerial]\ncfgSerialBaudRate=57600\n# cfgSerialHistorySize=8192"
                                                  b"\ncfgSerialCommunity=pub;lic\n")
        self.assertEqual(commands(p)[:2], ["kovadi getconfig -h", "kovadi getconfig -f config -g cfgSerial"])

        rc, out, err = self.remote(p.port, "config", "-f", self.path("saved.cfg"))
        self.assertEqual(rc, 0, err)
        self.assertIn("QEL configuration from file completed successfully", out)
        sent = [c for c in commands(p) if c.startswith("kovadi config -f")]
        self.assertEqual([c.split("\n")[0] for c in sent],
                         ["kovadi config -f -c -g cfgSerial", "kovadi config -f -c -g cfgUserAdmin",
                          "kovadi config -f -c -g cfgNic", "kovadi config -f -g cfgSerial",
                          "kovadi config -f -g cfgUserAdmin", "kovadi config -f -g cfgNic"])
        self.assertEqual(sent[3], "kovadi config -f -g cfgSerial\ncfgSerialBaudRate=57600\ncfgSerialCommunity=pub;lic\n")
        self.assertEqual(sent[4], "kovadi config -f -g cfgUserAdmin\ncfgUserAdminIndex=2\n"
                                  "cfgUserAdminUserName=bob\ncfgUserAdminEnable=1\n")
        # What the controller holds now reads back as the same file.
        rc, out, err = self.remote(p.port, "getconfig", "-f", self.path("again.cfg"))
        self.assertEqual(rc, 0, err)
        self.assertEqual(self.read("again.cfg"), saved)
        self.assert_only("saved.cfg", "again.cfg")

    def test_config_check_only_and_password_removal(self):
        p = self.config_peer()
        cfg = self.write("in.cfg", b"[cfgNic]\ncfgNicIpAddress=192.0.2.8 ; a remark\n"
                                   b"[cfgUserAdmin]\n# cfgUserAdminIndex=3\ncfgUserAdminPassword=pw;x\n"
                                   b"cfgUserAdminName=******** (Write-Only)\n")
        rc, out, err = self.remote(p.port, "config", "-c", "-f", cfg)
        self.assertEqual(rc, 0, err)
        self.assertIn("QEL configuration file is valid", out)
        sent = [c for c in commands(p) if c.startswith("kovadi config")]
        self.assertEqual(sent, ["kovadi config -f -c -g cfgNic\ncfgNicIpAddress=192.0.2.8\n",
                                "kovadi config -f -c -g cfgUserAdmin\ncfgUserAdminIndex=3\n"
                                "cfgUserAdminPassword=pw;x\n"])
        rc, out, err = self.remote(p.port, "config", "-c", "-p", "-f", cfg)
        self.assertEqual(rc, 0, err)
        self.assertNotIn(b"Password", self.read("in.cfg"))

    def test_secrets_given_by_file_or_user_stay_out_of_the_trace(self):
        p = self.config_peer()
        cfg = self.write("in.cfg", b"[cfgUserAdmin]\ncfgUserAdminPassword=Pw-from-file-7\ncfgUserAdminUserName=bob\n"
                                   b"[cfgSerial]\ncfgSerialCommunity=Comm-from-file-7\n")
        rc, out, err = self.remote(p.port, "config", "-f", cfg, extra=["-d"])
        self.assertEqual(rc, 0, err)
        self.assertNotIn("Pw-from-file-7", out + err)
        self.assertNotIn("Comm-from-file-7", out + err)
        self.assertIn("exec: kovadi config -f -g cfgUserAdmin\ncfgUserAdminPassword=********\n"
                      "cfgUserAdminUserName=bob\n\n", out)
        self.assertIn("kovadi config -f -g cfgUserAdmin\ncfgUserAdminPassword=Pw-from-file-7\n"
                      "cfgUserAdminUserName=bob\n", commands(p))
        p, _ = self.upload_peer()
        cert = self.write("c.p12", b"P12")
        rc, out, err = self.remote(p.port, "sslcertupload", "-t", "3", "-e", "2", "-p", "Pin-4711", "-f", cert,
                                   extra=["-d"])
        self.assertEqual(rc, 0, err)
        self.assertNotIn("Pin-4711", out + err)
        self.assertIn("exec: kovadi sslcertupload -f sslcertfile -e 2 -t 3 -p ********\n", out)
        self.assertEqual(commands(p)[-1], "kovadi sslcertupload -f sslcertfile -e 2 -t 3 -p Pin-4711")

    def test_common_reader_below_version_one_five(self):
        p = self.peer(script={"config": {"version": "1.30", "groups": GROUPS}})
        cfg = self.write("in.cfg", b"[cfgUserAdmin]\n# cfgUserAdminIndex=3\ncfgUserAdminUserName=al\n")
        rc, out, err = self.remote(p.port, "config", "-c", "-f", cfg)
        self.assertEqual(rc, 0, err)
        self.assertIn("kovadi config -f -c -g cfgUserAdmin\ncfgUserAdminUserName=al\n", commands(p))

    def test_refused_verification_applies_nothing(self):
        p = self.config_peer(refuse={"verify": ["cfgUserAdmin"]})
        cfg = self.write("in.cfg", b"[cfgSerial]\ncfgSerialBaudRate=9600\n[cfgUserAdmin]\ncfgUserAdminEnable=0\n"
                                   b"[cfgNic]\ncfgNicIpAddress=192.0.2.1\n")
        rc, out, err = self.remote(p.port, "config", "-f", cfg)
        self.assertEqual(rc, 1)
        self.assertIn("ERROR: group cfgUserAdmin refused", out)
        self.assertFalse([c for c in commands(p) if c.startswith("kovadi config -f -g")])

    def test_config_file_errors(self):
        p = self.config_peer()
        cases = [(b"cfgSerialBaudRate=1\n", "The specified configuration file does not seem to contain valid data"),
                 (b"[cfgSerial]\ncfgSerialBaudRate=" + b"9" * 300 + b"\n", "Unable to open file.")]
        for data, text in cases:
            with self.subTest(text=text):
                rc, out, err = self.remote(p.port, "config", "-f", self.write("bad.cfg", data))
                self.assertEqual(rc, 17)
                self.assertIn("ERROR: " + text, err)
        rc, out, err = self.remote(p.port, "config", "-f", self.path("absent.cfg"))
        self.assertEqual(rc, 17)
        self.assertFalse([c for c in commands(p) if c.startswith("kovadi config")])

    def test_config_file_that_is_empty_or_no_regular_file_is_refused(self):
        p = self.config_peer()
        fifo = self.path("fifo.cfg")
        os.mkfifo(fifo)
        no_groups = "ERROR: The specified configuration file does not seem to contain valid data\n"
        cases = [(self.write("empty.cfg", b""), no_groups), (self.write("loose.cfg", b"cfgSerialBaudRate=1\n"), no_groups),
                 (fifo, "ERROR: Unable to open file.\n"), ("/dev/null", "ERROR: Unable to open file.\n")]
        for path, err in cases:
            for check in ((), ("-c",)):
                with self.subTest(path=path, check=check):
                    rc, out, stderr = self.remote(p.port, "config", *check, "-f", path)
                    # Before it: the session's own certificate and probe lines.
                    self.assertEqual((rc, stderr.splitlines(True)[-1]), (17, err), out + stderr)
                    self.assertNotIn("QEL configuration", out)
        self.assertFalse([c for c in commands(p) if c.startswith("kovadi config")])

    def test_getconfig_skips_and_names_groups_the_controller_cannot_report(self):
        groups = GROUPS + [["cfgGone", []]]
        p = self.peer(script={"config": {"groups": groups},
                              "exec": {"kovadi getconfig -f config -g cfgGone": dict(OK, output="ERROR: absent")}})
        rc, out, err = self.remote(p.port, "getconfig", "-f", self.path("saved.cfg"))
        self.assertEqual(rc, 0, err)
        self.assertIn("cfgGone", err)
        self.assertNotIn(b"absent", self.read("saved.cfg"))

    def test_getconfig_faults_keep_the_earlier_file(self):
        group = "kovadi getconfig -f config -g cfgUserAdmin"
        broke = "ERROR: Unable to run the command on the QEL."
        cases = [
            ({group: dict(OK, output="[cfgUserAdmin]\nx=1\n", fault="short")}, broke),
            ({group: dict(OK, output="[cfgUserAdmin]\n" + "x=1\n" * 500, fault="reset")}, broke),
            ({group: {"rc": "0x0", "cmdrc": "0x5", "output": "refused"}}, "refused"),
            ({group: {"rc": "0x0", "cmdrc": "0x100", "output": ""}}, "ERROR: Firmware failed request rc = 00000100"),
            ({group: {"rc": "0x0", "cmdrc": "zz", "output": "x"}}, broke),
            ({"kovadi getconfig -h": {"rc": "0x0", "cmdrc": "0x7", "output": ""}},
             "ERROR: Firmware failed request rc = 00000007"),
        ]
        for extra, text in cases:
            with self.subTest(extra=extra):
                self.write("saved.cfg", b"OLD")
                p = self.config_peer(extra=extra)
                rc, out, err = self.remote(p.port, "getconfig", "-f", self.path("saved.cfg"))
                self.assertEqual(rc, 1, err)
                self.assertIn(text, out + err)
                self.assertEqual(self.read("saved.cfg"), b"OLD")
                self.assert_only("saved.cfg")
        rc, out, err = self.remote(p.port, "getconfig", "-f", os.path.join(self.work, "no", "dir.cfg"))
        self.assertEqual(rc, 1)
        self.assertIn("ERROR: Unable to open file " + os.path.join(self.work, "no", "dir.cfg") + " for writing", err)

    def test_group_names_of_224_characters_are_saved_and_225_are_not(self):
        for length, code, error in ((224, 0, ""),
                                    (225, 1, "ERROR: The QEL named a configuration group longer than 224 characters.\n")):
            with self.subTest(length=length):
                name = "cfg" + "G" * (length - 3)
                self.write("saved.cfg", b"OLD")
                p = self.peer(script={"config": {"groups": [[name, [["cfgA", "1"]]]]}})
                rc, out, err = self.remote(p.port, "getconfig", "-f", self.path("saved.cfg"))
                self.assertEqual((rc, error_lines(err)), (code, error))
                if code == 0:
                    self.assertEqual(self.read("saved.cfg").split(b"\r\n")[0], b"[%s]\ncfgA=1\n" % name.encode())
                    self.assertEqual(commands(p)[1], "kovadi getconfig -f config -g " + name)
                else:
                    self.assertEqual(self.read("saved.cfg"), b"OLD")
                    self.assertEqual(commands(p), ["kovadi getconfig -h"])

    def test_section_commands_at_the_exec_limit(self):
        # The exec body of 2,048 bytes holds a command of 1,946 characters;
        # a section command that does not fit is not even offered to it.
        head = "kovadi config -f -c -g cfgBig\n"
        not_accepted = "ERROR: 1 configuration group(s) were not accepted by the QEL.\n"
        too_long = "ERROR: Group cfgBig is too long to send to the QEL.\n" + not_accepted
        # A "&" goes as "&amp;": the same length no longer fits.
        cases = [(1946, "v", 0, ""), (1947, "v", 1, too_long), (2047, "v", 1, too_long), (2048, "v", 1, too_long),
                 (1942, "&", 0, ""), (1943, "&", 1, too_long)]
        for length, last, code, error in cases:
            with self.subTest(length=length, last=last):
                # Seven lines of 252 characters and one that makes up the length.
                lines = ["o%d=%s\n" % (i, "v" * 248) for i in range(7)]
                lines.append("o7=%s%s\n" % ("v" * (length - len(head) - 7 * 252 - 5), last))
                self.assertEqual(len(head + "".join(lines)), length)
                cfg = self.write("big.cfg", ("[cfgBig]\n" + "".join(lines)).encode())
                p = self.config_peer()
                rc, out, err = self.remote(p.port, "config", "-f", cfg)
                self.assertEqual((rc, error_lines(err)), (code, error))
                sent = [c for c in commands(p) if c.startswith("kovadi config -f")]
                self.assertEqual(sent, [head + "".join(lines), head.replace(" -c", "") + "".join(lines)] if code == 0 else [])

    # -- uploads ---------------------------------------------------------------

    def upload_peer(self, **script):
        up = tempfile.mkdtemp(dir=self.tmp)
        script.setdefault("exec", {})
        script["exec"].setdefault("kovadi getconfig -g idQelInfo", dict(OK, output="Type = 10\r\n"))
        script["exec"].setdefault("*", dict(OK, output="installed"))
        return self.peer(script=script, upload_dir=up), up

    def test_certificate_made_by_openssl_arrives_byte_equal(self):
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "web.key", "-out", "web.pem",
                "-days", "2", "-subj", "/CN=qel.example", cwd=self.work)
        p, up = self.upload_peer()
        rc, out, err = self.remote(p.port, "sslcertupload", "-t", "1", "-f", self.path("web.pem"),
                                   "-k", self.path("web.key"))
        self.assertEqual(rc, 0, err)
        self.assertIn("Certificate successfully uploaded to the QEL. The QEL will now reset", out)
        with open(os.path.join(up, "QELSSLCERT1"), "rb") as f:
            self.assertEqual(f.read(), self.read("web.pem"))
        with open(os.path.join(up, "QELSSLPVTKEY1"), "rb") as f:
            self.assertEqual(f.read(), self.read("web.key"))
        self.assertEqual(commands(p)[-1], "kovadi sslcertupload -f sslcertfile -k pvtkeyfile -t 1")

    def test_uploads_by_member(self):
        big = os.urandom(98304)
        cases = [
            (["bootblock", "-u", self.write("bb.d5", big)], "QELBOOTBLOCK", big, "kovadi bootblock -u"),
            # A path of 200 characters is the longest taken.
            (["bootblock", "-u", "/" * (200 - len(self.path("bb2.d5"))) + self.write("bb2.d5", big)], "QELBOOTBLOCK",
             big, "kovadi bootblock -u"),
            (["edid", "update", "-f", self.write("e.bin", b"E" * 49152)], "QELEDID", b"E" * 49152,
             "kovadi edid update"),
            (["sshpkauth", "-i", "2", "-k", "1", "-f", self.write("k.pub", b"k" * 1024)], "QELPKSSHAUTHKEY1",
             b"k" * 1024, "kovadi sshpkauth -i 2 -k 1 -f " + self.path("k.pub")),
            (["krbkeytabupload", "-f", self.write("kt", b"\x05\x02keytab")], "QELKRBKEYTAB1", b"\x05\x02keytab",
             "kovadi krbkeytabupload -f krbkeytabfile"),
            (["krbkeytabupload", "-f", self.write("kt64", b"K" * 65536)], "QELKRBKEYTAB1", b"K" * 65536,
             "kovadi krbkeytabupload -f krbkeytabfile"),
            (["usercertupload", "-t", "2", "-i", "16", "-f", self.write("u.pem", b"CA")], "QELSSLCERT1", b"CA",
             "kovadi usercertupload -f usercertfile -t 2 -i 16"),
            (["sslkeyupload", "-t", "1", "-f", self.write("s.key", b"KEY")], "QELSSLCERT1", b"KEY",
             "kovadi sslkeyupload -f sslcertfile -t 1"),
        ]
        for words, slot, data, command in cases:
            with self.subTest(words=words[0]):
                p, up = self.upload_peer()
                rc, out, err = self.remote(p.port, *words)
                self.assertEqual(rc, 0, err)
                with open(os.path.join(up, slot), "rb") as f:
                    self.assertEqual(f.read(), data)
                self.assertEqual(commands(p)[-1], command)
        marks = [bytes.fromhex(r["body"])[36] for r in p.requests() if r["path"] == "/cgi-bin/putfile"]
        self.assertEqual(marks, [0])

    def test_bootblock_marks_and_directory(self):
        os.mkdir(self.path("imgdir"))
        with open(self.path("imgdir/bootblock.d5"), "wb") as f:
            f.write(b"B" * 98304)
        p, up = self.upload_peer()
        rc, out, err = self.remote(p.port, "bootblock", "-u", self.path("imgdir"))
        self.assertEqual(rc, 0, err)
        self.assertIn("installed", out)
        marks = [bytes.fromhex(r["body"])[36] for r in p.requests() if r["path"] == "/cgi-bin/putfile"]
        self.assertEqual(marks, [1, 3])

    def test_upload_refusals_send_nothing_or_fail(self):
        cases = [
            (["sshpkauth", "-i", "2", "-k", "1", "-f", self.write("big.pub", b"k" * 1025)], {}, 1,
             "SSH PK auth key file is too big.", 0),
            (["sslcertupload", "-t", "1", "-f", self.write("huge.pem", b"c" * 65537)], {}, 1,
             "Certificate file is too big.", 0),
            (["bootblock", "-u", "/" * (201 - len(self.path("bb.d5"))) + self.write("bb.d5", b"B")], {}, 2,
             "Specified path/filename is too long.", 0),
            (["sslcertupload", "-t", "1", "-f", self.path("absent.pem")], {}, 21,
             "Specified file %s does not exist." % self.path("absent.pem"), 0),
            (["sslcertupload", "-t", "3", "-e", "2", "-f", self.write("p12", b"x")], {}, 1,
             "Pin not specified for PKCS12 certificate", 0),
            (["sslcertupload", "-t", "4", "-e", "2", "-f", self.write("p12", b"x")], {}, 1,
             "Pin not specified for PKCS12 certificate", 0),
            (["sslcertupload", "-t", "0", "-f", self.write("t0.pem", b"c")], {}, 2,
             "The syntax of the command specified is not correct.", 0),
            (["sslcertupload", "-t", "5", "-f", self.write("t5.pem", b"c")], {}, 2,
             "The syntax of the command specified is not correct.", 0),
            # A refused upload of an image is a failed transfer, not a matter of privileges.
            (["edid", "update", "-f", self.write("e.bin", b"E")], {"putfile_verdict": 1}, 2,
             "Unable to transfer EDID file to the QEL.", 1),
            (["edid", "update", "-f", self.path("absent.bin")], {}, 2,
             "Specified file %s does not exist." % self.path("absent.bin"), 0),
            (["sslcertupload", "-t", "1", "-f", self.write("c.pem", b"c" * 60000)], {"putfile_verdict": 1}, 1,
             "Insufficient user privileges to perform operation.", 1),
            (["sslcertupload", "-t", "1", "-f", self.write("c2.pem", b"c" * 60000)],
             {"putfile_fault": {"after": 2, "kind": "reset"}}, 1, "Unable to transfer certificate to the QEL.", 2),
            (["krbkeytabupload", "-f", self.write("kt", b"k")],
             {"exec": {"kovadi krbkeytabupload -f krbkeytabfile": {"rc": "0x0", "cmdrc": "0x9", "output": ""}}},
             1, "Firmware failed request rc = 00000009", 1),
        ]
        for words, script, code, text, putfiles in cases:
            with self.subTest(words=words, script=script):
                p, up = self.upload_peer(**script)
                rc, out, err = self.remote(p.port, *words)
                self.assertEqual(rc, code, out + err)
                self.assertIn("ERROR: " + text, err)
                self.assertEqual([r["path"] for r in p.requests()].count("/cgi-bin/putfile"), putfiles)

    def test_uploads_of_a_fifo_are_refused_at_once(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        cases = [
            (["sslcertupload", "-t", "1", "-f", fifo], 1),
            (["sslcertupload", "-t", "1", "-f", self.write("ok.pem", b"c"), "-k", fifo], 1),
            (["krbkeytabupload", "-f", fifo], 1),
            (["sshpkauth", "-i", "2", "-k", "1", "-f", fifo], 1),
            (["edid", "update", "-f", fifo], 2),
            (["bootblock", "-u", fifo], 2),
        ]
        for words, code in cases:
            with self.subTest(words=words):
                p, up = self.upload_peer()
                started = time.monotonic()
                rc, out, err = self.remote(p.port, *words)
                self.assertLess(time.monotonic() - started, 30)
                self.assertEqual((rc, own_errors(err)), (code, "ERROR: Unable to open specified file for reading.\n"), out)
                self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))
                self.assertEqual([r["path"] for r in p.requests()].count("/cgi-bin/putfile"), 0)

    # -- downloads -------------------------------------------------------------

    def test_sslcertdownload_saves_the_peers_file(self):
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "peer.key", "-out", "peer.pem",
                "-days", "2", "-subj", "/CN=qel", cwd=self.tmp)
        peer_file = os.path.join(self.tmp, "peer.pem")
        p = self.peer(script={"files": {"kovadi sslcertdownload -f sslcertfile -t 1": peer_file}})
        rc, out, err = self.remote(p.port, "sslcertdownload", "-t", "1", "-f", self.path("got.pem"))
        self.assertEqual(rc, 0, err)
        self.assertIn("Certificate successfully downloaded from the QEL", out)
        with open(peer_file, "rb") as f:
            self.assertEqual(self.read("got.pem"), f.read())
        self.assertEqual(stat.S_IMODE(os.stat(self.path("got.pem")).st_mode), 0o600)
        self.assert_only("got.pem")

    def test_csr_is_saved(self):
        csr = "-----BEGIN CERTIFICATE REQUEST-----\nMIIB\n-----END CERTIFICATE REQUEST-----\n"
        p = self.peer(script={"exec": {"kovadi sslcsrgen -g": dict(OK, output="CSR generated"),
                                       "kovadi sslcsrgen -f csrfile": dict(OK, output=csr)}})
        rc, out, err = self.remote(p.port, "sslcsrgen", "-g", "-f", self.path("req.csr"))
        self.assertEqual(rc, 0, err)
        self.assertIn("CSR generated and downloaded from QEL successfully", out)
        self.assertEqual(self.read("req.csr"), csr.encode())

    def test_download_faults_keep_the_earlier_file(self):
        cert = "-----BEGIN CERTIFICATE-----\n" + "A" * 4000 + "\n-----END CERTIFICATE-----\n"
        dl = "kovadi sslcertdownload -f sslcertfile -t 1"
        csr = "kovadi sslcsrgen -f csrfile"
        cases = [
            (["sslcertdownload", "-t", "1"], {dl: dict(OK, output=cert, fault="short")}),
            (["sslcertdownload", "-t", "1"], {dl: dict(OK, output=cert, fault="reset")}),
            (["sslcertdownload", "-t", "1"], {dl: {"rc": "0x0", "cmdrc": "0x4", "output": "no certificate"}}),
            (["sslcertdownload", "-t", "1"], {dl: {"rc": "0x0", "cmdrc": "zz", "output": cert}}),
            (["sslcertdownload", "-t", "1"], {dl: {"rc": "0x14000C"}}),
            (["sslcsrgen", "-g"], {"kovadi sslcsrgen -g": OK, csr: dict(OK, output=cert, fault="reset")}),
            (["sslcsrgen", "-g"], {"kovadi sslcsrgen -g": {"rc": "0x0", "cmdrc": "0x1", "output": "busy"}}),
        ]
        for words, table in cases:
            with self.subTest(words=words, table=table):
                self.write("keep.pem", b"OLD")
                p = self.peer(script={"exec": table})
                rc, out, err = self.remote(p.port, *words, "-f", self.path("keep.pem"))
                self.assertNotEqual(rc, 0)
                self.assertEqual(self.read("keep.pem"), b"OLD")
                self.assert_only("keep.pem")
        p = self.peer(script={"exec": {dl: dict(OK, output=cert)}})
        rc, out, err = self.remote(p.port, "sslcertdownload", "-t", "1", "-f", self.path("no/such.pem"))
        self.assertEqual(rc, 21)
        self.assertIn("ERROR: Unable to open specified certificate file for writing", err)

    def test_writes_refuse_a_link_planted_in_a_shared_folder(self):
        csr = "-----BEGIN CERTIFICATE REQUEST-----\nMIIB\n-----END CERTIFICATE REQUEST-----\n"
        cases = [
            (["getconfig"], {}, 1),
            (["sslcertdownload", "-t", "1"], {"kovadi sslcertdownload -f sslcertfile -t 1": dict(OK, output=csr)}, 21),
            (["sslcsrgen", "-g"], {"kovadi sslcsrgen -g": OK, "kovadi sslcsrgen -f csrfile": dict(OK, output=csr)}, 1),
        ]
        for n, (words, table, code) in enumerate(cases):
            with self.subTest(words=words):
                shared = SharedFolder(self.work, "shared%d" % n)
                link, victim = shared.plant("out.txt")
                script = {"config": {"version": "1.50", "groups": GROUPS, "refuse": {}}, "exec": table}
                p = self.peer(script=script)
                rc, out, err = self.remote(p.port, *words, "-f", link)
                self.assertEqual(rc, code, out + err)
                self.assertEqual(own_errors(err), "ERROR: %s\n" % refusal(link))
                shared.assert_untouched(self, link, victim)
                # getconfig refuses before it asks the controller anything.
                if words == ["getconfig"]:
                    self.assertEqual(commands(p), [])

    # -- the log pager -----------------------------------------------------------

    LOG = {"logs": {"getsel": {"records": 500, "format": "Record %d: event text"},
                    "gettracelog": {"records": 100, "format": "trace line %d"}}}

    def test_pages_without_more(self):
        p = self.peer(script=self.LOG)
        rc, out, err = self.remote(p.port, "getsel")
        self.assertEqual(rc, 0, err)
        lines = out.strip("\n").split("\n")
        self.assertEqual(lines[-500:], ["Record %d: event text" % n for n in range(1, 501)])
        cmds = commands(p)
        self.assertEqual(cmds[0], "kovadi getsel -i")
        self.assertEqual(cmds[1:], ["kovadi getsel -c 10 -s %d" % s for s in range(1, 500, 10)])

    def test_ranges_flags_and_count_form(self):
        beyond = "ERROR: Number of records specified exceeds number of records available.\n"
        cases = [
            # words, commands sent, exit code, stderr
            (["gettracelog", "-c", "25", "-s", "5", "-E", "-m", "server-3"],
             ["kovadi gettracelog -i -m server-3", "kovadi gettracelog -c 10 -s 5 -E -m server-3",
              "kovadi gettracelog -c 10 -s 15 -E -m server-3", "kovadi gettracelog -c 5 -s 25 -E -m server-3"], 0, ""),
            (["gettracelog", "-i"], ["kovadi gettracelog -i", "kovadi gettracelog -i"], 0, ""),
            # The first record and the last of the 100, one past the last.
            (["gettracelog", "-s", "1", "-c", "1"], ["kovadi gettracelog -i", "kovadi gettracelog -c 1 -s 1"], 0, ""),
            (["gettracelog", "-s", "100"], ["kovadi gettracelog -i", "kovadi gettracelog -c 1 -s 100"], 0, ""),
            (["gettracelog", "-s", "101"], ["kovadi gettracelog -i"], 1, beyond),
            (["gettracelog", "-s", "0"], [], 2, "ERROR: The starting record must be greater than zero.\n"),
            (["gettracelog", "-s", "-1"], [], 2, "ERROR: The starting record must be greater than zero.\n"),
            # A page of ten and one more; a count past the last record.
            (["gettracelog", "-c", "10"], ["kovadi gettracelog -i", "kovadi gettracelog -c 10 -s 1"], 0, ""),
            (["gettracelog", "-c", "11"],
             ["kovadi gettracelog -i", "kovadi gettracelog -c 10 -s 1", "kovadi gettracelog -c 1 -s 11"], 0, ""),
            (["gettracelog", "-s", "91", "-c", "11"], ["kovadi gettracelog -i", "kovadi gettracelog -c 10 -s 91"], 0, ""),
            # Flags passed on to every page, in their order; -A or -m alone go with -i.
            (["gettracelog", "-o", "-R", "-d", "5", "-A", "-c", "1"],
             ["kovadi gettracelog -i", "kovadi gettracelog -c 1 -s 1 -A -d 5 -R -o"], 0, ""),
            (["gettracelog", "-i", "-A"], ["kovadi gettracelog -i", "kovadi gettracelog -i -A"], 0, ""),
            (["gettracelog", "-i", "-m", "server-2"],
             ["kovadi gettracelog -i -m server-2", "kovadi gettracelog -i -m server-2"], 0, ""),
            (["gettracelog", "-i", "-E"], [], 2, "ERROR: The syntax of the command specified is not correct.\n"),
            (["gettracelog", "-c", "0"], [], 2, "ERROR: The number of records to display must be greater than zero.\n"),
            (["gettracelog", "-m", "blade-1"], [], 2,
             "ERROR: Invalid -m option. Try --more or refer help for proper usage\n"),
        ]
        for words, expected, code, error in cases:
            with self.subTest(words=words):
                p = self.peer(script=self.LOG)
                rc, out, err = self.remote(p.port, *words)
                self.assertEqual((rc, own_errors(err)), (code, error))
                self.assertEqual(commands(p), expected)

    def test_page_faults_fail(self):
        for entry in ({"rc": "0x0", "cmdrc": "0x3", "output": "log busy"}, dict(OK, output="x\n" * 10, fault="short"),
                      {"rc": "0x0", "cmdrc": "zz", "output": "x"}):
            with self.subTest(entry=entry):
                p = self.peer(script=dict(self.LOG, exec={"kovadi getsel -c 10 -s 11": entry}))
                rc, out, err = self.remote(p.port, "getsel", "-c", "30")
                self.assertEqual(rc, 1)
        p = self.peer(script={"exec": {"kovadi getsel -i": dict(OK, output="Total: none")}})
        rc, out, err = self.remote(p.port, "getsel")
        self.assertEqual(rc, 1)

    def test_empty_page_while_records_remain_ends_the_run(self):
        p = self.peer(script={"logs": {"getsel": {"records": 100000000, "format": "Record %d", "empty_from": 21}}})
        rc, out, err = self.remote(p.port, "getsel")
        self.assertEqual(rc, 1)
        self.assertEqual(error_lines(err), "ERROR: The QEL returned no records from record 21 although 99999980 remain.\n")
        self.assertTrue(out.endswith("".join("Record %d\n" % n for n in range(1, 21))), out)
        self.assertEqual(commands(p), ["kovadi getsel -i"] + ["kovadi getsel -c 10 -s %d" % s for s in (1, 11, 21)])

    def test_record_counts_are_checked_before_they_are_added(self):
        too_many = "ERROR: The QEL reports more records than can be shown.\n"
        cases = [
            # records the controller reports, words, exit code, stderr, pages asked for
            (9223372036854775807, ["-s", "2"], 1, too_many, []),
            (2147483648, [], 1, too_many, []),
            (2147483647, ["-s", "2147483640"], 0, "", ["-c 8 -s 2147483640"]),
            (2147483647, ["-s", "2147483647", "-c", "2147483647"], 0, "", ["-c 1 -s 2147483647"]),
        ]
        for records, words, code, error, pages in cases:
            with self.subTest(records=records, words=words):
                p = self.peer(script={"logs": {"getsel": {"records": records, "format": "Record %d"}}})
                rc, out, err = self.remote(p.port, "getsel", *words)
                self.assertEqual((rc, error_lines(err)), (code, error))
                self.assertEqual(commands(p), ["kovadi getsel -i"] + ["kovadi getsel " + page for page in pages])

    def more_session(self, port, keys):
        pid, fd = pty.fork()
        if pid == 0:
            os.execv(KOVADI, [KOVADI, "-r", "127.0.0.1:%d" % port, "-u", "a", "-p", "b", "getsel", "--more"])
        screen = b""
        end = time.time() + 60
        sent = 0
        while time.time() < end:
            r, _, _ = select.select([fd], [], [], 0.2)
            if r:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                screen += chunk
            if screen.count(b"[more]") > sent and sent < len(keys):
                os.write(fd, keys[sent])
                sent += 1
        # A pager still waiting for a key is hung up on, not waited for.
        os.close(fd)
        _, status = os.waitpid(pid, 0)
        return os.waitstatus_to_exitcode(status), screen.decode().replace("\r\n", "\n")

    def test_more_shows_every_line_once_by_screens(self):
        p = self.peer(script=self.LOG)
        rc, screen = self.more_session(p.port, [b" "] * 30)
        self.assertEqual(rc, 0)
        body = screen[screen.index("Record 1:"):]
        screens = body.split("[more]")
        erased = "\r" + " " * 77 + "\r"
        # A key that arrives before echo is off shows as a blank on the screen.
        lines = [line.lstrip(" ") for s in screens for line in s.replace(erased, "").split("\n") if line.strip()]
        self.assertEqual(lines, ["Record %d: event text" % n for n in range(1, 501)])
        counts = [len([line for line in s.replace(erased, "").split("\n") if line.strip()]) for s in screens]
        self.assertEqual(counts[0], 23)
        self.assertTrue(all(c == 24 for c in counts[1:-1]), counts)
        self.assertEqual(sum(counts), 500)

    def test_more_counts_a_line_of_eighty_characters_twice(self):
        # 23 screen lines: 23 lines of 79 characters, or 11 of 80.
        for width, first in ((79, 23), (80, 11)):
            with self.subTest(width=width):
                p = self.peer(script={"logs": {"getsel": {"records": 30, "format": "%03d" + "x" * (width - 3)}}})
                rc, screen = self.more_session(p.port, [b" "] * 5)
                self.assertEqual(rc, 0)
                erased = "\r" + " " * 77 + "\r"
                body = screen[screen.index("001x"):]
                screens = [[line.lstrip(" ") for line in s.replace(erased, "").split("\n") if line.strip()]
                           for s in body.split("[more]")]
                self.assertEqual(screens[0], ["%03d" % n + "x" * (width - 3) for n in range(1, first + 1)])

    def test_more_quits_on_q(self):
        for key in (b"q", b"Q"):
            with self.subTest(key=key):
                p = self.peer(script=self.LOG)
                rc, screen = self.more_session(p.port, [key])
                self.assertEqual(rc, 0)
                self.assertIn("Record 23:", screen)
                self.assertNotIn("Record 24:", screen)
                self.assertEqual(len(commands(p)), 4)

    # -- the rest ----------------------------------------------------------------

    def test_fwupdate_kms_and_ssl_reset(self):
        p = self.peer(script={"exec": {"kovadi getconfig -g idQelInfo": OK,
                                       "kovadi sslresetcfg": dict(OK, output="", fault="reset"),
                                       "kovadi testkmsconnectivity -p 2": dict(OK, output="Connected")}})
        rc, out, err = self.remote(p.port, "fwupdate", "-p", "-u", "-d", "/tmp")
        self.assertEqual(rc, 1)
        self.assertIn("The -p option is not currently supported for remote KOVADI", err)
        self.assertEqual(commands(p), [])
        rc, out, err = self.remote(p.port, "fwupdate")
        self.assertEqual(rc, 2)
        rc, out, err = self.remote(p.port, "testkmsconnectivity", "-p", "2")
        self.assertEqual(rc, 0, err)
        self.assertIn("Connected", out)
        rc, out, err = self.remote(p.port, "testkmsconnectivity")
        self.assertEqual(rc, 2)
        # A path of 256 characters and a command line of 255 are the longest taken.
        for words, code, text in [
                (["fwupdate", "-p", "-d", "/" * 256], 1, "The -p option is not currently supported"),
                (["fwupdate", "-p", "-d", "/" * 257], 1, "Specified path is too long.\n"),
                (["testkmsconnectivity", "-p", "0" * 225 + "2"], 2, "Command line too long\n")]:
            rc, out, err = self.remote(p.port, *words)
            self.assertEqual(rc, code)
            self.assertTrue(err.startswith("ERROR: " + text), err)
        kms = self.peer(script={"exec": {"*": dict(OK, output="Connected")}})
        rc, out, err = self.remote(kms.port, "testkmsconnectivity", "-p", "0" * 224 + "2")
        self.assertEqual(rc, 0, err)
        self.assertEqual(commands(kms), ["kovadi testkmsconnectivity -p " + "0" * 224 + "2"])
        rc, out, err = self.remote(p.port, "sslresetcfg")
        self.assertEqual(rc, 2, err)
        self.assertIn("certificate was most likely regenerated", out)
        rc, out, err = self.remote(p.port, "sslcsrgen", "-f", "x")
        self.assertEqual(rc, 2)


if __name__ == "__main__":
    unittest.main(verbosity=2)
