"""Map a floppy image and an ISO image, then read: answers split by the
controller's most blocks per response, refusals with their statuses, the
unknown message that must not leave the client deaf, and the end of the
session when both media are released."""

import hashlib
import struct

from session_case import main, media, packets as p

FLOPPY_DISK, GENERIC_DISK, CD_DISK = 2, 3, 0


def scenario(case):
    floppy = case.floppy()
    iso = case.iso()
    client = case.driver("--floppy", floppy, "--cd", iso)
    c = case.connect()
    login = c.login(0)
    case.equal(login["user"], "tester", "login user")
    case.equal(login["auth"], bytes(range(32)), "login authentication is the ZPCP key")
    # Kind 3 is skipped but still takes id 1; kind 1 (id 3) stays unmapped.
    c.offer([media.KIND_CD, 3, media.KIND_FLOPPY, media.KIND_BLOCK])
    maps = {}
    for _ in range(2):
        disk, request, ptype = c.take_map()
        maps[disk] = (request, ptype)
    case.equal(sorted(maps), [CD_DISK, FLOPPY_DISK], "mapped disks")

    iso_blocks = len(open(iso, "rb").read()) // 2048
    cd, cd_type = maps[CD_DISK]
    case.equal(cd_type, p.VDISK_REQUEST, "CD map request type")
    case.equal((cd["block_size"], cd["capacity"], cd["read_only"], cd["flag"]), (2048, iso_blocks, 1, 255),
               "CD map request")
    case.equal(cd["toc"], bytes.fromhex("00120101 00140100 00000000 0014AA00") + struct.pack(">I", iso_blocks),
               "ISO table of contents ends at the image's end")
    fl, fl_type = maps[FLOPPY_DISK]
    case.equal(fl_type, p.VDISK_REQUEST2, "floppy map request type")
    case.equal(fl, {"block_size": 512, "capacity": 2880, "read_only": 0, "flag": 255, "cylinders": 80, "heads": 2,
                    "sectors": 18}, "floppy map request")

    image = open(floppy, "rb").read()
    # 5 blocks, at most 2 per answer: 2, 2, 1 from block 100 on, then status 0.
    responses, status = c.read(FLOPPY_DISK, 100, 5, 2)
    case.equal([(s, n) for s, n, _ in responses], [(100, 2), (102, 2), (104, 1)], "split of 5 blocks by 2")
    case.equal(b"".join(d for _, _, d in responses), image[100 * 512:105 * 512], "data of 5 blocks")
    case.equal(status, 0, "status after the data")
    # 16 CD blocks, at most 8 per answer.
    responses, status = c.read(CD_DISK, 16, 16, 8)
    case.equal([(s, n, len(d)) for s, n, d in responses], [(16, 8, 16384), (24, 8, 16384)], "split of 16 CD blocks")
    case.equal(b"".join(d for _, _, d in responses), open(iso, "rb").read()[16 * 2048:32 * 2048], "CD data")
    case.equal(status, 0, "CD status")
    # The whole floppy, byte for byte, in responses of 64 blocks and in ones
    # larger than the client's first chunk (2047 blocks: sent while read).
    data = c.read_data(FLOPPY_DISK, 0, 2880, 64)
    case.equal(hashlib.sha256(data).hexdigest(), hashlib.sha256(image).hexdigest(), "whole floppy")
    for start, count, most, split in [(0, 2880, 2047, [(0, 2047), (2047, 833)]),
                                      (5, 2000, 700, [(5, 700), (705, 700), (1405, 600)]),
                                      (1, 2048, 2047, [(1, 2047), (2048, 1)])]:
        responses, status = c.read(FLOPPY_DISK, start, count, most)
        case.equal(([(s, n) for s, n, _ in responses], status), (split, 0), "split of %d blocks by %d" % (count, most))
        case.equal(b"".join(d for _, _, d in responses), image[start * 512:(start + count) * 512],
                   "data of %d blocks by %d" % (count, most))

    for what, disk, start, count, most, want in [
        ("count 0", FLOPPY_DISK, 0, 0, 8, 0),
        ("past the end", FLOPPY_DISK, 2879, 2, 8, 2),
        ("far past the end", FLOPPY_DISK, 0xFFFFFFF0, 0x20, 8, 2),
        ("huge count", CD_DISK, 0, 0xFFFFFFFF, 8, 2),
        ("no block per answer", FLOPPY_DISK, 0, 1, 0, 2),
        ("unmapped disk", GENERIC_DISK, 0, 1, 8, 7),
        ("unknown disk", 9, 0, 1, 8, 7),
    ]:
        responses, status = c.read(disk, start, count, most)
        case.equal((len(responses), status), (0, want), what)

    # A message type the client does not know is skipped; it still answers.
    c.send(p.packet(0x8101, 0, b"\x01\x02\x03"))
    case.equal(c.read_data(FLOPPY_DISK, 7, 1, 8), image[7 * 512:8 * 512], "read after an unknown message")
    # The largest packet the client accepts (32,779 bytes) is served.
    big = bytes([0xA5]) * (32779 - 20)
    c.send(p.packet(p.VDISK_WRITE, FLOPPY_DISK, struct.pack(">II", 200, 63) + big))
    case.equal(c.status(FLOPPY_DISK), 0, "write in a 32,779-byte packet")
    case.equal(case.bytes_at(floppy, 200 * 512, 63 * 512), big[:63 * 512], "bytes of the largest packet")
    # Status 5 changes nothing.
    c.send(p.device_status(FLOPPY_DISK, 5))
    case.equal(c.read_data(FLOPPY_DISK, 0, 1, 8), image[:512], "read after device status 5")

    c.release(CD_DISK)
    case.equal(c.read(CD_DISK, 0, 1, 8), ([], 7), "read of a released disk")
    c.release(FLOPPY_DISK)
    case.check(c.closed(), "the client closes the connection after the last release")
    out = case.finish(client, 0)
    case.check("\nMapping %s to Remote Device[2] as Read/Write. Success.\n" % floppy in out, "floppy mapping text")
    case.check("\nMapping %s to Remote Device[0] as Read Only. Success.\n" % iso in out, "CD mapping text")
    case.check("\n%s Released." % iso in out, "CD release text")
    case.check("\n%s Released.\nAll Virtual Media Released.\nTerminating.\n" % floppy in out, "last release text")


main("reads", scenario)
