"""A hostile controller: it asks for a read, leaves the answers unread, writes
over the blocks read and asks for them again before it takes anything. Every
answered block must hold the medium as it was when its request was served,
wherever the controller is and however long it waits:

  loopback  on this host in the client's own network namespace: the blocks
            go through pipes and the write waits until the controller has
            taken the read; past the client's 60 s write time-out (run under
            libfaketime) the write is refused with status 1, nothing written;
  veth      on this host in another network namespace, over a veth pair
            (both namespaces made here; root only): the client cannot see
            the controller take its answers, so it copies the blocks and the
            write lands at once.

  unread_answers_test.py loopback|veth"""

import os
import shutil
import sys
import time

import netns
from session_case import BLOCK, FAKETIME, expected, main, media, packets as p, raw_answer

IMAGE_BLOCKS = 4096
READ = (0, 1024, 63)  # (start, count, most blocks per response)
WRITE = (500, 32)  # inside the read
LATER_READ = (480, 80, 63)  # over the write, asked right after it
# The driver's time runs this many times faster under libfaketime.
SPEED_UP = 50

# (place, seconds the controller leaves the answers unread, libfaketime speed-up,
#  blocks through pipes, write landed before the answers were taken, write status)
ROWS = [
    ("loopback", 0.3, None, True, False, 0),
    ("loopback", 2.5, SPEED_UP, True, False, 1),  # 125 s of the client's time
    ("veth", 0.3, None, False, True, 0),
    ("veth", 2.5, SPEED_UP, False, True, 0),
]


def row(case, place, pause, speed_up, piped, lands, status, pair):
    what = "%s, answers unread %.1f s%s" % (place, pause, " (x%d)" % speed_up if speed_up else "")
    path = case.image("medium-%s-%d.img" % (place, int(pause * 10)), IMAGE_BLOCKS)
    before = open(path, "rb").read()
    prefix, args = [], ["--floppy", path]
    if place == "veth":
        prefix = pair.client_prefix()
        args += ["--host", netns.CONTROLLER_ADDRESS]
    if speed_up:
        prefix += [FAKETIME, "-f", "+0 x%d" % speed_up]
    client = case.driver(*args, prefix=prefix, timeout=3000 if speed_up else 30)
    c = case.connect()
    c.login(0)
    c.offer([media.KIND_FLOPPY])
    disk, _, _ = c.take_map()

    data = os.urandom(WRITE[1] * BLOCK)
    c.send(p.read_request(disk, *READ) + p.vdisk_write(disk, WRITE[0], WRITE[1], data)
           + p.read_request(disk, *LATER_READ))
    time.sleep(pause)
    written = case.bytes_at(path, WRITE[0] * BLOCK, len(data)) == data
    case.equal(written, lands, "%s: the write landed before the answers were taken" % what)
    case.compare("%s: the answers of the read" % what, raw_answer(c), expected(disk, before, 0, *READ))
    case.equal(c.status(disk), status, "%s: status of the write" % what)
    after = bytearray(before)
    if status == 0:
        after[WRITE[0] * BLOCK:WRITE[0] * BLOCK + len(data)] = data
    after = bytes(after)
    case.compare("%s: the answers of the read after the write" % what, raw_answer(c),
                 expected(disk, after, 0, *LATER_READ))
    case.compare("%s: the image" % what, open(path, "rb").read(), after)
    moved = case.end_session(client, c, disk)
    case.check(moved > 0 if piped else moved == 0, "%s: %d bytes through pipes, want %s" % (
        what, moved, "some" if piped else "none"))


def scenario(case, place):
    if any(speed_up for row_place, _, speed_up, *_ in ROWS if row_place == place) and not shutil.which("faketime"):
        case.skip("faketime is not installed")
    pair = None
    if place == "veth":
        reason = netns.unavailable()
        if reason:
            case.skip(reason)
        pair = netns.VethPair()
        case.listener.close()
        case.listener = pair.controller_listener()
        case.port = case.listener.getsockname()[1]
    try:
        for place_, pause, speed_up, piped, lands, status in ROWS:
            if place_ == place:
                row(case, place, pause, speed_up, piped, lands, status, pair)
    finally:
        if pair is not None:
            pair.close()


if len(sys.argv) != 2 or sys.argv[1] not in ("loopback", "veth"):
    sys.exit(__doc__.rsplit("\n", 1)[-1].strip())
main("unread_answers_" + sys.argv[1], lambda case: scenario(case, sys.argv[1]))
