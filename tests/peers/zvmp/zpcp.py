"""The controller's side of the ZPCP set-up.

SessionRequest (53 bytes, big-endian): "ZPCP", u32 total 53, u16 0x0100,
u16 0, u8 requested type, u8 A, u8 B, u8 0, u32 connection types, u8 key
length, 32 key bytes. SessionSetup: "ZPCP", u32 total, u16 0x8100, 4 bytes not
interpreted, u32 capabilities (1 plain, 4 TLS), u16 port, u8 key length, key."""

import struct

from .packets import recv_exact

REQUEST = struct.Struct(">4sIHHBBBBIB32s")
assert REQUEST.size == 53


def read_request(sock):
    """The parsed SessionRequest as a dict (raises EOFError on a short one)."""
    raw = recv_exact(sock, REQUEST.size)
    magic, total, mtype, reserved, req, a, b, r2, types, key_len, key = REQUEST.unpack(raw)
    return {"magic": magic.decode("latin-1"), "total": total, "type": mtype, "reserved": reserved,
            "requested": req, "byte_a": a, "byte_b": b, "reserved2": r2, "types": types,
            "key_length": key_len, "key": key.hex()}


def setup_reply(capabilities, port=0, key=b"", magic=b"ZPCP", mtype=0x8100, total=None, key_length=None):
    """A SessionSetup; the optional arguments make malformed replies."""
    body = struct.pack(">IIHB", 0, capabilities, port, len(key) if key_length is None else key_length) + key
    length = 10 + len(body) if total is None else total
    return magic + struct.pack(">IH", length, mtype) + body
