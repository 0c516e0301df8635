"""A stop while the client serves a read that spans a huge medium, with a
controller that reads nothing: the session ends at once instead of reading
the rest of the medium first."""

import struct
import time

from session_case import main, media, packets as p

IMAGE_BYTES = 1 << 40  # sparse: no space on disk


def scenario(case):
    disk_image = case.sparse("huge.raw", IMAGE_BYTES)
    # The driver stops the session itself once its time is up.
    client = case.driver("--floppy", disk_image, timeout=3)
    c = case.connect()
    c.login(0)
    c.offer([media.KIND_BLOCK])
    disk, _, _ = c.take_map()
    c.send(p.packet(p.READ_REQUEST, disk, struct.pack(">III", 0, IMAGE_BYTES // 512, 2048)))
    started = time.monotonic()
    out = case.finish(client, 3, timeout=30)
    case.check("did not end in time" in out, "the driver's own stop ended the session")
    case.check(time.monotonic() - started < 20, "the stop waited for the rest of the read")
    c.conn.close()


main("stop_during_read", scenario)
