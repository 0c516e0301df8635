"""Text object commands of the Pumo 4 controller, over the object store of
spcmp_wire.Controller (keys "group.object.index"):

  getoid -t                          the group table, "%02x %02x %02x %s" lines
  getoid -g G [-i N]                 one entry: group, index, object, kind,
                                     type and flags, access (hexadecimal),
                                     name and value per line
  setoid [-c] -g G [-i N] -o O "v"   write (or with -c only check) a value;
                                     a backslash before a quote is dropped
  getoid -GG -OO [-iN]               one value after seven fields
  setoid -GG -OO [-iN] "v"           one value by number

Values are checked by the object's type as the controller does; a refused
command answers a status word and a text, and writes nothing.
"""
import re

VALUE, COMMAND, CAPABILITY, INDEX = 1, 2, 3, 4
RO, RW = 2, 3
IP, BOOL, U8, INT = 0x10, 0x20, 0x30, 0x40
T3, T15, T19, T31, T63, T95, T254 = 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0
TEXT_LIMITS = {T3: 3, T15: 15, T19: 19, T31: 31, T63: 63, T95: 95, T254: 254}

INVALID_GROUP, INVALID_COLUMN, WRITE_DENIED, SET_FAILED = 0xFE, 0xFF, 0xF4, 0xF9
UNKNOWN = "UNKNOWN"  # the name the controller lists for an unnamed object


def rw(name, vtype=0, flags=1):
    return (name, VALUE, RW, vtype, flags)


def ro(name, flags=1):
    return (name, VALUE, RO, 0, flags)


def cap(name=None, flags=0, vtype=0):
    return (name, CAPABILITY, RO, vtype, flags)


def cmd():
    return (None, COMMAND, RW, 0, 0)


def idx(name):
    return (name, INDEX, RO, 0, 1)


# (id, name, max index, key object, objects 1..n)
GROUPS = [
    (1, "idQelInfo", 0, 0, [
        cap("idQelCapabilities"), cap("idQelType", 1), ro("idQelProductInfo"), ro("idQelDescriptionInfo"),
        ro("idQelVersionInfo"), rw("idQelName", T15), ro("idPcmciaInfo"), cap(), cap(), cap(), cap(), cap(), cap(),
        rw("idQelMisc", T63)]),
    (2, "mngQelControl", 0, 0, [cap()] + [cmd() for _ in range(7)]),
    (3, "cfgMonitor", 0, 0, [
        cap("cfgMonitorCapabilities"), rw("cfgMonitorExtPwrScrRule", U8), rw("cfgMonitorBatteryRule", U8)]),
    (4, "cfgLanNetworking", 0, 0, [
        cap("cfgNicCapabilities"), rw("cfgNicEnable", BOOL), rw("cfgNicIpAddress", IP), rw("cfgNicNetmask", IP),
        rw("cfgNicGateway", IP), rw("cfgNicUseDhcp", BOOL)]),
    (5, "cfgCurrentLanNetworking", 0, 0, [
        cap("cfgNicCurrentCapabilities"), ro("cfgNicCurrentIpAddress"), ro("cfgNicCurrentNetmask"),
        ro("cfgNicCurremtGateway"), ro("cfgNicCurrentDhcpWasUsed")]),
    (6, "cfgDialupNetworking", 0, 0, [
        cap("cfgDialupCapabilities"), rw("cfgDialupDialInEnable", BOOL), rw("cfgDialupDialOutEnable", BOOL),
        rw("cfgDialupDialInDhcpEnable", BOOL), rw("cfgDialupDialInBaseIpAddr", IP),
        rw("cfgDialupDialInDfltIpAddr", IP), rw("cfgDialupDiIdleTimeout", INT), rw("cfgDialupDiMaxConnectTime", INT),
        rw("cfgDialupDialType", U8), rw("cfgDialupModemInitString", T63), rw("cfgDialupModemBaudRate", INT),
        rw("cfgDialupModemPort", INT), rw("cfgDialupDialInAuthType", U8),
        rw("cfgDialupDialOutModemConnectTimeout", INT)]),
    (7, "cfgRemoteHosts", 0, 0, [
        cap("cfgRhostsCapabilities"), rw("cfgRhostsSmtpEmailEnable", BOOL), rw("cfgRhostsFloppyTftpEnable", BOOL),
        rw("cfgRhostsFwUpdateTftpEnable", BOOL), rw("cfgRhostsSmtpServerIpAddr", IP),
        rw("cfgRhostsFloppyTftpIpAddr", IP), rw("cfgRhostsFloppyTftpPath", T254), rw("cfgRhostsFwUpdateIpAddr", IP),
        rw("cfgRhostsFwUpdatePath", T254)]),
    (8, "cfgUserAdmin", 16, 3, [
        idx("cfgUserAdminIndex"), cap("cfgUserAdminCapabilities"), rw("cfgUserAdminUserName", T19),
        rw("cfgUserAdminPassword", T254, 13), rw("cfgUserAdminPrivilege", T31),
        cap("cfgUserAdminPrivilegeCapabilities"), rw("cfgUserAdminAlertFilterQelEventMask", INT),
        rw("cfgUserAdminAlertFilterSysEventMask", INT), cap("cfgUserAdminAlertFilterQelCapabilities"),
        cap("cfgUserAdminAlertFilterSysCapabilities"), rw("cfgUserAdminPageNumericEnable", BOOL),
        rw("cfgUserAdminPageNumericNumber", T95), rw("cfgUserAdminPageNumericMessage", T31),
        rw("cfgUserAdminPageNumericHangupDelay", INT), rw("cfgUserAdminPageAlphaEnable", BOOL),
        rw("cfgUserAdminPageAlphaNumber", T95), rw("cfgUserAdminPageAlphaProtocol", T3),
        rw("cfgUserAdminPageAlphaBaudRate", INT), rw("cfgUserAdminPageAlphaCustomMsg", T31),
        rw("cfgUserAdminPageAlphaModemConnectTimeout", INT), rw("cfgUserAdminPageAlphaPagerId", T31),
        rw("cfgUserAdminPageAlphaPassword", T31), rw("cfgUserAdminEmailEnable", BOOL),
        rw("cfgUserAdminEmailAddress", T63), rw("cfgUserAdminEmailCustomMsg", T31),
        rw("cfgUserAdminPageModemInitString", T31), rw("cfgUserAdminPageModemPort", INT), cmd(), cmd(), cmd(),
        rw("cfgUserAdminType", U8)]),
    (9, "cfgTraps", 16, 3, [
        idx("cfgTrapsIndex"), cap("cfgTrapsCapabilities"), rw("cfgTrapsDestIpAddr", IP), rw("cfgTrapsEnable", BOOL),
        rw("cfgTrapsSnmpCommunity", T31), rw("cfgTrapsFilterQelEventMask", INT),
        rw("cfgTrapsFilterSysEventMask", INT), cap("cfgTrapsFilterQelCapabilities"),
        cap("cfgTrapsFilterSysCapabilities"), cmd()]),
    (10, "cfgDemandDial", 16, 3, [
        idx("cfgDemainDialIndex"), cap("cfgDemandDialCapabilities"), rw("cfgDemandDialIpAddr", IP),
        rw("cfgDemandDialPhoneNumber", T95), rw("cfgDemandDialPppUserName", T31),
        rw("cfgDemandDialPppPassword", T31, 3), rw("cfgAuthType", U8)]),
    (11, "cfgDialinUsers", 16, 3, [
        idx("cfgDialinUsrIndex"), cap("cfgDialinUsrCapabilities"), rw("cfgDialinUsrPppUserName", T15),
        rw("cfgDialinUsrPppUserPassword", T15, 3), rw("cfgDialinUsrCallbackType", U8),
        rw("cfgDialinUsrCallbackNumber", T95)]),
    (13, "cfgSessionManagement", 0, 0, [
        cap("cfgSsnMgtCapabilities"), rw("cfgSsnMgtMaxConRedirSessions", INT), rw("cfgSsnMgtMaxSessions", INT),
        rw("cfgSsnMgtMaxSessionsPerUser", INT)]),
    (14, "cfgSerial", 0, 0, [
        cap("cfgSerialCapabilities"), rw("cfgSerialBaudRate", T15), rw("cfgSerialConsoleEnable", BOOL),
        rw("cfgSerialConsoleQuitKey", T63), rw("cfgSerialConsoleIdleTimeout", INT),
        rw("cfgSerialConsoleShellType", U8), rw("cfgSerialConsoleNoAuth", BOOL), rw("cfgSerialConsoleCommand", T95),
        rw("cfgSerialTelnetEnable", BOOL), rw("cfgSerialConsoleColor", BOOL), rw("cfgSerialConsoleAnsi", BOOL),
        rw("cfgSerialTelnetColor", BOOL), rw("cfgSerialTelnetAnsi", BOOL), rw("cfgSerialCom2RedirEnable", BOOL)]),
    (15, "cfgNetTuning", 0, 0, [cap("cfgNetTuningCapabilities")] + [rw(n, INT) for n in (
        "cfgNetTuningNicMtu", "cfgNetTuningIpTtl", "cfgNetTuningTcpSrttBase", "cfgNetTuningTcpSrttDflt",
        "cfgNetTuningTcpReXmtMin", "cfgNetTuningTcpReXmtMax", "cfgNetTuningIpSubnetsAreLocal",
        "cfgNetTuningIpReassTtl", "cfgNetTuningTcpMsl")]),
    (12, "cfgOobSnmp", 0, 0, [
        cap("cfgOobSnmpCapabilities"), rw("cfgOobSnmpTrapsEnable", BOOL), rw("cfgOobSnmpAgentEnable", BOOL)]),
    (16, "cfgQelTuning", 0, 0, [
        cap("cfgQelTuneCapabilities"), rw("cfgQelTuneMnNwIpAddrBase", IP), rw("cfgQelTuneHostVncPasswdType", 0, 0),
        rw("cfgQelTuneHostVncPasswd", 0, 0), rw("cfgQelTuneHostVncPort", INT), rw("cfgQelTuneGenericFtpUser", T15),
        rw("cfgQelTuneGenericFtpPasswdType", T254), rw("cfgQelTuneGenericFtpPasswd", T15),
        rw("cfgQelTuneRemoteCrsPort", INT), rw("cfgQelTuneFwUpdateResetDelay", INT),
        rw("cfgQelTuneDialOutIdleTime", INT), rw("cfgQelTuneDialOutMaxConnectTime", INT),
        rw("cfgQelTuneP3debugEnable", BOOL), rw("cfgQelTuneRemoteKovadiEnable", BOOL),
        rw("cfgQelTuneMnConsoleDisableAllowed", BOOL), rw("cfgQelTuneMnConsoleNoDisableKeys", T254),
        rw("cfgQelTuneHostCom2BaudRate", T15), rw("cfgQelTuneFtpSettings", INT)]),
    (17, "ifcQelManagedNodeOs", 0, 0, [
        cap("ifcQelMnOsCapabilities"), rw("ifcQelMnOsHostname", T254), rw("ifcQelMnOsOsName", T254),
        rw("ifcQelMnOsOsType"), cmd(), cmd(), rw(None, 0, 0)]),
    (18, "cfgQelSecurity", 0, 0, [
        cap("cfgQelSecCapabilities"), rw("cfgQelSecCsrKeySize", INT), rw("cfgQelSecCsrCommonName", T254),
        rw("cfgQelSecCsrOrganizationName", T254), rw("cfgQelSecCsrOrganizationUnit", T254),
        rw("cfgQelSecCsrLocalityName", T254), rw("cfgQelSecCsrStateName", T254), rw("cfgQelSecCsrCountryCode", T3),
        rw("cfgQelSecCsrEmailAddr", T254), rw("cfgQelSecSslEnable", BOOL), rw("cfgQelSecVncInEncryptEnable", BOOL),
        cap("cfgQelSecAuthLocalQelEnable", 1, BOOL), rw("cfgQelSecAuthLocalOsEnable", BOOL)]),
]
BY_NAME = {g[1]: g for g in GROUPS}
BY_ID = {g[0]: g for g in GROUPS}


def check_value(vtype, value):
    """None when the value suits the type, else the controller's complaint."""
    if vtype == IP:
        parts = value.split(".")
        if len(parts) != 4 or not all(re.fullmatch(r"\d{1,3}", p) and int(p) <= 255 for p in parts):
            return "invalid IP address"
    elif vtype == BOOL:
        if value not in ("TRUE", "FALSE", "0", "1"):
            return "invalid boolean"
    elif vtype in (U8, INT):
        try:
            number = int(value, 0)
        except ValueError:
            return "invalid integer"
        if number < 0 or (vtype == U8 and number > 255):
            return "integer out of range"
    elif vtype in TEXT_LIMITS and len(value) > TEXT_LIMITS[vtype]:
        return "string too long"
    return None


def unquote(text):
    """The value between the quotes, without the backslash before a quote."""
    return re.sub(r"\\([\"'])", r"\1", text)


class TextObjects:
    def __init__(self, controller):
        self.controller = controller
        self.objects = controller.objects

    def answer(self, line):
        """(status, text bytes), or None for a command that is not an object command."""
        for pattern, handler in self.PATTERNS:
            m = re.fullmatch(pattern, line, re.S)
            if m:
                status, text = handler(self, *m.groups())
                return status, text.encode("latin-1") + b"\0"
        return None

    def entry(self, name, index):
        """(group row, index) for an entry the group has, else None."""
        group = BY_NAME.get(name)
        index = int(index or "0")
        if not group or not (1 <= index <= group[2] if group[2] else index == 0):
            return None
        return group, index

    def value(self, gid, oid, index, kind):
        stored = self.objects.get("%d.%d.%d" % (gid, oid, index))
        if stored is None and kind == INDEX:
            return str(index)
        return stored or ""

    def table(self):
        return 0, "".join("%02x %02x %02x %s\r\n" % (g[0], g[2], g[3], g[1]) for g in GROUPS)

    def read_entry(self, name, index):
        found = self.entry(name, index)
        if not found:
            return INVALID_GROUP, "invalid group\n"
        (gid, _, _, _, objects), index = found
        lines = []
        for oid, (oname, kind, access, vtype, flags) in enumerate(objects, 1):
            lines.append("%02x %02x %02x %02x %02x %02x %s %s\r\n" % (
                gid, index, oid, kind, vtype | flags, access, oname or UNKNOWN, self.value(gid, oid, index, kind)))
        return 0, "".join(lines)

    def write(self, check, name, index, oname, sent):
        group = BY_NAME.get(name)
        if check and index is None and group and group[2]:
            index = "1"  # a check names no entry: the entries share their objects
        found = self.entry(name, index)
        if not found:
            return INVALID_GROUP, "invalid group\n"
        group, index = found
        gid, objects = group[0], group[4]
        rows = [(oid, row) for oid, row in enumerate(objects, 1) if row[0] == oname]
        if not rows:
            return INVALID_COLUMN, "invalid object\n"
        oid, (_, kind, access, vtype, _) = rows[0]
        if not access & 1 or kind != VALUE:
            return WRITE_DENIED, "object is read only\n"
        value = unquote(sent)
        # An empty key address frees the entry.
        freed = value == "" and group[2] and oid == group[3]
        problem = None if freed else check_value(vtype, value)
        self.controller.log(event="checked" if check else "set", group=name, index=index, object=oname, sent=sent,
                            refused=problem)
        if problem:
            return SET_FAILED, problem + "\n"
        if not check:
            self.store("%d.%d.%d" % (gid, oid, index), value, sent)
        return 0, ""

    def store(self, key, value, sent):
        self.objects[key] = value
        self.controller.log(event="stored", key=key, value=value, sent=sent)

    def read_number(self, gid, oid, index):
        gid, oid, index = int(gid), int(oid), int(index or "0")
        key = "%d.%d.%d" % (gid, oid, index)
        if key in self.objects:
            return 0, "%d %d %d obj str RW 40 %s\r\n" % (gid, oid, index, self.objects[key])
        group = BY_ID.get(gid)
        if not group or not 1 <= oid <= len(group[4]) or not (1 <= index <= group[2] if group[2] else index == 0):
            return INVALID_GROUP, "invalid group\n"
        text = self.value(gid, oid, index, group[4][oid - 1][1])
        return 0, "%d %d %d obj str RW 40 %s\r\n" % (gid, oid, index, text)

    def write_number(self, gid, oid, index, sent):
        self.store("%d.%d.%d" % (int(gid), int(oid), int(index or "0")), unquote(sent), sent)
        return 0, ""

    PATTERNS = [
        (r"getoid -t", table),
        (r"getoid -g (\S+)(?: -i (\d+))?", read_entry),
        (r'setoid( -c)? -g (\S+)(?: -i (\d+))? -o (\S+) "(.*)"', lambda self, c, *rest: self.write(bool(c), *rest)),
        (r"getoid -G(\d+) -O(\d+)(?: -i(\d+))?", read_number),
        (r'setoid -G(\d+) -O(\d+)(?: -i(\d+))? "(.*)"', write_number),
    ]
