"""holvap's command line, modes and runs without a reachable controller."""
import os

from harness import DEVICE_NOT_FOUND, Checks, Rig, inventory_record

c = Checks()
rig = Rig(host_library=False)
try:
    help_text = rig.run("-h").out
    c.true("help starts with a rule", help_text.startswith("\n" + "-" * 87 + "\n"))

    for args, first in ((["-xml", "-noxml"], "Error: Duplicate XML Option\n"),
                        (["-noxml", "-xml"], "Error: Duplicate XML Option\n"),
                        (["-f", "-force"], "Error: Duplicate Force Update Option\n"),
                        (["-input"], ""),
                        (["-i=" + "x" * 512], "")):
        r = rig.run(*args)
        c.eq(f"{args[0][:12]} exit", r.status, 12)
        c.eq(f"{args[0][:12]} text", r.out, first + "Error: Invalid Command Line Options\n" + help_text)

    bad = "/nonexistent/dir/run.log"
    r = rig.run("-noxml", "-l=" + bad)
    c.eq("bad log path", (r.status, r.out), (11, f'Error: Unable to create a log file "{bad}"\n'))

    # The log file is never created through a symbolic link.
    victim = os.path.join(rig.tmp, "victim")
    with open(victim, "w") as f:
        f.write("keep")
    os.symlink(victim, os.path.join(rig.work, "link.log"))
    r = rig.run("-version", "-l=link.log")
    c.eq("log symlink refused", r.status, 11)
    c.eq("symlink target intact", open(victim).read(), "keep")

    r = rig.run("-h", "-version", "-advhelp")
    c.eq("help wins", (r.status, r.out), (0, help_text))
    r = rig.run("-advhelp", "-version")
    c.true("advanced help wins", r.status == 0 and "-upuboot" in r.out and "Version of" not in r.out)
    r = rig.run("-version", "-l=v.log")
    c.eq("version", (r.status, r.out), (0, "\nVersion of Flasher Program is 4.6\n"))
    c.eq("version in log", open(os.path.join(rig.work, "v.log")).read(), r.out)
    c.eq("a new log is private", oct(os.stat(os.path.join(rig.work, "v.log")).st_mode & 0o777), oct(0o600))
    r = rig.run("-h", "-l=h.log")
    log = open(os.path.join(rig.work, "h.log")).read()
    c.true("log copy of help", "    Option                |" in log and "    -i=argument           |" in log
           and "Option 1" not in log and "-i, -input=argument" in r.out, log)

    # No host library and no helper directory: the controller is unreachable.
    rig.image()
    r = rig.run("-xml")
    c.eq("-xml, silent controller, good image", (r.status, r.out), (0, DEVICE_NOT_FOUND))
    r = rig.run("-xml", "-i=missing.ujt")
    c.eq("-xml, silent controller, no image", (r.status, r.out), (0, inventory_record("")))
    r = rig.run()
    c.eq("flash, silent controller", (r.status, r.out), (9, DEVICE_NOT_FOUND))
    r = rig.run("-q", "-l=q.log")
    c.eq("-q with a log", (r.status, r.out), (9, ""))
    c.eq("-q log gets the record", open(os.path.join(rig.work, "q.log")).read(), DEVICE_NOT_FOUND)
    r = rig.run("-q")
    c.eq("-q without a log", (r.status, r.out), (9, ""))
    r = rig.run("-noxml", "-sysid=12")
    c.eq("-noxml, silent controller", (r.status, r.out),
         (9, "Tovik6 Firmware Upgrade Utility\n\nChecking Firmware Version\n"))
    c.eq("no script ran", rig.programs(), [])
    # Each form names the missing controller on standard error, -q included.
    c.eq("standard error", rig.errors,
         [f"{args}: holvap: Device Not Found.\n" for args in
          (("-xml",), (), ("-q", "-l=q.log"), ("-q",), ("-noxml", "-sysid=12"))])
finally:
    rig.close()
c.finish()
