"""Builds firmware-like images: n x 64 KiB with the module header (FMH) in
the last 64 KiB block, a version text and the CRC-32 of the image, written
from the image format alone (independent of the flasher's code)."""
import argparse
import random
import struct
import zlib

BLOCK = 65536
SIGNATURE = b"$MODULE$"


def header_bytes(location, crc):
    h = bytearray(64)
    h[0:8] = SIGNATURE
    struct.pack_into("<I", h, 36, location)
    struct.pack_into("<I", h, 50, crc)
    h[62] = 0xAA
    h[63] = 0x55
    h[23] = (-sum(h)) & 0xFF
    return h


def locator_bytes(offset):
    loc = bytearray(16)
    struct.pack_into("<H", loc, 0, 0x55AA)
    struct.pack_into("<I", loc, 4, offset)
    loc[8:16] = SIGNATURE
    loc[2] = (-sum(loc)) & 0xFF
    return loc


def image_crc(image, header_at):
    """CRC-32 of the image without the header's checksum byte and its
    module checksum field."""
    a, b = header_at + 23, header_at + 50
    kept = image[:a] + image[a + 1:b] + image[b + 4:]
    return zlib.crc32(kept) & 0xFFFFFFFF


def make_image(blocks=2, version="1.45.7", model_mask=8, generation=6, header_offset=0,
               text=None, seed=1, location=None):
    """Returns the image bytes. header_offset 0 puts the FMH at the start of
    the last block; any other offset places it there behind a locator."""
    image = bytearray(random.Random(seed).randbytes(blocks * BLOCK))
    last = (blocks - 1) * BLOCK
    if text is None:
        text = f"FW_VERSION={version} FW_SUP_MODEL={model_mask} FW_GENERATION={generation}"
    if location is None:
        location = 0x200 if header_offset < 0x200 else 0x100
    body = text.encode() + b"\0" if isinstance(text, str) else text
    image[last + location:last + location + len(body)] = body
    if header_offset:
        image[last + BLOCK - 16:last + BLOCK] = locator_bytes(header_offset)
    at = last + header_offset
    image[at:at + 64] = header_bytes(location, 0)
    crc = image_crc(bytes(image), at)
    image[at:at + 64] = header_bytes(location, crc)
    return bytes(image)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--blocks", type=int, default=2)
    p.add_argument("--version", default="1.45.7")
    p.add_argument("--model-mask", type=int, default=8)
    p.add_argument("--generation", type=int, default=6)
    p.add_argument("--header-offset", type=lambda s: int(s, 0), default=0)
    a = p.parse_args()
    with open(a.out, "wb") as f:
        f.write(make_image(a.blocks, a.version, a.model_mask, a.generation, a.header_offset))


if __name__ == "__main__":
    main()
