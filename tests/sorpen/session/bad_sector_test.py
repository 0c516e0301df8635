"""Reads of a floppy image whose blocks fail from block 300 on, as a bad
sector does: a response already announced before the failure is completed
with zeros and the read ends with status 2; one not yet announced is cut to
what was read; the client goes on serving."""

from session_case import main, media

BAD_BLOCK = 300
BLOCK = 512


def scenario(case):
    floppy = case.floppy()
    client = case.driver("--floppy", floppy, "--bad-from", str(BAD_BLOCK * BLOCK))
    c = case.connect()
    c.login(0)
    c.offer([media.KIND_FLOPPY])
    disk, _, _ = c.take_map()
    image = open(floppy, "rb").read()
    good = BAD_BLOCK * BLOCK
    for what, start, count, most, want, status in [
        ("before the bad block", 0, 200, 2047, [(0, 200, image[:200 * BLOCK])], 0),
        # The first response (2047 blocks) is announced with the first
        # chunk, long before the read reaches block 300.
        ("announced response over the bad block", 0, 2880, 2047,
         [(0, 2047, image[:good] + bytes((2047 - BAD_BLOCK) * BLOCK))], 2),
        ("small responses up to the bad block", 296, 8, 2,
         [(296, 2, image[296 * BLOCK:298 * BLOCK]), (298, 2, image[298 * BLOCK:good])], 2),
        ("response cut short at the bad block", 290, 20, 2047, [(290, 10, image[290 * BLOCK:good])], 2),
        ("at the bad block", BAD_BLOCK, 4, 2047, [], 2),
        ("after the failures", 7, 3, 8, [(7, 3, image[7 * BLOCK:10 * BLOCK])], 0),
    ]:
        responses, got = c.read(disk, start, count, most)
        case.equal(([(s, n) for s, n, _ in responses], got), ([(s, n) for s, n, _ in want], status), what)
        case.check([d for _, _, d in responses] == [d for _, _, d in want], what + ": data")
    c.release(disk)
    case.check(c.closed(), "the client closes the connection after the release")
    case.finish(client, 0)


main("bad_sector", scenario)
