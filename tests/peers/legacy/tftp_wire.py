"""The older controllers' TFTP variant, server side.

Packets as RFC 1350 but with little-endian 16-bit fields and 2048-byte
blocks: 1 read request, 2 write request (name NUL "octet" NUL), 3 data
(block, bytes), 4 acknowledgement (block), 5 error (number, text).
Files live in one folder; a write is kept under its name once whole.
"""
import os
import struct

RRQ, WRQ, DATA, ACK, ERROR = 1, 2, 3, 4, 5
BLOCK = 2048


def data(block, payload):
    return struct.pack("<HH", DATA, block) + payload


def ack(block):
    return struct.pack("<HH", ACK, block)


def error(number, text):
    return struct.pack("<HH", ERROR, number) + text.encode() + b"\0"


class Transfer:
    """One connection's or one session's transfer state."""

    def __init__(self, folder, log, fault="none"):
        self.folder = folder
        self.log = log
        self.fault = fault
        self.reading = None  # (content, name)
        self.writing = None  # (name, bytearray, expected block)
        self.behind = 0

    def path(self, name):
        return os.path.join(self.folder, os.path.basename(name) or "unnamed")

    def answer(self, packet):
        if len(packet) < 4:
            return error(4, "short packet")
        if self.fault == "error-packet":
            return error(2, "Access violation")
        op, number = struct.unpack("<HH", packet[:4])
        body = packet[4:]
        if op == RRQ:
            name = packet[2:].split(b"\0", 1)[0].decode("latin-1")
            self.log(event="tftp-read", name=name, request=packet.hex())
            if not os.path.exists(self.path(name)):
                return error(1, "File not found")
            with open(self.path(name), "rb") as f:
                self.reading = f.read()
            return data(1, self.reading[:BLOCK])
        if op == WRQ:
            name = packet[2:].split(b"\0", 1)[0].decode("latin-1")
            self.log(event="tftp-write", name=name, request=packet.hex())
            self.writing = [name, bytearray(), 1]
            return ack(0)
        if op == DATA and self.writing:
            name, content, expected = self.writing
            if self.fault == "ack-behind":
                self.behind += 1
                return ack(number - 1)
            if number == expected:
                content += body
                self.writing[2] = expected + 1
                self.log(event="tftp-block", block=number, length=len(body))
                if len(body) < BLOCK:
                    with open(self.path(name), "wb") as f:
                        f.write(content)
                    self.log(event="tftp-stored", name=name, size=len(content))
                    self.writing = None
            return ack(number)
        if op == ACK and self.reading is not None:
            start = number * BLOCK
            if start > len(self.reading) or (start == len(self.reading) and len(self.reading) % BLOCK):
                # "silent-end": no answer to the last acknowledgement.
                return None if self.fault == "silent-end" else error(0, "ACK End of transfer")
            if self.fault == "error-mid-read" and number >= 1:
                return error(3, "Disk full")
            return data(number + 1, self.reading[start:start + BLOCK])
        return error(4, "Illegal TFTP operation")
