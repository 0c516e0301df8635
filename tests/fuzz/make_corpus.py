#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target (tests/fuzz/corpus/<target>/)
from the answers, packets and files the unit tests and peers use. Run it
again after changing a seed; the files are kept in the tree."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
seeds = {}


def seed(target, name, data):
    seeds.setdefault(target, {})[name] = data.encode("latin-1") if isinstance(data, str) else bytes(data)


# --- kovadi remote: HTTP answers after the request byte ---
def http(body, status="200 OK", extra=""):
    body = body.encode("latin-1") if isinstance(body, str) else body
    return (f"HTTP/1.1 {status}\r\n{extra}Content-Length: {len(body)}\r\n\r\n").encode() + body


exec_ok = http("<EXEC><RESP><RC>0x0</RC><CMDRC>0x0</CMDRC>"
               "<CMDOUTPUT>cfgSerialBaudRate=57600 &amp; &lt;ok&gt; &quot;x&quot; &apos;</CMDOUTPUT></RESP></EXEC>")
seed("kovadi_remote", "exec_ok", b"\0" + exec_ok)
seed("kovadi_remote", "exec_codes", b"\0" + http("<RC>0x0</RC><CMDRC>0x2</CMDRC><CMDOUTPUT>failed</CMDOUTPUT>"))
seed("kovadi_remote", "exec_redirect", b"\0" + b"HTTP/1.1 302 Found\r\nLocation: 127.0.0.1\r\n\r\n" + exec_ok)
seed("kovadi_remote", "login_polls", b"\1" + http("<RC>0x0</RC><SID>s1</SID><STATE>0x140008</STATE>")
     + http("<STATE>0x140008</STATE>") + http("<STATE>0x1</STATE>"))
seed("kovadi_remote", "login_refresh", b"\1" + http(
    '<META HTTP-EQUIV="refresh" CONTENT="0; URL=https://192.0.2.7:443/">'))
seed("kovadi_remote", "login_bad_user", b"\1" + http("<RC>0x140004</RC>"))
seed("kovadi_remote", "discover", b"\2" + http(
    "<RC>0x0</RC><ENDPOINTTYPE>Tovik</ENDPOINTTYPE><ENDPOINTVER>1.5</ENDPOINTVER>"
    "<PROTOCOLTYPE>XML</PROTOCOLTYPE><PROTOCOLVER>2.0</PROTOCOLVER>"))
seed("kovadi_remote", "logout", b"\3" + http("<RC>0x0</RC>", extra="Connection: close\r\n"))
seed("kovadi_remote", "refused", b"\0HTTP/1.1 407 Proxy\r\n\r\n")

seed("kovadi_xml_text", "exec", exec_ok[exec_ok.index(b"<EXEC>"):])
seed("kovadi_xml_text", "login", "<LOGIN><RESP><RC>0x0</RC><SID>s1</SID><STATE>0x0</STATE></RESP></LOGIN>")

# --- kovadi configuration files ---
seed("kovadi_cfgfile", "getconfig", "# comment\n[cfgSerial]\ncfgSerialBaudRate=57600\ncfgSerialConsoleEnable=1\n"
     "# cfgSerialSshEnable=1\n[cfgUserAdmin]\n# cfgUserAdminIndex=2\ncfgUserAdminUserName=root\n"
     "# cfgUserAdminPassword=******** (Write-Only)\n")
seed("kovadi_cfgfile", "odd_lines", "[ cfgQelTuning ]\r\n\tcfgQelTuningWebserverPort = 443 ; note\r\n"
     "no equals here\n=\n[]\n;[x]\n[cfgRemoteHosts]\ncfgRhostsTftpIpAddr=\n")

# --- INI engine: text, section, key, value ---
seed("zqsupt_ini", "snmp", "; settings\n[SNMP]\nCommunity=public\nTraps=1\n\n[Alert]\r\nAction = none \r\n"
     "\0SNMP\0Community\0private")
seed("zqsupt_ini", "new_section", "[a]\nk=v\n# c\n\0b\0key\0 spaced value ")

# --- the host library stand-in's cipher suite answers (sequence byte, packet) ---
def cipher_answer(sequence, records, code=0):
    message = bytes([0x81, 0x1C, 0x63, 0x20, sequence << 2, 0x54, code, 0x01]) + bytes(records)
    message += bytes([(-sum(message[3:])) & 0xFF])
    return bytes([sequence]) + bytes([6, 0, 0xFF, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, len(message)]) + message


seed("zqhipm_probe", "ipmi_sim_first", cipher_answer(1, [0xC0, 0, 0, 0x40, 0x80, 0xC0, 1, 1, 0x40, 0x80,
                                                         0xC0, 2, 1, 0x41, 0x80, 0xC0]))
seed("zqhipm_probe", "oem_last", cipher_answer(5, [0x81, 0xC1, 0x11, 0xC0, 0xC0, 0xC0, 0x02, 0x42]))
seed("zqhipm_probe", "refused", cipher_answer(2, [], code=0xC1))

# --- sorpen ZPCP and ZVMP ---
def setup(caps, port=0, key=b""):
    rest = b"\0" * 4 + struct.pack(">IHB", caps, port, len(key)) + key
    return b"ZVMP" + struct.pack(">IH", 10 + len(rest), 0x8100) + rest


seed("sorpen_zpcp", "tls_key", setup(4, 0, bytes(range(32))))
seed("sorpen_zpcp", "plain_port", setup(1, 5901))
seed("sorpen_zpcp", "none", setup(0))


def zvmp(type_, disk, payload=b""):
    return b"ZVMP" + struct.pack(">IHH", 12 + len(payload), type_, disk) + payload


login = zvmp(0x8100, 0, b"\0\0ok")
info = zvmp(0x8200, 0xFFFF, struct.pack(">H", 3) + bytes([4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0]))
read = zvmp(0x8300, 0, struct.pack(">III", 0, 4, 2))
write = zvmp(0x8310, 0, struct.pack(">II", 1, 1) + bytes(range(256)) * 2)
status = zvmp(0x8410, 0, struct.pack(">I", 3))
release = zvmp(0x8240, 0)
seed("sorpen_zvmp", "session", login + info + read + write + status + zvmp(0x0999, 0, b"xx") + release)
seed("sorpen_requests", "map_write_read_release", info + write + read + zvmp(0x8300, 0, struct.pack(">III", 200, 4, 2))
     + status + release)
seed("sorpen_requests", "login_status", login + info + zvmp(0x8410, 0, struct.pack(">I", 1)))

# --- morbay IUSB and SCSI ---
def iusb(cdb=b"", data=b"", command=None, tail=b""):
    p = bytearray(61 + len(data))
    p[0:8] = b"IUSB    "
    struct.pack_into("<I", p, 12, 29 + len(data))
    p[41:41 + len(cdb)] = cdb
    if command is not None:
        p[41] = command
    p[61:] = data
    return bytes(p)


def ack(status, holder=b""):
    p = bytearray(64 + len(holder))
    p[0:8] = b"IUSB    "
    struct.pack_into("<I", p, 12, len(p) - 32)
    p[41] = 0xF1
    p[62] = status
    p[63:63 + len(holder)] = holder
    return bytes(p)


seed("morbay_iusb", "ack_ok", ack(1))
seed("morbay_iusb", "ack_in_use", ack(2, b"192.0.2.9\0"))

boot = bytearray(512)
boot[0:3] = b"\xeb\x3c\x90"
struct.pack_into("<HBHBHHB", boot, 11, 512, 1, 1, 2, 16, 64, 0xF0)
boot[510:512] = b"\x55\xaa"


def rw10(op, block, count):
    return bytes([op, 0]) + struct.pack(">IBH", block, 0, count)


requests = (iusb(b"\x00") + iusb(b"\x00") + iusb(b"\x25") + iusb(b"\x23" + bytes(6) + b"\x00\xfc")
            + iusb(rw10(0x28, 0, 2)) + iusb(rw10(0x2A, 3, 1), bytes(range(256)) * 2)
            + iusb(b"\x12\x00\x00\x00\x24") + iusb(b"\x1a\x00\x3f\x00\xc0") + iusb(b"\x1b\x00\x00\x00\x02"))
seed("morbay_scsi", "floppy", b"\0" + bytes(boot) + requests)
seed("morbay_scsi", "cd", b"\1" + iusb(b"\x00") + iusb(b"\x00") + iusb(b"\x25") + iusb(rw10(0x28, 16, 1))
     + iusb(b"\x43\x02\x00\x00\x00\x00\x00\x00\x14") + iusb(b"\x43\x00\x00\x00\x00\x00\xaa\x00\x0c"))

# --- morbay web login: answer, cookie file, address ---
seed("morbay_weblogin", "create", "{ 'SESSION_COOKIE' : 'abc123','IPMI_PRIV' : 4 }\n\0"
     "# Netscape HTTP Cookie File\n[fd00::5]:443\tFALSE\t/\tFALSE\t0\ttest\t1\n\0fd00::5")
seed("morbay_weblogin", "token", "{ 'SESSION_TOKEN' : '0123456789abcdef0123' },\n")
seed("morbay_weblogin", "media", "{ 'V_STR_PORT' : 5120, 'V_STR_SECURE_PORT' : 5124, }\n")

# --- holvap: the end of an image whose front is zeros ---
BLOCK = 65536


def tail_image(text, header_at=0xFF00, location=0xFE00, tail=0x200):
    image = bytearray(BLOCK)
    body = text.encode() + b"\0"
    image[location:location + len(body)] = body
    loc = bytearray(16)
    struct.pack_into("<HI", loc, 0, 0x55AA, 0)
    struct.pack_into("<I", loc, 4, header_at)
    loc[8:16] = b"$MODULE$"
    loc[2] = (-sum(loc)) & 0xFF
    image[BLOCK - 16:] = loc

    def header(crc):
        h = bytearray(64)
        h[0:8] = b"$MODULE$"
        struct.pack_into("<I", h, 36, location)
        struct.pack_into("<I", h, 50, crc)
        h[62:64] = b"\xaa\x55"
        h[23] = (-sum(h)) & 0xFF
        return h

    image[header_at:header_at + 64] = header(0)
    a, b = header_at + 23, header_at + 50
    kept = bytes(image[:a] + image[a + 1:b] + image[b + 4:])
    image[header_at:header_at + 64] = header(zlib.crc32(kept) & 0xFFFFFFFF)
    return bytes(image[BLOCK - tail:])


seed("holvap_image", "good", tail_image("FW_VERSION=1.45.7 FW_SUP_MODEL=8 FW_GENERATION=6"))
seed("holvap_image", "two_numbers", tail_image("FW_VERSION=2.10"))

# --- nevrim: adapter list, then listings ---
adapters = bytearray(4 + 64 * 80)
struct.pack_into("<I", adapters, 0, 2)
for i, (name, mgmt) in enumerate([(b"vmhba1", b"nvme_pcie0"), (b"vmhba10", b"nvme_pcie1")]):
    at = 4 + i * 80
    adapters[at:at + len(name)] = name
    adapters[at + 32:at + 32 + len(mgmt)] = mgmt
    struct.pack_into("<I", adapters, at + 64, 1)
listing = ("0000:03:00.0 144d:a808 1028:1fe3  11/   /0x30 A V nvme_pcie     vmhba1\n"
           "0000:03:00.0 Non-Volatile memory controller [vmhba1]\n"
           + "".join(f"{r * 16:02x}: " + " ".join(f"{(r * 16 + c) & 0xff:02x}" for c in range(16)) + "\n"
                     for r in range(16))
           + "nvme-pcie                      1.2.3.4-1OEM.700.1.0.15843807        VMW     VMwareCertified\n")
seed("nevrim_records", "adapters_listing", bytes(adapters) + listing.encode())

# --- kovadi older stack: SPCMP reply frames (sequence, buffer size, frame) and envelopes ---
def spcmp_frame(kind, sequence, status, text):
    body = bytes([kind << 4, 0, 0, sequence, status, 0, 0, 0]) + text
    body = body[:1] + struct.pack("<H", len(body) + 1) + body[3:]
    return body + bytes([(-sum(body)) & 0xff])


def envelope(kind, payload):
    return struct.pack("<III", 0x990815A6, kind, len(payload)) + payload


seed("kovadi_spcmp", "object_reply", bytes([1, 32]) + spcmp_frame(4, 1, 0, b"indexed-value\0"))
seed("kovadi_spcmp", "command_reply", bytes([7, 16]) + spcmp_frame(6, 7, 0, b"ok\0"))
seed("kovadi_spcmp", "file_reply", bytes([0, 8]) + spcmp_frame(7, 0, 1, b""))
seed("kovadi_spcmp", "envelopes", bytes([0, 0]) + envelope(2, b"hello") + envelope(1, struct.pack("<i", -10))
     + envelope(0, b""))

# --- kovadi SEL decoder: record, date and event buffer lengths (event x2), SDR records ---
def sel_record(rid, rtype, stamp, gen, stype, snum, edir, ed1, ed2, ed3):
    return struct.pack("<HBIBBBBBBBBB", rid, rtype, stamp, gen, 0, 4, stype, snum, edir, ed1, ed2, ed3)


def full_sdr(owner, number, entity, name, mask=0x3F):
    r = bytearray(64)
    struct.pack_into("<HBBB", r, 0, 1, 0x51, 1, 59)
    r[5], r[7], r[8], r[9] = owner, number, entity, 1
    r[18] = mask
    r[47] = 0xC0 | len(name)
    r[48:48 + len(name)] = name
    return bytes(r)


temp_sdr = full_sdr(0x20, 0x30, 3, b"CPU1 Temp")
seed("kovadi_sel", "threshold", sel_record(1, 2, 1299075605, 0x20, 0x01, 0x30, 0x01, 0x59, 0, 0) + bytes([32, 128])
     + temp_sdr)
seed("kovadi_sel", "post", sel_record(2, 2, 0x20000000, 0x01, 0x0F, 0x00, 0x6F, 0xAF, 0x89, 0) + bytes([32, 128]))
seed("kovadi_sel", "memory", sel_record(3, 2, 951782400, 0x20, 0x0C, 0x40, 0x0B, 0x80, 0x01, 0)
     + bytes([40, 100]) + full_sdr(0x20, 0x40, 0x20, b"Mirrored"))
seed("kovadi_sel", "oem", sel_record(4, 0xE5, 0, 0, 0, 0, 0, 0, 0, 0) + bytes([31, 10]))

for target, files in seeds.items():
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
