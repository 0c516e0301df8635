"""The libfaketime object for the programs under test: the one of this
machine's word size (a foreign-architecture copy may be installed beside it)."""
import glob
import sys


def native_faketime(name="libfaketime.so.1"):
    """Path of the native libfaketime library `name`, or "" when none is installed."""
    want = 2 if sys.maxsize > 2 ** 32 else 1  # ELF class byte
    for path in sorted(glob.glob(f"/usr/lib/*/faketime/{name}")) + sorted(glob.glob(f"/usr/lib/faketime/{name}")):
        with open(path, "rb") as f:
            head = f.read(5)
        if head[:4] == b"\x7fELF" and head[4] == want:
            return path
    return ""
