"""Runs holvap end to end in a temporary directory: its own copy of the
program with a private lib/ beside it (so a test decides which libraries
the loader finds), the flash engine's state directory, a finddev.sh
fixture, a recording modprobe stub and firmware images from fwimage.py."""
import hashlib
import os
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fwimage  # noqa: E402,F401


BIN = os.environ["QEL_BIN"]
LIB = os.environ["QEL_LIB"]
SPEEDUP = "+0 x100"
# The dynamic loader expands $LIB to the program's own library folder, so a
# 32-bit program gets the 32-bit libfaketime where both are installed.
FAKETIME_LIB = "/usr/$LIB/faketime/libfaketime.so.1"


class Run:
    def __init__(self, status, out, err):
        self.status = status
        # Bytes as written: carriage returns stay carriage returns.
        self.out = out.decode("utf-8", "replace")
        self.err = err.decode("utf-8", "replace")


class Rig:
    def __init__(self, host_library=True, sg="sg3"):
        self.tmp = tempfile.mkdtemp(prefix="holvap-")
        self.root = os.path.join(self.tmp, "root")
        self.work = os.path.join(self.tmp, "work")
        self.state = os.path.join(self.tmp, "state")
        self.flash = os.path.join(self.state, "flash")
        self.stubs = os.path.join(self.tmp, "stubs")
        for d in (os.path.join(self.root, "bin"), os.path.join(self.root, "lib"), self.work, self.flash,
                  self.stubs):
            os.makedirs(d)
        self.program = os.path.join(self.root, "bin", "holvap")
        shutil.copy2(os.path.join(BIN, "holvap"), self.program)
        self.link_library("libipmi.so.1")
        if host_library:
            self.link_library("libzqhipm.so.8")
        self.script(os.path.join(self.stubs, "modprobe"),
                    f'echo "modprobe $*" >> "{self.tmp}/programs.log"\n')
        self.finddev(sg)
        self.controller = {}
        self.errors = []  # anything a run wrote to standard error (sanitizer reports included)
        self.set_firmware(1, 0x20, 1)
        self.set_feature(3, 6)

    def link_library(self, name, target=None):
        os.symlink(target or os.path.join(LIB, name), os.path.join(self.root, "lib", name))

    @staticmethod
    def script(path, body, mode=0o755):
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body)
        os.chmod(path, mode)

    def finddev(self, name):
        """finddev.sh leaves the device name in the file it is given."""
        self.script(os.path.join(self.work, "finddev.sh"),
                    f'echo "finddev.sh $*" >> "{self.tmp}/programs.log"\nprintf "{name}\\n" > "$2"\n')

    def set_controller(self, **values):
        self.controller.update(values)
        with open(os.path.join(self.flash, "controller"), "w") as f:
            for k, v in self.controller.items():
                f.write(f"{k}={v}\n")

    def store(self, key, data):
        """A record of the host-library stand-in's store."""
        os.makedirs(os.path.join(self.state, "store"), exist_ok=True)
        with open(os.path.join(self.state, "store", key), "wb") as f:
            f.write(bytes(data))

    def set_firmware(self, rev1, rev2, build):
        """The running firmware, as Get Device ID answers it."""
        self.store("device.id", [0x20, 0x01, rev1, rev2, 0x02, 0xBF, 0xA2, 0x02, 0x00, 0x00, 0x01, 0x00,
                                 build, 0x00, 0x00])

    def set_feature(self, model, generation):
        self.store("flasher.feature", [0, 0, 0, 0, model, generation])

    def host_faults(self, *lines):
        """Fault script of the host-library stand-in."""
        with open(os.path.join(self.state, "faults"), "w") as f:
            f.write("".join(line + "\n" for line in lines))

    def faults(self, *lines):
        """Fault script of the flash engine."""
        with open(os.path.join(self.flash, "faults"), "w") as f:
            f.write("".join(line + "\n" for line in lines))

    def image(self, name="firmimg.ujt", **kwargs):
        data = fwimage.make_image(**kwargs)
        path = os.path.join(self.work, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def journal(self):
        try:
            with open(os.path.join(self.flash, "journal")) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def programs(self):
        try:
            with open(os.path.join(self.tmp, "programs.log")) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def uploaded_sha256(self):
        with open(os.path.join(self.flash, "image.bin"), "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()

    def env(self):
        """The program runs with time sped up by libfaketime, preloaded
        directly so that the program's own pid can be signalled."""
        env = dict(os.environ)
        env["QELSIM_STATE"] = self.state
        env["PATH"] = self.stubs + ":" + env.get("PATH", "/usr/bin:/bin")
        env["LD_PRELOAD"] = FAKETIME_LIB
        env["FAKETIME"] = SPEEDUP
        env["FAKETIME_DONT_RESET"] = "1"
        return env

    def start(self, *args, stdin=subprocess.DEVNULL):
        return subprocess.Popen([self.program, *args], cwd=self.work, env=self.env(), stdin=stdin,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def run(self, *args, stdin=subprocess.DEVNULL, timeout=90):
        proc = self.start(*args, stdin=stdin)
        try:
            out, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()
            raise
        run = Run(proc.returncode, out, err)
        if run.err:
            self.errors.append(f"{args}: {run.err[:2000]}")
        return run

    def close(self):
        shutil.rmtree(self.tmp, ignore_errors=True)


def sha256_file(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Checks:
    def __init__(self):
        self.failures = []

    def eq(self, name, got, want):
        if got != want:
            self.failures.append(f"{name}:\n  got  {got!r}\n  want {want!r}")

    def true(self, name, cond, detail=""):
        if not cond:
            self.failures.append(f"{name} {detail}")

    def finish(self):
        for f in self.failures:
            print("FAIL", f)
        sys.exit(1 if self.failures else 0)


def execution_record(result, code, text, version):
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<SVMExecution lang=\"en\">\n"
            "<Device componentID=\"15051\" display=\"Tovik\">\n"
            f"\t<Application componentType=\"FRMW\" version=\"{version}\" display=\"Tovik\">\n"
            "<Package version=\"4.01\"/>\n"
            f"\t<SPStatus result=\"{result}\">\n"
            f"\t<Message id=\"{code}\">{text}</Message>\n"
            "</SPStatus>\n"
            "</Application>\n"
            "</Device>\n"
            "<RebootRequired>0</RebootRequired>\n"
            "</SVMExecution>\n")


def inventory_record(version):
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<SVMInventory lang=\"en\">\n"
            "<Device componentID=\"15051\" display=\"Tovik\">\n"
            f"\t<Application componentType=\"FRMW\" version=\"{version}\" display=\"Tovik\"/>\n"
            "\t</Device>\n"
            "</SVMInventory>\n")


DEVICE_NOT_FOUND = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<SVMInventory lang=\"en\">\n"
                    "\t<SPStatus result=\"false\">\n"
                    "\t\t<Message>Device Not Found.</Message>\n"
                    "\t</SPStatus>\n"
                    "</SVMInventory>\n")
