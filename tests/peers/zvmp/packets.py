"""ZVMP packets: a 12-byte header ("ZVMP", u32 total length, u16 type, u16
virtual-disk id, big-endian) and the payloads of each message type."""

import struct

MAGIC = b"ZVMP"
HEADER = struct.Struct(">4sIHH")
MAX_CLIENT_LENGTH = 1 << 20  # the peer's own bound on what it accepts

# client to controller
LOGIN = 0x0100
GET_VDISK_INFO = 0x0200
VDISK_REQUEST = 0x0210
VDISK_REQUEST2 = 0x0211
VDISK_RELEASE_ACK = 0x0220
READ_RESPONSE = 0x0300
HEARTBEAT = 0x0400
CLIENT_STATUS = 0x0410
# controller to client
LOGIN_RESPONSE = 0x8100
VDISK_INFO = 0x8200
VDISK_RELEASE = 0x8240
READ_REQUEST = 0x8300
VDISK_WRITE = 0x8310
DEVICE_STATUS = 0x8410

NAMES = {
    LOGIN: "Login Request", GET_VDISK_INFO: "Get VDisk Info", VDISK_REQUEST: "Map Request",
    VDISK_REQUEST2: "Map Request", VDISK_RELEASE_ACK: "Disk Release", READ_RESPONSE: "Read Response",
    HEARTBEAT: "Heartbeat", CLIENT_STATUS: "Client Status", LOGIN_RESPONSE: "Login Response",
    VDISK_INFO: "VDisk Info", VDISK_RELEASE: "Disk Release", READ_REQUEST: "Read Request",
    VDISK_WRITE: "VDisk Write", DEVICE_STATUS: "Device Status",
}


class ProtocolError(Exception):
    pass


def packet(ptype, disk=0, payload=b""):
    return HEADER.pack(MAGIC, HEADER.size + len(payload), ptype, disk) + payload


def recv_exact(sock, n):
    """n bytes, or raises EOFError when the stream ends first."""
    parts = []
    while n > 0:
        chunk = sock.recv(min(n, 1 << 20))
        if not chunk:
            raise EOFError("stream ended")
        parts.append(chunk)
        n -= len(chunk)
    return b"".join(parts)


def read_packet(sock):
    """(type, disk, payload) of the next client packet."""
    magic, total, ptype, disk = HEADER.unpack(recv_exact(sock, HEADER.size))
    if magic != MAGIC:
        raise ProtocolError("bad magic %r" % magic)
    if total < HEADER.size or total > MAX_CLIENT_LENGTH:
        raise ProtocolError("bad length %d" % total)
    return ptype, disk, recv_exact(sock, total - HEADER.size)


# --- controller to client ---------------------------------------------------

def login_response(status, detail=0, text=b""):
    return packet(LOGIN_RESPONSE, 0, bytes([status & 0xFF, detail & 0xFF]) + text)


def vdisk_info(entries, count=None):
    """entries: (kind, state, word) per virtual disk; the id is the index."""
    body = struct.pack(">H", len(entries) if count is None else count)
    for kind, state, word in entries:
        body += struct.pack(">BBH", kind, state, word)
    return packet(VDISK_INFO, 0, body)


def vdisk_release(disk):
    return packet(VDISK_RELEASE, disk)


def read_request(disk, start, count, max_blocks):
    return packet(READ_REQUEST, disk, struct.pack(">III", start, count, max_blocks))


def vdisk_write(disk, start, count, data):
    return packet(VDISK_WRITE, disk, struct.pack(">II", start, count) + data)


def device_status(disk, status):
    return packet(DEVICE_STATUS, disk, struct.pack(">I", status))


# --- client to controller ---------------------------------------------------

def parse_login(payload):
    if len(payload) != 141:
        raise ProtocolError("login payload of %d bytes" % len(payload))
    name = payload[1:97]
    return {
        "zero0": payload[0],
        "user": name.rstrip(b"\0").decode("latin-1"),
        "name_field": name,
        "auth": payload[97:129],
        "rip": payload[129:137],
        "tail": payload[137:141],
    }


def parse_vdisk_request(payload):
    """CD/DVD map request: block size, capacity, read-only, flag byte, TOC."""
    if len(payload) < 12:
        raise ProtocolError("short map request")
    block, capacity, ro, flag, toc_len = struct.unpack(">IIBBH", payload[:12])
    toc = payload[12:]
    if len(toc) != toc_len:
        raise ProtocolError("TOC length %d but %d bytes" % (toc_len, len(toc)))
    return {"block_size": block, "capacity": capacity, "read_only": ro, "flag": flag, "toc": toc}


def parse_vdisk_request2(payload):
    if len(payload) != 14:
        raise ProtocolError("map request 2 payload of %d bytes" % len(payload))
    block, capacity, ro, flag, cyl, heads, sectors = struct.unpack(">IIBBHBB", payload)
    return {"block_size": block, "capacity": capacity, "read_only": ro, "flag": flag,
            "cylinders": cyl, "heads": heads, "sectors": sectors}


def parse_read_response(payload):
    if len(payload) < 8:
        raise ProtocolError("short read response")
    start, count = struct.unpack(">II", payload[:8])
    return start, count, payload[8:]


def parse_client_status(payload):
    if len(payload) != 4:
        raise ProtocolError("client status payload of %d bytes" % len(payload))
    return struct.unpack(">I", payload)[0]
