#!/usr/bin/env python3
"""getconfig and config end to end: the built kovadi, as root, against the
simulated controller."""
import glob
import os
import re
import stat
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kovadi_sim import FAKETIME, KovadiTestCase, wrapped  # noqa: E402
from shared_folder import KERNEL_GUARDS_LINKS, NOBODY, SharedFolder, refusal  # noqa: E402


class Config(KovadiTestCase):
    def missing_class(self, group, obj):
        """The class behind an object when the object model has no such class yet."""
        rc, out, _ = self.kovadi("-d", "getconfig", "-g", group, "-o", obj)
        m = re.search(r"GetProperty (\w+) \S+: 5\n", out)
        return m.group(1) if rc != 0 and m else None

    def test_exit_codes_and_messages(self):
        cases = [
            (("getconfig",), 2, "ERROR: The syntax of the command specified is not correct.\n", None),
            (("getconfig", "-g", "cfgNoSuch"), 4, "ERROR: Invalid group name specified.\n", None),
            (("getconfig", "-g", "cfgSerial", "-o", "cfgNoSuch"), 5, "", "Invalid object name specified.\n"),
            (("getconfig", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "-i", "1"), 6,
             "ERROR: The specified group is not indexed and does not support -i.\n", None),
            (("getconfig", "-g", "cfgSerial", "-i", "1"), 2,
             "ERROR: The specified group is not indexed and does not support -i.\n", None),
            (("getconfig", "-g", "cfgUserAdmin"), 2, "ERROR: The indexed group specified requires -i <index>.\n", None),
            (("getconfig", "-g", "cfgUserAdmin", "-i", "70000"), 2,
             "ERROR: Invalid index value. Only index values 1 - 16 are permitted.\n", None),
            (("getconfig", "-o", "cfgSerialBaudRate"), 2,
             "ERROR: The -o option requires that -g also be specified.\n", None),
            (("getconfig", "-g", "cfgLogging"), 4, "ERROR: Invalid group name specified.\n", None),
            (("getconfig", "-f", self.path("nodir/a.cfg")), 1,
             "ERROR: Unable to open file %s for writing\n" % self.path("nodir/a.cfg"), None),
            (("config",), 2, "ERROR: No options were specified. The subcommand requires options to be used.\n", None),
            (("config", "-g", "cfgNoSuch", "-o", "x", "1"), 4, "ERROR: Invalid group name specified.\n", None),
            (("config", "-g", "cfgSerial", "-o", "cfgNoSuch", "1"), 5, "ERROR: Invalid object name specified.\n", None),
            (("config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminUserName", "-i", "1", "x"), 12,
             "ERROR: Modifying the user configuration at index 1 is not allowed.\n", None),
            (("config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminUserName", "-i", "17", "x"), 2,
             "ERROR: Invalid index value. Only index values 1 - 16 are permitted.\n", None),
            (("config", "-c"), 2, "ERROR: Invalid syntax. The -c option is only valid with -f or -g.\n", None),
            (("config", "-o", "cfgX", "1"), 2, "", None),
            (("config", "-f", self.path("none.cfg")), 17, "ERROR: Unable to open file.\n", None),
        ]
        for args, code, err, out in cases:
            with self.subTest(args=args):
                rc, o, e = self.kovadi(*args)
                self.assertEqual(rc, code, o + e)
                self.assertEqual(e, err)
                if out is not None:
                    self.assertTrue(o.startswith(out), o)

    def test_a_change_the_controller_refuses_for_privilege_is_reported_as_such(self):
        # On every kind of request a change goes out as (typed, raw, extended
        # configuration, the user provider's, a whole instance), completion
        # code 0xD4 is a privilege refusal, never an invalid value; other
        # codes stay failures.
        privilege = "ERROR: Insufficient user privileges to perform operation.\n"
        failed_set = ("ERROR: Failed to set the object value. \nPossible reason may be that Local Configuration "
                      "using KOVADI is disabled.\n")
        erase = "\r" + " " * 79 + "\r"
        serial = self.path("serial.cfg")
        with open(serial, "w") as f:
            f.write("[cfgSerial]\ncfgSerialBaudRate=57600\ncfgSerialConsoleEnable=1\n")
        progress = (erase + "Validating: [cfgSerial] cfgSerialBaudRate" + erase + "Validating: [cfgSerial] "
                    "cfgSerialConsoleEnable" + erase + "Configuring: [cfgSerial] cfgSerialBaudRate" + erase)
        baud = ("config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "57600")
        boot_once = ("config", "-g", "cfgServerInfo", "-o", "cfgServerBootOnce", "1")
        cases = [
            (("config", "-g", "cfgUserAdmin", "-i", "2", "-o", "cfgUserAdminUserName", "zed"),
             ["ZQHIPMSetUserName 1 cc 0xd4"], 9, "", privilege),
            (("config", "-g", "cfgIpmiLan", "-o", "cfgIpmiLanAlertEnable", "1"),
             ["ZQHIPMSetChannelAccessInfo 1 cc 0xd4"], 9, "", privilege),
            (baud, ["ZQHIPMSetQELExtendedConfigParameter 1 cc 0xd4"], 9, "", privilege),
            (baud, ["ZQHIPMSetQELExtendedConfigParameter 1 cc 0xc1"], 1, "", failed_set),
            (baud, ["ZQHIPMSetQELExtendedConfigParameter 1 cc 0xd3"], 1, "", failed_set),
            (baud, ["ZQHIPMSetQELExtendedConfigParameter 1 cc 0xd5"], 1, "", failed_set),
            (boot_once, ["00/08 1 cc 0xd4"], 9, "", privilege),
            (boot_once, ["00/08 1 cc 0xc0"], 1, "", failed_set),
            # A file ends at the refusal: nothing after it is sent.
            (("config", "-f", serial), ["ZQHIPMSetQELExtendedConfigParameter 1 cc 0xd4"], 9, progress, privilege),
            (("setniccfg", "-s", "10.0.0.5", "255.0.0.0", "10.0.0.1"),
             ["ZQHIPMSetLANConfigurationParameter 1 pass", "ZQHIPMSetLANConfigurationParameter 1 cc 0xd4"], 9, "",
             privilege),
        ]
        for args, rules, code, out, err in cases:
            with self.subTest(args=args, rules=rules):
                self.qelsim("faults", "clear")
                for rule in rules:
                    self.qelsim("fault", *rule.split())
                self.qelsim("log", "clear")
                self.assertEqual(self.kovadi_exact(*args), (code, out, err))
                writes = [l for l in self.log().splitlines() if l.startswith("ZQHIPMSetQELExtendedConfigParameter")]
                self.assertLessEqual(len(writes), 1, writes)

    def test_file_without_groups_or_not_regular_is_refused(self):
        erase = b"\r" + b" " * 79 + b"\r"
        no_groups = b"ERROR: The specified configuration file does not seem to contain valid data\n"
        fifo = self.path("fifo.cfg")
        os.mkfifo(fifo)
        files = {"empty.cfg": b"", "comments.cfg": b"; [cfgSerial]\n  ;cfgSerialBaudRate=9600\n",
                 "loose.cfg": b"cfgSerialBaudRate=9600\n"}
        for name, data in files.items():
            with open(self.path(name), "wb") as f:
                f.write(data)
        cases = [(self.path(name), no_groups) for name in files]
        cases += [(fifo, b"ERROR: Unable to open file.\n"), ("/dev/null", b"ERROR: Unable to open file.\n")]
        journal = self.journal()
        for path, err in cases:
            for check in ((), ("-c",)):
                with self.subTest(path=path, check=check):
                    p = subprocess.run(wrapped("config", "-f", path, *check), env=self.env, capture_output=True,
                                       timeout=120)
                    self.assertEqual((p.returncode, p.stdout, p.stderr), (17, erase, err))
        self.assertEqual(self.journal(), journal)

    def test_saved_file_leaves_out_values_config_refuses(self):
        # No static IPv6 address: the controller answers an empty one, which
        # config refuses once auto configuration is off.
        self.ok("config", "-g", "cfgIPv6LanNetworking", "-o", "cfgIPv6AutoConfig", "0")
        saved = self.path("v6.cfg")
        rc, out, err = self.kovadi("getconfig", "-f", saved, "-g", "cfgIPv6LanNetworking")
        self.assertEqual(rc, 0, out + err)
        self.assertTrue(out.endswith("QEL configuration saved to file successfully\n"), out)
        self.assertEqual(err, "ERROR: Object cfgIPv6Address1 of group cfgIPv6LanNetworking has no valid value and "
                              "was left out of the file.\n")
        with open(saved) as f:
            text = f.read()
        self.assertNotIn("\ncfgIPv6Address1=", text)
        self.assertIn("\ncfgIPv6AutoConfig=0\n", text)
        rc, out, err = self.kovadi("config", "-f", saved, "-c")
        self.assertEqual((rc, err), (0, ""), out)
        self.assertTrue(out.endswith("QEL configuration file is valid\n"), out)

    def test_fresh_controller_saves_and_applies_back_silently(self):
        # Auto configuration is on and the static address empty: config -f
        # leaves that address to auto configuration, so the file keeps it.
        saved = self.path("all.cfg")
        rc, out, err = self.kovadi("getconfig", "-f", saved)
        self.assertEqual((rc, err), (0, ""), out)
        self.assertTrue(out.endswith("QEL configuration saved to file successfully\n"), out[-200:])
        with open(saved) as f:
            text = f.read()
        group = text[text.index("[cfgIPv6LanNetworking]\n"):]
        group = group[:group.index("\n\n") + 1]
        self.assertEqual(group.splitlines()[1:6], ["cfgIPv6Enable=0", "cfgIPv6Address1=", "cfgIPv6Gateway=",
                                                   "cfgIPv6PrefixLength=64", "cfgIPv6AutoConfig=1"])
        # Empty entries of the address list carry no prefix length.
        self.assertEqual([line for line in group.splitlines() if line.startswith("# cfgIPv6Address")],
                         ["# cfgIPv6Address%d=" % n for n in range(2, 16)])
        for check in (("-c",), ()):
            # The pauses between objects, sped up.
            rc, out, err = self.kovadi("config", "-f", saved, *check, prefix=(FAKETIME, "-f", "+0 x20"))
            self.assertEqual((rc, err), (0, ""), (check, out[-300:]))

    def test_group_list(self):
        rc, out, err = self.kovadi("getconfig", "-h")
        self.assertEqual(rc, 0, err)
        groups = out.split()
        self.assertEqual(groups[0], "cfgActiveDirectory")
        self.assertIn("cfgNetTuning", groups)  # not on the modular kind only
        self.assertNotIn("cfgLogging", groups)  # the middleware is absent

    def test_ssh_port_set_and_read_back(self):
        missing = self.missing_class("cfgQelTuning", "cfgQelTuneSshPort")
        if missing:
            self.skipTest("class %s is not built yet" % missing)
        rc, out, err = self.kovadi("config", "-g", "cfgQelTuning", "-o", "cfgQelTuneSshPort", "2222")
        self.assertEqual((rc, out, err), (0, "Object value modified successfully\n", ""))
        rc, out, err = self.kovadi("getconfig", "-g", "cfgQelTuning", "-o", "cfgQelTuneSshPort")
        self.assertEqual((rc, out, err), (0, "2222\n", ""))
        # The stand-in holds the port (2222 as a 16-bit little-endian field).
        state = self.qelsim("show")
        self.assertIn("ae 08", state)
        rc, out, err = self.kovadi("config", "-g", "cfgQelTuning", "-o", "cfgQelTuneSshPort", "-c", "0")
        self.assertNotEqual(rc, 0)
        rc, out, _ = self.kovadi("getconfig", "-g", "cfgQelTuning", "-o", "cfgQelTuneSshPort")
        self.assertEqual(out, "2222\n")

    def test_password_strip_through_a_link(self):
        os.mkdir(self.path("real"))
        target = self.path("real/target.cfg")
        with open(target, "w") as f:
            f.write("[cfgUserAdmin]\ncfgUserAdminIndex=3\ncfgUserAdminUserName=alice\n"
                    "cfgUserAdminPassword=Secret123\n\n[cfgSerial]\ncfgSerialBaudRate=57600\n")
        os.chmod(target, 0o640)
        link = self.path("link.cfg")
        os.symlink(os.path.join("real", "target.cfg"), link)
        # The strip runs whatever applying the file gave.
        self.kovadi("config", "-f", link, "-p")
        self.assertTrue(os.path.islink(link))
        self.assertEqual(os.readlink(link), os.path.join("real", "target.cfg"))
        with open(target) as f:
            text = f.read()
        self.assertNotIn("assword", text)
        self.assertIn("cfgUserAdminUserName=alice\n", text)
        self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o640)
        self.assertEqual(os.listdir(self.path("real")), ["target.cfg"])

    def test_links_in_shared_folders_are_followed_as_the_kernel_would(self):
        nobody = NOBODY.pw_uid
        # (folder owner, folder mode, link owner, followed)
        cases = [
            (0, 0o1777, nobody, False),   # another user's link in /tmp
            (0, 0o1777, 0, True),         # the caller's own link
            (0, 0o0777, nobody, True),    # not sticky
            (0, 0o1755, nobody, True),    # sticky, not world-writable
            (nobody, 0o1777, nobody, True),  # the folder owner's link
        ]
        for n, (folder_owner, mode, link_owner, followed) in enumerate(cases):
            with self.subTest(folder_owner=folder_owner, mode=oct(mode), link_owner=link_owner):
                shared = SharedFolder(self.tmp, "shared%d" % n, folder_owner, mode)
                link, victim = shared.plant("all.cfg", link_owner)
                rc, out, err = self.kovadi("getconfig", "-f", link, "-g", "cfgSerial")
                if followed:
                    self.assertEqual(rc, 0, err)
                    self.assertTrue(os.path.islink(link))
                    with open(victim) as f:
                        self.assertTrue(f.read().startswith("[cfgSerial]\n"))
                    self.assertEqual(os.listdir(shared.dir), ["all.cfg"])
                else:
                    self.assertEqual((rc, out, err), (1, "", "ERROR: %s\n" % refusal(link)))
                    shared.assert_untouched(self, link, victim)

    def test_a_chain_through_a_planted_link_is_refused_at_that_link(self):
        shared = SharedFolder(self.tmp)
        planted, victim = shared.plant("all.cfg")
        own = self.path("mine.cfg")
        os.symlink(planted, own)
        rc, out, err = self.kovadi("getconfig", "-f", own, "-g", "cfgSerial")
        self.assertEqual((rc, out, err), (1, "", "ERROR: %s\n" % refusal(planted)))
        shared.assert_untouched(self, planted, victim)
        # A planted link to a folder, named on the way to the file.
        folder = os.path.join(shared.dir, "conf")
        os.symlink(shared.victims, folder)
        os.lchown(folder, NOBODY.pw_uid, NOBODY.pw_gid)
        rc, out, err = self.kovadi("getconfig", "-f", os.path.join(folder, "all.cfg"), "-g", "cfgSerial")
        self.assertEqual((rc, out, err), (1, "", "ERROR: %s\n" % refusal(folder)))
        with open(victim, "rb") as f:
            self.assertEqual(f.read(), b"root's own file\n")
        self.assertEqual(os.listdir(shared.victims), ["all.cfg"])

    def test_password_strip_refuses_a_planted_link(self):
        text = b"[cfgSerial]\ncfgSerialBaudRate=57600\nPassword line the strip removes\n"
        shared = SharedFolder(self.tmp)
        link, victim = shared.plant("all.cfg", content=text)
        rc, out, err = self.kovadi("config", "-f", link, "-p")
        if not KERNEL_GUARDS_LINKS:
            self.assertEqual(err, "ERROR: %s\n" % refusal(link))
        shared.assert_untouched(self, link, victim, text)

    def test_killed_getconfig_leaves_no_temporary_file(self):
        target = self.path("saved.cfg")
        pattern = target + "_kovadi.tmp*"
        # Standard output is a full pipe: the first progress line blocks the
        # run while its temporary file is open, and it is killed there.
        r, w = os.pipe()
        os.set_blocking(w, False)
        for chunk in (4096, 1):
            try:
                while True:
                    os.write(w, b"x" * chunk)
            except BlockingIOError:
                pass
        os.set_blocking(w, True)
        p = subprocess.Popen(wrapped("getconfig", "-f", target), env=self.env, stdout=w,
                             stderr=subprocess.DEVNULL)
        os.close(w)
        try:
            deadline = time.monotonic() + 60
            while not glob.glob(pattern) and p.poll() is None and time.monotonic() < deadline:
                time.sleep(0.02)
            p.kill()
            p.wait()
        finally:
            os.close(r)
        left = glob.glob(pattern)
        self.assertEqual(len(left), 1, "the killed run left its temporary file")
        self.kovadi("getconfig", "-f", target, "-g", "cfgSerial")
        self.assertEqual(glob.glob(pattern), [])
        # A run that fails before it writes leaves the folder as it was.
        open(left[0], "w").close()
        rc, _, _ = self.kovadi("getconfig", "-f", target, "-g", "cfgNoSuch")
        self.assertEqual(rc, 4)
        self.assertEqual(glob.glob(pattern), [left[0]], "a run that writes nothing touches nothing")

    def working_groups(self):
        """Groups whose every class reads today: each written alone to a file."""
        rc, out, _ = self.kovadi("getconfig", "-h")
        working = []
        for group in out.split():
            rc, _, _ = self.kovadi("getconfig", "-f", self.path("probe.cfg"), "-g", group)
            if rc == 0 and os.path.getsize(self.path("probe.cfg")) > 0:
                working.append(group)
        return working

    def round_trip(self, group):
        a, b = self.path("a.cfg"), self.path("b.cfg")
        steps = [("getconfig", "-f", a, "-g", group), ("config", "-f", a, "-c"), ("config", "-f", a),
                 ("getconfig", "-f", b, "-g", group)]
        for step in steps:
            rc, out, err = self.kovadi(*step)
            self.assertEqual(rc, 0, "%s: %s%s" % (" ".join(step), out, err))
        self.assertEqual(stat.S_IMODE(os.stat(a).st_mode), 0o600)
        with open(a) as fa, open(b) as fb:
            self.assertEqual(fa.read(), fb.read())

    def longest_value(self, group, obj):
        """The longest value config -c accepts for an object, or None."""
        def valid(n):
            rc, _, _ = self.kovadi("config", "-g", group, "-o", obj, "-c", "a" * n)
            return rc == 0
        if not valid(1) or valid(1025):
            return None
        lo, hi = 1, 1025
        while hi - lo > 1:
            mid = (lo + hi) // 2
            lo, hi = (mid, hi) if valid(mid) else (lo, mid)
        return lo

    def test_round_trip_of_the_groups_that_work(self):
        working = self.working_groups()
        if not working:
            self.skipTest("no configuration group has all its classes built yet")
        print("groups that work:", " ".join(working))
        for group in working:
            with self.subTest(group=group):
                self.round_trip(group)
        # A value of the longest length an object allows survives the trip.
        for group in working:
            with open(self.path("a.cfg"), "w"):
                pass
            self.kovadi("getconfig", "-f", self.path("a.cfg"), "-g", group)
            with open(self.path("a.cfg")) as f:
                objects = [l.split("=", 1)[0] for l in f if "=" in l and not l.startswith("#")]
            for obj in objects:
                n = self.longest_value(group, obj)
                if n is None:
                    continue
                rc, out, err = self.kovadi("config", "-g", group, "-o", obj, "z" * n)
                if rc != 0:
                    continue
                print("longest value: %s %s, %d characters" % (group, obj, n))
                self.round_trip(group)
                rc, out, _ = self.kovadi("getconfig", "-g", group, "-o", obj)
                self.assertEqual(out, "z" * n + "\n")
                return
        self.skipTest("no working group has a free-text object")


if __name__ == "__main__":
    unittest.main(verbosity=2)
