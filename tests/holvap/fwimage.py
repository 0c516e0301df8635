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


# The image format skips, in the last block, the bytes at these fixed block
# offsets: the header-checksum byte and the module-checksum field of a header
# that starts the block. They stay the skipped bytes when the locator puts
# the header elsewhere; that header's own fields are then part of the CRC.
SKIPPED = (23, 50, 51, 52, 53)
# Four bytes of a located image's last block set so that its CRC-32 comes out
# as the value its header already holds.
PATCH = 0x10


def image_crc(image, skip_base):
    """CRC-32 of the image without the bytes at SKIPPED from skip_base."""
    kept = bytearray(image)
    for off in sorted(SKIPPED, reverse=True):
        del kept[skip_base + off]
    return zlib.crc32(bytes(kept)) & 0xFFFFFFFF


def force_crc(image, at, want, skip_base):
    """Sets image[at:at+4] so that image_crc(image, skip_base) == want. The
    CRC is affine in the bits of the image: solve the 32 x 32 system over
    GF(2) for the four bytes."""
    image[at:at + 4] = bytes(4)
    base = image_crc(image, skip_base)
    columns = []
    for bit in range(32):
        image[at + bit // 8] = 1 << (bit % 8)
        columns.append((image_crc(image, skip_base) ^ base, 1 << bit))
        image[at + bit // 8] = 0
    target = want ^ base
    # Gaussian elimination: rows are (effect on the CRC, chosen patch bits).
    basis = []
    for effect, bits in columns:
        for b_effect, b_bits in basis:
            if effect ^ b_effect < effect:
                effect, bits = effect ^ b_effect, bits ^ b_bits
        if effect:
            basis.append((effect, bits))
            basis.sort(reverse=True)
    patch = 0
    for b_effect, b_bits in basis:
        if target ^ b_effect < target:
            target, patch = target ^ b_effect, patch ^ b_bits
    assert target == 0, "four bytes always reach any CRC-32"
    image[at:at + 4] = patch.to_bytes(4, "little")


def make_image(blocks=2, version="1.45.7", model_mask=8, generation=6, header_offset=0,
               text=None, seed=1, location=None, skip_located=False):
    """Returns the image bytes. header_offset 0 puts the FMH at the start of
    the last block; any other offset places it there behind a locator.
    skip_located computes the CRC without the located header's own fields
    instead of the fixed offsets (an image the format refuses)."""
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
    if header_offset == 0 or skip_located:
        # The header's fields are outside the CRC: compute it, then store it.
        image[at:at + 64] = header_bytes(location, 0)
        crc = image_crc(bytes(image), at)
        image[at:at + 64] = header_bytes(location, crc)
    else:
        # The header's fields are inside the CRC: store a value, then make
        # the image's CRC equal to it.
        assert header_offset >= PATCH + 4, "the header would cover the patched bytes"
        crc = random.Random(seed + 1).getrandbits(32)
        image[at:at + 64] = header_bytes(location, crc)
        force_crc(image, last + PATCH, crc, last)
        assert image_crc(bytes(image), last) == crc
    return bytes(image)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--blocks", type=int, default=2)
    p.add_argument("--version", default="1.45.7")
    p.add_argument("--model-mask", type=int, default=8)
    p.add_argument("--generation", type=int, default=6)
    p.add_argument("--header-offset", type=lambda s: int(s, 0), default=0)
    p.add_argument("--skip-located", action="store_true")
    a = p.parse_args()
    with open(a.out, "wb") as f:
        f.write(make_image(a.blocks, a.version, a.model_mask, a.generation, a.header_offset,
                           skip_located=a.skip_located))


if __name__ == "__main__":
    main()
