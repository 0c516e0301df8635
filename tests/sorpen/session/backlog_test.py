"""A controller that asks for a whole large medium at once and then reads
nothing: the client must not pile the medium up in memory waiting for the
connection. Once the controller hangs up the session ends at once, without
reading the rest of the medium."""

import os
import struct
import time

from session_case import main, media, packets as p

IMAGE_BYTES = 1 << 40  # sparse: no space on disk
# Far below the medium's size, far above what a bounded send queue holds.
RSS_LIMIT = 200 << 20


def rss(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def scenario(case):
    disk_image = case.sparse("backlog.raw", IMAGE_BYTES)
    client = case.driver("--floppy", disk_image, timeout=60)
    c = case.connect()
    c.login(0)
    c.offer([media.KIND_BLOCK])
    disk, _, _ = c.take_map()
    blocks = IMAGE_BYTES // 512
    c.send(p.packet(p.READ_REQUEST, disk, struct.pack(">III", 0, blocks, 2048)))
    peak = 0
    deadline = time.monotonic() + 4
    while time.monotonic() < deadline and client.poll() is None:
        peak = max(peak, rss(client.pid))
        if peak > RSS_LIMIT:
            break
        time.sleep(0.1)
    print("client peak memory %d MiB" % (peak >> 20), flush=True)
    case.check(peak <= RSS_LIMIT, "client memory while the controller reads nothing: %d MiB" % (peak >> 20))
    if peak > RSS_LIMIT:
        client.kill()
    c.conn.close()
    if peak <= RSS_LIMIT:
        case.finish(client, 0, timeout=20)


main("backlog", scenario)
