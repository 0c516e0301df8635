#!/usr/bin/env python3
"""The host library's real backend against OpenIPMI's ipmi_sim: what the
library's typed calls and kovadi read equals what ipmitool reads from the
same controller; OEM requests fail clearly; a stopped controller gives the
time-out path."""
import os
import calendar
import re
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QEL_SRC", "."), "tests", "peers"))
import ipmisim  # noqa: E402

BIN = os.environ.get("QEL_BIN", "build/bin")
SRC = os.environ.get("QEL_SRC", ".")
PROBE = os.path.join(BIN, "zqhipm_probe")
KOVADI = os.path.join(BIN, "kovadi")
SVC = os.path.join(BIN, "svc_tool")
FAKETIME = os.path.join(SRC, "tests", "tools", "faketime")
PRIVATE_RUN = ["unshare", "-m", "--propagation", "private", "sh", "-c",
               'mount -t tmpfs tmpfs /run && exec "$0" "$@"']

# The dispatcher's note after a local command that failed.
CONTROLLER_NOTE = (
    "===============================================================================\n"
    "IMPORTANT NOTE!\n"
    "The QEL is unable to communicate with the BMC. This condition may\n"
    "occur because of (1) no BMC is present, (2) missing or disfunctional\n"
    "IPMI-related software components. Many QEL features depend on BMC\n"
    "connectivity in order to work properly, and you may see failures\n"
    "as a result.\n"
    "===============================================================================\n")

# The backend's default session time-out and FreeIPMI's retransmission (ms).
DEFAULT_TIMEOUT_MS = 8000
RETRANSMIT_MS = 1000


def answer_bytes(out):
    m = re.search(r"status=0x0 answer=([0-9a-f ]+)", out)
    return bytes.fromhex(m.group(1)) if m else None


def field(text, name):
    m = re.search(r"^\s*%s\s*:\s*(.*?)\s*$" % re.escape(name), text, re.M)
    return m.group(1) if m else None


class BackendCase(unittest.TestCase):
    """A fresh ipmi_sim for each test, the stand-in sent to it, and the
    programs run against it."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.sim = ipmisim.IpmiSim(os.path.join(self.tmp, "bmc"), users=[("alice", "wonder")]).start()
        self.env = dict(os.environ, QELSIM_STATE=os.path.join(self.tmp, "state"), **self.sim.backend_env())

    def tearDown(self):
        self.sim.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def probe(self, *args):
        p = subprocess.run([PROBE, *args], env=self.env, capture_output=True, text=True, timeout=60)
        return p.returncode, p.stdout

    def kovadi(self, *args, env=None, pre=()):
        p = subprocess.run(PRIVATE_RUN + [*pre, KOVADI, *args], env=env or self.env, capture_output=True, text=True,
                           timeout=120)
        return p.returncode, p.stdout, p.stderr

    def secret_file(self, name, text):
        path = os.path.join(self.tmp, name)
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        os.write(fd, text.encode())
        os.close(fd)
        return path

    def set_sel_time(self, seconds):
        self.sim.ipmitool("raw", "0x0a", "0x49", *["0x%02x" % b for b in seconds.to_bytes(4, "little")])

    def log(self):
        with open(os.path.join(self.tmp, "state", "requests.log")) as f:
            return f.read()


@unittest.skipUnless(ipmisim.have_ipmi_sim(), "ipmi_sim and ipmitool are not installed")
class RealBackend(BackendCase):
    def test_device_identity_matches_mc_info(self):
        rc, out = self.probe("deviceid")
        self.assertEqual(rc, 0, out)
        a = answer_bytes(out)
        info = self.sim.ipmitool("mc", "info").stdout
        self.assertEqual(int(field(info, "Device ID")), a[0])
        self.assertEqual(int(field(info, "Device Revision")), a[1] & 0x0F)
        self.assertEqual(field(info, "Firmware Revision"), "%d.%02x" % (a[2] & 0x7F, a[3]))
        self.assertEqual(field(info, "IPMI Version"), "%d.%d" % (a[4] & 0x0F, a[4] >> 4))
        self.assertEqual(int(field(info, "Manufacturer ID")), a[6] | a[7] << 8 | a[8] << 16)
        self.assertTrue(field(info, "Product ID").startswith("%d " % (a[9] | a[10] << 8)))

    def ipmitool_sel_time(self):
        """ipmitool's reading of the SEL clock, in seconds since 1970."""
        text = self.sim.ipmitool("sel", "time", "get").stdout
        m = re.search(r"(\d\d)/(\d\d)/(\d\d) (\d\d):(\d\d):(\d\d)", text)
        self.assertTrue(m, text)
        month, day, year, hour, minute, second = (int(g) for g in m.groups())
        return calendar.timegm((2000 + year, month, day, hour, minute, second))

    def test_sel_time_matches_sel_time_get(self):
        self.set_sel_time(1614694809)  # 03/02/2021 14:20:09 UTC
        rc, out = self.probe("seltime")
        self.assertEqual(rc, 0, out)
        ours = int.from_bytes(answer_bytes(out), "little")
        self.assertLessEqual(ours - 1614694809, 2)
        self.assertLessEqual(abs(self.ipmitool_sel_time() - ours), 2)

    def test_channel_info_matches_channel_info(self):
        rc, out = self.probe("chaninfo", "1")
        self.assertEqual(rc, 0, out)
        a = answer_bytes(out)
        info = self.sim.ipmitool("channel", "info", "1").stdout
        self.assertEqual(a[0] & 0x0F, 1)
        self.assertEqual(a[1] & 0x7F, 4)
        self.assertEqual(field(info, "Channel Medium Type"), "802.3 LAN")
        self.assertEqual(field(info, "Channel Protocol Type"), "IPMB-1.0")
        self.assertEqual(a[2] & 0x1F, 1)
        # An absent channel answers with ipmi_sim's own completion code.
        rc, out = self.probe("chaninfo", "2")
        self.assertEqual((rc, out.strip()), (1, "status=0x10cb"))

    def test_user_names_match_user_list(self):
        listing = self.sim.ipmitool("user", "list", "1").stdout
        names = {}
        for line in listing.splitlines()[1:]:
            parts = line.split()
            if parts and parts[0].isdigit():
                names[int(parts[0])] = parts[1] if len(parts) > 1 and not parts[1] in ("true", "false") else ""
        for uid in (2, 3):
            rc, out = self.probe("username", str(uid))
            self.assertEqual(rc, 0, out)
            name = answer_bytes(out).rstrip(b"\0").decode()
            self.assertEqual(name, names[uid])
        self.assertEqual(names[3], "alice")

    def test_password_never_in_log_or_trace(self):
        self.probe("deviceid")
        rc, out, err = self.kovadi("-d", "getconfig", "-g", "cfgSerial")
        for text in (self.log(), out, err):
            self.assertNotIn("secret", text)

    def test_kovadi_identifies_the_controller_and_lists_its_subcommands(self):
        rc, out, err = self.kovadi("help")
        self.assertIn("getconfig", out)
        self.assertIn("-- display usage summary for a subcommand", out)
        # The start-up read the management-module sensor of the real controller.
        self.assertRegex(self.log(), r"ZQHIPMGetSensorReading\t.*req=04/2d 70\tans=00 00 \S+ 01 00\tstatus=0x0")

    def test_controller_clock_through_the_object_model(self):
        self.set_sel_time(1735787045)  # 01/02/2025 03:04:05 UTC
        p = subprocess.run([SVC, "get", "OEM_VORN_QEL", "QelTime"], env=dict(self.env, TZ="UTC"),
                           capture_output=True, text=True, timeout=60)
        self.assertTrue(p.stdout.startswith("0 "), p.stdout + p.stderr)
        ours = calendar.timegm(time.strptime(p.stdout[2:].strip(), "%a %b %d %H:%M:%S %Y"))
        self.assertLessEqual(abs(self.ipmitool_sel_time() - ours), 2, p.stdout)

    def test_oem_object_fails_clearly(self):
        # The controller does not implement the maker's requests: the group
        # is one this interface does not serve, and the refusal says why.
        rc, out, err = self.kovadi("getconfig", "-g", "cfgSerial")
        self.assertEqual((rc, out, err),
                         (11, "", "ERROR: The specified option is not supported with the interface being used.\n"
                          "libzqhipm.so.8: 127.0.0.1:%d refused ZQHIPMGetQELExtendedConfigParameter (netFn 0x2E, "
                          "command 0x02): completion code 0xC1, invalid command\n" % self.sim.port))
        # The extended-configuration request reached the controller and came
        # back with its own completion code.
        self.assertRegex(self.log(), r"req=2e/02 [^\t]*\tans=c1[^\t]*\tstatus=0x10c1")

    def test_stopped_controller_gives_the_time_out_path(self):
        env = dict(self.env, QELSIM_TIMEOUT_MS="400")
        self.sim.stop()
        faketime = os.path.join(os.environ.get("QEL_SRC", "."), "tests", "tools", "faketime")
        cmd = [faketime, "-f", "+0 x20", SVC, "get", "OEM_VORN_QEL", "QelTime"]
        p = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=120)
        self.assertFalse(p.stdout.startswith("0 "), p.stdout)
        attempts = [l for l in self.log().splitlines() if l.startswith("ZQHIPMGetSELTime")]
        self.assertEqual(len(attempts), 4, attempts)
        for line in attempts:
            self.assertIn("ans=timeout\tstatus=0x10c3", line)
        rc, out, err = self.kovadi("getconfig", "-g", "cfgSerial", env=env)
        self.assertNotEqual(rc, 0)
        self.assertIn("Failed to get object value.", out + err)

    def test_refused_login_is_a_failure_not_a_time_out(self):
        bad = os.path.join(self.tmp, "wrong.password")
        fd = os.open(bad, os.O_WRONLY | os.O_CREAT, 0o600)
        os.write(fd, b"wrong\n")
        os.close(fd)
        env = dict(self.env, QELSIM_PASSWORD_FILE=bad)
        p = subprocess.run([PROBE, "deviceid"], env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual((p.returncode, p.stdout.strip()), (1, "status=0x10ff"))
        self.assertIn("backend=session:", self.log())
        self.assertNotIn("wrong", self.log().replace("wrong.password", ""))


    def test_password_file_is_a_regular_file_read_without_waiting(self):
        fifo = os.path.join(self.tmp, "silent.pw")
        os.mkfifo(fifo, 0o600)
        refused = "libzqhipm.so.8: QELSIM_PASSWORD_FILE cannot be read or holds more than 20 characters\n"
        cases = [
            ("a FIFO nobody writes", fifo, refused),
            ("a folder", self.tmp, refused),
            ("21 characters", self.secret_file("long.pw", "w" * 21 + "\n"), refused),
            ("20 characters reach the controller", self.secret_file("edge.pw", "w" * 20 + "\n"),
             "libzqhipm.so.8: no session with 127.0.0.1:%d: password invalid\n" % self.sim.port),
        ]
        for name, path, err in cases:
            with self.subTest(name):
                env = dict(self.env, QELSIM_PASSWORD_FILE=path)
                p = subprocess.run([PROBE, "deviceid"], env=env, capture_output=True, text=True, timeout=30)
                self.assertEqual((p.returncode, p.stdout, p.stderr), (1, "status=0x10ff\n", err))
        with open(self.sim.password_file) as f:
            right = f.read().splitlines()[0]
        env = dict(self.env, QELSIM_PASSWORD_FILE=self.secret_file("right.pw", right + "\r\n"))
        p = subprocess.run([PROBE, "deviceid"], env=env, capture_output=True, text=True, timeout=30)
        self.assertEqual((p.returncode, p.stderr), (0, ""), p.stdout)

@unittest.skipUnless(ipmisim.have_ipmi_sim(), "ipmi_sim and ipmitool are not installed")
class RealBackendRuns(BackendCase):
    """Whole kovadi runs through the backend: failures named once on stderr
    and reported by the SEL readers, a silent controller bounded in time,
    the SEL and SDR read once per run without state files."""

    def test_sessions_that_cannot_open_fail_the_sel_readers_with_the_reason(self):
        host = "127.0.0.1:%d" % self.sim.port
        cases = [
            ("wrong password", {"QELSIM_PASSWORD_FILE": self.secret_file("wrong.pw", "wonder\n")},
             "password invalid"),
            ("without ipmi_sim's work-around", {"QELSIM_WORKAROUNDS": ""},
             "privilege level cannot be obtained for this user"),
            ("unknown user", {"QELSIM_USER": "nobody"}, "username invalid"),
        ]
        for name, changes, reason in cases:
            env = dict(self.env, **changes)
            for args in (["getsel", "-i"], ["getsel"], ["getsel", "-i", "-A"]):
                with self.subTest(name, args=args):
                    rc, out, err = self.kovadi(*args, env=env)
                    self.assertEqual(rc, 1)
                    self.assertEqual(out, CONTROLLER_NOTE)
                    self.assertEqual(err, "libzqhipm.so.8: no session with %s: %s\n" % (host, reason))
                    self.assertNotIn("wonder", err)

    def test_silent_controller_ends_the_run_at_once_after_one_time_out(self):
        # One tenth of the defaults: a session time-out of 800 ms, and the
        # access layer's one-second sleeps run ten times as fast.
        silent = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(silent.close)
        silent.bind(("127.0.0.1", 0))
        host = "127.0.0.1:%d" % silent.getsockname()[1]
        env = dict(self.env, QELSIM_HOST=host, QELSIM_TIMEOUT_MS=str(DEFAULT_TIMEOUT_MS // 10))
        note = "libzqhipm.so.8: no session with %s: connection timeout\n" % host
        for args, err_after in ((["getconfig", "-g", "cfgIpmiLan", "-o", "cfgIpmiLanEnable"],
                                 "ERROR: Failed to get object value.\n"),
                                (["getsel"], "")):
            with self.subTest(args=args):
                log = os.path.join(self.tmp, "state", "requests.log")
                if os.path.exists(log):
                    os.remove(log)
                start = time.monotonic()
                rc, out, err = self.kovadi(*args, env=env, pre=(FAKETIME, "-f", "+0 x10"))
                elapsed = time.monotonic() - start
                self.assertEqual((rc, out, err), (1, CONTROLLER_NOTE, note + err_after))
                lines = self.log().splitlines()
                waited = [l for l in lines if "backend=" in l and not l.endswith(" (kept)")]
                self.assertEqual(len(waited), 1, waited)
                self.assertTrue(waited[0].endswith("\tbackend=session: connection timeout"), waited[0])
                # Each time-out of a typed call is followed by one second's sleep.
                sleeps = sum(1 for l in lines if "\tans=timeout\tstatus=0x10c3" in l and
                             not l.startswith(("ZQHIPMSELCacheAttach", "ZQHIPMSDRCacheAttach")))
                self.assertLessEqual(sleeps, 16, lines)
                # With the defaults: one time-out and its last retransmission,
                # the sleeps, and two seconds for the rest stay within 30 s.
                self.assertLessEqual(DEFAULT_TIMEOUT_MS + RETRANSMIT_MS + sleeps * 1000 + 2000, 30000)
                # Scaled: one time-out of 0.8 s (plus 0.25 s), the sleeps at a
                # tenth, and some seconds for a busy machine; an attempt that
                # waited again would cost 0.8 s each.
                self.assertLess(elapsed, 1.05 + sleeps * 0.1 + 3.0, lines)

    def test_sel_and_sdr_read_once_per_run_and_no_state_kept(self):
        events = os.path.join(self.tmp, "events")
        with open(events, "w") as f:
            for sensor in range(3):
                f.write("0x04 0x07 0x%02x 0x6f 0x07 0xff 0xff\n" % (0x30 + sensor))
        self.sim.ipmitool("sel", "add", events)
        rule = "ZQHIPMGetDeviceID 1 cc 0xc1\n"
        state = os.path.join(self.tmp, "state")
        os.makedirs(state)
        with open(os.path.join(state, "faults"), "w") as f:
            f.write(rule)
        rc, out, err = self.kovadi("getsel")
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(out.count("Record:"), 3, out)
        lines = self.log().splitlines()
        requests = [l.split("\t")[2] for l in lines]
        self.assertEqual(sum(1 for r in requests if r == "req=0a/40"), 1, lines)
        self.assertEqual(sum(1 for r in requests if r.startswith("req=0a/43 ")), 3, lines)
        self.assertEqual(sum(1 for r in requests if r == "req=0a/20"), 1, lines)
        # Nothing of the simulated controller: no lock, no store, the fault
        # script read and used up in memory only, once per run.
        self.assertEqual(sorted(os.listdir(state)), ["account", "faults", "requests.log"])
        for run in range(2):
            rc, out = self.probe("deviceid")
            self.assertEqual((rc, out.strip()), (1, "status=0x10c1"), run)
        with open(os.path.join(state, "faults")) as f:
            self.assertEqual(f.read(), rule)
        self.assertEqual(sorted(os.listdir(state)), ["account", "faults", "requests.log"])

    def test_readme_example_as_written(self):
        with open(os.path.join(SRC, "README.md")) as f:
            readme = f.read()
        section = readme[readme.index("### A real controller behind the host library"):]
        block = re.search(r"\n\n((?:    .*\n)+)", section).group(1)
        script = "\n".join(line[4:] for line in block.splitlines())
        self.assertIn("QELSIM_WORKAROUNDS=opensesspriv", script)
        # Paths become shell words: quoted, they may hold blanks.
        script = (script.replace("bmc.example:623", "127.0.0.1:%d" % self.sim.port)
                  .replace("/root/bmc.password", shlex.quote(str(self.sim.password_file)))
                  .replace("./build/bin/kovadi", shlex.quote(os.path.join(os.path.abspath(BIN), "kovadi"))))
        env = {k: v for k, v in self.env.items() if not k.startswith("QELSIM_") or k == "QELSIM_STATE"}
        run = lambda text: subprocess.run(PRIVATE_RUN + ["sh", "-ec", text], env=env, capture_output=True,
                                          text=True, timeout=120)
        p = run(script)
        self.assertEqual((p.returncode, p.stdout, p.stderr), (0, "Total Records: 0\n", ""))
        # Its first command checks the connection: without the work-around
        # ipmi_sim opens no session, and the command fails.
        p = run(script.replace("export QELSIM_WORKAROUNDS=opensesspriv", ""))
        self.assertEqual(p.returncode, 1)
        self.assertEqual(p.stderr, "libzqhipm.so.8: no session with 127.0.0.1:%d: "
                         "privilege level cannot be obtained for this user\n" % self.sim.port)


@unittest.skipUnless(ipmisim.have_ipmi_sim(), "ipmi_sim and ipmitool are not installed")
class ReasonsOnStderr(BackendCase):
    """What a failed run says on stderr about the controller: the refusal it
    ended on, the cipher suites a controller offers, a port the host reports
    unreachable; and a quiet spell that would lose FreeIPMI's session."""

    def refused(self, function, net_fn, command, code, text):
        return ("libzqhipm.so.8: 127.0.0.1:%d refused %s (netFn 0x%02X, command 0x%02X): completion code 0x%02X%s\n"
                % (self.sim.port, function, net_fn, command, code, ", " + text if text else ""))

    def kovadi_exact(self, *args, env):
        """rc, stdout, stderr with carriage returns as written."""
        p = subprocess.run(PRIVATE_RUN + [KOVADI, *args], env=env, capture_output=True, timeout=120)
        return p.returncode, p.stdout.decode(), p.stderr.decode()

    def test_a_run_that_ends_on_a_refusal_names_it_once(self):
        failed_set = ("ERROR: Failed to set the object value. \nPossible reason may be that Local Configuration "
                      "using KOVADI is disabled.\n")
        not_supported = "ERROR: The specified option is not supported with the interface being used.\n"
        privilege = "ERROR: Insufficient user privileges to perform operation.\n"
        bad_value = "ERROR: The specified object value is not valid.\n"
        clear_failed = ("ERROR: Unable to clear the SEL. \nPossible reason may be that Local Configuration using "
                        "KOVADI is disabled.\n")
        local_config = ("ERROR: Unable to perform requested operation. \nIf the operation attempted was to configure "
                        "PUMO, possible reason may be that \nLocal Configuration using KOVADI is disabled.\n")
        user, operator = {"QELSIM_PRIVILEGE": "user"}, {"QELSIM_PRIVILEGE": "operator"}
        erase = "\r" + " " * 79 + "\r"
        lan_file = os.path.join(self.tmp, "lan.cfg")
        with open(lan_file, "w") as f:
            f.write("[cfgIpmiLan]\ncfgIpmiLanAlertEnable=1\ncfgIpmiPetCommunityName=zed\n")
        progress = (erase + "Validating: [cfgIpmiLan] cfgIpmiLanAlertEnable" + erase +
                    "Validating: [cfgIpmiLan] cfgIpmiPetCommunityName" + erase +
                    "Configuring: [cfgIpmiLan] cfgIpmiLanAlertEnable" + erase)
        name_zed = ["config", "-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminUserName", "zed"]
        # (command, settings, fault script, exit code, stdout (None: not
        # compared), stderr)
        cases = [
            # Many refusals, one line: the one the run ended on.
            (["getsysinfo"], {}, "", 1, None, self.refused("ZQHIPMCommand", 0x06, 0x59, 0xC1, "invalid command")),
            (["config", "-g", "cfgServerInfo", "-o", "cfgServerBootOnce", "1"], {}, "", 1, "",
             failed_set + self.refused("ZQHIPMCommand", 0x00, 0x09, 0xCC, "invalid data field in request")),
            (["config", "-g", "cfgIpmiPetIPv6", "-i", "1", "-o", "cfgIpmiPetIPv6AlertDestIpAddr", "2001:db8::1"], {},
             "", 1, "", failed_set + self.refused("ZQHIPMSetSystemInfoParameter", 0x06, 0x58, 0xC1, "invalid command")),
            # Whatever the exit code: the refusal of a group not served.
            (["getconfig", "-g", "cfgServerInfo"], {}, "", 11, "",
             not_supported + self.refused("ZQHIPMCommand", 0x00, 0x09, 0xCC, "invalid data field in request")),
            # Refused for privilege: reported as such, never as a bad value,
            # on every path that changes a setting.
            (["clrsel"], user, "", 2, "",
             clear_failed + self.refused("ZQHIPMClearSEL", 0x0A, 0x47, 0xD4, "insufficient privilege")),
            (name_zed, operator, "", 9, "",
             privilege + self.refused("ZQHIPMSetUserName", 0x06, 0x45, 0xD4, "insufficient privilege")),
            (["config", "-g", "cfgIpmiLan", "-o", "cfgIpmiLanAlertEnable", "1"], operator, "", 9, "",
             privilege + self.refused("ZQHIPMSetChannelAccessInfo", 0x06, 0x40, 0xD4, "insufficient privilege")),
            (["config", "-f", lan_file], operator, "", 9, progress,
             privilege + self.refused("ZQHIPMSetChannelAccessInfo", 0x06, 0x40, 0xD4, "insufficient privilege")),
            # The fault script's refusals in the controller's place.
            (name_zed, {}, "ZQHIPMSetUserName 1 cc 0xd4\n", 9, "",
             privilege + self.refused("ZQHIPMSetUserName", 0x06, 0x45, 0xD4, "insufficient privilege")),
            (name_zed, {}, "ZQHIPMSetUserName 1 cc 0xc0\n", 2, "",
             bad_value + self.refused("ZQHIPMSetUserName", 0x06, 0x45, 0xC0, "node busy")),
            (["clrsel"], {}, "ZQHIPMClearSEL 1 cc 0x81\n", 2, "",
             clear_failed + self.refused("ZQHIPMClearSEL", 0x0A, 0x42, 0x81, "")),
            # A readiness query refused after the refusal names nothing of its own.
            (["clrsel"], user, "ZQHIPMGetChassisStatus 1 cc 0xc1\n", 2, CONTROLLER_NOTE,
             clear_failed + self.refused("ZQHIPMClearSEL", 0x0A, 0x47, 0xD4, "insufficient privilege")),
            # The refusal the failing step ran into, readiness queries after it.
            (["qelreset", "soft"], {}, "", 1, "",
             local_config + self.refused("ZQHIPMSetQELExtendedConfigParameter", 0x2E, 0x03, 0xC1, "invalid command")),
            (["fwupdate", "-s"], {}, "", 2, "",
             self.refused("ZQHIPMGetQELExtendedConfigParameter", 0x2E, 0x02, 0xC1, "invalid command")),
            # Refused parts of a run that succeeds, or ends for another reason.
            (["getconfig", "-g", "cfgIpmiLan"], {}, "", 0, None, ""),
            (["getconfig", "-g", "cfgNoSuch"], {}, "", 4, "", "ERROR: Invalid group name specified.\n"),
            # A failure after the refusals, on an answer kovadi cannot read
            # (ipmi_sim's address source "unspecified").
            (["getconfig", "-g", "cfgLanNetworking", "-o", "cfgNicUseDhcp"], {}, "", 1, "",
             "ERROR: Failed to get object value.\n"),
            (["getconfig", "-g", "cfgLanNetworking", "-o", "cfgNicNoSuch"], {}, "", 5,
             "Invalid object name specified.\n", ""),
        ]
        state = os.path.join(self.tmp, "state")
        os.makedirs(state, exist_ok=True)
        for args, settings, faults, code, out, err in cases:
            with self.subTest(args=args, settings=settings, faults=faults):
                with open(os.path.join(state, "faults"), "w") as f:
                    f.write(faults)
                rc, o, e = self.kovadi_exact(*args, env=dict(self.env, **settings))
                self.assertEqual((rc, e), (code, err), o)
                if out is not None:
                    self.assertEqual(o, out)
                self.assertNotIn("secret", o + e)

    def test_a_cipher_suite_the_controller_does_not_offer_is_named(self):
        offered = self.sim.cipher_suites()
        self.assertIn(3, offered)
        note = "libzqhipm.so.8: no session with 127.0.0.1:%d: the controller does not offer cipher suite %d (it offers %s)\n"
        for cipher in (17, max(offered) + 1):
            with self.subTest(cipher=cipher):
                env = dict(self.env, QELSIM_CIPHER=str(cipher))
                rc, out, err = self.kovadi("getconfig", "-g", "cfgIpmiLan", "-o", "cfgIpmiLanEnable", env=env)
                self.assertEqual((rc, out), (1, CONTROLLER_NOTE))
                self.assertEqual(err, note % (self.sim.port, cipher, ", ".join(map(str, offered))) +
                                 "ERROR: Failed to get object value.\n")
        # One it offers opens a session.
        env = dict(self.env, QELSIM_CIPHER=str(offered[1]))
        self.assertEqual(self.kovadi("getconfig", "-g", "cfgIpmiLan", "-o", "cfgIpmiLanEnable", env=env),
                         (0, "1\n", ""))

    def test_a_closed_port_is_named_after_the_same_time_out(self):
        # The standard port in a network of its own, where nothing listens,
        # and a port that a socket holds silent.
        own_network = ("unshare", "-n", "sh", "-c", 'ip link set lo up && exec "$0" "$@"')
        silent = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(silent.close)
        silent.bind(("127.0.0.1", 0))
        timeouts = {}
        for port, network, reason in ((623, own_network, "connection timeout (port unreachable)"),
                                      (silent.getsockname()[1], (), "connection timeout")):
            with self.subTest(reason=reason):
                host = "127.0.0.1:%d" % port
                env = dict(self.env, QELSIM_HOST=host, QELSIM_TIMEOUT_MS="800")
                log = os.path.join(self.tmp, "state", "requests.log")
                if os.path.exists(log):
                    os.remove(log)
                start = time.monotonic()
                rc, out, err = self.kovadi("getconfig", "-g", "cfgIpmiLan", "-o", "cfgIpmiLanEnable", env=env,
                                           pre=(*network, FAKETIME, "-f", "+0 x10"))
                elapsed = time.monotonic() - start
                self.assertEqual((rc, out, err), (1, CONTROLLER_NOTE, "libzqhipm.so.8: no session with %s: %s\n"
                                                  "ERROR: Failed to get object value.\n" % (host, reason)))
                lines = self.log().splitlines()
                waited = [l for l in lines if "backend=" in l and not l.endswith(" (kept)")]
                self.assertEqual(len(waited), 1, waited)
                self.assertTrue(waited[0].endswith("\tbackend=session: " + reason), waited[0])
                timeouts[reason] = sum(1 for l in lines if "\tans=timeout\tstatus=0x10c3" in l)
                # The session time-out is waited whole, the port's report
                # notwithstanding.
                self.assertGreaterEqual(elapsed, 0.8)
        self.assertEqual(len(set(timeouts.values())), 1, timeouts)

    def test_a_quiet_spell_longer_than_the_time_out_keeps_the_session(self):
        env = dict(self.env, QELSIM_TIMEOUT_MS="400")
        p = subprocess.run([PROBE, "pause", "600"], env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        self.assertEqual(p.stderr, "")
        answers = [l for l in p.stdout.splitlines() if l.startswith("status=0x0 answer=20 ")]
        self.assertEqual(len(answers), 2, p.stdout)
        self.assertNotIn("backend=", self.log())

    def test_no_new_session_once_the_run_s_time_is_spent(self):
        # The default time-out, on a clock ten times as fast: a session is
        # opened again after a quiet spell while the wait, the look and a
        # pause after it still end within the run's 30 s, else not at all.
        env = {k: v for k, v in self.env.items() if k != "QELSIM_TIMEOUT_MS"}
        answer = "status=0x0 answer=20 "
        spent = "libzqhipm.so.8: no session with 127.0.0.1:%d: the run's time is spent\n" % self.sim.port
        for pause, second, err in ((16000, answer, ""), (24000, "status=0x10ff", spent)):
            with self.subTest(pause=pause):
                log = os.path.join(self.tmp, "state", "requests.log")
                if os.path.exists(log):
                    os.remove(log)
                p = subprocess.run([FAKETIME, "-f", "+0 x10", PROBE, "pause", str(pause)], env=env,
                                   capture_output=True, text=True, timeout=60)
                lines = p.stdout.splitlines()
                self.assertEqual(len(lines), 2, p.stdout)
                self.assertTrue(lines[0].startswith(answer), p.stdout)
                self.assertTrue(lines[1].startswith(second), p.stdout)
                self.assertEqual(p.stderr, err)
                if err:
                    self.assertTrue(self.log().endswith("\tbackend=session: not opened, the run's time is spent\n"))


class GenericController(unittest.TestCase):
    """A controller without the management-module sensor: standard requests
    work, the controller kind stays the default one and OEM objects fail."""

    @unittest.skipUnless(ipmisim.have_ipmi_sim(), "ipmi_sim and ipmitool are not installed")
    def test_generic_identity(self):
        tmp = tempfile.mkdtemp()
        try:
            with ipmisim.IpmiSim(os.path.join(tmp, "bmc"), identity=ipmisim.GENERIC_IDENTITY,
                                 module_state=None) as sim:
                env = dict(os.environ, QELSIM_STATE=os.path.join(tmp, "state"), **sim.backend_env())
                p = subprocess.run([PROBE, "sensor", "0x70"], env=env, capture_output=True, text=True)
                self.assertNotIn("status=0x0 ", p.stdout)
                p = subprocess.run([PROBE, "deviceid"], env=env, capture_output=True, text=True)
                a = answer_bytes(p.stdout)
                self.assertEqual((a[0], a[1] & 0x0F, a[9] | a[10] << 8), (0x00, 0x03, 0x0F02))
                wrapped = ["unshare", "-m", "--propagation", "private", "sh", "-c",
                           'mount -t tmpfs tmpfs /run && exec "$0" "$@"', KOVADI]
                p = subprocess.run(wrapped + ["getconfig", "-g", "cfgSerial"], env=env, capture_output=True,
                                   text=True, timeout=120)
                self.assertNotEqual(p.returncode, 0)
        finally:
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
