"""holvap flashes a firmware image through the flash-engine stand-in, time
scaled by libfaketime. One scenario per run: flash_e2e.py SCENARIO."""
import os
import shutil
import signal
import sys
import time

from harness import DEVICE_NOT_FOUND, Checks, Rig, execution_record, sha256_file

MSG = {
    0: "Update Successful",
    3: "Update completed, but Revision check failed",
    4: "Update Failure, Error while updating",
    5: "Data File not recognized",
    6: "Failed to load Data File",
    9: "No Devices Found",
    10: "vMedia attach Failed on KCS Interface",
    13: "Inventory Revision Check Failed",
    14: "Invalid Image: Generation or Platform Mismatch",
    15: "The hardware configuration requires a current version of Tovik6 firmware. Firmware update is aborted !",
}

BANNER = "Tovik6 Firmware Upgrade Utility\n\nChecking Firmware Version\n"
VERSIONS_BEFORE = "\nTovik6 Version (current) :\t1.20 BUILD 1\nImage  Version           :\t1.45 BUILD 7\n"
VERSIONS_AFTER = "\nTovik6 Version (current) :\t1.45 BUILD 7\nImage  Version           :\t1.45 BUILD 7\n"

c = Checks()


def record(code, version):
    return execution_record("true" if code == 0 else "false", code, MSG[code], version)


def blocks(rig):
    return [line for line in rig.journal() if line.startswith("block ")]


def count(rig, prefix):
    return sum(1 for line in rig.journal() if line.startswith(prefix))


def flash_blocks_ok(rig, image_size, block=0x8000, erase=0x10000):
    """The accepted blocks run 0, bs, 2bs ... with a good CRC and the
    last-of-erase-block flag on every block that ends an erase block."""
    ok = [line for line in blocks(rig) if line.endswith("-> 0")]
    want = [f"block off={hex(o)} crc=ok last={1 if (o + block) % erase == 0 else 0} timeout=10000 -> 0"
            for o in range(0, image_size, block)]
    c.eq("uploaded blocks", ok, want)


def success_noxml(rig):
    image = rig.image(blocks=4)
    r = rig.run("-noxml", "-f", "-i=" + image)
    c.eq("exit", r.status, 0)
    c.eq("uploaded image", rig.uploaded_sha256(), sha256_file(image))
    flash_blocks_ok(rig, 4 * 65536)
    size = 4 * 65536
    copy = "".join(f"Copy File Status : {o * 100 // size} Percent   \r" for o in range(0, size, 0x8000))
    polls = "".join(f"Firmware Update Status : {p}% done{' ' * (30 - len(str(p)) - 6)}\r" for p in (33, 66))
    c.eq("console", r.out,
         BANNER + VERSIONS_BEFORE + "\nForce Flash Tovik6 ...." + "\nDetecting USB Device ... "
         "\rDetecting USB Device ... OK\n" + copy + "Copy File Status : 100 Percent\n"
         "Uploading Firmware Image OK\n\n" + polls + "Firmware Update Status : 100 Percent\n"
         "\nChecking New Firmware Version\n" + VERSIONS_AFTER + "\nFirmware Updated Successfully\n")
    c.eq("programs", rig.programs(), ["modprobe sg", "finddev.sh -q scsidev"])
    j = rig.journal()
    c.true("session on USB", "session sg=sg3 medium=6 port=623 priv=4 timeout=3000 ok" in j, j[:3])
    c.true("environment start made relative", any(x.startswith("exitflash env_start=0x1e00000 ") for x in j))
    # Each request waits as long as its own deadline.
    c.true("exit flash waits 20 s", "exitflash env_start=0x1e00000 size=262144 timeout=20000 cc=0x0" in j,
           [x for x in j if x.startswith("exitflash")])
    c.true("start waits 3 s", "start timeout=3000 cc=0x0" in j, [x for x in j if x.startswith("start")])
    c.eq("status polls wait 3 s", {x.split(" timeout=")[1] for x in j if x.startswith("status poll=")}, {"3000"})
    c.eq("no reset after a good update", count(rig, "resetcard"), 0)
    c.eq("scsidev from finddev.sh", open(os.path.join(rig.work, "scsidev")).read(), "sg3\n")
    # The host-library stand-in decoded each request record from its bytes.
    with open(os.path.join(rig.state, "requests.log")) as f:
        requests = ["\t".join(line.split("\t")[:3]) for line in f.read().splitlines()]
    ask = "ZQHIPMCommand\ttype=0xb rsSA=0x20 reqlen=0x2 "
    c.eq("host requests", requests,
         [ask + "rsplen=0x12\treq=06/01", ask + "rsplen=0x9\treq=30/bd", ask + "rsplen=0x3\treq=2e/19",
          ask + "rsplen=0x12\treq=06/01", ask + "rsplen=0x9\treq=30/bd"])


def success_xml(rig):
    rig.image(blocks=2)
    r = rig.run("-l=run.log")
    c.eq("exit", r.status, 0)
    c.eq("record", r.out, record(0, "1.45"))
    c.eq("log", open(os.path.join(rig.work, "run.log")).read(), r.out)


def debug_texts(rig):
    rig.set_controller(name="ABCDEFGHIJKLMNOPQRST")
    rig.image(blocks=2)
    r = rig.run("-vorndebug", "-nopresconfig", "-upuboot", "-prompt")
    c.eq("exit", r.status, 0)
    for text in ("Hit Enter Key to start the Flash Update\n",
                 "No Preserve Config Option is Selected\n", "Update Uboot Option is Selected\n",
                 "Erase Block Size        = 0x00010000\n",
                 "Env Start address       = 0x01f00000\n",
                 "Current Image Name      = ABCDEFGHIJKLMNOP\nRetain Config           = 0x00\n",
                 "This is the last block of current sector\n",
                 "Flashing firmware image" + "." * 37 + " 33% done" + " " * 22 + "\r",
                 "Waiting for UJT to be up and running. Wait Left in Seconds 239\r",
                 "Waiting for UJT to be up and running. Wait Left in Seconds 00\r",
                 "Firmware Update Successful\n"):
        c.true("debug text", text in r.out, repr(text))
    c.true("initflash got the options", "initflash retain=0 uboot=1 timeout=100000 cc=0x0" in rig.journal())


def block_retries(rig):
    rig.image(blocks=2)
    rig.faults("block2 3 1")
    r = rig.run("-noxml")
    c.eq("exit", r.status, 0)
    c.true("success text", r.out.endswith("\nFirmware Updated Successfully\n"), r.out[-80:])
    c.eq("attempts at block 2", sum(1 for b in blocks(rig) if b.startswith("block off=0x10000 ")), 4)
    flash_blocks_ok(rig, 2 * 65536)


def block_gives_up(rig):
    rig.expected_errors = ["('-noxml',): holvap: Update Failure, Error while updating\nholvap: the controller refused the block at offset 0x8000 4 times\n",
                           f"('-i={rig.work}/firmimg.ujt',): holvap: Update Failure, Error while updating\nholvap: the controller refused the block at offset 0x8000 4 times\n"]
    image = rig.image(blocks=2)
    rig.faults("block1 4 1")
    r = rig.run("-noxml")
    c.eq("exit", r.status, 4)
    c.true("failure text", r.out.endswith("Firmware Update Failed\nFirmware Update Failed\n"), r.out[-80:])
    c.eq("attempts at block 1", sum(1 for b in blocks(rig) if b.startswith("block off=0x8000 ")), 4)
    c.eq("reset", count(rig, "resetcard"), 1)
    c.true("reset waits 5 s", "resetcard timeout=5000 cc=0x0" in rig.journal(), rig.journal()[-3:])
    c.eq("no exit flash", count(rig, "exitflash"), 0)
    rig.faults("block1 4 1", "resetcard 2 0xC0")
    r = rig.run("-i=" + image)
    c.eq("xml exit", r.status, 4)
    c.eq("xml record", r.out, record(4, "1.20"))
    c.eq("reset retried", count(rig, "resetcard"), 1 + 3)


def engine_state_missing(rig):
    # The flash engine cannot keep its state: it says so once, and the
    # flasher names the step that failed.
    rig.expected_errors = [f"('-noxml',): libipmi.so.1: the flash engine's state cannot be written in {rig.flash}\n"
                           "holvap: Update Failure, Error while updating\nholvap: the controller refused the block at offset 0x0 4 times\n"]
    rig.image(blocks=2)
    shutil.rmtree(rig.flash)
    r = rig.run("-noxml")
    c.eq("exit", r.status, 4)
    c.true("failure text", r.out.endswith("Firmware Update Failed\nFirmware Update Failed\n"), r.out[-80:])


def flash_mode_failures(rig):
    rig.expected_errors = ['(): holvap: Update Failure, Error while updating\nholvap: the controller refused flash mode (completion code 0xc1)\n',
                           '(): holvap: Update Failure, Error while updating\nholvap: the controller did not start the update (completion code 0xc1)\n']
    rig.image(blocks=2)
    rig.faults("initflash 1 0xC1")
    r = rig.run()
    c.eq("init flash refused", (r.status, r.out), (4, record(4, "1.20")))
    c.eq("reset after init flash", count(rig, "resetcard"), 1)
    c.eq("no block sent", blocks(rig), [])
    rig.faults("start 1 0xC1")
    r = rig.run()
    c.eq("start refused", (r.status, r.out), (4, record(4, "1.20")))
    c.eq("no reset once the update was asked for", count(rig, "resetcard"), 1)
    c.eq("sessions closed", count(rig, "close"), 2)
    rig.faults("status 3 0xC1")
    r = rig.run()
    c.eq("status refused, then answered", (r.status, r.out), (0, record(0, "1.45")))
    # A refused status answer carries no progress to show.
    rig.faults("status 3 0xC1")
    r = rig.run("-noxml", "-f")
    c.eq("status refused in the console form", r.status, 0)
    c.true("no progress from a refused answer", "Firmware Update Status : \r" not in r.out, repr(r.out[-300:]))


def hardware_incompatible(rig):
    rig.expected_errors = ['(): holvap: The hardware configuration requires a current version of Tovik6 firmware. Firmware update is aborted !\nholvap: the controller refused the image for its hardware (completion code 0xd6)\n']
    rig.image(blocks=2)
    rig.faults("exitflash 1 0xD6")
    r = rig.run()
    c.eq("exit", r.status, 15)
    c.eq("record", r.out, record(15, "1.20"))
    c.eq("reset", count(rig, "resetcard"), 1)
    c.eq("never started", count(rig, "start"), 0)


def version_unchanged(rig):
    rig.expected_errors = ["(): holvap: Update completed, but Revision check failed\nholvap: the controller does not report the image's version after the update\n"]
    rig.set_controller(keep_version=1)
    rig.image(blocks=2)
    r = rig.run()
    c.eq("exit", r.status, 3)
    c.eq("record", r.out, record(3, "1.20"))
    rig.set_controller(keep_version=0)
    rig.set_firmware(1, 0x44, 1)
    r = rig.run("-noxml", "-i=firmimg.ujt")
    c.true("major and minor both checked", r.status == 0 and r.out.endswith("Successfully\n"), r.out[-60:])


def status_timeout(rig):
    rig.expected_errors = ["('-noxml',): holvap: Update Failure, Error while updating\nholvap: the update did not report completion in 180 status polls\n"]
    rig.set_controller(update_polls=1000)
    rig.image(blocks=2)
    r = rig.run("-noxml")
    c.eq("exit when the firmware changed anyway", r.status, 0)
    c.eq("polls", count(rig, "status poll="), 180)
    rig.set_firmware(1, 0x20, 7)
    rig.set_controller(keep_version=1)
    r = rig.run("-noxml")
    c.eq("only the build equal is no update", r.status, 4)
    c.true("failure text", r.out.endswith("Firmware Update Failed\nFirmware Update Failed\n"), r.out[-60:])
    # A controller that does not answer after an update that never reported
    # completion: a failure too, never a success.
    each = Rig()
    try:
        each.set_controller(update_polls=1000)
        each.image(blocks=2)
        each.host_faults("06/01 1 pass", "06/01 3 cc 0xC1")
        r = each.run("-noxml")
        c.eq("no answer after the update", r.status, 4)
    finally:
        each.close()


def bad_erase_block(rig):
    rig.expected_errors = ["(): holvap: Update Failure, Error while updating\nholvap: the controller's erase block size 0x0 is not supported\n",
                           "(): holvap: Update Failure, Error while updating\nholvap: the controller's erase block size 0x1 is not supported\n",
                           "(): holvap: Update Failure, Error while updating\nholvap: the controller's erase block size 0x3 is not supported\n",
                           "(): holvap: Update Failure, Error while updating\nholvap: the controller's erase block size 0x10002 is not supported\n",
                           "(): holvap: Update Failure, Error while updating\nholvap: the controller's erase block size 0x20000 is not supported\n"]
    rig.image(blocks=2)
    # 0x10000 is the largest that works (the default of the other
    # scenarios); the next even size is one too large.
    for erase in (0, 1, 3, 0x10002, 0x20000):
        rig.set_controller(erase_block=erase)
        r = rig.run()
        c.eq(f"erase {erase} exit", r.status, 4)
        c.eq(f"erase {erase} record", r.out, record(4, "1.20"))
    c.eq("resets", count(rig, "resetcard"), 5)
    c.eq("no block sent", blocks(rig), [])


def odd_image_size(rig):
    rig.expected_errors = ["(): holvap: Update Failure, Error while updating\nholvap: the controller's erase block size 0x18000 is not supported\n"]
    rig.set_controller(erase_block=0x18000)
    rig.image(blocks=2)  # 0x20000 bytes is no multiple of 0xC000
    r = rig.run()
    c.eq("exit", r.status, 4)
    c.eq("reset", count(rig, "resetcard"), 1)


def session_search(rig):
    rig.set_controller(sg="sg;")
    # A longer name from finddev.sh: each name written replaces the file's text.
    rig.finddev("sg10")
    rig.image(blocks=2)
    r = rig.run("-vorndebug")
    c.eq("exit", r.status, 0)
    c.true("found text", "established USB Session successfully\n" in r.out)
    tried = [x.split()[1] for x in rig.journal() if x.startswith("session ")]
    # (the library reads only a name of four bytes: "?" for the longer one)
    c.eq("devices tried", tried, ["sg=?"] + [f"sg=sg{chr(x)}" for x in range(0x30, 0x3C)])
    c.eq("scsidev", open(os.path.join(rig.work, "scsidev")).read(), "sg;\n")


def no_session(rig):
    rig.expected_errors = ["('-noxml',): holvap: No Devices Found\nholvap: no IPMI session opens on the controller's USB device (sg0 to sgC tried)\n",
                           "('-noxml',): holvap: No Devices Found\nholvap: the file scsidev cannot be written\n"]
    rig.set_controller(sg="sgZ")
    rig.image(blocks=2)
    r = rig.run("-noxml")
    c.eq("exit", r.status, 9)
    c.true("text", r.out.endswith("Firmware Update Failed\nNo Devices found\n"), r.out[-60:])
    c.eq("attempts", count(rig, "session "), 21)
    c.eq("scsidev", open(os.path.join(rig.work, "scsidev")).read(), "sgC\n")
    # scsidev is never written through a symbolic link.
    victim = os.path.join(rig.tmp, "victim")
    with open(victim, "w") as f:
        f.write("keep")
    os.remove(os.path.join(rig.work, "scsidev"))
    os.symlink(victim, os.path.join(rig.work, "scsidev"))
    rig.finddev("sg3")
    os.remove(os.path.join(rig.work, "finddev.sh"))
    r = rig.run("-noxml")
    c.true("refused", r.status == 9 and "File scsidev could not be opened\n" in r.out, r.out[-80:])
    c.eq("target intact", open(victim).read(), "keep")


def attach_fails(rig):
    rig.expected_errors = ["('-noxml',): holvap: vMedia attach Failed on KCS Interface\nholvap: the controller did not attach its virtual USB device\n"]
    rig.image(blocks=2)
    rig.host_faults("2E/19 3 cc 0xC1")
    r = rig.run("-noxml")
    c.eq("exit", r.status, 10)
    c.true("text", r.out.endswith("Firmware Update Failed\nUnable to Attach Virtual Media"), r.out[-60:])
    c.eq("no session tried", count(rig, "session "), 0)
    rig.host_faults("2E/19 2 cc 0xC1")
    r = rig.run()
    c.eq("third attach succeeds", (r.status, r.out), (0, record(0, "1.45")))


def checks_before_flashing(rig):
    rig.expected_errors = [f"{args}: holvap: {MSG[code]}\n" for args, code in
                           (((), 13), (("-i=missing.ujt",), 6), (("-i=other.ujt",), 14), (("-i=bad.ujt",), 5))]
    rig.image(blocks=2, version="1.20.1")
    cases = [
        ([], 13, record(13, "1.20")),
        (["-i=missing.ujt"], 6, record(6, "1.20")),
        (["-i=other.ujt"], 14, record(14, "1.20")),
        (["-i=bad.ujt"], 5, record(5, "1.20")),
    ]
    rig.image("other.ujt", blocks=2, generation=5)
    data = bytearray(open(os.path.join(rig.work, "firmimg.ujt"), "rb").read())
    data[10] ^= 1
    open(os.path.join(rig.work, "bad.ujt"), "wb").write(data)
    for args, status, want in cases:
        r = rig.run(*args)
        c.eq(f"{args} exit", r.status, status)
        c.eq(f"{args} record", r.out, want)
    c.eq("controller untouched", rig.journal(), [])
    r = rig.run("-f")
    c.eq("equal version with -f is flashed", (r.status, r.out), (0, record(0, "1.20")))
    c.eq("uploaded", rig.uploaded_sha256(), sha256_file(os.path.join(rig.work, "firmimg.ujt")))
    # BCD: running minor 0x09, image minor 10 is newer.
    rig.set_firmware(1, 0x09, 1)
    rig.image(blocks=2, version="1.10.0")
    r = rig.run("-noxml")
    c.true("1.10 is newer than 1.09", r.status == 0 and "Tovik6 Version (current) :\t1.09 BUILD 1" in r.out,
           r.out[:200])


def odd_images(rig):
    """A header that the locator finds, and image paths that are no regular file."""
    rig.expected_errors = [f"{args}: holvap: {MSG[code]}\n" for args, code in
                           ((("-i=relative.ujt",), 5), (("-i=fifo.ujt",), 6), (("-i=dir.ujt",), 6),
                            (("-i=/dev/zero",), 6), (("-noxml", "-f", "-i=fifo.ujt"), 6))]
    located = rig.image("located.ujt", blocks=2, header_offset=0x1000)
    rig.image("relative.ujt", blocks=2, header_offset=0x1000, skip_located=True)
    os.mkfifo(os.path.join(rig.work, "fifo.ujt"))
    os.mkdir(os.path.join(rig.work, "dir.ujt"))
    cases = [
        (["-i=relative.ujt"], 5, record(5, "1.20")),
        (["-i=fifo.ujt"], 6, record(6, "1.20")),
        (["-i=dir.ujt"], 6, record(6, "1.20")),
        (["-i=/dev/zero"], 6, record(6, "1.20")),
    ]
    for args, status, want in cases:
        r = rig.run(*args, timeout=30)
        c.eq(f"{args} exit", r.status, status)
        c.eq(f"{args} record", r.out, want)
    r = rig.run("-noxml", "-f", "-i=fifo.ujt", timeout=30)
    c.eq("-noxml -f FIFO exit", r.status, 6)
    c.eq("controller untouched", rig.journal(), [])
    r = rig.run("-i=located.ujt")
    c.eq("located header flashed", (r.status, r.out), (0, record(0, "1.45")))
    c.eq("uploaded", rig.uploaded_sha256(), sha256_file(located))


def revisions(rig):
    rig.set_firmware(0x81, 0x45, 9)
    rig.image(blocks=1, version="2.3.4")
    r = rig.run("-r")
    c.eq("-r", (r.status, r.out),
         (0, "Flash Firmware Major Revision = 01\nFlash Firmware Minor Revision = 45\n"
             "Flash Build Number            = 9\nData File Firmware Major Revision = 2\n"
             "Data File Firmware Minor Revision = 3\n"))
    rig.host_faults("30/BD 3 cc 0xC1")
    r = rig.run("-r")
    c.eq("-r, feature refused", r.out, "Data File Firmware Major Revision = 2\nData File Firmware Minor Revision = 3\n")
    r = rig.run("-xml")
    from harness import inventory_record
    c.eq("-xml", (r.status, r.out), (0, inventory_record("1.45")))


def loop(rig):
    rig.image(blocks=2)
    proc = rig.start("-tloop", "-noxml")
    deadline = time.monotonic() + 60
    while count(rig, "initflash") < 2 and time.monotonic() < deadline and proc.poll() is None:
        time.sleep(0.1)
    c.true("second attempt started", count(rig, "initflash") >= 2 and proc.poll() is None)
    os.kill(proc.pid, signal.SIGTERM)
    out = proc.communicate(timeout=30)[0].decode()
    c.true("first attempt reported", "\nFirmware Updated Successfully\n" in out, out[-100:])


def planted_links(rig):
    """Links planted in the state folder are never followed: the engine
    neither writes nor reads through them, and the run ends."""
    image = rig.image(blocks=2)
    victims = {}
    for name in ("image.bin", "journal", "faults"):
        victim = os.path.join(rig.tmp, name + ".victim")
        with open(victim, "w") as f:
            f.write("root's own file\n")
        victims[name] = victim
        os.symlink(victim, os.path.join(rig.flash, name))
    r = rig.run("-noxml", "-f", "-i=" + image)
    c.true("the update did not succeed", r.status != 0, str(r.status))
    # The image never reached the engine's store, so the controller cannot
    # report its version.
    rig.expected_errors = ["%r: holvap: Update completed, but Revision check failed\nholvap: the controller does not report the image's version after the update\n"
                           % (("-noxml", "-f", "-i=" + image),)]
    for name, victim in victims.items():
        with open(victim, "rb") as f:
            c.eq(name + " through its link", f.read(), b"root's own file\n")
        c.true(name + " still a link", os.path.islink(os.path.join(rig.flash, name)))


def _no_controller(rig):
    rig.image(blocks=2)
    rig.host_faults("06/01 3 cc 0xC1")


def _bad_image(rig):
    rig.image(blocks=2)
    data = bytearray(open(os.path.join(rig.work, "firmimg.ujt"), "rb").read())
    data[10] ^= 1
    open(os.path.join(rig.work, "firmimg.ujt"), "wb").write(data)


# Every failure an XML record carries: (name, set-up, extra arguments, exit
# status, the record's message and id (None for the device-not-found
# record), the reason named after it, what -noxml ends with).
FAILURES = [
    ("no controller", _no_controller, [], 9, None, None, BANNER),
    # The request record's status word, not only the completion code, says the request failed.
    ("no controller by status", lambda rig: (rig.image(blocks=2), rig.host_faults("06/01 3 bqv 5")), [], 9, None,
     None, BANNER),
    ("no image", lambda rig: None, ["-i=/no/such/firmimg.ujt"], 6, 6, None,
     BANNER + "\nTovik6 Version (current) :\t1.20 BUILD 1\nImage  Version           :\t0.0 BUILD 0\n"),
    ("image not recognized", _bad_image, [], 5, 5, None, "Image  Version           :\t1.45 BUILD 7\n"),
    ("other generation", lambda rig: rig.image(blocks=2, generation=5), [], 14, 14, None, VERSIONS_BEFORE),
    ("not newer", lambda rig: rig.image(blocks=2, version="1.20.1"), [], 13, 13, None,
     "Image  Version           :\t1.20 BUILD 1\n"),
    ("update refused", lambda rig: (rig.image(blocks=2), rig.faults("initflash 1 0xC1")), [], 4, 4,
     "the controller refused flash mode (completion code 0xc1)", "Firmware Update Failed\nFirmware Update Failed\n"),
    ("version not reported", lambda rig: (rig.image(blocks=2), rig.set_controller(keep_version=1)), [], 3, 3,
     "the controller does not report the image's version after the update", "Revision Check Failed\n"),
    ("no session", lambda rig: (rig.image(blocks=2), rig.set_controller(sg="sgZ")), [], 9, 9,
     "no IPMI session opens on the controller's USB device (sg0 to sgC tried)", "No Devices found\n"),
    ("attach refused", lambda rig: (rig.image(blocks=2), rig.host_faults("2E/19 3 cc 0xC1")), [], 10, 10,
     "the controller did not attach its virtual USB device", "Unable to Attach Virtual Media"),
    ("hardware", lambda rig: (rig.image(blocks=2), rig.faults("exitflash 1 0xD6")), [], 15, 15,
     "the controller refused the image for its hardware (completion code 0xd6)",
     "Firmware Update Failed due to hardware incompatibility\n"),
]


def failures_named(rig):
    """Each failure is named on standard error in every form: -noxml and -q,
    which write no record to standard output, and the default one."""
    for name, setup, args, status, code, reason, noxml_end in FAILURES:
        text = MSG[code] if code is not None else "Device Not Found."
        want_err = f"holvap: {text}\n" + (f"holvap: {reason}\n" if reason else "")
        record_out = DEVICE_NOT_FOUND if code is None else record(code, "1.20")
        for form, want_out in ((["-noxml"], None), (["-q"], ""), ([], record_out)):
            each = Rig()
            try:
                setup(each)
                r = each.run(*form, *args)
                c.eq(f"{name} {form} exit", r.status, status)
                c.eq(f"{name} {form} standard error", r.err, want_err)
                if want_out is None:
                    c.true(f"{name} {form} console text", r.out.endswith(noxml_end), repr(r.out[-120:]))
                else:
                    c.eq(f"{name} {form} standard output", r.out, want_out)
            finally:
                each.close()


SCENARIOS = {f.__name__: f for f in (
    success_noxml, success_xml, debug_texts, block_retries, block_gives_up, engine_state_missing, flash_mode_failures,
    hardware_incompatible,
    version_unchanged, status_timeout, bad_erase_block, odd_image_size, session_search, no_session,
    attach_fails, checks_before_flashing, odd_images, revisions, loop, planted_links, failures_named)}

if __name__ == "__main__":
    rig = Rig()
    rig.expected_errors = []
    try:
        SCENARIOS[sys.argv[1]](rig)
        # Each failed attempt names its reason on standard error.
        c.eq("standard error", rig.errors, rig.expected_errors)
    finally:
        rig.close()
    c.finish()
