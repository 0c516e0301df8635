#!/usr/bin/env python3
"""The whole controller's configuration: getconfig -f saves every group the
controller kind shows and config -f applies it again, against the simulated
controller of each kind, unchanged and after one change in every group."""
import os
import re
import signal
import stat
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kovadi_sim import FAKETIME, KovadiTestCase, word_bits, wrapped  # noqa: E402

WORD_BITS = word_bits()

KINDS = ("monolithic", "modular", "modular-previous", "pumo5")
# Groups every kind saves, and those the modular kind does not have.
ALWAYS = ("cfgLanNetworking", "cfgIPv6LanNetworking", "cfgIPv6URL", "cfgIpmiLan", "cfgQelTuning", "cfgUserAdmin",
          "cfgIpmiPef", "cfgIpmiPet", "cfgEmailAlert", "cfgRemoteHosts", "cfgServerPower")
NOT_MODULAR = ("cfgIpmiSerial", "cfgNetTuning", "cfgSensorRedundancy", "cfgServerPowerSupply")

# One change per writable group: (group, index or None, object, new value).
# The redundancy policy is accepted and ignored by config, so that group is
# left out.
CHANGES = (
    ("cfgActiveDirectory", None, "cfgADAuthTimeout", "300"),
    ("cfgEmailAlert", 1, "cfgEmailAlertAddress", "ops@example.test"),
    ("cfgIpmiLan", None, "cfgIpmiLanPrivilegeLimit", "3"),
    ("cfgIpmiPef", 1, "cfgIpmiPefEnable", "0"),
    ("cfgIpmiPet", 1, "cfgIpmiPetAlertDestIpAddr", "10.1.2.3"),
    ("cfgIpmiPetIPv6", 1, "cfgIpmiPetIPv6AlertDestIpAddr", "2001:db8::7"),
    ("cfgIpmiSerial", None, "cfgIpmiSerialBaudRate", "57600"),
    ("cfgIpmiSol", None, "cfgIpmiSolAccumulateInterval", "20"),
    ("cfgIPv6LanNetworking", None, "cfgIPv6DNSServer1", "2001:db8::53"),
    ("cfgLanNetworking", None, "cfgDNSQelName", "qel-two"),
    ("cfgLDAP", None, "cfgLdapPort", "3269"),
    ("cfgLdapRoleGroup", 1, "cfgLdapRoleGroupDN", "cn=admins,dc=example,dc=test"),
    ("cfgNetTuning", None, "cfgNetTuningNicMtu", "1400"),
    ("cfgOobSnmp", None, "cfgOobSnmpAgentCommunity", "private"),
    ("cfgQelSecurity", None, "cfgQelSecCsrCommonName", "qel.example.test"),
    ("cfgQelTuning", None, "cfgQelTuneIpBlkFailCount", "7"),
    ("cfgQelVirtual", None, "cfgVirtualBootOnce", "1"),
    ("cfgRemoteHosts", None, "cfgRhostsSyslogPort", "1514"),
    ("cfgSerial", None, "cfgSerialHistorySize", "4096"),
    ("cfgServerInfo", None, "cfgServerFirstBootDevice", "PXE"),
    ("cfgServerPower", None, "cfgServerPowerCapEnable", "0"),
    ("cfgSessionManagement", None, "cfgSsnMgtKovadiTimeout", "600"),
    ("cfgSmartCard", None, "cfgSmartCardLogonEnable", "1"),
    ("cfgStandardSchema", 1, "cfgSSADRoleGroupName", "admins"),
    ("cfgUserAdmin", 2, "cfgUserAdminUserName", "operator"),
    ("cfgUserDomain", 1, "cfgUserDomainName", "example.test"),
    ("cfgKinletSD", None, "cfgKinletSDEnable", "0"),
)


def sections(text):
    """{(group, n-th section of the group): {object: value}} of a saved file."""
    out, seen, current = {}, {}, None
    for line in text.splitlines():
        m = re.match(r"^\[(\w+)\]$", line)
        if m:
            seen[m.group(1)] = seen.get(m.group(1), 0) + 1
            current = out.setdefault((m.group(1), seen[m.group(1)]), {})
        elif current is not None and "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            current[key] = value
    return out


class WholeController(KovadiTestCase):
    kind = None  # a controller of each kind in a folder of its own

    def seed(self, kind):
        os.makedirs(self.path(kind))
        super().seed(kind, os.path.join(self.tmp, kind, "state"))

    def kovadi(self, *args):
        # config -f pauses 50 ms between objects; sped-up time shortens the
        # pauses where libfaketime can (not for a 32-bit kovadi).
        speed = [FAKETIME, "-f", "+0 x50"] if WORD_BITS == 64 else []
        return super().kovadi(*args, prefix=speed, timeout=300)

    def round_trip(self, kind):
        a, b = (os.path.join(self.tmp, kind, n) for n in ("a.cfg", "b.cfg"))
        self.ok("getconfig", "-f", a)
        self.assertEqual(stat.S_IMODE(os.stat(a).st_mode), 0o600)
        self.assertIn("QEL configuration file is valid", self.ok("config", "-f", a, "-c"))
        self.ok("config", "-f", a)
        self.ok("getconfig", "-f", b)
        with open(a) as fa, open(b) as fb:
            first, second = fa.read(), fb.read()
        self.assertEqual(first, second)
        return first

    def test_every_kind_round_trips(self):
        if WORD_BITS == 32:
            self.skipTest("real-time pauses on a 32-bit kovadi; the change test covers one kind")
        for kind in KINDS:
            with self.subTest(kind=kind):
                self.seed(kind)
                present = {g for g, _ in sections(self.round_trip(kind))}
                for group in ALWAYS:
                    self.assertIn(group, present, kind)
                for group in NOT_MODULAR:
                    self.assertEqual(group in present, kind != "modular", (kind, group))

    def test_changes_in_every_group_survive(self):
        kind = "monolithic"
        self.seed(kind)
        for group, index, obj, value in CHANGES:
            where = ("-i", str(index)) if index else ()
            self.ok("config", "-g", group, *where, "-o", obj, value)
        saved = sections(self.round_trip(kind))
        for group, index, obj, value in CHANGES:
            with self.subTest(group=group):
                # Indexed groups save used entries only, in index order.
                found = [s.get(obj) for (g, _), s in saved.items() if g == group]
                self.assertIn(value, found, group)
        # cfgQelTuning: all 25 objects but the video port of the modular kind.
        tuning = saved[("cfgQelTuning", 1)]
        self.assertEqual(len(tuning), 24, sorted(tuning))
        self.assertNotIn("cfgQelTuneConRedirVideoPort", tuning)
        self.assertEqual(tuning["cfgQelTuneIpRangeMask"], "0.0.0.0")


    def test_interrupt_and_terminate_during_config_are_ignored_to_the_end(self):
        """Ctrl-C (SIGINT) and SIGTERM while config -f applies a whole file
        change nothing: the run applies every object, says so and exits 0."""
        if WORD_BITS == 32:
            self.skipTest("real-time pauses on a 32-bit kovadi")
        kind = "monolithic"
        self.seed(kind)
        saved = os.path.join(self.tmp, kind, "a.cfg")
        self.ok("getconfig", "-f", saved)
        for group, index, obj, value in CHANGES:
            where = ("-i", str(index)) if index else ()
            self.ok("config", "-g", group, *where, "-o", obj, value)
        log = os.path.join(self.state, "requests.log")
        before = os.path.getsize(log)
        # The progress lines go to a file: a pipe read only at the end would hold the run.
        output = open(os.path.join(self.tmp, kind, "config.out"), "w+b")
        self.addCleanup(output.close)
        proc = subprocess.Popen(wrapped("config", "-f", saved, prefix=(FAKETIME, "-f", "+0 x50")), env=self.env,
                                stdout=output, stderr=subprocess.PIPE)
        sent = 0
        end = time.monotonic() + 120
        while proc.poll() is None and time.monotonic() < end:
            # Once the run talks to the controller, a signal every 20 ms.
            if os.path.getsize(log) > before:
                proc.send_signal((signal.SIGINT, signal.SIGTERM)[sent % 2])
                sent += 1
            time.sleep(0.02)
        _, err = proc.communicate(timeout=60)
        output.seek(0)
        self.assertGreater(sent, 10)
        self.assertEqual((proc.returncode, err.decode()), (0, ""))
        self.assertTrue(output.read().decode().endswith("QEL configuration from file completed successfully\n"))
        # Every object went back as saved.
        again = os.path.join(self.tmp, kind, "b.cfg")
        self.ok("getconfig", "-f", again)
        with open(saved) as fa, open(again) as fb:
            self.assertEqual(fa.read(), fb.read())

if __name__ == "__main__":
    unittest.main()
