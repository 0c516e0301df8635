"""SPCMP frames and the simulated older controller's answers.

Written from the protocol description: a request frame is
  byte 0: type << 4 | long-command flag 0x08, u16 LE total length, sequence,
  payload, checksum (bytes sum to 0 modulo 256).
A reply carries type + 1, the total length, the request's sequence, the
controller status, three zero bytes, the text and a checksum.
"""
import json
import os
import re
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import spcmp_fwupdate  # noqa: E402
import logcert_wire  # noqa: E402
import spcmp_ctl  # noqa: E402

TYPE_OBJECT = 3
TYPE_COMMAND = 5
TYPE_FILE = 7

STATUS_OK = 0
STATUS_UNKNOWN_COMMAND = 1
STATUS_INVALID_GROUP = 0xFE

DEFAULT_OBJECTS = {
    "1.2.0": "3",
    "16.2.0": "192.168.0.0",
    "17.7.0": "7",
    "2.5.3": "indexed-value",
}

# Objects per configuration group; groups 8 to 11 have entries 1 to 16.
GROUP_OBJECTS = {1: 14, 2: 8, 3: 3, 4: 6, 5: 5, 6: 14, 7: 9, 8: 31, 9: 10, 10: 7, 11: 6, 12: 3, 13: 4, 14: 14,
                 15: 10, 16: 18, 17: 7, 18: 13}
INDEXED_GROUPS = (8, 9, 10, 11)


def known_address(group, obj, index):
    """True for an object the controller has, set or not."""
    if group not in GROUP_OBJECTS or not 0 <= obj <= GROUP_OBJECTS[group]:
        return False
    return 1 <= index <= 16 if group in INDEXED_GROUPS else index == 0


COMMANDS = {
    "getniccfg": "NIC Enabled = 1\nIP Address = 192.168.0.120\n",
    "getevents": "no events\n",
    "getsysinfo ": "QEL Information:\nFirmware Version = 3.10\n",
    "getniccfg ": "NIC Enabled = 1\nIP Address = 192.168.0.120\n",
    "getsysinfo -d ": "QEL Information:\n",
    "p3debug propget FIRMWARE_REVISION": "FIRMWARE_REVISION=3.10",
}

# The controller's own command list ("p3debug gethelp"), with descriptions
# ("-v") and with one usage line each ("-v -y").
HELP = [
    ("getsysinfo", "display general QEL and system information", "getsysinfo [-d] [-r] [-s] [-A]"),
    ("getniccfg", "display the current IP configuration", "getniccfg"),
    ("clrsel", "clear the System Event Log (SEL)", "clrsel"),
    ("getqelstat", "display QEL internal statistics", "getqelstat [-c]"),
    ("status", "answer with the status given", "status <n>"),
]
COMMANDS["p3debug gethelp"] = "".join("%s\r\n" % n for n, _, _ in HELP)
COMMANDS["p3debug gethelp -v"] = "".join("%s   %s\n" % (n, d) for n, d, _ in HELP)
COMMANDS["p3debug gethelp -v -y"] = "".join("%s   %s\n%s\n" % (n, d, u) for n, d, u in HELP)
COMMANDS["getqelstat "] = "frames: 7\n"


def announce_ready(ready_file=None):
    """Says "ready" on standard output, and in the file when one is named."""
    if ready_file:
        with open(ready_file + ".tmp", "w") as f:
            f.write("ready\n")
        os.rename(ready_file + ".tmp", ready_file)
    sys.stdout.write("ready\n")
    sys.stdout.flush()


def read_exact(conn, n):
    """n bytes from the connection, or None when it closes first."""
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def checksum(data):
    return (-sum(data)) & 0xFF


def parse_request(frame):
    """Returns a dict describing the frame, with the checks it passed."""
    info = {"first": frame[0] if frame else None, "length": len(frame)}
    if len(frame) < 5:
        info["ok"] = False
        return info
    info["type"] = frame[0] >> 4
    info["long"] = bool(frame[0] & 0x08)
    info["low_bits"] = frame[0] & 0x07
    info["length_field"] = frame[1] | (frame[2] << 8)
    info["seq"] = frame[3]
    info["payload"] = frame[4:-1].hex()
    info["checksum_ok"] = sum(frame) & 0xFF == 0
    info["ok"] = info["checksum_ok"] and info["length_field"] == len(frame) and info["low_bits"] == 0
    return info


def build_reply(rtype, seq, status, text=b"", length=None, good_checksum=True):
    body = bytes([status, 0, 0, 0]) + text
    total = 4 + len(body) + 1 if length is None else length
    head = bytes([(rtype & 0x0F) << 4, total & 0xFF, (total >> 8) & 0xFF, seq & 0xFF])
    frame = head + body
    cs = checksum(frame)
    if not good_checksum:
        cs = (cs + 1) & 0xFF
    return frame + bytes([cs])


def build_file_reply(seq, packet):
    """A type-7 reply frame: 0x70, length, sequence, the TFTP packet, checksum."""
    total = 4 + len(packet) + 1
    frame = bytes([TYPE_FILE << 4, total & 0xFF, (total >> 8) & 0xFF, seq & 0xFF]) + packet
    return frame + bytes([checksum(frame)])


class Controller:
    """Object store and command answers, shared by both peers."""

    def __init__(self, objects=None, journal=None, fwupdate_walk=None, image_folder=None):
        self.objects = dict(DEFAULT_OBJECTS)
        if objects:
            self.objects.update(objects)
        self.journal_path = journal
        self.lock = threading.Lock()
        self.fwupdate = spcmp_fwupdate.FwUpdate(self.log, fwupdate_walk, image_folder)

    def log(self, **entry):
        if not self.journal_path:
            return
        with self.lock, open(self.journal_path, "a") as f:
            f.write(json.dumps(entry) + "\n")

    def answer(self, frame):
        """(reply type, status, text bytes) for a request frame."""
        info = parse_request(frame)
        payload = frame[4:-1]
        rtype = (info["type"] + 1) & 0x0F
        if info["type"] == TYPE_OBJECT:
            if payload and payload[0] & 0x80 and len(payload) == 4:
                group, index, obj = payload[0] & 0x7F, payload[1], payload[2]
                key = "%d.%d.%d" % (group, obj, index)
                if key in self.objects:
                    return rtype, STATUS_OK, self.objects[key].encode() + b"\0"
                if not known_address(group, obj, index):
                    return rtype, STATUS_INVALID_GROUP, b""
                if obj == 0:  # the whole entry: every value ended by a carriage return
                    values = [self.objects.get("%d.%d.%d" % (group, n, index), "")
                              for n in range(1, GROUP_OBJECTS[group] + 1)]
                    return rtype, STATUS_OK, "".join(v + "\r" for v in values).encode("latin-1") + b"\0"
                return rtype, STATUS_OK, b"\0"
            if len(payload) >= 5 and payload[-2:] == b"\0\0":
                key = "%d.%d.%d" % (payload[0], payload[2], payload[1])
                sent = payload[3:-2].decode("latin-1")
                # Quotes and apostrophes arrive with a backslash before them.
                self.objects[key] = re.sub(r"\\([\"'])", r"\1", sent)
                self.log(event="stored", key=key, value=self.objects[key], sent=sent)
                return rtype, STATUS_OK, b""
            return rtype, STATUS_INVALID_GROUP, b""
        if info["type"] == TYPE_COMMAND:
            line = payload.split(b"\0", 1)[0].decode("latin-1")
            return (rtype,) + self.command(line)
        return rtype, STATUS_UNKNOWN_COMMAND, b""

    def command(self, line):
        """(status, answer bytes); None for the answer closes with no reply."""
        if line.startswith("d_fwupdate"):
            return self.fwupdate.command(line)
        answered = spcmp_ctl.answer(self, line)
        if answered is not None:
            return answered
        if line in COMMANDS:
            return STATUS_OK, COMMANDS[line].encode() + b"\0"
        if line.startswith("setgmt "):
            return STATUS_OK, b"\0"
        m = re.fullmatch(r'setoid -G (\d+) -O (\d+)(?: -i (\d+))? "(.*)"', line, re.S)
        if m:
            key = "%s.%s.%s" % (m.group(1), m.group(2), m.group(3) or "0")
            self.objects[key] = m.group(4)
            self.log(event="stored", key=key, value=m.group(4))
            return STATUS_OK, b"\0"
        m = re.fullmatch(r"text (\d+)", line)
        if m:
            return STATUS_OK, b"x" * int(m.group(1)) + b"\0"
        m = re.fullmatch(r"status (\d+) ?", line)
        if m:
            return int(m.group(1)), b"\0"
        handled = logcert_wire.command(self, line)
        if handled is not None:
            return handled
        return STATUS_UNKNOWN_COMMAND, b"UNKNOWN COMMAND\n\0"


def faulty_reply(fault, rtype, seq, status, text):
    """The reply bytes for a fault name, or None for a normal reply."""
    if fault == "short-frame":
        return build_reply(rtype, seq, status, b"", length=5)[:4] + bytes([0])
    if fault == "bad-checksum":
        return build_reply(rtype, seq, status, text, good_checksum=False)
    if fault == "wrong-seq":
        return build_reply(rtype, seq + 1, status, text)
    if fault == "wrong-type":
        return build_reply(rtype + 1, seq, status, text)
    if fault == "length-mismatch":
        good = build_reply(rtype, seq, status, text)
        return build_reply(rtype, seq, status, text, length=len(good) + 1)
    return None
