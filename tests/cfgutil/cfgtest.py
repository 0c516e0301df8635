"""Helpers for the end-to-end tests of lumvek and pardic: a fresh product
root for the support library stand-in, runs of the built programs, and INI
files read back with Python's configparser (an independent INI reader)."""

import configparser
import os
import shutil
import subprocess
import tempfile
import unittest

BIN = os.environ.get("QEL_BIN", "build/bin")


def read_ini(path):
    """The file as {section: {key: value}}; strict mode fails on duplicates."""
    cp = configparser.ConfigParser(interpolation=None, strict=True, delimiters=("=",),
                                   comment_prefixes=("#", ";"), default_section="\x00none")
    cp.optionxform = str
    with open(path, encoding="utf-8") as f:
        cp.read_file(f)
    return {s: dict(cp.items(s)) for s in cp.sections()}


class Result:
    def __init__(self, proc):
        self.rc = proc.returncode
        self.out = proc.stdout
        self.err = proc.stderr

    def __repr__(self):
        return f"rc={self.rc}\nstdout:\n{self.out}\nstderr:\n{self.err}"


class RootCase(unittest.TestCase):
    """Each test gets its own product root with the service's folders."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="cfgutil-")
        for d in ("34/ini", "34/log", "35/ini", "35/bin", "44/bin"):
            os.makedirs(os.path.join(self.root, d))
        self.env = dict(os.environ, ZQSUPT_ROOT=self.root,
                        ZQECFL_STATE=os.path.join(self.root, "ecfl.state"))

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def ini34(self, name):
        return self.path("34", "ini", name)

    def long_path(self, length, name):
        """A path of exactly length characters under the root, ending with
        "/" name; its folders are made."""
        path = self.root
        left = length - len(path) - 1 - len(name)
        while left > 0:
            take = min(left - 1, 200)
            if left - (take + 1) == 1:
                take -= 1
            path += "/" + "d" * take
            left -= take + 1
        os.makedirs(path, exist_ok=True)
        path += "/" + name
        assert len(path) == length
        return path

    def write(self, path, text, mode=None):
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        if mode is not None:
            os.chmod(path, mode)

    def read(self, path):
        with open(path, encoding="utf-8") as f:
            return f.read()

    def run_prog(self, prog, *args, env=None, **kw):
        e = dict(self.env)
        if env:
            e.update(env)
        proc = subprocess.run([os.path.join(BIN, prog), *args], capture_output=True, text=True,
                              env=e, timeout=60, cwd=self.root, **kw)
        return Result(proc)

    def lumvek(self, *args, **kw):
        return self.run_prog("lumvek", *args, **kw)

    def pardic(self, *args, **kw):
        return self.run_prog("pardic", *args, **kw)

    def assertRc(self, result, rc):
        self.assertEqual(result.rc, rc, repr(result))
