"""How a session ends when the controller misbehaves or the client cannot
build its login, and two clients mapping one image at once."""

import struct

from session_case import main, media, packets as p


def ends_with(case, what, send, text, args=()):
    floppy = case.floppy("end.img")
    client = case.driver("--floppy", floppy, *args)
    c = case.connect()
    if send is not None:
        c.login(0)
        c.offer([media.KIND_FLOPPY])
        c.take_map()
        c.send(send)
    case.check(c.closed(), what + ": the client closes the connection")
    out = case.finish(client, 0)
    case.check(text in out, "%s: %r printed" % (what, text))


def two_clients_one_image(case):
    floppy = case.floppy("shared.img")
    first = case.driver("--floppy", floppy)
    c1 = case.connect()
    c1.login(0)
    c1.offer([media.KIND_FLOPPY])
    d1, r1, _ = c1.take_map()
    case.equal(r1["read_only"], 0, "the first client maps read-write")
    second = case.driver("--floppy", floppy)
    c2 = case.connect()
    c2.login(0)
    c2.offer([media.KIND_FLOPPY])
    d2, r2, _ = c2.take_map()
    case.equal(r2["read_only"], 1, "the second client maps read-only, without waiting")
    case.equal(c2.read_data(d2, 0, 1, 8), case.bytes_at(floppy, 0, 512), "the second client serves reads")
    case.equal(c2.write(d2, 100, 1, bytes(512)), 7, "the second client refuses writes")
    c2.release(d2)
    case.finish(second, 0)
    case.equal(c1.write(d1, 100, 1, bytes([9]) * 512), 0, "the first client still writes")
    c1.release(d1)
    case.finish(first, 0)


def scenario(case):
    header = lambda total: b"ZVMP" + struct.pack(">IHH", total, p.READ_REQUEST, 0)
    ends_with(case, "32,780-byte packet", header(32780), "Receive Thread Error")
    ends_with(case, "11-byte packet", header(11), "Receive Thread Error")
    ends_with(case, "bad magic", b"ZVMX" + struct.pack(">IHH", 12, p.HEARTBEAT, 0),
              "Error: Bad magic string while reading ZVMP packet.\n")
    ends_with(case, "short read request", p.packet(p.READ_REQUEST, 0, b"\0\0\0\1"), "Error: ")
    ends_with(case, "96-character user name", None, "Error: Invalid username specified for login request.\n",
              ("--user", "u" * 96, "--password", "pw"))
    two_clients_one_image(case)


main("session_end", scenario)
