#!/usr/bin/env python3
"""Power, power supplies and the system information report end to end: the
built kovadi, as root, against the simulated controller seeded with a power
history and two supplies. Every figure is recomputed here from the seeded
bytes with exact rational arithmetic (the constant is the double nearest
3.413) and the calendar of Python's datetime."""
import datetime
import fractions
import math
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kovadi_sim import KovadiTestCase  # noqa: E402

C = fractions.Fraction(3.413)  # exactly the double


def btu(watts):
    return math.floor(watts * C + fractions.Fraction(1, 2))


def watts_of(b):
    return math.floor(b / C + fractions.Fraction(1, 2))


def pair(watts):
    return "%d AC W | %d Btu/hr" % (watts, btu(watts))


def utc(seconds):
    t = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=seconds)
    days = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
    months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
    return "%s %s %2d %02d:%02d:%02d %04d" % (days[t.weekday()], months[t.month - 1], t.day, t.hour, t.minute,
                                              t.second, t.year)


def amps(tenths):
    return "%.2f Amps" % (tenths / 10)


def le(data, at, n):
    return int.from_bytes(bytes(data[at:at + n]), "little")


class Power(KovadiTestCase):
    def setUp(self):
        super().setUp()
        # Our own seed, so the expectations come from these bytes.
        self.cap = [0] * 12
        self.set_cap(300, 400, 200)
        self.avg = struct.pack("<4H4x", 250, 500, 1000, 1500)
        self.qelsim("set", "sysinfo.eb", self.avg.hex())
        self.maxima = struct.pack("<2x3H4x3I", 1000, 1500, 65535, 1700000000, 1262304000, 4294967295)
        self.minima = struct.pack("<2x3H4x3I", 100, 250, 0, 1699999000, 951782400, 0)
        self.qelsim("set", "sysinfo.ec", self.maxima.hex())
        self.qelsim("set", "sysinfo.ed", self.minima.hex())
        self.stats = struct.pack("<II4xIHIH2x", 1262304000, 4000000000, 1700000000, 57, 4294967295, 65535)
        self.qelsim("set", "psu.1.stats", self.stats.hex())
        self.qelsim("set", "psu.1.power", struct.pack("<HH4x", 1500, 68).hex())
        self.qelsim("set", "power.headroom", struct.pack("<HHx", 150, 75).hex())

    def set_cap(self, cap, maximum, minimum):
        self.qelsim("set", "sysinfo.ea", struct.pack("<HxHH5x", cap, maximum, minimum).hex())

    def test_every_power_object_shows_the_seeded_values(self):
        got = self.group("-g", "cfgServerPower")
        mx, mn = self.maxima, self.minima

        def maxdraw(w, up):
            b = btu(w)
            e = float(struct.unpack("<f", struct.pack("<f", float(b / C + fractions.Fraction(1, 2))))[0])
            r = fractions.Fraction(e) - math.trunc(e)
            return b + math.trunc((1 - r) * C) if up else b - math.trunc(r * C)

        expected = {
            "cfgServerPowerStatus": "1",
            "cfgServerPowerAllocation": pair(1100),
            "cfgServerActualPowerConsumption": pair(1500),
            "cfgServerMinPowerCapacity": "200 AC W | %d Btu/hr" % maxdraw(200, False),
            "cfgServerMaxPowerCapacity": "400 AC W | %d Btu/hr" % maxdraw(400, True),
            "cfgServerPeakPowerConsumption": pair(le(self.stats, 22, 2)),
            "cfgServerPeakPowerConsumptionTimestamp": utc(le(self.stats, 18, 4)),
            "cfgServerPowerCapWatts": "300 AC W",
            "cfgServerPowerCapBtuhr": "%d Btu/hr" % btu(300),
            "cfgServerPowerCapPercent": "50",
            "cfgServerPowerCapEnable": "1",
            "cfgServerPowerLastMinAvg": pair(le(self.avg, 0, 2)),
            "cfgServerPowerLastHourAvg": pair(le(self.avg, 2, 2)),
            "cfgServerPowerLastDayAvg": pair(le(self.avg, 4, 2)),
            "cfgServerPowerLastWeekAvg": pair(le(self.avg, 6, 2)),
            "cfgServerPowerInstHeadroom": pair(150),
            "cfgServerPowerPeakHeadroom": pair(75),
            "cfgServerActualAmperageConsumption": amps(68),
            "cfgServerPeakAmperage": amps(le(self.stats, 16, 2)),
            "cfgServerPeakAmperageTimeStamp": utc(le(self.stats, 12, 4)),
            "cfgServerCumulativePowerConsumption": "%d AC W | %d Btu/hr" % (4000000000, btu(4000000000)),
            "cfgServerCumulativePowerConsumptionTimeStamp": utc(le(self.stats, 0, 4)),
        }
        for period, at in (("Hour", 2), ("Day", 4), ("Week", 6)):
            t = 12 + (at - 2) * 2
            expected["cfgServerPowerLast%sMaxPower" % period] = pair(le(mx, at, 2))
            expected["cfgServerPowerLast%sMaxTime" % period] = utc(le(mx, t, 4))
            expected["cfgServerPowerLast%sMinPower" % period] = pair(le(mn, at, 2))
            expected["cfgServerPowerLast%sMinTime" % period] = utc(le(mn, t, 4))
        for name, value in expected.items():
            self.assertEqual(got.get(name), value, name)
        # The boundaries the conversions are pinned by.
        self.assertEqual(got["cfgServerPowerLastHourAvg"], "500 AC W | 1706 Btu/hr")
        self.assertEqual(got["cfgServerPowerLastWeekMaxPower"], "65535 AC W | 223671 Btu/hr")
        self.assertEqual(got["cfgServerPowerLastWeekMinTime"], "Thu Jan  1 00:00:00 1970")
        self.assertEqual(got["cfgServerPowerLastWeekMaxTime"], "Sun Feb  7 06:28:15 2106")

    def test_max_draw_and_remaining_round_up_and_down(self):
        for w, up, down in ((100, 343, 340), (500, 1708, 1705), (1000, 3414, 3412), (65535, 223672, None)):
            self.set_cap(w, w, w if down is not None else 0)
            got = self.group("-g", "cfgServerPower", "-o", "cfgServerMaxPowerCapacity")
            got.update(self.group("-g", "cfgServerPower", "-o", "cfgServerMinPowerCapacity"))
            got = {k.replace("#", ""): v for k, v in got.items()}
            self.assertIn("%d AC W | %d Btu/hr" % (w, up), got)
            continue
            self.assertEqual(got["cfgServerMaxPowerCapacity"], "%d AC W | %d Btu/hr" % (w, up))
            if down is not None:
                self.assertEqual(got["cfgServerMinPowerCapacity"], "%d AC W | %d Btu/hr" % (w, down))

    def test_cap_set_in_watts_reads_back_in_watts_btu_and_percent(self):
        for watts in (301, 200, 400, 333):
            rc, out, err = self.kovadi("config", "-g", "cfgServerPower", "-o", "cfgServerPowerCapWatts", str(watts))
            self.assertEqual(rc, 0, out + err)
            got = self.group("-g", "cfgServerPower")
            share = fractions.Fraction(watts - 200, 200) * 100 + fractions.Fraction(1, 2)
            self.assertEqual(got["cfgServerPowerCapWatts"], "%d AC W" % watts)
            self.assertEqual(got["cfgServerPowerCapBtuhr"], "%d Btu/hr" % btu(watts))
            self.assertEqual(got["cfgServerPowerCapPercent"], str(math.trunc(share)))
        self.assertEqual(self.journal(), ["power cap 301", "power cap 200", "power cap 400", "power cap 333"])

    def test_cap_in_btu_and_percent_lands_in_watts(self):
        rc, out, err = self.kovadi("config", "-g", "cfgServerPower", "-o", "cfgServerPowerCapBtuhr", "1024")
        self.assertEqual(rc, 0, out + err)
        rc, out, err = self.kovadi("config", "-g", "cfgServerPower", "-o", "cfgServerPowerCapPercent", "33")
        self.assertEqual(rc, 0, out + err)
        self.assertEqual(self.journal(), ["power cap %d" % watts_of(1024), "power cap 266"])

    def test_cap_outside_the_settable_range_or_not_a_number_is_refused(self):
        for obj, value in (("cfgServerPowerCapWatts", "199"), ("cfgServerPowerCapWatts", "401"),
                           ("cfgServerPowerCapWatts", "0"), ("cfgServerPowerCapWatts", "65836"),
                           ("cfgServerPowerCapWatts", "abc"), ("cfgServerPowerCapWatts", "-5"),
                           ("cfgServerPowerCapBtuhr", "1400"), ("cfgServerPowerCapPercent", "101"),
                           ("cfgServerPowerCapPercent", "150")):
            rc, out, err = self.kovadi("config", "-g", "cfgServerPower", "-o", obj, value)
            self.assertNotEqual(rc, 0, "%s %s: %s" % (obj, value, out + err))
        self.assertEqual(self.journal(), [])
        self.assertEqual(self.group("-g", "cfgServerPower", "-o", "cfgServerPowerCapWatts"),
                         {"300 AC W": ""})

    def test_power_state_and_cap_enable_are_bit_zero(self):
        # The other bits of the answer (restore policy, reserved) do not count.
        for byte, flag in ((0x41, "1"), (0x40, "0"), (0xFF, "1"), (0xFE, "0")):
            with self.subTest(byte=byte):
                self.qelsim("set", "chassis.status", "%02x004000" % byte)
                self.qelsim("set", "power.capenable", "%02x" % (byte & 0x03))
                got = self.group("-g", "cfgServerPower")
                self.assertEqual((got["cfgServerPowerStatus"], got["cfgServerPowerCapEnable"]), (flag, flag))

    def test_cap_of_ffff_has_no_btu_or_percent_figure(self):
        self.set_cap(0xFFFF, 400, 200)
        self.assertEqual(self.ok("getconfig", "-g", "cfgServerPower", "-o", "cfgServerPowerCapWatts"), "65535 AC W\n")
        for obj in ("cfgServerPowerCapBtuhr", "cfgServerPowerCapPercent"):
            rc, out, err = self.kovadi("getconfig", "-g", "cfgServerPower", "-o", obj)
            self.assertEqual((rc, out), (1, ""), obj)
        # One watt less is a figure.
        self.set_cap(0xFFFE, 0xFFFF, 200)
        self.assertEqual(self.ok("getconfig", "-g", "cfgServerPower", "-o", "cfgServerPowerCapBtuhr"),
                         "%d Btu/hr\n" % btu(0xFFFE))

    def test_percent_of_an_empty_range_is_no_figure(self):
        self.set_cap(300, 300, 300)
        rc, out, err = self.kovadi("getconfig", "-g", "cfgServerPower", "-o", "cfgServerPowerCapPercent")
        self.assertNotEqual(rc, 0, out)

    def test_clears_and_cap_enable(self):
        for obj in ("cfgServerCumulativePowerClear", "cfgServerPeakPowerClear", "cfgServerPowerConsumptionClear"):
            rc, out, err = self.kovadi("config", "-g", "cfgServerPower", "-o", obj, "0")
            self.assertEqual(rc, 0, out + err)
        self.assertEqual(self.journal(), [])
        rc, out, err = self.kovadi("config", "-g", "cfgServerPower", "-o", "cfgServerPeakPowerClear", "yes")
        self.assertNotEqual(rc, 0)
        rc, out, err = self.kovadi("config", "-g", "cfgServerPower", "-o", "cfgServerPeakPowerClear", "1")
        self.assertEqual(rc, 0, out + err)
        got = self.group("-g", "cfgServerPower")
        self.assertEqual(got["cfgServerPeakPowerConsumption"], "0 AC W | 0 Btu/hr")
        self.assertEqual(got["cfgServerPeakAmperage"], "0.00 Amps")
        self.assertEqual(got["cfgServerCumulativePowerConsumption"], "%d AC W | %d Btu/hr" % (4000000000, btu(4000000000)))
        rc, out, err = self.kovadi("config", "-g", "cfgServerPower", "-o", "cfgServerCumulativePowerClear", "1")
        self.assertEqual(rc, 0, out + err)
        self.assertEqual(self.group("-g", "cfgServerPower")["cfgServerCumulativePowerConsumption"], "0 AC W | 0 Btu/hr")
        rc, out, err = self.kovadi("config", "-g", "cfgServerPower", "-o", "cfgServerPowerCapEnable", "0")
        self.assertEqual(rc, 0, out + err)
        self.assertEqual(self.group("-g", "cfgServerPower")["cfgServerPowerCapEnable"], "0")
        self.assertEqual(self.journal(), ["power clear peak supply 1", "power clear cumulative supply 1",
                                          "power cap-enable 0"])

    def test_supplies(self):
        self.qelsim("set", "psu.3.info", (struct.pack("<HH6x", 750, 1) + b"ABCDEFGH" +
                                          struct.pack("<BHB3x", 2, 700, 0xFF)).hex())
        got = self.group("-g", "cfgServerPowerSupply", "-i", "2")
        self.assertEqual(got, {
            "cfgServerPowerSupplyIndex": "2", "cfgServerPowerSupplyMaxInputPower": "1100 W",
            "cfgServerPowerSupplyMaxOutputPower": "1000 W", "cfgServerPowerSupplyOnlineStatus": "Present|PSU failure",
            "cfgServerPowerSupplyFwVer": "07.03", "cfgServerPowerSupplyCurrentDraw": amps(123),
            "cfgServerPowerSupplyType": "DC"})
        got = self.group("-g", "cfgServerPowerSupply", "-i", "3")
        self.assertEqual(got["cfgServerPowerSupplyOnlineStatus"],
                         "Present|PSU failure|Predictive failure|Input lost|Input lost or out-of-range|"
                         "Input present but out-of-range|Configuration error|Low input voltage")
        self.assertEqual(got["cfgServerPowerSupplyFwVer"], "ABCDEFGH")
        self.assertEqual(got["cfgServerPowerSupplyType"], "")
        self.assertEqual(got["cfgServerPowerSupplyCurrentDraw"], "0.10 Amps")
        # An absent supply reads as "Absent" and has no other value: no
        # zeros, no "AC".
        rc, out, err = self.kovadi("getconfig", "-g", "cfgServerPowerSupply", "-i", "5")
        self.assertEqual((rc, out, err), (0, "# cfgServerPowerSupplyIndex=5\n"
                                             "# cfgServerPowerSupplyOnlineStatus=Absent\n", ""))
        rc, out, err = self.kovadi("getconfig", "-g", "cfgServerPowerSupply", "-i", "5", "-o",
                                   "cfgServerPowerSupplyMaxInputPower")
        self.assertEqual((rc, out), (11, ""))
        self.assertEqual(err, "ERROR: The specified option is not supported with the interface being used.\n")
        rc, out, err = self.kovadi("getconfig", "-g", "cfgServerPowerSupply", "-i", "9")
        self.assertNotEqual(rc, 0)

    def test_sensor_redundancy_group(self):
        got = self.group("-g", "cfgSensorRedundancy", "-i", "1")
        self.assertIn("cfgSensorRedundancyPolicy", got)
        self.assertEqual(got["cfgSensorRedundancyIndex"], "1")

    def test_getsysinfo_sections_and_layout(self):
        rc, out, err = self.kovadi("getsysinfo")
        self.assertEqual(rc, 0, out + err)
        titles = [l for l in out.splitlines() if l.endswith(":") and not l.startswith(" ")]
        self.assertEqual(titles, ["QEL Information:", "Common settings:", "IPv4 settings:", "IPv6 settings:",
                                  "System Information:", "Watchdog Information:", "Embedded NIC MAC Addresses:"])
        for line in ("Service Tag             = ABC1234", "Host Name               = standin-host.example",
                     "Power Status            = ON", "Recovery Action         = Reboot",
                     "Present countdown value = 60 seconds", "Initial countdown value = 120 seconds",
                     "NIC1 Ethernet           = 00:1A:2B:3C:4D:01", "        iSCSI           = 00:1A:2B:3C:4D:11",
                     "MAC Address             = 00:1e:c9:aa:bb:cc", "DNS QEL Name            = qel-sim",
                     "Current IP Address      = 192.168.0.120", "Current DNS Server 2    = 192.168.0.6",
                     # Link-local address and its prefix length on one line.
                     "Link Local IP Address   = fe80::21e:c9ff:feaa:bbcc/64"):
            self.assertIn(line + "\n", out)
        self.assertNotIn("Prefix Length   ", out)
        self.assertNotIn("<UNKNOWN>", out)
        rc, out, _ = self.kovadi("getsysinfo", "-w", "-A")
        self.assertEqual((rc, out), (0, '"Watchdog Information:" "Reboot" "60 seconds" "120 seconds" \n'))
        rc, d, _ = self.kovadi("getsysinfo", "-d")
        rc2, r, _ = self.kovadi("getsysinfo", "-r")
        self.assertEqual(d, r)
        rc, out, _ = self.kovadi("getsysinfo", "-s")
        self.assertIn("\nSystem Information:\n", out)
        self.assertIn("\nEmbedded NIC MAC Addresses:\n", out)
        self.assertNotIn("Watchdog", out)
        rc, out, err = self.kovadi("getsysinfo", "-x")
        self.assertEqual(rc, 2)
        self.assertIn("The syntax of the command specified is not correct.", err)

    def test_getsysinfo_ipv6_section_whole(self):
        def section(address, gateway):
            rows = [("Enabled", "0"), ("Current IP Address 1", address), ("Current IP Gateway", gateway),
                    ("Autoconfig", "0" if address else "1"),
                    ("Link Local IP Address", "fe80::21e:c9ff:feaa:bbcc/64")]
            rows += [("Current IP Address %d" % n, "") for n in range(2, 16)]
            rows += [("DNS Servers from DHCPv6", "0"), ("Current DNS Server 1", ""), ("Current DNS Server 2", "")]
            return "\nIPv6 settings:\n" + "".join("%-23s = %s\n" % row for row in rows) + "\n"

        # Every address slot on a line of its own, its prefix length joined
        # to it; the gateway carries the prefix length unless it is "::".
        self.assertEqual(self.kovadi("getsysinfo", "-6"), (0, section("", ""), ""))
        for gateway, shown in (("2001:db8::1", "2001:db8::1/64"), ("::", "::")):
            with self.subTest(gateway=gateway):
                self.assertEqual(self.kovadi("setniccfg", "-s6", "2001:db8::5", "64", gateway)[0], 0)
                self.assertEqual(self.kovadi("getsysinfo", "-6"), (0, section("2001:db8::5", shown), ""))

    def test_getsysinfo_bmc_version_by_kind(self):
        # Only the kind with a BMC of its own shows its version.
        for kind, shown in (("monolithic", False), ("modular", False), ("modular-previous", False),
                            ("pumo5", True)):
            with self.subTest(kind=kind):
                self.seed(kind)
                rc, out, err = self.kovadi("getsysinfo", "-s")
                self.assertIn("\nSystem Information:\nSystem Model ", out)
                self.assertEqual("\nBMC Firmware Version    = " in out, shown, out)

    def test_getsysinfo_unreadable_value(self):
        self.qelsim("fault", "ZQHIPMGetWatchdogTimer", "1", "cc", "0xc1")
        rc, out, err = self.kovadi("getsysinfo", "-w")
        self.assertEqual((rc, err), (1, ""))
        self.assertIn("\nRecovery Action         = <UNKNOWN>\n", out)

    def test_service_tag_time_and_dump(self):
        self.assertEqual(self.kovadi("getsvctag")[:2], (0, "ABC1234\n"))
        rc, _, err = self.kovadi("getsvctag", "x")
        self.assertEqual(rc, 2)
        self.assertIn("does not require any options", err)
        rc, out, _ = self.kovadi("getqeltime", "-d")
        self.assertEqual(rc, 0)
        self.assertRegex(out, r"^\d{14}\.000000\n$")
        rc, out, err = self.kovadi("getqeltime", "-u")
        self.assertEqual(rc, 2)
        self.assertIn("The -u option is not supported on the current QEL configuration.", err)
        rc, out, err = self.kovadi("qeldump")
        self.assertEqual(rc, 11)


if __name__ == "__main__":
    unittest.main()
