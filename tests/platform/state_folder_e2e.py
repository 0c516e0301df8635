#!/usr/bin/env python3
"""Every stand-in's state folder under one rule: a default folder another
user made or could change is refused with one line and failing calls (the
simulated controller's /tmp/qelsim-state is made private to its user, the
other defaults hold no state while missing); a named folder that cannot be
made or written fails the same way; the files inside are opened without
following links, and read without waiting. One table over the stand-ins:
the simulated controller (libzqhipm.so.8), the NVMe driver (libvmkmgmt.so,
default ./nvmesim of the working folder), the instrumentation libraries
(/var/lib/zqinst) and the SNMP switches (/var/lib/zqecfl/state).

The script runs itself in a mount namespace with a /tmp, a /run and a
/var/lib of its own (the defaults lie there); folders it needs that live
under /tmp (a build or a clone there) are bound back in.
"""
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

BIN = os.path.abspath(os.environ.get("QEL_BIN", "build/bin"))
LIB = os.path.abspath(os.environ.get("QEL_LIB", "build/lib"))
SRC = os.path.abspath(os.environ.get("QEL_SRC", "."))
PROBE = os.path.join(BIN, "zqhipm_probe")
QELSIM = os.path.join(BIN, "qelsim")
KOVADI = os.path.join(BIN, "kovadi")
NEVRIM_HOST = os.path.join(BIN, "nevrim_host")
PARDIC = os.path.join(BIN, "pardic")
LUMVEK = os.path.join(BIN, "lumvek")
DEFAULT = "/tmp/qelsim-state"
NOBODY = 65534
REFUSED_ANSWER = "status=0x10ff\n"
PRIVATE = "QELSIM_TEST_PRIVATE_TMP"


# The defaults lie in these folders, each private to the script's namespace.
PRIVATE_FOLDERS = ("/tmp", "/var/lib")


def private_tmp():
    """Runs this script again in a mount namespace with an empty /run and
    empty PRIVATE_FOLDERS; the folders it needs under them are kept."""
    keep = []
    wanted = {os.path.realpath(p) for p in (BIN, LIB, SRC, os.getcwd(), os.path.dirname(os.path.abspath(__file__)))}
    for real in sorted(wanted, key=len):
        inside = any((real + "/").startswith(top + "/") for top in PRIVATE_FOLDERS)
        if inside and not any((real + "/").startswith(k + "/") for k in keep):
            keep.append(real)
    # Paths may hold any byte but NUL, which no environment value can.
    env = dict(os.environ, **{PRIVATE: json.dumps(keep)})
    os.execvpe("unshare", ["unshare", "-m", "--propagation", "private", sys.executable,
                           os.path.abspath(__file__), *sys.argv[1:]], env)


def mount_private():
    keep = json.loads(os.environ.pop(PRIVATE))
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", "/run"], check=True)
    for i, path in enumerate(keep):
        os.mkdir("/run/keep%d" % i)
        subprocess.run(["mount", "--bind", path, "/run/keep%d" % i], check=True)
    for top in PRIVATE_FOLDERS:
        subprocess.run(["mount", "-t", "tmpfs", "tmpfs", top], check=True)
    os.chmod("/tmp", 0o1777)
    for i, path in enumerate(keep):
        os.makedirs(path, exist_ok=True)
        subprocess.run(["mount", "--move", "/run/keep%d" % i, path], check=True)


def run(program, *args, env=None, timeout=60, cwd=None):
    p = subprocess.run([program, *args], env=env, capture_output=True, text=True, timeout=timeout,
                       stdin=subprocess.DEVNULL, cwd=cwd)
    return p.returncode, p.stdout, p.stderr


class StandIn:
    """One stand-in's state folder: its setting, its default, the call that
    needs it (run from `work`) with what it answers when refused, and the
    files inside that a planted link must not reach."""
    made = False  # a missing default folder is made
    names_file = False  # the setting names a file in the folder
    after = ""  # what the caller prints on stderr after a refusal line

    def __init__(self, case):
        self.case = case

    def folder_setting(self, folder):
        return os.path.join(folder, "state") if self.names_file else folder

    def default_folder(self):
        return self.default

    def env(self, folder=None):
        env = {k: v for k, v in self.case.default_env.items() if k != self.variable}
        if folder is not None:
            env[self.variable] = self.folder_setting(folder)
        return env

    def call(self, env):
        return run(*self.probe, env=env, cwd=self.case.work)


class Qelsim(StandIn):
    tag, variable, default, made = "qelsim", "QELSIM_STATE", DEFAULT, True
    made_files = ("account",)  # private to the user (the request log keeps the umask)
    probe = (PROBE, "deviceid")
    refused = (1, REFUSED_ANSWER)
    planted = ("requests.log", "account")

    def call(self, env):
        answer = super().call(env)
        if answer[0] == 1:
            # The control program refuses it too, with the same line.
            self.case.assertEqual(run(QELSIM, "seed", "monolithic", env=env), (1, "", answer[2]))
        return answer


class Nvmesim(StandIn):
    tag, variable, default = "nvmesim", "NVMESIM_STATE", "nvmesim"
    made_files = ("requests.log",)  # private to the user
    probe = (NEVRIM_HOST, "discover")
    refused = (0, '{"op":"discover","status":268435455,"count":0,"array":"null","drives":[]}\n')
    planted = ("requests.log", "state.txt")
    missing = (0, '{"op":"discover","status":0,"count":0,"array":"unwritten","drives":[]}\n', "")

    def default_folder(self):
        return os.path.join(self.case.work, self.default)


class Zqinst(StandIn):
    tag, variable, default = "zqinst", "ZQINST_ROOT", "/var/lib/zqinst"
    made_files = ("security.state",)  # private to the user
    probe = (PARDIC, "command=setmasteruserpw", "newpw=new secret")
    refused = (255, "")
    after = "Password setting failed\n"
    planted = ("security.state", "security.state.new", "security.conf")
    missing = (255, "", "Password setting failed\n")  # nowhere to keep it


class Zqecfl(StandIn):
    tag, variable, default, names_file = "zqecfl", "ZQECFL_STATE", "/var/lib/zqecfl", True
    made_files = ("state",)  # private to the user
    probe = (LUMVEK, "command=enablesnmp")
    refused = (1, "Failed to enable Corvane SNMP\n")
    planted = ("state", "state.new")
    missing = (1, "Failed to enable Corvane SNMP\n", "")


STANDINS = (Qelsim, Nvmesim, Zqinst, Zqecfl)


class StateFolder(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(DEFAULT, ignore_errors=True)
        self.tmp = tempfile.mkdtemp(dir="/tmp")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.addCleanup(shutil.rmtree, DEFAULT, ignore_errors=True)
        # The working folder of every call, and a product root whose
        # instrumentation bin folder holds the security library.
        self.work = os.path.join(self.tmp, "work")
        product = os.path.join(self.tmp, "product")
        os.makedirs(os.path.join(product, "35", "bin"))
        os.mkdir(self.work)
        os.symlink(os.path.join(LIB, "libzqsecp32.so"), os.path.join(product, "35", "bin", "libzqsecp32.so"))
        self.default_env = {k: v for k, v in os.environ.items()
                            if k not in {s.variable for s in STANDINS}}
        self.default_env["ZQSUPT_ROOT"] = product

    def victim(self, name, text="root's own file\n"):
        """A file of root's that a planted link names."""
        path = os.path.join(self.tmp, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o600)
        return path

    def assertUnchanged(self, path, text="root's own file\n"):
        with open(path) as f:
            self.assertEqual(f.read(), text)
        self.assertEqual(os.stat(path).st_nlink, 1)

    def remove(self, path):
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        elif os.path.lexists(path):
            os.unlink(path)

    def test_default_folder_is_made_private_or_holds_no_state(self):
        for standin in (s(self) for s in STANDINS):
            with self.subTest(standin.tag):
                folder = standin.default_folder()
                self.remove(folder)
                answer = standin.call(standin.env())
                if standin.made:
                    self.assertEqual((answer[0], answer[2]), (0, ""), answer[1])
                    st = os.lstat(folder)
                    self.assertTrue(stat.S_ISDIR(st.st_mode))
                    self.assertEqual((stat.S_IMODE(st.st_mode), st.st_uid), (0o700, os.geteuid()))
                    self.assertTrue(os.path.isfile(os.path.join(folder, "requests.log")))
                else:
                    self.assertEqual(answer, standin.missing)
                    self.assertFalse(os.path.lexists(folder))

    def test_default_folder_others_could_change_is_refused(self):
        cases = [
            # (name, how the folder is made, mode or None, owner, reason or None when it is used)
            ("0700", "dir", 0o700, 0, None),
            ("0755: others read only", "dir", 0o755, 0, None),
            ("0750", "dir", 0o750, 0, None),
            ("group may write", "dir", 0o770, 0, "is open to other users"),
            ("others may write", "dir", 0o703, 0, "is open to other users"),
            ("sticky and open", "dir", 0o1777, 0, "is open to other users"),
            ("another user's", "dir", 0o700, NOBODY, "belongs to another user"),
            ("another user's, open", "dir", 0o777, NOBODY, "belongs to another user"),
            ("a link to root's folder", "link", None, 0, "is a link"),
            ("a file", "file", None, 0, "is not a folder"),
        ]
        for standin in (s(self) for s in STANDINS):
            folder = standin.default_folder()
            os.makedirs(os.path.dirname(folder), exist_ok=True)
            for name, kind, mode, owner, reason in cases:
                with self.subTest(standin=standin.tag, folder=name):
                    self.remove(folder)
                    victims = {n: self.victim(n + ".victim") for n in standin.planted}
                    target = os.path.join(self.tmp, "roots-folder")
                    if kind == "dir":
                        os.mkdir(folder)
                        os.chmod(folder, mode)
                        for n, victim in victims.items():
                            os.symlink(victim, os.path.join(folder, n))
                        os.chown(folder, owner, owner)
                    elif kind == "link":
                        os.makedirs(target, mode=0o700, exist_ok=True)
                        os.symlink(target, folder)
                    else:
                        with open(folder, "w"):
                            pass
                    rc, out, err = standin.call(standin.env())
                    if reason is None:
                        self.assertEqual((rc, err), (0, ""), out)
                    else:
                        line = "%s: the state folder %s %s; refused\n" % (standin.tag, standin.default, reason)
                        self.assertEqual((rc, out, err), standin.refused + (line + standin.after,))
                        if kind == "link":
                            self.assertEqual(os.listdir(target), [])
                    for victim in victims.values():
                        self.assertUnchanged(victim)
            self.remove(folder)

    def test_named_folder_that_cannot_be_made_or_written(self):
        read_only = os.path.join(self.tmp, "read-only")
        os.mkdir(read_only, 0o700)
        subprocess.run(["mount", "--bind", read_only, read_only], check=True)
        self.addCleanup(subprocess.run, ["umount", read_only])
        subprocess.run(["mount", "-o", "remount,bind,ro", read_only], check=True)
        a_file = self.victim("a-file")
        missing = os.path.join(self.tmp, "gone", "state")
        linked = os.path.join(self.tmp, "linked")
        os.mkdir(os.path.join(self.tmp, "real"), 0o700)
        os.symlink(os.path.join(self.tmp, "real"), linked)
        open_folder = os.path.join(self.tmp, "open")
        os.mkdir(open_folder)
        os.chmod(open_folder, 0o777)
        for standin in (s(self) for s in STANDINS):
            new = os.path.join(self.tmp, "new-" + standin.tag)
            if not standin.made:
                os.mkdir(new, 0o700)
            cases = [
                (missing, ("cannot create the state folder %s: No such file or directory" if standin.made else
                           "cannot use the state folder %s: No such file or directory") % missing),
                (read_only, "cannot write to the state folder %s: Read-only file system" % read_only),
                (a_file, "the state folder %s is not a folder; refused" % a_file),
                (new, None),
                (linked, None),
                # The user named it: others may write to it.
                (open_folder, None),
            ]
            for folder, reason in cases:
                with self.subTest(standin=standin.tag, folder=folder):
                    rc, out, err = standin.call(standin.env(folder))
                    if reason is None:
                        self.assertEqual((rc, err), (0, ""), out)
                        for name in standin.made_files if folder == new else ():
                            mode = os.lstat(os.path.join(folder, name)).st_mode
                            self.assertEqual((stat.S_ISREG(mode), stat.S_IMODE(mode)), (True, 0o600), name)
                    else:
                        line = "%s: %s\n" % (standin.tag, reason)
                        self.assertEqual((rc, out, err), standin.refused + (line + standin.after,))
        self.assertUnchanged(a_file)
        self.assertEqual(os.listdir(read_only), [])
        self.assertFalse(os.path.exists(os.path.dirname(missing)))

    def test_a_refused_folder_fails_a_whole_kovadi_run_with_one_line(self):
        os.mkdir(DEFAULT, 0o700)
        os.chown(DEFAULT, NOBODY, NOBODY)
        missing = os.path.join(self.tmp, "no such folder", "state")
        cases = [
            (self.default_env, "qelsim: the state folder %s belongs to another user; refused\n" % DEFAULT),
            (dict(self.default_env, QELSIM_STATE=missing),
             "qelsim: cannot create the state folder %s: No such file or directory\n" % missing),
        ]
        for env, line in cases:
            with self.subTest(line):
                rc, out, err = run(KOVADI, "getsysinfo", env=env, timeout=120)
                self.assertNotEqual(rc, 0, out)
                self.assertEqual(err, line)
                self.assertEqual(os.listdir(DEFAULT), [])
        self.assertFalse(os.path.exists(os.path.dirname(missing)))

    def test_files_inside_are_not_followed_and_never_waited_for(self):
        folder = os.path.join(self.tmp, "state")
        env = dict(self.default_env, QELSIM_STATE=folder)
        self.assertEqual(run(QELSIM, "seed", "monolithic", env=env)[0], 0)
        for name in ("requests.log", "account", "faults"):
            if os.path.lexists(os.path.join(folder, name)):
                os.unlink(os.path.join(folder, name))
        victims = {name: self.victim(name + ".victim") for name in ("requests.log", "account", "record")}
        os.symlink(victims["requests.log"], os.path.join(folder, "requests.log"))
        os.symlink(victims["account"], os.path.join(folder, "account"))
        os.symlink(victims["record"], os.path.join(folder, "store", "sensor.99"))
        os.unlink(os.path.join(folder, ".lock"))
        lock_target = os.path.join(self.tmp, "lock.victim")
        os.symlink(lock_target, os.path.join(folder, ".lock"))
        os.mkfifo(os.path.join(folder, "faults"))
        rc, out, err = run(PROBE, "deviceid", env=env, timeout=30)
        self.assertEqual((rc, err), (0, ""), out)
        self.assertEqual(run(QELSIM, "show", "sensor.99", env=env, timeout=30)[0], 1)
        self.assertEqual(run(QELSIM, "set", "sensor.99", "01 02", env=env, timeout=30)[0], 0)
        self.assertFalse(os.path.islink(os.path.join(folder, "store", "sensor.99")))
        for name, path in victims.items():
            with self.subTest(name):
                self.assertUnchanged(path)
        self.assertFalse(os.path.lexists(lock_target))


if __name__ == "__main__":
    if os.geteuid() != 0:
        print("skipped: needs root (mount namespaces, chown)")
        sys.exit(0)
    if PRIVATE not in os.environ:
        private_tmp()
    mount_private()
    unittest.main()
