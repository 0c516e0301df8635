"""How holvap finds the host IPMI library: by name, else installed from the
helper directory "quib" and removed again at the end of the run."""
import os

from harness import DEVICE_NOT_FOUND, LIB, Checks, Rig, execution_record, inventory_record

c = Checks()


def helper(rig, status=0, copies=True, mode=0o755):
    quib = os.path.join(rig.work, "quib")
    os.makedirs(quib, exist_ok=True)
    target = os.path.join(rig.root, "lib", "libzqhipm.so.8")
    source = os.path.join(LIB, "libzqhipm.so.8")
    install = f'ln -sf "{source}" "{target}"\n' if copies else ""
    rig.script(os.path.join(quib, "fennixinstall.sh"),
               f'echo "$1 $PWD" >> "{rig.tmp}/install.log"\n'
               f'case "$1" in\n  install) {install.strip() or ":"}; exit {status};;\n'
               f'  uninstall) rm -f "{target}";;\nesac\n', mode)
    return quib


def installs(rig):
    try:
        with open(os.path.join(rig.tmp, "install.log")) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def scenario(name, build):
    rig = Rig(host_library=False)
    rig.expected_errors = []
    try:
        build(rig)
        c.eq(f"{name}: standard error", rig.errors, rig.expected_errors)
    except Exception as e:  # report and go on with the next scenario
        c.true(name, False, repr(e))
    finally:
        rig.close()


def installed_for_the_run(rig):
    quib = helper(rig)
    rig.image(blocks=2)
    r = rig.run()
    c.eq("flash after install", (r.status, r.out), (0, execution_record("true", 0, "Update Successful", "1.45")))
    c.eq("install, then uninstall at the end", installs(rig), [f"install {quib}", f"uninstall {quib}"])
    c.true("library removed", not os.path.lexists(os.path.join(rig.root, "lib", "libzqhipm.so.8")))
    c.eq("scsidev stayed in the working directory", os.path.exists(os.path.join(rig.work, "scsidev")), True)


def working_folder(rig, length):
    """Moves the rig's working folder to a path of exactly length characters."""
    deep = rig.work + "/" + "d" * (length - len(rig.work) - 1)
    os.makedirs(deep)
    for name in os.listdir(rig.work):
        if name != os.path.basename(deep):
            os.rename(os.path.join(rig.work, name), os.path.join(deep, name))
    rig.work = deep


def installed_from_a_long_working_folder(rig):
    # The helper directory is found from a working folder of 255 characters;
    # from one of 256 it cannot be, and the library is not installed.
    for length, status, out in ((255, 0, execution_record("true", 0, "Update Successful", "1.45")),
                                (256, 0, DEVICE_NOT_FOUND)):
        each = Rig(host_library=False) if length != 255 else rig
        try:
            working_folder(each, length)
            quib = helper(each)
            each.image(blocks=2)
            r = each.run("-xml" if length != 255 else "-f")
            c.eq(f"{length}: result", (r.status, r.out), (status, out))
            c.eq(f"{length}: installs", installs(each), [f"install {quib}", f"uninstall {quib}"] if length == 255 else [])
        finally:
            if each is not rig:
                each.close()


def install_without_library(rig):
    quib = helper(rig, copies=False)
    rig.image(blocks=1)
    r = rig.run("-xml")
    c.eq("-xml", (r.status, r.out), (0, DEVICE_NOT_FOUND))
    rig.expected_errors = ["('-xml',): holvap: Device Not Found.\n"]
    c.eq("uninstall at once, per request", installs(rig), [f"install {quib}", f"uninstall {quib}"] * 6)


def install_fails(rig):
    quib = helper(rig, status=3, copies=False)
    rig.image(blocks=1)
    r = rig.run("-xml", "-i=missing.ujt")
    c.eq("-xml", (r.status, r.out), (0, inventory_record("")))
    c.eq("no uninstall", installs(rig), [f"install {quib}"] * 6)


def no_helper_directory(rig):
    rig.image(blocks=1)
    r = rig.run("-noxml")
    c.eq("unreachable", (r.status, r.err), (9, "holvap: Device Not Found.\n"))
    rig.expected_errors = ["('-noxml',): holvap: Device Not Found.\n"]
    c.eq("nothing ran", installs(rig) + rig.programs(), [])


def unsafe_script_refused(rig):
    """A script others could have changed never runs: group or others may
    write to it, or another user owns it."""
    rig.image(blocks=1)
    for mode, owner in ((0o777, 0), (0o775, 0), (0o757, 0), (0o755, 65534)):
        quib = helper(rig, mode=mode)
        os.chown(os.path.join(quib, "fennixinstall.sh"), owner, owner)
        r = rig.run("-xml")
        c.eq(f"-xml {mode:o} {owner}", (r.status, r.out), (0, DEVICE_NOT_FOUND))
        c.eq(f"never ran {mode:o} {owner}", installs(rig), [])
    rig.expected_errors = ["('-xml',): holvap: Device Not Found.\n"] * 4


def library_without_slave_address(rig):
    rig.link_library("libzqhipm.so.8", os.path.join(LIB, "libholvap_noslave_zqhipm.so"))
    rig.image(blocks=1)
    r = rig.run("-r")
    c.eq("-r shows only the image", (r.status, r.out),
         (0, "Data File Firmware Major Revision = 1\nData File Firmware Minor Revision = 45\n"))
    c.true("no request sent", not os.path.exists(os.path.join(rig.state, "noslave-called")))


for f in (installed_for_the_run, installed_from_a_long_working_folder, install_without_library, install_fails, no_helper_directory,
          unsafe_script_refused, library_without_slave_address):
    scenario(f.__name__, f)
c.finish()
