"""sorpen serving real media to the controller peer: a floppy made with
mkfs.fat and an ISO made with xorriso, reads, a write, releases, a signal,
a lost connection and the give-up when no virtual disk is free."""

import hashlib
import os
import shutil
import signal
import subprocess
import time

from sorpen_e2e import check, main, run
from zvmp import media

# libfaketime preloaded for the program's own word size (tests/tools/faketime).
FAKETIME = os.path.join(os.environ.get("QEL_SRC", "."), "tests", "tools", "faketime")

FLOPPY_BLOCKS = 2880


def make_floppy(case):
    img = case.path("floppy.img")
    run(["mkfs.fat", "-C", img, "1440"])
    return img


def make_iso(case):
    tree = case.path("cd")
    os.mkdir(tree)
    with open(os.path.join(tree, "README.TXT"), "w") as f:
        f.write("served by sorpen\n" * 1000)
    with open(os.path.join(tree, "DATA.BIN"), "wb") as f:
        f.write(os.urandom(300000))
    iso = case.path("cd.iso")
    run(["xorriso", "-as", "mkisofs", "-o", iso, tree])
    return iso


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def read_all(ctl, disk, blocks, chunk, max_blocks):
    data = b""
    for start in range(0, blocks, chunk):
        count = min(chunk, blocks - start)
        responses, status = ctl.read(disk, start, count, max_blocks)
        check(status == 0, "read at %d: status %d" % (start, status))
        for i, (first, n, _) in enumerate(responses):
            check(n <= max_blocks, "response of %d blocks over the maximum %d" % (n, max_blocks))
        data += b"".join(d for _, _, d in responses)
    return data


def start_mapped(case, args, offer, caps=1):
    case.web_server()
    s = case.start(["-r", "127.0.0.1:%d" % case.web.port, "-u", "admin", "-p", "pw"] + args)
    ctl, _ = case.accept(caps)
    ctl.login(0)
    ctl.offer(offer)
    return s, ctl


def test_floppy_and_iso_are_served_written_and_released(case):
    img = make_floppy(case)
    iso = make_iso(case)
    original = sha256(img)
    iso_blocks = os.path.getsize(iso) // 2048
    # Offered: a CD at 0, an unknown kind at 1 (skipped), a floppy at 2.
    s, ctl = start_mapped(case, ["-f", img, "-c", iso], [media.KIND_CD, 3, media.KIND_FLOPPY])
    maps = {}
    for _ in range(2):
        disk, request, ptype = ctl.take_map()
        maps[disk] = (request, ptype)
    check(sorted(maps) == [0, 2], "mapped disks %r" % sorted(maps))
    cd, cd_type = maps[0]
    fd, fd_type = maps[2]
    check(cd_type == 0x0210 and cd["block_size"] == 2048 and cd["capacity"] == iso_blocks and cd["read_only"] == 1
          and cd["flag"] == 255, "CD map request %r" % cd)
    check(fd_type == 0x0211 and fd["block_size"] == 512 and fd["capacity"] == FLOPPY_BLOCKS and fd["read_only"] == 0
          and fd["flag"] == 255 and (fd["cylinders"], fd["heads"], fd["sectors"]) == (80, 2, 18),
          "floppy map request %r" % fd)

    served = read_all(ctl, 2, FLOPPY_BLOCKS, 128, 56)
    check(hashlib.sha256(served).hexdigest() == original, "floppy not served byte-exact")
    served_iso = read_all(ctl, 0, iso_blocks, 64, 16)
    check(hashlib.sha256(served_iso).hexdigest() == sha256(iso), "ISO not served byte-exact")

    # Write through the peer the blocks that mcopy changes in a copy of the image.
    changed = case.path("changed.img")
    shutil.copy(img, changed)
    with open(case.path("hello.txt"), "w") as f:
        f.write("written through the controller\n")
    run(["mcopy", "-i", changed, case.path("hello.txt"), "::HELLO.TXT"])
    with open(img, "rb") as a, open(changed, "rb") as b:
        before, after = a.read(), b.read()
    writes = 0
    for block in range(FLOPPY_BLOCKS):
        new = after[block * 512:(block + 1) * 512]
        if before[block * 512:(block + 1) * 512] != new:
            check(ctl.write(2, block, 1, new) == 0, "write of block %d refused" % block)
            writes += 1
    check(writes > 0, "mcopy changed nothing")
    # The CD is read-only.
    check(ctl.write(0, 0, 1, bytes(2048)) == 7, "a write to the CD was not refused")

    ctl.release(0)
    ctl.release(2)
    code, out, err = s.finish()
    check(code == 0, "exit %d after both releases" % code, out)
    check("All Virtual Media Released." in out, "release text", out)
    typed = subprocess.run(["mtype", "-i", img, "::HELLO.TXT"], stdout=subprocess.PIPE, check=True).stdout
    check(typed == b"written through the controller\n", "mtype read %r" % typed)


def test_sigint_ends_the_run_cleanly_over_tls(case):
    img = make_floppy(case)
    s, ctl = start_mapped(case, ["-f", img], [media.KIND_FLOPPY], caps=4)
    disk, _, _ = ctl.take_map()
    check(len(read_all(ctl, disk, 16, 16, 16)) == 16 * 512, "read over TLS")
    s.signal(signal.SIGINT)
    code, out, err = s.finish()
    check(code == 0 and "\nTerminating" in out, "exit %d" % code, out)


def test_a_lost_connection_exits_non_zero(case):
    img = make_floppy(case)
    s, ctl = start_mapped(case, ["-f", img], [media.KIND_FLOPPY])
    ctl.take_map()
    ctl.conn.close()
    code, out, err = s.finish()
    check(code == 1 and "Error: Socket Closed by peer." in out, "exit %d" % code, out)


def test_no_free_virtual_disk_gives_up(case):
    img = make_floppy(case)
    iso = make_iso(case)
    case.web_server()
    # Ten times faster clock: the four five-second periods take about two seconds.
    s = case.start(["-r", "127.0.0.1:%d" % case.web.port, "-u", "admin", "-p", "pw", "-f", img, "-c", iso],
                   prefix=[FAKETIME, "-f", "+0 x10"])
    ctl, _ = case.accept()
    ctl.login(0)
    ctl.offer([media.KIND_CD])
    ctl.take_map()
    started = time.monotonic()
    code, out, err = s.finish()
    check(code == 1, "exit %d" % code, out)
    check(out.count(".") >= 4 and out.endswith(
        "\nEither Virtual Media is detached or\nVirtual Media redirection for the selected virtual disk drive is "
        "already in use.\n\n"), "give-up text", out)
    check(time.monotonic() - started < 30, "give-up took too long")


def test_untrusted_certificate_on_the_media_connection(case):
    img = make_floppy(case)
    for stop in (False, True):
        case.web_server()
        s = case.start(["-r", "127.0.0.1:%d" % case.web.port, "-u", "admin", "-p", "pw", "-f", img]
                       + (["-S"] if stop else []))
        ctl, _ = case.accept(caps=4, cert="self")
        alert = "Security Alert: Certificate is invalid - self-signed certificate\n"
        if stop:
            code, out, err = s.finish()
            check(code == 1 and out.endswith(alert + "Error: SSL Connection error\n"), "-S: exit %d" % code, out)
        else:
            ctl.login(3)
            code, out, err = s.finish()
            check(code == 3 and alert in out, "without -S: exit %d" % code, out)
        case.web.stop()


if __name__ == "__main__":
    main([test_floppy_and_iso_are_served_written_and_released, test_sigint_ends_the_run_cleanly_over_tls,
          test_a_lost_connection_exits_non_zero, test_no_free_virtual_disk_gives_up,
          test_untrusted_certificate_on_the_media_connection])
