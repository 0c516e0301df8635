#!/usr/bin/env python3
"""Every settable object of the configuration mapping table written once with
config -g -o, on a fresh simulated controller, and found where the
controller keeps it: the extended-configuration record and field mask of its
write request, the IPMI request and the bytes it carries, or the stand-in's
own record. The places come from the controller's record layouts, not from
kovadi's tables, so a mapping row copied from another or two rows swapped
write the wrong place and fail. The value then reads back with getconfig."""
import concurrent.futures
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kovadi_sim import Controller  # noqa: E402

PARTITION = "424f4f540000" "00" "40000000" "02"  # BOOT, 64 MB, EXT3
SEED = {"sd.part.1": PARTITION, "kcspt.middleware": "01"}
WORKERS = min(8, os.cpu_count() or 1)

# The generic LDAP record as the stand-in keeps it: the fields at their full
# widths, in record order (an 8-bit length and 256 characters for a short
# text, a 16-bit length and 1,025 for a long one).
LDAP_FIELDS = (("Enabled", 1), ("ServerName", 1027), ("Port", 2), ("BaseDN", 257), ("UserAttribute", 257),
               ("GroupAttribute", 257), ("GroupAttrIsDN", 1), ("BindDN", 257), ("BindPassword", 257),
               ("SearchFilter", 1027), ("CertValidationEnabled", 1))


def ldap_at(field):
    at = 0
    for name, width in LDAP_FIELDS:
        if name == field:
            return at
        at += width
    raise KeyError(field)


class Ext:
    """A write of extended-configuration token `token` at `index` whose
    object header selects exactly `mask`."""

    def __init__(self, token, mask, index=0):
        self.token, self.mask, self.index = token, mask, index

    def found(self, log, sim):
        for line in log:
            if not line.startswith("ZQHIPMSetQELExtendedConfigParameter\t"):
                continue
            args = dict(kv.split("=", 1) for kv in line.split("\t")[1].split(" ") if "=" in kv)
            if (int(args["token"], 16), int(args["index"], 16), int(args["offset"], 16)) != \
                    (self.token, self.index, 0):
                continue
            data = bytes.fromhex(line.split("req=2e/03 ")[1].split("\t")[0])
            # IANA (3), two zero bytes, token, index, offset (2), count
            # (2), then the object: total length (2), header byte, mask (2).
            if len(data) > 15 and data[14] | data[15] << 8 == self.mask:
                return True
        return False

    def __repr__(self):
        return "token %d index %d mask 0x%x" % (self.token, self.index, self.mask)


class Req:
    """A request whose network function, command and data begin as `pattern`
    (a regular expression over the log's "req=" text)."""

    def __init__(self, pattern):
        self.pattern = re.compile(r"\treq=" + pattern + r"(\s|$)")

    def found(self, log, sim):
        return any(self.pattern.search(line) for line in log)

    def __repr__(self):
        return self.pattern.pattern


class Stored:
    """The stand-in's record `key` holding `data` (hex) at byte `at`."""

    def __init__(self, key, at, data):
        self.key, self.at, self.data = key, at, bytes.fromhex(data)

    def found(self, log, sim):
        record = bytes.fromhex(sim.qelsim("show", self.key))
        return record[self.at:self.at + len(self.data)] == self.data

    def __repr__(self):
        return "%s at %d: %s" % (self.key, self.at, self.data.hex())


def ldap(field, data):
    return Stored("extcfg.41.0", ldap_at(field), data)


def text(s):
    return s.encode().hex()


# (group, object, index, value, where it lands[, what getconfig shows]).
ROWS = (
    ("cfgActiveDirectory", "cfgADEnable", None, "1", Ext(7, 0x1)),
    ("cfgActiveDirectory", "cfgADQelDomain", None, "corp.test", Ext(7, 0x8)),
    ("cfgActiveDirectory", "cfgADQelName", None, "qelad", Ext(7, 0x10)),
    ("cfgActiveDirectory", "cfgADAuthTimeout", None, "240", Ext(7, 0x2)),
    ("cfgActiveDirectory", "cfgADType", None, "2", Ext(7, 0x20)),
    ("cfgActiveDirectory", "cfgADDomainController1", None, "dc1.corp.test", Ext(7, 0x200)),
    ("cfgActiveDirectory", "cfgADDomainController2", None, "dc2.corp.test", Ext(7, 0x400)),
    ("cfgActiveDirectory", "cfgADDomainController3", None, "dc3.corp.test", Ext(7, 0x800)),
    ("cfgActiveDirectory", "cfgADGlobalCatalog1", None, "gc1.corp.test", Ext(7, 0x1000)),
    ("cfgActiveDirectory", "cfgADGlobalCatalog2", None, "gc2.corp.test", Ext(7, 0x2000)),
    ("cfgActiveDirectory", "cfgADGlobalCatalog3", None, "gc3.corp.test", Ext(7, 0x4000)),
    ("cfgActiveDirectory", "cfgADCertValidationEnable", None, "0", Ext(7, 0x8000)),
    ("cfgActiveDirectory", "cfgADSSOEnable", None, "1", Ext(7, 0x100)),
    ("cfgActiveDirectory", "cfgADDcSRVLookupEnable", None, "1", Ext(45, 0x1)),
    ("cfgActiveDirectory", "cfgADDcSRVLookupbyUserdomain", None, "1", Ext(45, 0x2)),
    ("cfgActiveDirectory", "cfgADDcSRVLookupDomainName", None, "srv.corp.test", Ext(45, 0x4)),
    ("cfgActiveDirectory", "cfgADGcSRVLookupEnable", None, "1", Ext(45, 0x8)),
    ("cfgActiveDirectory", "cfgADGcRootDomain", None, "root.corp.test", Ext(45, 0x10)),
    ("cfgEmailAlert", "cfgEmailAlertEnable", 1, "1", Ext(8, 0x1, 1)),
    ("cfgEmailAlert", "cfgEmailAlertAddress", 1, "ops@corp.test", Ext(8, 0x2, 1)),
    ("cfgEmailAlert", "cfgEmailAlertCustomMsg", 1, "hot", Ext(8, 0x4, 1)),
    # The LAN channel (1): access byte, then privilege byte, non-volatile.
    ("cfgIpmiLan", "cfgIpmiLanEnable", None, "0", Req("06/40 01 40 04")),
    ("cfgIpmiLan", "cfgIpmiLanPrivilegeLimit", None, "3", Req("06/40 01 02 43")),
    ("cfgIpmiLan", "cfgIpmiLanAlertEnable", None, "0", Req("06/40 01 62 04")),
    ("cfgIpmiLan", "cfgIpmiEncryptionKey", None, "0102030405060708090a0b0c0d0e0f1011121314",
     Req(r"06/56 <23 bytes hidden>"), "0102030405060708090A0B0C0D0E0F1011121314"),
    ("cfgIpmiLan", "cfgIpmiPetCommunityName", None, "guard", Req("0c/01 01 10 67 75 61 72 64 00")),
    # Filter 1: configuration byte, then the action byte (bit 0 the alert).
    ("cfgIpmiPef", "cfgIpmiPefEnable", 1, "0", Req("04/12 06 01 80 00")),
    ("cfgIpmiPef", "cfgIpmiPefAction", 1, "2", Req("04/12 06 01 80 05")),
    ("cfgIpmiPet", "cfgIpmiPetAlertDestIpAddr", 1, "10.1.2.3", Req("0c/01 01 13 01 00 00 0a 01 02 03")),
    ("cfgIpmiPet", "cfgIpmiPetAlertEnable", 1, "0", Req("04/12 09 01 10")),
    ("cfgIpmiPetIPv6", "cfgIpmiPetIPv6AlertDestIpAddr", 1, "2001:db8::7",
     Req("06/58 f0 00 01 00 0e 00 00 00 32 30 30 31 3a 64 62 38 3a 3a 37")),
    ("cfgIpmiPetIPv6", "cfgIpmiPetIPv6AlertEnable", 1, "0", Req("04/12 09 05 10")),
    # The serial channel (2): connection mode, messaging (flow control, bit
    # rate), terminal mode (flags, then the new-line codes).
    ("cfgIpmiSerial", "cfgIpmiSerialConnectionMode", None, "1", Req("0c/10 02 03 01")),
    ("cfgIpmiSerial", "cfgIpmiSerialBaudRate", None, "57600", Req("0c/10 02 07 00 09")),
    ("cfgIpmiSerial", "cfgIpmiSerialFlowControl", None, "1", Req("0c/10 02 07 40 0a")),
    ("cfgIpmiSerial", "cfgIpmiSerialChanPrivLimit", None, "3", Req("06/40 02 02 43")),
    ("cfgIpmiSerial", "cfgIpmiSerialLineEdit", None, "1", Req("0c/10 02 1d 22 11")),
    ("cfgIpmiSerial", "cfgIpmiSerialDeleteControl", None, "1", Req("0c/10 02 1d 06 11")),
    ("cfgIpmiSerial", "cfgIpmiSerialEchoControl", None, "0", Req("0c/10 02 1d 00 11")),
    ("cfgIpmiSerial", "cfgIpmiSerialHandshakeControl", None, "1", Req("0c/10 02 1d 03 11")),
    ("cfgIpmiSerial", "cfgIpmiSerialNewLineSequence", None, "3", Req("0c/10 02 1d 02 31")),
    ("cfgIpmiSerial", "cfgIpmiSerialInputNewLineSequence", None, "2", Req("0c/10 02 1d 02 12")),
    # SOL parameters 1, 5, 2 and 3 (interval, then threshold).
    ("cfgIpmiSol", "cfgIpmiSolEnable", None, "0", Req("0c/21 01 01 00")),
    ("cfgIpmiSol", "cfgIpmiSolBaudRate", None, "19200", Req("0c/21 01 05 07")),
    ("cfgIpmiSol", "cfgIpmiSolMinPrivilege", None, "4", Req("0c/21 01 02 04")),
    ("cfgIpmiSol", "cfgIpmiSolAccumulateInterval", None, "7", Req("0c/21 01 03 07 64")),
    ("cfgIpmiSol", "cfgIpmiSolSendThreshold", None, "7", Req("0c/21 01 03 0a 07")),
    ("cfgIPv6LanNetworking", "cfgIPv6Enable", None, "1", Ext(32, 0x1)),
    ("cfgIPv6LanNetworking", "cfgIPv6Address1", None, "2001:db8::10", Ext(32, 0x2)),
    ("cfgIPv6LanNetworking", "cfgIPv6Gateway", None, "2001:db8::1", Ext(32, 0x4)),
    ("cfgIPv6LanNetworking", "cfgIPv6PrefixLength", None, "48", Ext(32, 0x8)),
    ("cfgIPv6LanNetworking", "cfgIPv6AutoConfig", None, "0", Ext(32, 0x10)),
    ("cfgIPv6LanNetworking", "cfgIPv6DNSServersFromDHCP6", None, "1", Ext(32, 0x80)),
    ("cfgIPv6LanNetworking", "cfgIPv6DNSServer1", None, "2001:db8::53", Ext(32, 0x100)),
    ("cfgIPv6LanNetworking", "cfgIPv6DNSServer2", None, "2001:db8::54", Ext(32, 0x200)),
    ("cfgLanNetworking", "cfgNicEnable", None, "0", Ext(2, 0x10)),
    ("cfgLanNetworking", "cfgNicIPv4Enable", None, "0", Ext(2, 0x20)),
    # LAN parameters 3, 6, 12, 4, 20 (VLAN word, little-endian) and 21.
    ("cfgLanNetworking", "cfgNicIpAddress", None, "192.168.0.121", Req("0c/01 01 03 c0 a8 00 79")),
    ("cfgLanNetworking", "cfgNicNetmask", None, "255.255.0.0", Req("0c/01 01 06 ff ff 00 00")),
    ("cfgLanNetworking", "cfgNicGateway", None, "192.168.0.2", Req("0c/01 01 0c c0 a8 00 02")),
    ("cfgLanNetworking", "cfgNicUseDhcp", None, "1", Req("0c/01 01 04 02")),
    ("cfgLanNetworking", "cfgNicVLanEnable", None, "1", Req("0c/01 01 14 00 80")),
    ("cfgLanNetworking", "cfgNicVLanID", None, "100", Req("0c/01 01 14 64 00")),
    ("cfgLanNetworking", "cfgNicVLanPriority", None, "5", Req("0c/01 01 15 05")),
    ("cfgLanNetworking", "cfgNicSelection", None, "1", Ext(2, 0x8)),
    ("cfgLanNetworking", "cfgDNSServersFromDHCP", None, "1", Ext(6, 0x1)),
    ("cfgLanNetworking", "cfgDNSServer1", None, "10.0.0.53", Ext(6, 0x2)),
    ("cfgLanNetworking", "cfgDNSServer2", None, "10.0.0.54", Ext(6, 0x4)),
    ("cfgLanNetworking", "cfgDNSQelName", None, "qel-two", Ext(6, 0x10)),
    ("cfgLanNetworking", "cfgDNSDomainName", None, "corp.test", Ext(6, 0x40)),
    ("cfgLanNetworking", "cfgDNSDomainNameFromDHCP", None, "1", Ext(6, 0x20)),
    ("cfgLanNetworking", "cfgDNSRegisterQel", None, "0", Ext(6, 0x8)),
    ("cfgLDAP", "cfgLdapEnable", None, "1", ldap("Enabled", "01")),
    ("cfgLDAP", "cfgLdapServer", None, "ldap.corp.test", ldap("ServerName", "0e00" + text("ldap.corp.test"))),
    ("cfgLDAP", "cfgLdapPort", None, "3269", ldap("Port", "c50c")),
    ("cfgLDAP", "cfgLdapBaseDN", None, "dc=corp", ldap("BaseDN", "07" + text("dc=corp"))),
    ("cfgLDAP", "cfgLdapUserAttribute", None, "uid", ldap("UserAttribute", "03" + text("uid"))),
    ("cfgLDAP", "cfgLdapGroupAttribute", None, "member", ldap("GroupAttribute", "06" + text("member"))),
    ("cfgLDAP", "cfgLdapGroupAttributeIsDN", None, "0", ldap("GroupAttrIsDN", "00")),
    ("cfgLDAP", "cfgLdapBindDN", None, "cn=qel", ldap("BindDN", "06" + text("cn=qel"))),
    ("cfgLDAP", "cfgLdapBindPassword", None, "Bind5pass", ldap("BindPassword", "09" + text("Bind5pass")), None),
    ("cfgLDAP", "cfgLdapSearchFilter", None, "(ou=qel)", ldap("SearchFilter", "0800" + text("(ou=qel)"))),
    ("cfgLDAP", "cfgLdapCertValidationEnable", None, "0", ldap("CertValidationEnabled", "00")),
    ("cfgLdapRoleGroup", "cfgLdapRoleGroupDN", 1, "cn=admins", Ext(42, 0x1, 1)),
    ("cfgLdapRoleGroup", "cfgLdapRoleGroupPrivilege", 1, "0x00000003", Ext(42, 0x2, 1)),
    ("cfgLogging", "cfgLoggingSELOEMEventFilterEnable", None, "1",
     Stored("cli.cfgLogging.0.cfgLoggingSELOEMEventFilterEnable", 0, text("1"))),
    ("cfgNetTuning", "cfgNetTuningNic100MB", None, "0", Ext(2, 0x4)),
    ("cfgNetTuning", "cfgNetTuningNicFullDuplex", None, "0", Ext(2, 0x1)),
    ("cfgNetTuning", "cfgNetTuningNicMtu", None, "1400", Ext(3, 0x8)),
    ("cfgNetTuning", "cfgNetTuningNicAutoneg", None, "0", Ext(2, 0x2)),
    ("cfgOobSnmp", "cfgOobSnmpAgentEnable", None, "0", Ext(5, 0x1)),
    ("cfgOobSnmp", "cfgOobSnmpAgentCommunity", None, "private", Ext(5, 0x2)),
    ("cfgQelSecurity", "cfgQelSecCsrKeySize", None, "2048", Ext(9, 0x1)),
    ("cfgQelSecurity", "cfgQelSecCsrCommonName", None, "qel.corp.test", Ext(9, 0x2)),
    ("cfgQelSecurity", "cfgQelSecCsrOrganizationName", None, "Corp", Ext(9, 0x4)),
    ("cfgQelSecurity", "cfgQelSecCsrOrganizationUnit", None, "Ops", Ext(9, 0x8)),
    ("cfgQelSecurity", "cfgQelSecCsrLocalityName", None, "Town", Ext(9, 0x10)),
    ("cfgQelSecurity", "cfgQelSecCsrStateName", None, "State", Ext(9, 0x20)),
    ("cfgQelSecurity", "cfgQelSecCsrCountryCode", None, "NL", Ext(9, 0x40)),
    ("cfgQelSecurity", "cfgQelSecCsrEmailAddr", None, "pki@corp.test", Ext(9, 0x80)),
    ("cfgQelTuning", "cfgQelTuneRemoteKovadiEnable", None, "0", Ext(18, 0x1)),
    ("cfgQelTuning", "cfgQelTuneWebserverEnable", None, "0", Ext(12, 0x1)),
    ("cfgQelTuning", "cfgQelTuneHttpPort", None, "8080", Ext(12, 0x10)),
    ("cfgQelTuning", "cfgQelTuneHttpsPort", None, "8443", Ext(12, 0x20)),
    ("cfgQelTuning", "cfgQelTuneTelnetPort", None, "2323", Ext(11, 0x10)),
    ("cfgQelTuning", "cfgQelTuneSshPort", None, "2222", Ext(10, 0x10)),
    ("cfgQelTuning", "cfgQelTuneConRedirEnable", None, "0", Ext(13, 0x1)),
    ("cfgQelTuning", "cfgQelTuneConRedirPort", None, "5901", Ext(13, 0x8)),
    ("cfgQelTuning", "cfgQelTuneConRedirEncryptEnable", None, "0", Ext(13, 0x10)),
    ("cfgQelTuning", "cfgQelTuneLocalServerVideo", None, "1", Ext(13, 0x80)),
    ("cfgQelTuning", "cfgQelTuneIpRangeEnable", None, "1", Ext(19, 0x1)),
    ("cfgQelTuning", "cfgQelTuneIpRangeAddr", None, "10.9.0.0", Ext(19, 0x2)),
    ("cfgQelTuning", "cfgQelTuneIpRangeMask", None, "255.255.0.0", Ext(19, 0x4)),
    ("cfgQelTuning", "cfgQelTuneIpBlkEnable", None, "1", Ext(19, 0x8)),
    ("cfgQelTuning", "cfgQelTuneIpBlkFailCount", None, "7", Ext(19, 0x10)),
    ("cfgQelTuning", "cfgQelTuneIpBlkFailWindow", None, "90", Ext(19, 0x20)),
    ("cfgQelTuning", "cfgQelTuneIpBlkPenaltyTime", None, "420", Ext(19, 0x40)),
    ("cfgQelTuning", "cfgQelTuneTimezoneOffset", None, "-300", Ext(25, 0x1)),
    ("cfgQelTuning", "cfgQelTuneDaylightOffset", None, "60", Ext(25, 0x2)),
    ("cfgQelTuning", "cfgQelTuneAsrEnable", None, "1", Ext(13, 0x20)),
    ("cfgQelTuning", "cfgQelTuneCtrlEConfigDisable", None, "1", Ext(29, 0x1)),
    ("cfgQelTuning", "cfgQelTuneLocalConfigDisable", None, "1", Ext(29, 0x2)),
    ("cfgQelTuning", "cfgQelTunePluginType", None, "0", Ext(13, 0x100)),
    ("cfgQelTuning", "cfgQelTuneVirtualConsoleAuthorizeMultipleSessions", None, "1", Ext(13, 0x200)),
    ("cfgQelVirtual", "cfgVirMediaAttached", None, "2", Ext(14, 0x1)),
    ("cfgQelVirtual", "cfgVirtualBootOnce", None, "1", Ext(14, 0x200)),
    # The SD card's enable request: subcommand 1, the enable value.
    ("cfgQelVirtual", "cfgVirMediaKeyEnable", None, "0", Req("30/a4 01 00")),
    ("cfgQelVirtual", "cfgVirMediaFloppyEmulation", None, "1", Ext(14, 0x400)),
    ("cfgQelVirtual", "cfgJqdriveEnable", None, "1", Ext(18, 0x40)),
    ("cfgRemoteHosts", "cfgRhostsSyslogEnable", None, "1", Ext(40, 0x1)),
    ("cfgRemoteHosts", "cfgRhostsSyslogPort", None, "1514", Ext(40, 0x2)),
    ("cfgRemoteHosts", "cfgRhostsSyslogServer1", None, "log1.corp.test", Ext(40, 0x4)),
    ("cfgRemoteHosts", "cfgRhostsSyslogServer2", None, "log2.corp.test", Ext(40, 0x8)),
    ("cfgRemoteHosts", "cfgRhostsSyslogServer3", None, "log3.corp.test", Ext(40, 0x10)),
    ("cfgRemoteHosts", "cfgRhostsFwUpdateTftpEnable", None, "1", Ext(16, 0x4)),
    ("cfgRemoteHosts", "cfgRhostsFwUpdateIpAddr", None, "10.0.0.69", Ext(16, 0x40)),
    ("cfgRemoteHosts", "cfgRhostsFwUpdatePath", None, "fw/qel.img", Ext(16, 0x10)),
    ("cfgRemoteHosts", "cfgRhostsSmtpServerIpAddr", None, "10.0.0.25", Ext(18, 0x10)),
    ("cfgSerial", "cfgSerialBaudRate", None, "57600", Ext(17, 0x10)),
    ("cfgSerial", "cfgSerialConsoleEnable", None, "1", Ext(17, 0x1)),
    ("cfgSerial", "cfgSerialConsoleQuitKey", None, "^]", Ext(17, 0x40)),
    ("cfgSerial", "cfgSerialConsoleIdleTimeout", None, "600", Ext(17, 0x8)),
    ("cfgSerial", "cfgSerialConsoleNoAuth", None, "1", Ext(17, 0x20)),
    ("cfgSerial", "cfgSerialConsoleCommand", None, "connect com2", Ext(17, 0x100)),
    ("cfgSerial", "cfgSerialHistorySize", None, "4096", Ext(17, 0x80)),
    ("cfgSerial", "cfgSerialCom2RedirEnable", None, "1", Ext(17, 0x4)),
    ("cfgSerial", "cfgSerialTelnetEnable", None, "1", Ext(11, 0x1)),
    ("cfgSerial", "cfgSerialSshEnable", None, "0", Ext(10, 0x1)),
    # Boot flags (parameter 5): byte 1 holds the device selector (PXE, 1) in
    # bits 5-2; byte 0 bit 6 keeps the flags for every boot.
    ("cfgServerInfo", "cfgServerBootOnce", None, "0", Req("00/08 05 40")),
    ("cfgServerInfo", "cfgServerFirstBootDevice", None, "PXE", Req("00/08 05 .. 04")),
    # The cap in watts (Set System Info 0xEA, little-endian), the enable
    # request, and the clears of the supplies' statistics (1 the
    # cumulative reading, 2 the peaks, 3 all).
    ("cfgServerPower", "cfgServerPowerConsumptionClear", None, "1", Req("30/9d 0a 01 03"), None),
    ("cfgServerPower", "cfgServerPowerCapWatts", None, "333", Req("06/58 ea 4d 01"), "333 AC W"),
    ("cfgServerPower", "cfgServerPowerCapBtuhr", None, "1024", Req("06/58 ea 2c 01"), "1024 Btu/hr"),
    ("cfgServerPower", "cfgServerPowerCapPercent", None, "33", Req("06/58 ea 0a 01")),
    ("cfgServerPower", "cfgServerPowerCapEnable", None, "0", Req("30/ba 00 00")),
    ("cfgServerPower", "cfgServerCumulativePowerClear", None, "1", Req("30/9d 0a 01 01"), None),
    ("cfgServerPower", "cfgServerPeakPowerClear", None, "1", Req("30/9d 0a 01 02"), None),
    ("cfgSessionManagement", "cfgSsnMgtWebserverTimeout", None, "1200", Ext(12, 0x8)),
    ("cfgSessionManagement", "cfgSsnMgtTelnetIdleTimeout", None, "1300", Ext(11, 0x8)),
    ("cfgSessionManagement", "cfgSsnMgtSshIdleTimeout", None, "1400", Ext(10, 0x8)),
    ("cfgSessionManagement", "cfgSsnMgtKovadiTimeout", None, "600", Ext(18, 0x8)),
    ("cfgSessionManagement", "cfgSsnMgtConsRedirMaxSessions", None, "2", Ext(13, 0x2)),
    ("cfgSmartCard", "cfgSmartCardLogonEnable", None, "1", Ext(37, 0x1)),
    ("cfgSmartCard", "cfgSmartCardCRLEnable", None, "1", Ext(37, 0x2)),
    ("cfgStandardSchema", "cfgSSADRoleGroupName", 1, "admins", Ext(27, 0x1, 1)),
    ("cfgStandardSchema", "cfgSSADRoleGroupDomain", 1, "corp.test", Ext(27, 0x2, 1)),
    ("cfgStandardSchema", "cfgSSADRoleGroupPrivilege", 1, "0x00000003", Ext(27, 0x4, 1)),
    # User 2: Set User Name, the password and state records, the privilege
    # word (token 4), Set User Access on the LAN (1) and serial (2)
    # channels, Set User Payload Access (SOL disabled for user 2).
    ("cfgUserAdmin", "cfgUserAdminUserName", 2, "bob", Req("06/45 02 62 6f 62 00")),
    ("cfgUserAdmin", "cfgUserAdminPassword", 2, "Secret12", Stored("user.2.password", 1, text("Secret12")), None),
    ("cfgUserAdmin", "cfgUserAdminEnable", 2, "0", Stored("user.2.state", 0, "02")),
    ("cfgUserAdmin", "cfgUserAdminPrivilege", 2, "0x00000001", Ext(4, 0x1, 2)),
    ("cfgUserAdmin", "cfgUserAdminIpmiLanPrivilege", 2, "3", Req("06/43 .1 02 03")),
    ("cfgUserAdmin", "cfgUserAdminIpmiSerialPrivilege", 2, "3", Req("06/43 .2 02 03")),
    ("cfgUserAdmin", "cfgUserAdminSolEnable", 2, "0", Req("06/4c 01 42 02")),
    ("cfgUserDomain", "cfgUserDomainName", 1, "corp.test", Ext(36, 0x1, 1)),
    # Partition 1: the access and attach requests name it by its bit.
    ("cfgKinletPartition", "cfgKinletPartitionAccessType", 1, "1", Req("30/a4 22 00 01 01")),
    ("cfgKinletPartition", "cfgKinletPartitionAttachState", 1, "1", Req("30/a4 12 00 01"), "1 "),
    ("cfgKinletSD", "cfgKinletSDEnable", None, "0", Req("30/a4 01 00")),
)
# What each of these rows needs set first: DHCP on the NIC, or IPv6
# addresses configured by hand.
BEFORE = {obj: [("cfgLanNetworking", "cfgNicUseDhcp", "1")] for obj in ("cfgDNSServersFromDHCP",
                                                                        "cfgDNSDomainNameFromDHCP")}
BEFORE.update({obj: [("cfgIPv6LanNetworking", "cfgIPv6AutoConfig", "0")]
               for obj in ("cfgIPv6Address1", "cfgIPv6Gateway", "cfgIPv6PrefixLength")})
# On the modular kind only.
MODULAR_ROWS = (
    ("cfgQelTuning", "cfgQelTuneConRedirVideoPort", None, "5902", Ext(13, 0x40)),
)


def text8(s, area):
    """A short text at its full width: length byte, characters, zeros."""
    return bytes([len(s)]) + s.encode().ljust(area, b"\0")


def ipv6_record():
    """Token 32 at full width (812 bytes) with a distinct address and prefix
    length in every read-only field."""
    r = bytearray(812)
    r[83], r[84] = 64, 1
    r[85:126] = text8("fe80::1", 40)
    r[126:167] = text8("2001:db8::2", 40)
    r[251], r[252] = 102, 10
    for n in range(3, 16):
        at = 266 + 42 * (n - 3)
        r[at] = 100 + n
        r[at + 1:at + 42] = text8("2001:db8::%x" % n, 40)
    return bytes(r).hex()


INFO = (text8("qel-name", 32) + text8("the controller", 256) + text8("7", 10) + text8("product", 64) +
        text8("hw1", 10)).hex()
FIRMWARE = (text8("4.20", 17) + text8("build-99", 32) + bytes(1 + 4) + text8("", 256) + text8("", 32) +
            text8("", 40)).hex()
# Read-only objects: what the controller is seeded with and what each object
# shows. (group, index, records, {object: value}.)
READ_ROWS = (
    ("idQelInfo", None, {"extcfg.15.0": INFO, "extcfg.16.0": FIRMWARE},
     {"idQelType": "7", "idQelProductInfo": "product", "idQelDescriptionInfo": "the controller",
      "idQelVersionInfo": "4.20", "idQelBuildInfo": "build-99", "idQelName": "qel-name"}),
    ("ifcQelManagedNodeOs", None, {"sysinfo.02": "00" + text("host.corp.test"), "sysinfo.04": "00" + text("an OS")},
     {"ifcQelMnOsHostname": "host.corp.test", "ifcQelMnOsOsName": "an OS"}),
    ("cfgIPv6LanNetworking", None, {"extcfg.32.0": ipv6_record()},
     dict([("cfgIPv6LinkLocalAddress", "fe80::1/10"), ("cfgIPv6Address2", "2001:db8::2/102")] +
          [("cfgIPv6Address%d" % n, "2001:db8::%x/%d" % (n, 100 + n)) for n in range(3, 16)])),
    ("cfgIPv6URL", None, {"extcfg.35.0": text8("http://[2001:db8::9]", 81).hex()},
     {"cfgIPv6URLString": "http://[2001:db8::9]"}),
    ("cfgLanNetworking", None, {"lan.1.param.5": "0a1b2c3d4e5f"}, {"cfgNicMacAddress": "0a:1b:2c:3d:4e:5f"}),
    # Sizes 4096 and 3072 MB.
    ("cfgKinletSD", None, {"sd.card": "94" "00100000" "000c0000"},
     {"cfgKinletSDSize": "4096 MB", "cfgKinletSDAvailableSize": "3072 MB"}),
    # Redundancy parameter: capabilities 0x06, policy 2; the sensor's state
    # bits 0x02.
    ("cfgSensorRedundancy", 1, {"sysinfo.fe": "00060002", "sensor.74": "00c00200"},
     {"cfgSensorRedundancyCapabilities": "NonRedundant,1+1Redundant", "cfgSensorRedundancyPolicy": "1+1Redundant",
      "cfgSensorRedundancyStatus": "Lost"}),
    # Label BOOT, attributes 0 (a CD-DVD image), 64 MB, format 2 (EXT3).
    ("cfgKinletPartition", 1, {},
     {"cfgKinletPartitionSize": "64 MB", "cfgKinletPartitionFlashOSVolLabel": "BOOT",
      "cfgKinletPartitionFormatType": "EXT3", "cfgKinletPartitionEmulationType": "CD-DVD"}),
)


class MappingRows(unittest.TestCase):
    def write(self, kind, row):
        group, obj, index, value, where = row[:5]
        shown = row[5] if len(row) > 5 else value
        at = ["-i", str(index)] if index is not None else []
        sim = Controller(kind)
        try:
            for key, data in SEED.items():
                sim.qelsim("set", key, data)
            for before in BEFORE.get(obj, ()):
                self.assertEqual(sim.kovadi("config", "-g", before[0], "-o", before[1], before[2])[0], 0)
            sim.qelsim("log", "clear")
            rc, out, err = sim.kovadi("config", "-g", group, "-o", obj, *at, value)
            log = sim.log().splitlines()
            landed = where.found(log, sim)
            # Every typed call hands the library its time-out, 320.
            timeouts = set(re.findall(r"\btimeout=(\w+)", "\n".join(log)))
            read = sim.kovadi("getconfig", "-g", group, "-o", obj, *at) if shown is not None else None
            return (rc, out, err), landed, read, shown, timeouts
        finally:
            sim.close()

    def check(self, kind, rows):
        with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
            results = list(pool.map(lambda row: self.write(kind, row), rows))
        for row, (written, landed, read, shown, timeouts) in zip(rows, results):
            with self.subTest(kind=kind, object=row[1]):
                self.assertEqual(written, (0, "Object value modified successfully\n", ""))
                self.assertLessEqual(timeouts, {"0x140"})
                self.assertTrue(landed, "written to %r" % row[4])
                if shown is not None:
                    self.assertEqual(read, (0, shown + "\n", ""))

    def read(self, row):
        group, index, records, expected = row
        sim = Controller("monolithic")
        try:
            for key, data in list(SEED.items()) + list(records.items()):
                sim.qelsim("set", key, data)
            rc, out, err = sim.kovadi("getconfig", "-g", group, *(["-i", str(index)] if index else []))
            shown = {}
            for line in out.splitlines():
                name, _, value = line.lstrip("# ").partition("=")
                shown[name] = value
            return rc, err, {k: shown.get(k) for k in expected}
        finally:
            sim.close()

    def test_every_read_only_row_shows_its_own_field(self):
        with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
            results = list(pool.map(self.read, READ_ROWS))
        for row, (rc, err, shown) in zip(READ_ROWS, results):
            with self.subTest(group=row[0]):
                self.assertEqual((rc, err), (0, ""))
                self.assertEqual(shown, row[3])

    def test_every_settable_row_lands_where_the_controller_keeps_it(self):
        self.check("monolithic", ROWS)

    def test_modular_rows(self):
        self.check("modular", MODULAR_ROWS)


if __name__ == "__main__":
    unittest.main()
