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
            write lands at once;
  slow      both in a namespace of their own whose loopback carries about
            1 MB/s (root only): the controller takes every answer at once,
            but the last ones are still on their way, not acknowledged, when
            the write arrives; it waits for them.

  unread_answers_test.py loopback|veth|slow"""

import os
import shutil
import subprocess
import sys
import time

import netns
from session_case import BLOCK, FAKETIME, expected, main, media, packets as p, raw_answer

IMAGE_BLOCKS = 4096
READ = (0, 1024, 63)  # (start, count, most blocks per response)
WRITE_BLOCKS = 32
# The driver's time runs this many times faster under libfaketime.
SPEED_UP = 50

# (place, seconds the controller leaves the answers unread, libfaketime speed-up,
#  first block written (inside the read), blocks through pipes,
#  write landed before the answers were taken (None: not asked), write status)
ROWS = [
    ("loopback", 0.3, None, 500, True, False, 0),
    ("loopback", 0.6, SPEED_UP, 500, True, False, 0),  # 30 s of the client's time: within the time-out
    ("loopback", 2.5, SPEED_UP, 500, True, False, 1),  # 125 s: past it
    ("veth", 0.3, None, 500, False, True, 0),
    ("veth", 2.5, SPEED_UP, 500, False, True, 0),
    ("slow", 0, None, 1024 - WRITE_BLOCKS, True, None, 0),  # the read's last blocks
]
PLACES = ("loopback", "veth", "slow")


def row(case, place, pause, speed_up, first, piped, lands, status, link):
    what = "%s, answers unread %.1f s%s" % (place, pause, " (x%d)" % speed_up if speed_up else "")
    path = case.image("medium-%s-%d.img" % (place, len(case.drivers)), IMAGE_BLOCKS)
    before = open(path, "rb").read()
    write = (first, WRITE_BLOCKS)
    later_read = (first - 20, WRITE_BLOCKS + 40, 63)  # over the write, asked right after it
    prefix, args = [], ["--floppy", path]
    if link is not None:
        prefix = link.client_prefix()
        args += ["--host", case.listener.getsockname()[0]]
    if speed_up:
        prefix += [FAKETIME, "-f", "+0 x%d" % speed_up]
    client = case.driver(*args, prefix=prefix, timeout=3000 if speed_up else 30)
    c = case.connect()
    c.login(0)
    c.offer([media.KIND_FLOPPY])
    disk, _, _ = c.take_map()

    c.conn.settimeout(30)
    data = os.urandom(WRITE_BLOCKS * BLOCK)
    c.send(p.read_request(disk, *READ) + p.vdisk_write(disk, *write, data) + p.read_request(disk, *later_read))
    time.sleep(pause)
    if lands is not None:
        written = case.bytes_at(path, first * BLOCK, len(data)) == data
        case.equal(written, lands, "%s: the write landed before the answers were taken" % what)
    case.compare("%s: the answers of the read" % what, raw_answer(c), expected(disk, before, 0, *READ))
    case.equal(c.status(disk), status, "%s: status of the write" % what)
    after = bytearray(before)
    if status == 0:
        after[first * BLOCK:first * BLOCK + len(data)] = data
    after = bytes(after)
    case.compare("%s: the answers of the read after the write" % what, raw_answer(c),
                 expected(disk, after, 0, *later_read))
    case.compare("%s: the image" % what, open(path, "rb").read(), after)
    moved = case.end_session(client, c, disk)
    case.check(moved > 0 if piped else moved == 0, "%s: %d bytes through pipes, want %s" % (
        what, moved, "some" if piped else "none"))


def scenario(case, place):
    rows = [r for r in ROWS if r[0] == place]
    if any(r[2] for r in rows) and not shutil.which("faketime"):
        case.skip("faketime is not installed")
    link = None
    if place != "loopback":
        reason = netns.unavailable()
        if reason:
            case.skip(reason)
        try:
            link = netns.VethPair() if place == "veth" else netns.SlowLoopback()
        except subprocess.CalledProcessError as e:
            case.skip("the %s link cannot be made here: %s" % (place, e))
        case.listener.close()
        case.listener = link.controller_listener()
        case.port = case.listener.getsockname()[1]
    try:
        for r in rows:
            row(case, *r, link)
    finally:
        if link is not None:
            link.close()


if len(sys.argv) != 2 or sys.argv[1] not in PLACES:
    sys.exit(__doc__.rsplit("\n", 1)[-1].strip())
main("unread_answers_" + sys.argv[1], lambda case: scenario(case, sys.argv[1]))
