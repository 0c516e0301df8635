"""A stop while the client serves a read that spans a huge medium, with a
controller that reads nothing: the session ends at once instead of reading
the rest of the medium first, on a plain connection and under TLS (where the
thread that reads the medium also writes the responses)."""

import os
import struct
import sys
import time

from session_case import main, media, packets as p
from zvmp import session_setup

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
from sorpen_e2e import make_certificates  # noqa: E402

IMAGE_BYTES = 1 << 40  # sparse: no space on disk


def scenario(case):
    make_certificates(case.dir)
    os.environ["SSL_CERT_FILE"] = case.path("ca.pem")
    disk_image = case.sparse("huge.raw", IMAGE_BYTES)
    for mode in ("plain", "TLS"):
        # The driver stops the session itself once its time is up.
        client = case.driver("--floppy", disk_image, timeout=3)
        if mode == "TLS":
            c, _ = session_setup.accept_session(case.listener, 4, case.path("server.pem"), case.path("server.key"))
        else:
            c = case.connect()
        c.login(0)
        c.offer([media.KIND_BLOCK])
        disk, _, _ = c.take_map()
        c.send(p.packet(p.READ_REQUEST, disk, struct.pack(">III", 0, IMAGE_BYTES // 512, 2048)))
        started = time.monotonic()
        out = case.finish(client, 3, timeout=30)
        case.check("did not end in time" in out, "%s: the driver's own stop ended the session" % mode)
        case.check(time.monotonic() - started < 20, "%s: the stop waited for the rest of the read" % mode)
        c.conn.close()


main("stop_during_read", scenario)
