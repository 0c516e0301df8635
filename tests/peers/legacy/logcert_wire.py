"""The simulated older controller's log, dump and certificate commands.

Logs are made from fixed record texts (record_text etc.), so a test can
rebuild what the controller holds. Settings and faults come from the
controller's object store under non-numeric keys:
  logs.qel, logs.sel, logs.trace, logs.core  sizes (records, lines, bytes)
  logs.fault   qel-repeat, qel-short, qel-overcount, sel-zero, sel-overcount,
               trace-fail, core-repeat (an overcount answer claims 2147483647 records)
  cert.fault   unsupported, load-busy, csr-refuse, csr-busy, csr-failed
  cert.polls   "in progress" answers after a generation (default 1)
Every command handled here is journalled as event "cmd".
"""
import re

PIECE = 3900
OVERCOUNT = 2147483647
CORE_PIECE = 1500
IN_PROGRESS = 0x40040006


def qel_record(i):
    return "%05d 12/27/2026 01:%02d:%02d QEL log entry %d: power supply %d sensor %s\r\n" % (
        i, i % 60, (i * 7) % 60, i, i % 4, "ok" if i % 3 else "warning")


def sel_record(i, raw=False):
    text = "Record %04d | 12/26/2026 23:%02d:%02d | Temperature sensor %d | %s\n" % (
        i, i % 60, (i * 11) % 60, i % 9, "Upper critical" if i % 2 else "Lower non-critical")
    if raw:
        text += " ".join("%02x" % ((i * 16 + n) & 0xFF) for n in range(16)) + "\n"
    return text


def trace_text(lines):
    # Lines of varying length, so that pieces end inside lines.
    return "".join("trace %05d: %s\n" % (i, "step " * (i % 17)) for i in range(lines))


def core_text(size):
    out, i = [], 0
    while sum(len(x) for x in out) < size:
        out.append("core %06x: %s\n" % (i * 16, " ".join("%08x" % ((i * 2654435761 + n) & 0xFFFFFFFF)
                                                           for n in range(4))))
        i += 1
    return "".join(out)[:size]


DUMP = {
    "getsysinfo": "QEL Information:\nFirmware Version = 3.10\n",
    "coredump": "No coredump available\n",
    "memmap": "memory map: 0x00000000-0x01ffffff ram\n",
    "netstat": "Active connections: 1\n",
    "getssninfo": "SSNID Type User IP Address Login Date/Time\n",
    "getp3sensors": "Sensor 1: 35 C\n",
}


def trailer(next_start, count):
    text = "\r\nnext rec=" + "0x%08x" % next_start + " nr=" + "%-28d" % count + "\r\n"
    assert len(text) == 55
    return text


class State:
    def __init__(self, objects):
        self.objects = objects
        self.qel = int(objects.get("logs.qel", "130"))
        self.polls_left = 0
        self.busy_loads = 0

    def setting(self, key, default=""):
        return self.objects.get(key, default)


def fitting(records, limit=PIECE):
    """How many of the record texts fit one answer."""
    used = n = 0
    for r in records:
        if used + len(r) > limit:
            break
        used += len(r)
        n += 1
    return n


def command(ctl, line):
    """(status, text bytes) for a line handled here, else None."""
    st = getattr(ctl, "logcert_state", None)
    if st is None:
        st = ctl.logcert_state = State(ctl.objects)
    answer = handle(st, line)
    if answer is not None:
        ctl.log(event="cmd", line=line, status=answer[0])
        return answer[0], answer[1].encode("latin-1") + b"\0"
    return None


def handle(st, line):
    fault = st.setting("logs.fault")
    cfault = st.setting("cert.fault")
    if re.fullmatch(r"getpumolog +(-R +)?-i +", line):
        return 0, "Total Records: %d\n" % st.qel
    m = re.fullmatch(r"getpumolog +(?:-R +)?(?:.*?)-s 0x([0-9a-f]+) -c (-?\d+) -v", line)
    if m:
        start, want = int(m.group(1), 16), int(m.group(2))
        if fault == "qel-short":
            return 0, "short answer\r\n"
        records = [qel_record(i) for i in range(start, st.qel)]
        n = fitting(records)
        if want > 0:
            n = min(n, want)
        nxt = start + n if start + n < st.qel else 0
        if fault == "qel-repeat":
            nxt = 5
        return 0, "".join(records[:n]) + trailer(nxt, OVERCOUNT if fault == "qel-overcount" else n)
    if re.fullmatch(r"clearpumolog +(-R +)?", line):
        st.qel = 0
        return 0, "QEL log cleared\n"
    total_sel = int(st.setting("logs.sel", "130"))
    if re.fullmatch(r"getsel +-i *", line):
        return 0, "Total SEL Records: %d\n" % total_sel
    m = re.fullmatch(r"getsel +(.*?)-s (\d+) -c (\d+) -v", line)
    if m:
        raw = "-E" in m.group(1).split()
        skip, want = int(m.group(2)), int(m.group(3))
        if fault == "sel-zero":
            return 0, "0"
        records = [sel_record(i, raw) for i in range(skip, total_sel)]
        n = min(fitting(records), want)
        return 0, "".join(records[:n]) + "%d" % (OVERCOUNT if fault == "sel-overcount" else n)
    m = re.fullmatch(r"readsyslog (?:-R )?0x([0-9a-f]+) 4000", line)
    if m:
        off = int(m.group(1), 16)
        if fault == "trace-fail" and off > 0:
            return 5, "trace log read failed\n"
        text = trace_text(int(st.setting("logs.trace", "400")))
        chunk = text[off:off + PIECE]
        nxt = off + len(chunk) if off + len(chunk) < len(text) else 0
        return 0, chunk + "NEXTRECORD=0x%x" % nxt
    m = re.fullmatch(r"coredump  0x([0-9a-f]+) ", line)
    if m:
        off = int(m.group(1), 16)
        text = core_text(int(st.setting("logs.core", "4000")))
        if not text:
            return 0, "No coredump available\n"
        chunk = text[off:off + CORE_PIECE]
        nxt = off + len(chunk) if off + len(chunk) < len(text) else 0
        if fault == "core-repeat":
            nxt = 0x40
        return 0, chunk + "NEXTRECORD=0x%x" % nxt
    if line in DUMP:
        return 0, DUMP[line]
    m = re.fullmatch(r"sslcertget (?: -t (\S+))?", line)
    if m:
        return (1, "") if cfault == "unsupported" else (0, "")
    m = re.fullmatch(r"sslcertdownload (?: -t (\S+))?", line)
    if m:
        if cfault == "load-busy":
            st.busy_loads += 1
            return 0x33, ""
        return 0, "certificate loaded\n"
    if line == "sslcsrgen -g":
        if cfault == "csr-refuse":
            return 7, ""
        st.polls_left = int(st.setting("cert.polls", "1"))
        return 0, ""
    if line == "sslcsrgen -s":
        if cfault == "csr-busy":
            return 0, "0x%08x\r\n" % IN_PROGRESS
        if cfault == "csr-failed":
            return 0, "0x40040001\r\n"
        if st.polls_left > 0:
            st.polls_left -= 1
            return 0, "0x%08x\r\n" % IN_PROGRESS
        return 0, "0x0\r\n"
    return None
