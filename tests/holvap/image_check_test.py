"""CRC-32 and image checks of holvap against images built by fwimage.py."""
import os
import random
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fwimage  # noqa: E402

TOOL = os.path.join(os.environ["QEL_BIN"], "holvap_image_tool")
failures = []


def run(*args):
    return subprocess.run([TOOL, *args], check=True, capture_output=True, text=True).stdout.split()


def check(name, got, want):
    if got != want:
        failures.append(f"{name}: got {got}, want {want}")


with tempfile.TemporaryDirectory() as tmp:
    def write(name, data):
        path = os.path.join(tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    # CRC-32 against zlib: the check value and random files of awkward sizes.
    check("crc 123456789", run("crc", write("nine", b"123456789")), ["cbf43926"])
    check("crc empty", run("crc", write("empty", b"")), ["00000000"])
    r = random.Random(7)
    for size in (1, 255, 4096, 65537, 200003):
        data = r.randbytes(size)
        check(f"crc random {size}", run("crc", write(f"r{size}", data)), [f"{zlib.crc32(data):08x}"])

    good = fwimage.make_image(blocks=2, version="1.45.7", model_mask=8, generation=6)

    def flipped(data, offset, bit=0):
        b = bytearray(data)
        b[offset] ^= 1 << bit
        return bytes(b)

    def patched(data, offset, new):
        b = bytearray(data)
        b[offset:offset + len(new)] = new
        return bytes(b)

    def with_header_sum(data, at):
        b = bytearray(data)
        b[at + 23] = 0
        b[at + 23] = (-sum(b[at:at + 64])) & 0xFF
        return bytes(b)

    last = len(good) - fwimage.BLOCK
    located = fwimage.make_image(blocks=2, header_offset=0x1000)
    # The locator names an offset one past the last at which a whole header
    # fits in the block, and a header's signature starts there.
    one_past = patched(patched(fwimage.make_image(blocks=1, header_offset=0x1000), fwimage.BLOCK - 16,
                               fwimage.locator_bytes(fwimage.BLOCK - 64 + 1)),
                       fwimage.BLOCK - 64 + 1, fwimage.SIGNATURE)
    at = last + 0x1000
    tail = b"FW_VERSION=9.8.7 FW_SUP_MODEL=12 FW_GENERATION=34"
    cases = [
        # name, image bytes (None: no file), expected tool output
        ("valid, two blocks", good, "0 1 45 7 1 8 6"),
        ("valid, one block", fwimage.make_image(blocks=1), "0 1 45 7 1 8 6"),
        ("header found by the locator", fwimage.make_image(blocks=3, header_offset=0x8000), "0 1 45 7 1 8 6"),
        ("located header at 0x1000", located, "0 1 45 7 1 8 6"),
        ("located header, one block", fwimage.make_image(blocks=1, header_offset=0x1000), "0 1 45 7 1 8 6"),
        ("located header just before the locator", fwimage.make_image(blocks=1, header_offset=fwimage.BLOCK - 80),
         "0 1 45 7 1 8 6"),
        ("locator naming a header that runs past the block", one_past, "-3 0 0 0 0 0 0"),
        # The skipped bytes are the fixed block offsets, not the located header's fields.
        ("located, fixed offsets changed", patched(located, last + 50, b"\0\1\2\3"), "0 1 45 7 1 8 6"),
        ("located, byte 23 changed", flipped(located, last + 23, 3), "0 1 45 7 1 8 6"),
        ("located, CRC without the header's fields",
         fwimage.make_image(blocks=2, header_offset=0x1000, skip_located=True), "-3 1 45 7 1 8 6"),
        ("located, module checksum changed", with_header_sum(flipped(located, at + 51), at), "-3 1 45 7 1 8 6"),
        ("missing file", None, "-2 0 0 0 0 0 0"),
        ("shorter than 64 KiB", good[:65535], "-2 0 0 0 0 0 0"),
        ("one byte over whole blocks", b"\0" + good, "-2 1 45 7 1 8 6"),
        ("bit flipped in the first block", flipped(good, 1000), "-3 1 45 7 1 8 6"),
        ("bit flipped in the last block", flipped(good, last + 40000, 7), "-3 1 45 7 1 8 6"),
        ("module checksum wrong", with_header_sum(flipped(good, last + 51), last), "-3 1 45 7 1 8 6"),
        ("bad signature", patched(good, last, b"$MODULX$"), "-3 0 0 0 0 0 0"),
        ("end signature in the wrong order", patched(good, last + 62, b"\x55\xaa"), "-3 0 0 0 0 0 0"),
        ("header byte sum not zero", flipped(good, last + 23), "-3 0 0 0 0 0 0"),
        ("build 300 truncated", fwimage.make_image(version="2.3.300"), "0 2 3 44 1 8 6"),
        # A number of 25 digits stops growing past 2^40 (10^13 - 1), and is then cut to a byte.
        ("major of 25 digits", fwimage.make_image(version="9" * 25 + ".1.2"), f"0 {(10**13 - 1) & 0xFF} 1 2 1 8 6"),
        ("no build number", fwimage.make_image(version="2.3"), "0 2 3 0 0 8 6"),
        ("no supported models", fwimage.make_image(text="FW_VERSION=1.2.3 FW_GENERATION=6"), "0 1 2 3 1 0 0"),
        ("generation before the models", fwimage.make_image(text="FW_VERSION=1.2.3 FW_GENERATION=6 FW_SUP_MODEL=4"),
         "0 1 2 3 1 4 0"),
        ("version text outside the block", fwimage.make_image(location=0x10000), "-3 0 0 0 0 0 0"),
        # A module location in the block's last byte, and one just past it.
        ("module location 65535", fwimage.make_image(location=0xFFFF, text=b""), "0 0 0 0 0 0 0"),
        ("module location 65536", fwimage.make_image(location=0x10000, text=b""), "-3 0 0 0 0 0 0"),
        ("unterminated text at the block end",
         fwimage.make_image(location=fwimage.BLOCK - len(tail), text=tail), "0 9 8 7 1 12 34"),
    ]
    for name, data, want in cases:
        path = os.path.join(tmp, "absent.ujt") if data is None else write("case.ujt", data)
        check(name, " ".join(run("check", path)), want)

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
