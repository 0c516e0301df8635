"""The file-writer check: which calls it takes for writers, which for
readers, and that its allowed list must stay true."""
import contextlib
import importlib.machinery
import io
import importlib.util
import os
import pathlib
import tempfile
import unittest

SRC = pathlib.Path(os.environ.get("QEL_SRC", pathlib.Path(__file__).resolve().parents[2]))
loader = importlib.machinery.SourceFileLoader("check_file_writers", str(SRC / "scripts" / "check-file-writers"))
spec = importlib.util.spec_from_loader(loader.name, loader)
check = importlib.util.module_from_spec(spec)
loader.exec_module(check)


@contextlib.contextmanager
def tree(files, writers=None):
    """The check pointed at a folder "prog" holding {name: source}."""
    with tempfile.TemporaryDirectory() as root:
        folder = pathlib.Path(root) / "prog"
        folder.mkdir()
        for name, source in files.items():
            (folder / name).write_text(source)
        saved = check.ROOT, check.FOLDERS, check.WRITERS
        check.ROOT, check.FOLDERS = pathlib.Path(root), ["prog"]
        check.WRITERS = list(writers or [])
        try:
            yield
        finally:
            check.ROOT, check.FOLDERS, check.WRITERS = saved


class Calls(unittest.TestCase):
    def found(self, source):
        """The (line, reason) of every writer the check finds in one file."""
        with tree({"a.cpp": source}):
            return [(line, why) for _, line, _, why in check.findings()]

    def test_writers_and_readers(self):
        cases = [
            ('f = std::fopen(p, "w");', [(1, 'mode "w"')]),
            ('f = fopen(p, "ab+");', [(1, 'mode "ab+"')]),
            ('f = fopen(p, "r+");', [(1, 'mode "r+"')]),
            ('f = fopen(p, "rb");', []),
            ('f = fopen(p, mode);', [(1, "mode not given as a literal")]),
            ('f = freopen(p, "a", stdout);', [(1, 'mode "a"')]),
            ("fd = open(p, O_RDONLY | O_NONBLOCK | O_CLOEXEC);", []),
            ("fd = ::open(p, O_WRONLY | O_CLOEXEC);", [(1, "flags O_WRONLY")]),
            ("fd = open(p, O_RDWR);", [(1, "flags O_RDWR")]),
            ("fd = open(p,\n  O_RDONLY | O_CREAT, 0600);", [(1, "flags O_CREAT")]),
            ("fd = open(p, O_RDONLY | O_TRUNC);", [(1, "flags O_TRUNC")]),
            ("fd = open(p, O_RDONLY | O_APPEND);", [(1, "flags O_APPEND")]),
            ("fd = open(p, flags);", [(1, "flags not given as constants")]),
            ("fd = open(p);", [(1, "flags not given as constants")]),
            ("fd = openat(dir, p, O_WRONLY);", [(1, "flags O_WRONLY")]),
            ("fd = openat(dir, p, O_RDONLY);", []),
            ("fd = creat(p, 0600);", [(1, "makes a file")]),
            ("fd = mkstemp(name);", [(1, "makes a file")]),
            ("fd = mkostemp(name, O_CLOEXEC);", [(1, "makes a file")]),
            ("std::ofstream out(p);", [(1, "a file stream")]),
            ("std::fstream io(p);", [(1, "a file stream")]),
            ("std::ifstream in(p);", []),
            # Not calls of the C library: methods, other names, declarations.
            ("fd = io_.open(p, O_RDWR);", []),
            ("fd = io->open(p, O_RDWR);", []),
            ("fd = SysIo::open(p, O_RDWR);", []),
            ("fd = qel::OpenForWriting(p, O_WRONLY, 0600);", []),
            ("fd = reopen(p, O_WRONLY);", []),
            ("virtual int open(const char* path, int flags);", []),
            # Comments, strings and include lines are no calls.
            ("// fopen(p, \"w\");\nint x;", []),
            ("/* open(p, O_WRONLY);\n */ int y;", []),
            ('trace("open(p, O_WRONLY) failed");', []),
            ("#include <fstream>\nint z;", []),
            ("int a;\n\nfd = open(p, O_WRONLY);", [(3, "flags O_WRONLY")]),
        ]
        for source, expected in cases:
            with self.subTest(source=source):
                self.assertEqual(self.found(source), expected)

    @staticmethod
    def main():
        """The check's status and its list of faults."""
        out = io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(io.StringIO()):
            status = check.main()
        text = out.getvalue()
        return status, "" if status == 0 else text

    def test_allowed_writers_must_match_and_stay_true(self):
        source = 'fd = open("/dev/null", O_RDWR);\nfd = open(q, O_WRONLY);\n'
        both = [("prog/a.cpp", 'open("/dev/null", O_RDWR)', "why"), ("prog/a.cpp", "open(q, O_WRONLY)", "why")]
        with tree({"a.cpp": source}, both):
            self.assertEqual(self.main(), (0, ""))
        with tree({"a.cpp": source}, both[:1]):
            self.assertEqual(self.main(), (1, "prog/a.cpp:2: open(q, O_WRONLY) (flags O_WRONLY): "
                                              "open it through common/user_file.h\n"))
        with tree({"a.cpp": source}, both + [("prog/b.cpp", "open(gone, O_WRONLY)", "why")]):
            self.assertEqual(self.main(), (1, 'prog/b.cpp: the allowed writer "open(gone, O_WRONLY)" is gone: '
                                              "drop it from WRITERS\n"))

if __name__ == "__main__":
    unittest.main()
