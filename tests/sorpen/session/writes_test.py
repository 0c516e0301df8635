"""Writes land at their byte offsets: inside a partition exposed to a remote
floppy, past 2 GiB on a sparse disk image, and nowhere when the request
reaches outside the medium, brings too little data, targets a read-only
medium, or fails half-way."""

import os

from session_case import main, media, packets as p


def partition_on_floppy(case):
    disk_image = case.partitioned()
    client = case.driver("--floppy", disk_image)
    c = case.connect()
    c.login(0)
    c.offer([media.KIND_FLOPPY])
    disk, request, _ = c.take_map()
    case.equal((request["capacity"], request["cylinders"], request["heads"], request["sectors"]),
               (128457, 8, 255, 63), "the partition's size and geometry")
    # Block 0 of the disk is the partition's first block: the FAT boot sector.
    responses, status = c.read(disk, 0, 1, 8)
    case.equal([(s, n) for s, n, _ in responses], [(63, 1)], "answer names device block 63")
    case.equal(responses[0][2] if responses else b"", case.bytes_at(disk_image, 63 * 512, 512), "partition block 0")
    case.equal(responses[0][2][:1] if responses else b"", b"\xEB", "a FAT boot sector")
    data = bytes(range(256)) * 4
    case.equal(c.write(disk, 1, 2, data), 0, "write in the partition")
    case.equal(case.bytes_at(disk_image, 64 * 512, 1024), data, "write lands after the partition offset")
    before = case.bytes_at(disk_image, 0, 512)
    # The partition's last block is served; the disk goes on past it, but a
    # block after the partition is not the medium's.
    responses, status = c.read(disk, 128456, 1, 8)
    case.equal(([(s, n) for s, n, _ in responses], status), ([(63 + 128456, 1)], 0), "read of the partition's last block")
    case.equal(responses[0][2] if responses else b"", case.bytes_at(disk_image, (63 + 128456) * 512, 512),
               "data of the partition's last block")
    after_partition = case.bytes_at(disk_image, (63 + 128457) * 512, 1024)
    case.equal(c.read(disk, 128457, 1, 8), ([], 2), "read of the block after the partition")
    case.equal(c.read(disk, 128456, 2, 8), ([], 2), "read across the partition's end")
    case.equal(c.write(disk, 128456, 2, data), 1, "write across the partition's end")
    case.equal(c.write(disk, 128457, 1, data[:512]), 1, "write of the block after the partition")
    case.equal(case.bytes_at(disk_image, (63 + 128457) * 512, 1024), after_partition, "the disk after the partition is untouched")
    case.equal(c.write(disk, 128456, 1, data[:512]), 0, "write of the partition's last block")
    case.equal(case.bytes_at(disk_image, (63 + 128456) * 512, 512), data[:512], "the last block's write lands")
    case.equal(case.bytes_at(disk_image, 0, 512), before, "the master boot record is untouched")
    c.release(disk)
    case.check(c.closed(), "session closed")
    case.finish(client, 0)


def large_sparse_disk(case):
    big = case.sparse("big.raw", 3 << 30)  # no .img in the name: a regular file as a drive
    client = case.driver("--floppy", big)
    c = case.connect()
    c.login(0)
    c.offer([media.KIND_BLOCK])
    disk, request, _ = c.take_map()
    case.equal((request["capacity"], request["read_only"]), ((3 << 30) // 512, 0), "capacity from the file size")
    block = 5000000  # byte offset 2,560,000,000: past 2 GiB
    data = bytes([0x5A, 0xC3]) * 512
    case.equal(c.write(disk, block, 2, data), 0, "write past 2 GiB")
    case.equal(case.bytes_at(big, block * 512, 1024), data, "bytes past 2 GiB")
    case.equal(c.read_data(disk, block, 2, 1), data, "read back past 2 GiB")

    case.equal(c.write(disk, 10, 4, data[:512]), 1, "write with less data than its count")
    case.equal(c.write(disk, 10, 1, data[:511]), 1, "write one byte short of its block")
    case.equal(c.write(disk, (3 << 30) // 512 - 1, 2, data), 1, "write past the end")
    case.equal(case.bytes_at(big, 10 * 512, 2048), bytes(2048), "nothing written by the refused write")
    case.equal(c.write(disk, 20, 0, b""), 0, "write of no block")
    case.equal(c.write(7, 0, 1, data[:512]), 7, "write to an unknown disk")
    c.send(p.device_status(disk, 8))
    case.equal(c.read(disk, 0, 1, 8), ([], 7), "read after device status 8 unmapped the medium")
    c.send(p.vdisk_release(disk))
    case.equal(c.status(disk), 7, "release of an unmapped disk")
    c.send(p.packet(0x1234, 0, b""))  # not a controller message: skipped
    c.conn.close()
    out = case.finish(client, 0)
    case.check("  Attempting to unmap device due to errors.\n" in out, "unmap text")
    case.check("Error: Socket Closed by peer.\n" in out, "the lost connection ends the session")


def read_only_and_short_writes(case):
    floppy = case.floppy()
    ro_floppy = case.floppy("locked.img")
    os.chmod(ro_floppy, 0o444)
    iso = case.iso()
    # Writes from one block before the limit on come out short.
    client = case.driver("--floppy", floppy, "--cd", iso, "--fsize-limit", str(2000 * 512))
    c = case.connect()
    c.login(0)
    c.offer([media.KIND_FLOPPY, media.KIND_CD])
    maps = dict((d, r) for d, r, _ in (c.take_map(), c.take_map()))
    data = bytes([0x11]) * 1024
    case.equal(c.write(0, 1999, 2, data), 1, "a write cut short is not reported as served")
    case.equal(c.write(1, 0, 1, data[:512] + bytes(1536)), 7, "write to an ISO image")
    c.release(0)
    c.release(1)
    case.check(c.closed(), "session closed")
    case.finish(client, 0)

    client = case.driver("--floppy", ro_floppy)
    c = case.connect()
    c.login(0)
    c.offer([media.KIND_FLOPPY])
    disk, request, _ = c.take_map()
    case.equal(request["read_only"], 1, "a read-only image is mapped read-only")
    case.equal(c.write(disk, 100, 1, data[:512]), 7, "write to a read-only image")
    c.release(disk)
    out = case.finish(client, 0)
    case.check("as Read Only. Success." in out, "read-only mapping text")


def scenario(case):
    partition_on_floppy(case)
    large_sparse_disk(case)
    read_only_and_short_writes(case)


main("writes", scenario)
