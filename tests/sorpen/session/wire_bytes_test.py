"""The bytes of a read on the wire do not depend on how the client takes the
blocks: from the medium's pages through pipes (plain TCP), into memory (a
medium that refuses pipes), or into memory under TLS. Each read's packets are
taken raw and compared byte for byte with the stream built here from the
image: ReadResponses of at most the allowed blocks, then the ClientStatus.
Media: an image file, the same image as a loop block device, a partition
exposed to a remote floppy, and an image cut short after it was mapped. Last,
writes at and beside the edges of blocks whose read the controller has not
taken yet: one over them waits, so that read carries the bytes as they were,
one beside them does not."""

import os
import subprocess
import sys
import time

from session_case import BLOCK, expected, main, media, packets as p, raw_answer, raw_read
from zvmp import session_setup

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
from sorpen_e2e import make_certificates  # noqa: E402

IMAGE_BLOCKS = 12288  # 6 MiB: reads of several chunks, each more than a pipe holds
PARTITION_START, PARTITION_BLOCKS = 63, 128457
# Split rule of the answers and the chunks: responses of 63 blocks (under
# 32 KiB) and of 2047 (about 1 MiB, larger than a first chunk); unaligned
# starts; the medium's last blocks; one exactly 64 KiB and one a block more;
# chunks of one-block responses, more prefixes than a page holds.
READS = [(0, IMAGE_BLOCKS, 63), (0, IMAGE_BLOCKS, 2047), (1, 4097, 2047), (3, 5000, 700), (7, 128, 63),
         (7, 129, 63), (IMAGE_BLOCKS - 5, 5, 2), (0, 3, 1), (2, 1200, 1)]
PARTITION_READS = [(0, 8192, 63), (PARTITION_BLOCKS - 4000, 4000, 2047), (100, 3000, 700)]
MODES = ("pipes", "memory", "TLS")


def serve(case, mode, medium, kind=media.KIND_FLOPPY):
    """Starts the client on one medium in a mode; (client, controller, disk)."""
    args = ["--floppy", medium] + (["--splice", "no"] if mode == "memory" else [])
    client = case.driver(*args)
    if mode == "TLS":
        c, _ = session_setup.accept_session(case.listener, 4, case.path("server.pem"), case.path("server.key"))
    else:
        c = case.connect()
    c.login(0)
    c.offer([kind])
    disk, _, _ = c.take_map()
    return client, c, disk


def reads_match(case, mode, medium, image, reads, base=0, label="image"):
    client, c, disk = serve(case, mode, medium)
    for start, count, most in reads:
        case.compare("%s %s: %d blocks at %d by %d" % (mode, label, count, start, most),
                raw_read(c, disk, start, count, most), expected(disk, image, base, start, count, most))
    piped = case.end_session(client, c, disk)
    # In pipe mode at least the first read, in chunks larger than those
    # read into memory, goes through pipes; in the others nothing does.
    least = reads[0][1] * BLOCK if mode == "pipes" else 0
    case.check(piped >= least if mode == "pipes" else piped == 0, "%s %s: %d bytes through pipes, want %s" % (
        mode, label, piped, ">= %d" % least if mode == "pipes" else "0"))


def loop_device(case, path):
    """A loop block device over path, or None where there is none."""
    made = subprocess.run(["losetup", "-f", "--show", path], capture_output=True, text=True)
    if made.returncode != 0:
        print("no loop device here (%s): the block device reads are left out" % made.stderr.strip(), flush=True)
        return None
    return made.stdout.strip()


# Reads over the end of an image cut short: (first block from the image's
# first end, blocks, most per response). The last two, of one-block
# responses, have chunks of more responses than their pipes have slots, so
# the rest of a chunk is read into memory; the end is met there, whether the
# first chunk is small (an idle connection) or not.
CUT_READS = [(-200, 200, 63), (-1000, 1000, 200), (-63 - 6, 63, 63), (-6, 6, 8), (-189 - 6, 195, 63),
             (-1606, 1606, 1), (-2656, 2656, 1)]


def short_at_the_end(case, mode):
    """The image loses its last 5.5 blocks after it was mapped: a read over
    the new end answers up to the last whole block, then status 2."""
    path = case.image("short.img", IMAGE_BLOCKS)
    client, c, disk = serve(case, mode, path)
    os.truncate(path, (IMAGE_BLOCKS - 5) * BLOCK - BLOCK // 2)
    image = open(path, "rb").read()
    end = IMAGE_BLOCKS - 6
    for back, count, most in CUT_READS:
        start = IMAGE_BLOCKS + back
        case.compare("%s cut image: %d blocks at %d by %d" % (mode, count, start, most),
                raw_read(c, disk, start, count, most), expected(disk, image, 0, start, count, most, end))
    case.end_session(client, c, disk)


# Writes the controller sends right after a read of 160 blocks (through
# pipes) whose answers it has not taken: (reads taken before it, first block
# of the read, first block written, blocks written, waits). A write waits
# exactly when it changes a block of the read. After 64 reads elsewhere the
# read is the 65th range the client keeps apart: from then on one range from
# the first block to the last stands for them all, the read's too, whether it
# lies below or above the others.
READ_BLOCKS = 160
ELSEWHERE_ABOVE = [(2000 + 140 * i, 130) for i in range(64)]
ELSEWHERE_BELOW = [(140 * i, 130) for i in range(64)]
WRITES_OVER_UNREAD = [
    ([], 100, 260, 1, False),  # the block after the read
    ([], 100, 98, 2, False),  # up to the block before it
    ([], 100, 99, 2, True),  # its last block is the read's first
    ([], 100, 259, 1, True),  # the read's last block
    ([], 100, 259, 2, True),  # from the read's last block on
    ([], 100, 150, 10, True),  # inside the read
    (ELSEWHERE_ABOVE, 100, 150, 10, True),
    (ELSEWHERE_BELOW, 11000, 11050, 10, True),
]


def write_over_unread_blocks(case):
    """Each write of the table after its read, then a pause: a write that
    does not wait is in the image at once, one that waits only once the
    read has reached the controller, which gets the bytes as they were."""
    path = case.image("busy.img", IMAGE_BLOCKS)
    client, c, disk = serve(case, "pipes", path)
    for taken, start, first, count, waits in WRITES_OVER_UNREAD:
        what = "a write of %d blocks at %d after an unread read at %d%s" % (
            count, first, start, " and %d reads elsewhere" % len(taken) if taken else "")
        for elsewhere in taken:
            c.read_data(disk, *elsewhere, 63)
        before = open(path, "rb").read()
        data = os.urandom(count * BLOCK)
        c.send(p.read_request(disk, start, READ_BLOCKS, 63) + p.vdisk_write(disk, first, count, data))
        time.sleep(0.3)  # the write arrives long before the read is taken
        case.equal(case.bytes_at(path, first * BLOCK, len(data)) != data, waits, what + " waits")
        case.compare(what + ": the read", raw_answer(c), expected(disk, before, 0, start, READ_BLOCKS, 63))
        case.equal(c.status(disk), 0, what + ": its status")
        case.equal(c.read_data(disk, first, count, 63), data, what + ": the blocks read back")
        case.equal(case.bytes_at(path, first * BLOCK, len(data)), data, what + ": the blocks in the image")
    case.end_session(client, c, disk)


def scenario(case):
    make_certificates(case.dir)
    os.environ["SSL_CERT_FILE"] = case.path("ca.pem")
    path = case.image("medium.img", IMAGE_BLOCKS)
    image = open(path, "rb").read()
    partitioned = case.partitioned()
    disk_image = open(partitioned, "rb").read()
    for mode in MODES:
        reads_match(case, mode, path, image, READS)
        reads_match(case, mode, partitioned, disk_image, PARTITION_READS, PARTITION_START, "partition")
        short_at_the_end(case, mode)
    loop = loop_device(case, path)
    if loop is not None:
        try:
            for mode in MODES:
                reads_match(case, mode, loop, image, READS, label="loop device")
        finally:
            subprocess.run(["losetup", "-d", loop], check=False)
    write_over_unread_blocks(case)


main("wire_bytes", scenario)
