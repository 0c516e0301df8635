"""Hostile floppy/USB scenarios for the IUSB media service.

A controller that tries to make the client write outside its medium: it
rewrites the medium's boot sector so that the volume claims far more sectors
than the medium has, then writes far past the end. Each scenario records the
sense of every answer in `results` for the test to judge; the connection
closes when the scenario returns.
"""
import struct

TUR, READ_CAPACITY, READ10, WRITE10, MODE_SENSE = 0x00, 0x25, 0x28, 0x2A, 0x5A
FAR_BLOCK = 0x7FFFFF00
HUGE_SECTORS = 0xFFFFFFFF


def rw10(opcode, block, count):
    return [opcode, 0] + list(block.to_bytes(4, "big")) + [0] + list(count.to_bytes(2, "big"))


def widened_boot_sector(sector):
    """The same sector claiming 0xFFFFFFFF sectors of 512 bytes."""
    s = bytearray(sector)
    struct.pack_into("<H", s, 11, 512)           # bytes per sector
    s[21] = 0xF0                                  # media descriptor: the BPB counts
    struct.pack_into("<H", s, 19, 0)              # no 16-bit count: the 32-bit one holds
    struct.pack_into("<I", s, 32, HUGE_SECTORS)
    return bytes(s)


def capacity(session):
    r = session.scsi([READ_CAPACITY])
    if r.n != 8:
        return r.sense, None
    return r.sense, (int.from_bytes(r.data[0:4], "big"), int.from_bytes(r.data[4:8], "big"))


def widen_then_write_past_end(results):
    """Rewrites block 0 to claim 0xFFFFFFFF sectors, then writes and reads far past the end."""

    def scenario(s):
        s.scsi([TUR])
        results["capacity_before"] = capacity(s)
        boot = s.scsi(rw10(READ10, 0, 1))
        results["boot_read"] = boot.sense
        results["boot_write"] = s.scsi(rw10(WRITE10, 0, 1), widened_boot_sector(boot.data)).sense
        results["capacity_after"] = capacity(s)
        results["far_write"] = s.scsi(rw10(WRITE10, FAR_BLOCK, 1), b"\xA5" * 512).sense
        results["far_read"] = s.scsi(rw10(READ10, FAR_BLOCK, 1)).sense
        results["last_write"] = s.scsi(rw10(WRITE10, 2880, 1), b"\x5A" * 512).sense
    return scenario


def write_read_only(results, payload):
    """Writes one block of a medium that should be write-protected, asks for its flexible disk page, reads it."""

    def scenario(s):
        s.scsi([TUR])
        results["write"] = s.scsi(rw10(WRITE10, 10, 1), payload).sense
        page = s.scsi([MODE_SENSE, 0, 5, 0, 0, 0, 0, 0, 40])
        results["mode_wp"] = page.data[3] & 0x80 if page.n >= 4 else None
        results["read"] = s.scsi(rw10(READ10, 10, 1)).sense
    return scenario
