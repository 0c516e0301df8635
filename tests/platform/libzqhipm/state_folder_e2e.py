#!/usr/bin/env python3
"""The simulated controller's state folder: the default /tmp/qelsim-state is
made private to its user, and one that another user made or could change is
refused with one line and failing calls; a named folder that cannot be made
or written fails the same way; the files inside are opened without following
links, and read without waiting.

The script runs itself in a mount namespace with a /tmp and a /run of its own
(the default folder lies in /tmp); folders it needs that live under /tmp (a
build or a clone there) are bound back in.
"""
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
DEFAULT = "/tmp/qelsim-state"
NOBODY = 65534
REFUSED_ANSWER = "status=0x10ff\n"
PRIVATE = "QELSIM_TEST_PRIVATE_TMP"


def private_tmp():
    """Runs this script again in a mount namespace with an empty /tmp and /run."""
    keep = []
    wanted = {os.path.realpath(p) for p in (BIN, LIB, SRC, os.getcwd(), os.path.dirname(os.path.abspath(__file__)))}
    for real in sorted(wanted, key=len):
        if (real + "/").startswith("/tmp/") and not any((real + "/").startswith(k + "/") for k in keep):
            keep.append(real)
    env = dict(os.environ, **{PRIVATE: "\0".join(keep) or "-"})
    os.execvpe("unshare", ["unshare", "-m", "--propagation", "private", sys.executable,
                           os.path.abspath(__file__), *sys.argv[1:]], env)


def mount_private():
    keep = [k for k in os.environ.pop(PRIVATE).split("\0") if k != "-"]
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", "/run"], check=True)
    for i, path in enumerate(keep):
        os.mkdir("/run/keep%d" % i)
        subprocess.run(["mount", "--bind", path, "/run/keep%d" % i], check=True)
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", "/tmp"], check=True)
    for i, path in enumerate(keep):
        os.makedirs(path, exist_ok=True)
        subprocess.run(["mount", "--move", "/run/keep%d" % i, path], check=True)


def run(program, *args, env=None, timeout=60):
    p = subprocess.run([program, *args], env=env, capture_output=True, text=True, timeout=timeout,
                       stdin=subprocess.DEVNULL)
    return p.returncode, p.stdout, p.stderr


class StateFolder(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(DEFAULT, ignore_errors=True)
        with_default = {k: v for k, v in os.environ.items() if k != "QELSIM_STATE"}
        self.default_env = with_default
        self.tmp = tempfile.mkdtemp(dir="/tmp")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.addCleanup(shutil.rmtree, DEFAULT, ignore_errors=True)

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

    def test_default_folder_is_made_private(self):
        rc, out, err = run(PROBE, "deviceid", env=self.default_env)
        self.assertEqual((rc, err), (0, ""), out)
        st = os.lstat(DEFAULT)
        self.assertTrue(stat.S_ISDIR(st.st_mode))
        self.assertEqual((stat.S_IMODE(st.st_mode), st.st_uid), (0o700, os.geteuid()))
        self.assertTrue(os.path.isfile(os.path.join(DEFAULT, "requests.log")))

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
        for name, kind, mode, owner, reason in cases:
            with self.subTest(name):
                shutil.rmtree(DEFAULT, ignore_errors=True)
                if os.path.lexists(DEFAULT):
                    os.unlink(DEFAULT)
                log_victim = self.victim("log.victim")
                account_victim = self.victim("account.victim")
                if kind == "dir":
                    os.mkdir(DEFAULT)
                    os.chmod(DEFAULT, mode)
                    os.symlink(log_victim, os.path.join(DEFAULT, "requests.log"))
                    os.symlink(account_victim, os.path.join(DEFAULT, "account"))
                    os.chown(DEFAULT, owner, owner)
                elif kind == "link":
                    target = os.path.join(self.tmp, "roots-folder")
                    os.makedirs(target, mode=0o700, exist_ok=True)
                    os.symlink(target, DEFAULT)
                else:
                    with open(DEFAULT, "w"):
                        pass
                rc, out, err = run(PROBE, "deviceid", env=self.default_env)
                if reason is None:
                    self.assertEqual((rc, err), (0, ""), out)
                else:
                    line = "qelsim: the state folder %s %s; refused\n" % (DEFAULT, reason)
                    self.assertEqual((rc, out, err), (1, REFUSED_ANSWER, line))
                    self.assertEqual(run(QELSIM, "seed", "monolithic", env=self.default_env), (1, "", line))
                    if kind == "link":
                        self.assertEqual(os.listdir(os.path.join(self.tmp, "roots-folder")), [])
                self.assertUnchanged(log_victim)
                self.assertUnchanged(account_victim)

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
        cases = [
            (missing, "qelsim: cannot create the state folder %s: No such file or directory\n" % missing),
            (read_only, "qelsim: cannot write to the state folder %s: Read-only file system\n" % read_only),
            (a_file, "qelsim: the state folder %s is not a folder; refused\n" % a_file),
            (os.path.join(self.tmp, "new"), None),
            (linked, None),
        ]
        for folder, line in cases:
            with self.subTest(folder):
                env = dict(self.default_env, QELSIM_STATE=folder)
                rc, out, err = run(PROBE, "deviceid", env=env)
                if line is None:
                    self.assertEqual((rc, err), (0, ""), out)
                    self.assertTrue(os.path.isfile(os.path.join(folder, "requests.log")))
                else:
                    self.assertEqual((rc, out, err), (1, REFUSED_ANSWER, line))
                    self.assertEqual(run(QELSIM, "faults", env=env), (1, "", line))
        self.assertUnchanged(a_file)
        self.assertEqual(os.listdir(read_only), [])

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
