"""One random sequence of reads and of writes over and beside the blocks
just read, served over the spliced path (blocks from the medium's pages
through pipes, loopback), over the copied path (a medium that refuses pipes)
and, as root, to a controller in another network namespace: the controller
sends the requests in bursts with random pauses and takes the answers on a
thread of its own at a random pace, stalling now and then, so writes often
arrive while earlier answers are unread. Every byte it receives must be the
same in each run, and equal to the answers of the requests served one after
the other on a model of the image; so must the images at the end.

SORPEN_DIFF_SEED picks another sequence (default: a fixed one)."""

import os
import random
import shutil
import struct
import threading
import time

import netns
from session_case import BLOCK, expected, main, media, packets as p

IMAGE_BLOCKS = 8192
REQUESTS = 120
SEED = int(os.environ.get("SORPEN_DIFF_SEED", "61"))


def sequence(rng):
    """The requests: ("read", start, count, most) or ("write", first, count, data).
    Most writes touch a recent read at one of its edges or inside it."""
    requests, recent = [], []
    for _ in range(REQUESTS):
        if recent and rng.random() < 0.45:
            start, count = rng.choice(recent)
            n = rng.randint(1, 63)
            first = rng.choice([start - n, start - n + 1, start + count - 1, start + count,
                                rng.randint(start, start + count - 1)])
            first = max(0, min(IMAGE_BLOCKS - n, first))
            requests.append(("write", first, n, rng.randbytes(n * BLOCK)))
            continue
        count = rng.choice([1, 63, 128, 129, 300, 1024, 2048, rng.randint(1, 2048)])
        most = rng.choice([2, 63, 700, 2047] if count > 64 else [1, 2, 63])
        start = rng.randint(0, IMAGE_BLOCKS - count)
        requests.append(("read", start, count, most))
        recent = (recent + [(start, count)])[-4:]
    return requests


def model(disk, image, requests):
    """The answers of the requests served in order, and the image after them."""
    image = bytearray(image)
    out = []
    for kind, start, count, extra in requests:
        if kind == "read":
            out.append(expected(disk, bytes(image), 0, start, count, extra))
        else:
            image[start * BLOCK:(start + count) * BLOCK] = extra
            out.append(p.packet(p.CLIENT_STATUS, disk, struct.pack(">I", 0)))
    return b"".join(out), bytes(image)


class Taker(threading.Thread):
    """Takes the client's packets at a random pace until every request is
    answered; keeps their bytes, heartbeats left out."""

    def __init__(self, conn, answers, rng):
        super().__init__(daemon=True)
        self.conn, self.left, self.rng = conn, answers, rng
        self.received, self.error = bytearray(), None

    def run(self):
        pending = bytearray()
        try:
            while self.left > 0:
                if self.rng.random() < 0.08:
                    time.sleep(self.rng.uniform(0.05, 0.25))
                chunk = self.conn.recv(self.rng.choice([1, 20, 4096, 65536, 1 << 20]))
                if not chunk:
                    raise EOFError("the client closed the connection with %d answers due" % self.left)
                pending += chunk
                while len(pending) >= p.HEADER.size:
                    _, total, ptype, _ = p.HEADER.unpack_from(pending)
                    if len(pending) < total:
                        break
                    if ptype != p.HEARTBEAT:
                        self.received += pending[:total]
                        self.left -= ptype != p.READ_RESPONSE
                    del pending[:total]
        except Exception as e:  # reported by the scenario
            self.error = e


def run(case, label, original, requests, seed, pair=None):
    """Serves the requests once; (bytes received, image at the end, bytes through pipes)."""
    path = case.path("medium-%s.img" % label)
    shutil.copyfile(original, path)
    args = ["--floppy", path] + (["--splice", "no"] if label == "copied" else [])
    prefix = []
    if pair is not None:
        prefix = pair.client_prefix()
        args += ["--host", netns.CONTROLLER_ADDRESS]
    client = case.driver(*args, prefix=prefix, timeout=120)
    c = case.connect()
    c.login(0)
    c.offer([media.KIND_FLOPPY])
    disk, _, _ = c.take_map()
    rng = random.Random(seed * 7919 + len(label))
    c.conn.settimeout(60)
    taker = Taker(c.conn, len(requests), random.Random(rng.random()))
    taker.start()
    i = 0
    while i < len(requests):
        burst = requests[i:i + rng.randint(1, 6)]
        c.send(b"".join(p.read_request(disk, s, n, x) if k == "read" else p.vdisk_write(disk, s, n, x)
                        for k, s, n, x in burst))
        i += len(burst)
        time.sleep(rng.choice([0, 0, 0.002, 0.01, 0.03]))
    taker.join(90)
    case.check(not taker.is_alive() and taker.error is None, "%s: the controller took every answer (%s)" % (
        label, taker.error or ("still waiting for %d" % taker.left if taker.is_alive() else "done")))
    moved = case.end_session(client, c, disk) if not taker.is_alive() and taker.error is None else -1
    return bytes(taker.received), open(path, "rb").read(), moved


def scenario(case):
    print("seed %d (SORPEN_DIFF_SEED)" % SEED, flush=True)
    requests = sequence(random.Random(SEED))
    original = case.image("original.img", IMAGE_BLOCKS)
    image = open(original, "rb").read()
    want, want_image = model(0, image, requests)
    spliced = run(case, "spliced", original, requests, SEED)
    copied = run(case, "copied", original, requests, SEED)
    case.check(spliced[2] > 0, "spliced: %d bytes through pipes, want some" % spliced[2])
    case.check(copied[2] == 0, "copied: %d bytes through pipes, want none" % copied[2])
    case.compare("spliced against copied: the bytes received", spliced[0], copied[0])
    runs = [("spliced", spliced), ("copied", copied)]
    reason = netns.unavailable()
    if reason:
        print("no run in another network namespace: %s" % reason, flush=True)
    else:
        pair = netns.VethPair()
        try:
            case.listener.close()
            case.listener = pair.controller_listener()
            case.port = case.listener.getsockname()[1]
            runs.append(("veth", run(case, "veth", original, requests, SEED, pair)))
        finally:
            pair.close()
    for label, (received, final, _) in runs:
        case.compare("%s: the bytes received against the requests served in order" % label, received, want)
        case.compare("%s: the image at the end" % label, final, want_image)


main("spliced_vs_copied", scenario)
