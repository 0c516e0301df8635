"""The support library's INI engine, driven through lumvek inisetdata and
checked with configparser: layout kept, atomic rewrite, mode and owner kept,
original intact on failure, structure-breaking text refused."""

import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cfgtest import BIN, RootCase, read_ini  # noqa: E402

# Runs a copy of a program as nobody.
AS_NOBODY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "as-nobody")
ORIGINAL = "; settings\n[A]\nk1=v1\n# note\nk2 = v2\n\n[B]\nx=1\n"


class IniEngine(RootCase):
    def setUp(self):
        super().setUp()
        self.ini = self.path("test.ini")
        self.write(self.ini, ORIGINAL, 0o640)
        os.chown(self.ini, 1234, 2345)

    def leftovers(self):
        """Temporary files of a rewrite left beside the file."""
        return [f for f in os.listdir(self.root) if f.startswith(".") or ".tmp" in f]

    def set(self, *args, **kw):
        return self.lumvek("command=inisetdata", "pathfname=" + self.ini, *args, **kw)

    def test_changes_read_back_with_configparser(self):
        steps = [
            (("section=A", "key=k3", "value=three"), {"A": {"k1": "v1", "k2": "v2", "k3": "three"}, "B": {"x": "1"}}),
            (("section=A", "key=k1", "value=one"), {"A": {"k1": "one", "k2": "v2", "k3": "three"}, "B": {"x": "1"}}),
            (("section=C", "key=y", "value=a b=c"), {"A": {"k1": "one", "k2": "v2", "k3": "three"}, "B": {"x": "1"},
                                                     "C": {"y": "a b=c"}}),
            (("section=A", "key=k2", "remove=TRUE"), {"A": {"k1": "one", "k3": "three"}, "B": {"x": "1"},
                                                      "C": {"y": "a b=c"}}),
            (("section=B", "remove=TRUE"), {"A": {"k1": "one", "k3": "three"}, "C": {"y": "a b=c"}}),
        ]
        for args, expected in steps:
            with self.subTest(args=args):
                self.assertRc(self.set(*args), 0)
                self.assertEqual(read_ini(self.ini), expected)
        text = self.read(self.ini)
        # Comments survive, new keys go after the section's last key.
        self.assertTrue(text.startswith("; settings\n[A]\nk1=one\n# note\nk3=three\n"), text)
        st = os.stat(self.ini)
        self.assertEqual((st.st_mode & 0o7777, st.st_uid, st.st_gid), (0o640, 1234, 2345))
        self.assertEqual(self.leftovers(), [])

    def test_injected_write_failure_leaves_file_identical(self):
        before = open(self.ini, "rb").read()
        for key in ("k3", "*"):
            with self.subTest(key=key):
                r = self.set("section=A", "key=k3", "value=z", env={"ZQSUPT_INI_FAIL_KEY": key})
                self.assertRc(r, 11)
                self.assertIn("Add/Update INI entry operation failed, status (11)", r.err)
                self.assertEqual(open(self.ini, "rb").read(), before)
                self.assertEqual(os.stat(self.ini).st_mode & 0o7777, 0o640)
                self.assertEqual(self.leftovers(), [])

    def test_text_that_would_break_the_file_is_refused(self):
        before = self.read(self.ini)
        for args in (("section=A", "key=k", "value=a\n[evil]\nx=1"), ("section=A]", "key=k", "value=1"),
                     ("section=A", "key=k=j", "value=1"), ("section=A", "key=[k", "value=1")):
            with self.subTest(args=args):
                self.assertRc(self.set(*args), 11)
                self.assertEqual(self.read(self.ini), before)

    def test_symlink_target_is_rewritten(self):
        link = self.path("link.ini")
        os.symlink(self.ini, link)
        self.assertRc(self.lumvek("command=inisetdata", "pathfname=" + link, "section=B", "key=x", "value=2"), 0)
        self.assertTrue(os.path.islink(link))
        self.assertEqual(read_ini(self.ini)["B"], {"x": "2"})

    def test_new_file_is_private(self):
        new = self.path("new.ini")
        self.assertRc(self.lumvek("command=inisetdata", "pathfname=" + new, "section=S", "key=k", "value=v"), 0)
        self.assertEqual(os.stat(new).st_mode & 0o777, 0o600)
        self.assertEqual(read_ini(new), {"S": {"k": "v"}})

    def test_unreadable_file_is_insufficient_rights(self):
        if not shutil.which("setpriv") or os.getuid() != 0:
            self.skipTest("needs root and setpriv")
        # Only the file's mode keeps nobody out, not its folder.
        os.chmod(self.root, 0o711)
        os.chmod(self.ini, 0o600)
        proc = subprocess.run([AS_NOBODY, os.path.join(BIN, "lumvek"), "command=inicopydata", "srcpfname=" + self.ini,
                               "dstpfname=" + self.path("copy.ini")],
                              capture_output=True, text=True, env=self.env)
        self.assertEqual(proc.returncode, 270 & 0xFF, proc.stderr)
        self.assertIn("status (270)", proc.stderr)

if __name__ == "__main__":
    unittest.main()
