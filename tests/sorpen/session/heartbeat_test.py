"""Heartbeats under libfaketime at ten times the speed: the first about 13 s
(1.3 s scaled) after the session starts, the next ones every 10 s (1 s)."""

import shutil

from session_case import FAKETIME, main, media


def scenario(case):
    if not shutil.which("faketime"):
        print("faketime is not installed: skipped")
        return
    floppy = case.floppy()
    client = case.driver("--floppy", floppy, prefix=[FAKETIME, "-f", "+0 x10"], timeout=300)
    c = case.connect()
    c.login(0)
    c.offer([media.KIND_FLOPPY])
    disk, _, _ = c.take_map()
    # Serve reads while the heartbeats come in: they do not disturb the data.
    import time
    deadline = time.monotonic() + 20
    while len(c.heartbeats) < 4 and time.monotonic() < deadline:
        c.read_data(disk, 0, 4, 2)
        time.sleep(0.05)
    case.check(len(c.heartbeats) >= 4, "four heartbeats within 20 s (got %d)" % len(c.heartbeats))
    if len(c.heartbeats) >= 2:
        first = c.heartbeats[0] - c.connected_at
        case.check(0.9 <= first <= 3.0, "first heartbeat after %.2f s (want about 1.3)" % first)
        gaps = [b - a for a, b in zip(c.heartbeats, c.heartbeats[1:])]
        case.check(all(0.6 <= g <= 2.0 for g in gaps), "heartbeat gaps %s (want about 1.0)" %
                   ", ".join("%.2f" % g for g in gaps))
    c.release(disk)
    case.check(c.closed(), "session closed")
    case.finish(client, 0)


main("heartbeat", scenario)
