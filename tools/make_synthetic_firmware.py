#!/usr/bin/env python3
"""Writes the synthetic firmware images that TQX4 embeds.

The program picks an image by name from a device's model and versions and
sends it to the device byte for byte; it never looks inside. The images here
are made-up bytes in a small container of our own, so that the simulated
devices can tell what they received (model, software version, build) and
reject a damaged or foreign image. They are not firmware for any device.

Every image is fully determined by its resource name, so running this again
rewrites the same bytes:

    python3 tools/make_synthetic_firmware.py            # (re)writes resources/firmware
    python3 tools/make_synthetic_firmware.py --check    # fails when a file differs

Generation-2 container ("KFW2", all numbers high byte first):

    offset  size  field
    0       4     magic "KFW2"
    4       2     container version (1)
    6       2     header length (64)
    8       24    model text, NUL-padded ("K201A", "TQX Adapter")
    32      12    software version text, NUL-padded ("1.4.5")
    44      4     build number
    48      8     hardware version text, NUL-padded ("0.2.0")
    56      4     payload length
    60      4     reserved (0)
    64      n     payload: a marker text, then pseudo-random bytes
    64+n    4     CRC-32 (IEEE) of everything before it
    68+n    4     "KEND"

Generation-1 images (the older two-way and three-way monitors) are Intel HEX
text of a 32 KB flash image, scrambled the way the program's
Utils::DescrambleFirmwareHex undoes it:

    image   0000..3BFF microcontroller part, 3C00..3DFF handler sector,
            4000..7BFF DSP part; a synthetic image fills a few regions of each
            with pseudo-random bytes and a marker text naming the image
            (bytes 0002 and 7BFF, which the loudspeaker marks during an
            update, and the settings area 7600..79FF are left erased)
    text    data records of at most 32 bytes, CR LF after each, then the
            end-of-file record ":00000001FF"
    scramble  each text byte is split over two bytes (its even bits in one,
            its odd bits in the other, alternating per byte, the other bits
            pseudo-random); the first of each pair goes to the first half of
            the file, the second to the second half; the two halves are then
            interleaved byte by byte and XORed with a 24-byte key
"""

import argparse
import pathlib
import re
import struct
import sys
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
FIRMWARE_DIR = ROOT / "resources" / "firmware"

# Resource names of the generation-2 loudspeaker and adapter images. The file
# name is the resource name with the last "_bin" written as ".bin".
GEN2_IMAGES = [
    "TQXAdapter_sw1_2_1_4167_hw0_0_0_bin",
    "K238A_sw1_4_8_3033_hw0_1_0_bin",
    "K236A_sw1_12_2_3645_hw0_1_0_bin",
    "_K216C_sw1_4_5_2831_hw0_0_0_bin",
    "_K225A_sw1_4_5_2831_hw0_0_0_bin",
    "_K226A_sw1_4_5_2831_hw0_0_0_bin",
    "_K227A_sw1_4_5_2831_hw0_0_0_bin",
    "_K227A_sw1_4_5_2831_hw0_1_0_bin",
    "_K229A_sw1_4_5_2831_hw0_0_0_bin",
    "_K230A_sw1_12_2_3645_hw0_1_0_bin",
    "_K201A_sw1_4_4_2752_hw0_2_0_bin",
    "_K201A_sw1_4_5_2831_hw0_2_0_bin",
    "_K202A_sw1_4_5_2831_hw0_2_0_bin",
    "_K207A_sw1_12_2_3645_hw0_0_0_bin",
    "_K207A_sw1_12_2_3645_hw0_1_0_bin",
    "_K207A_sw1_18_5_4311_hw0_1_0_bin",
    "_K203A_sw1_4_5_2831_hw0_0_0_bin",
    "_K208A_sw1_12_2_3645_hw0_0_0_bin",
    "_K208A_sw1_14_2_3724_hw0_0_0_bin",
    "_K208A_sw1_18_5_4311_hw0_0_0_bin",
    "_K204A_sw1_4_5_2831_hw0_0_0_bin",
    "_K205B_sw1_12_2_3645_hw0_0_0_bin",
    "_K205B_sw1_18_5_4311_hw0_0_0_bin",
    "_K206A_sw1_12_2_3645_hw0_0_0_bin",
    "_K206A_sw1_18_5_4311_hw0_0_0_bin",
    "_K210A_sw1_4_5_2831_hw0_0_0_bin",
]

GEN2_NAME = re.compile(r"^_?(?P<model>[A-Za-z0-9]+)_sw(?P<sw>\d+_\d+_\d+)_(?P<build>\d+)_hw(?P<hw>\d+_\d+_\d+)_bin$")

# Models whose name in the resource differs from what the device reports.
DEVICE_MODELS = {"TQXAdapter": "TQX Adapter"}

MAGIC = b"KFW2"
TRAILER_MAGIC = b"KEND"
CONTAINER_VERSION = 1
HEADER_LENGTH = 64
MARKER = b"SYNTHETIC TEST IMAGE - NOT FIRMWARE - "
MIN_PAYLOAD = 6000
PAYLOAD_SPREAD = 4000


def padded(text, size):
    data = text.encode("ascii")
    if len(data) >= size:
        raise ValueError(f"{text!r} does not fit {size} bytes")
    return data + b"\0" * (size - len(data))


def pseudo_random(seed, count):
    """xorshift32: cheap, repeatable and spread over every byte value
    (0x7D and 0x7E included, which the bus has to escape)."""
    state = seed or 0x9E3779B9
    out = bytearray()
    while len(out) < count:
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        out += struct.pack(">I", state)
    return bytes(out[:count])


def gen2_image(resource_name):
    match = GEN2_NAME.match(resource_name)
    if match is None:
        raise ValueError(f"not a generation-2 image name: {resource_name}")
    model = DEVICE_MODELS.get(match["model"], match["model"])
    software = match["sw"].replace("_", ".")
    build = int(match["build"])
    hardware = match["hw"].replace("_", ".")

    seed = zlib.crc32(resource_name.encode("ascii"))
    payload_length = MIN_PAYLOAD + seed % PAYLOAD_SPREAD
    payload = MARKER + pseudo_random(seed, payload_length - len(MARKER))

    header = (MAGIC
              + struct.pack(">HH", CONTAINER_VERSION, HEADER_LENGTH)
              + padded(model, 24)
              + padded(software, 12)
              + struct.pack(">I", build)
              + padded(hardware, 8)
              + struct.pack(">II", payload_length, 0))
    assert len(header) == HEADER_LENGTH
    body = header + payload
    return body + struct.pack(">I", zlib.crc32(body)) + TRAILER_MAGIC


# Resource names of the generation-1 images, as the updater's image table
# names them.
GEN1_IMAGES = [
    "_K211A_2_0008_0300_0300_bin",
    "_K212A_2_0008_0300_0300_bin",
    "_K212A_2_0008_0300_0301_bin",
    "_K214A_3_0010_0300_0300_bin",
    "_K214A_3_0010_0300_0301_bin",
    "_K214A_3_0010_0300_0302_bin",
    "_K222CF_3_0010_0300_0300_bin",
    "_K222CF_3_0010_0300_0301_bin",
    "_K205A_3_0013_0300_0300_bin",
    "_K205A_3_0015_0300_0300_bin",
    "_K221A_3_0014_0300_0300_bin",
    "_K221A_3_0016_0300_0300_bin",
    "_K222A_3_0014_0300_0300_bin",
    "_K222A_3_0016_0300_0300_bin",
    "_K222AC_3_0016_0300_0300_bin",
    "_K222DF_3_0014_0300_0300_bin",
    "_K222DF_3_0016_0300_0300_bin",
    "_K218A_3_0014_0300_0300_bin",
    "_K218AC_3_0014_0300_0300_bin",
    "_K220A_3_0014_0300_0300_bin",
]

GEN1_IMAGE_BYTES = 0x8000
GEN1_RECORD_BYTES = 32
# (first address, length) of the regions a synthetic image fills.
GEN1_REGIONS = [
    (0x0000, 0x400),    # start of the microcontroller part
    (0x3BE0, 0x20),     # its last bytes
    (0x3C00, 0x200),    # the handler sector
    (0x4000, 0x400),    # start of the DSP part
    (0x7BC0, 0x3F),     # its last bytes, up to the validity byte
]
# Bytes the loudspeaker writes itself during an update; they stay erased.
GEN1_LEFT_ERASED = {0x0002, 0x7BFF}
GEN1_MICRO_MARKER_AT = 0x0010
GEN1_DSP_MARKER_AT = 0x4010


def gen1_key():
    """The descrambler's key: twelve bytes from a seed and a step, twice."""
    half = bytes(((0x6B + 0x3D * i) & 0xFF) ^ (0xA5 >> (i % 3)) for i in range(12))
    return half + half


def intel_hex(image):
    """Data records for every byte that is not None, then the end record."""
    lines = []
    address = 0
    while address < len(image):
        if image[address] is None:
            address += 1
            continue
        data = bytearray()
        while (address + len(data) < len(image) and image[address + len(data)] is not None
               and len(data) < GEN1_RECORD_BYTES):
            data.append(image[address + len(data)])
        record = bytes([len(data), address >> 8, address & 0xFF, 0]) + bytes(data)
        checksum = (-sum(record)) & 0xFF
        lines.append(":" + (record + bytes([checksum])).hex().upper())
        address += len(data)
    lines.append(":00000001FF")
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def gen1_scramble(text, seed):
    """The inverse of the program's descrambling."""
    half = len(text)
    noise = pseudo_random(seed ^ 0x5A5A5A5A, 2 * half)
    woven = bytearray(2 * half)
    for j, byte in enumerate(text):
        first, second = (0x55, 0xAA) if j % 2 == 0 else (0xAA, 0x55)
        woven[2 * j] = (byte & first) | (noise[2 * j] & ~first & 0xFF)
        woven[2 * j + 1] = (byte & second) | (noise[2 * j + 1] & ~second & 0xFF)
    interleaved = bytearray(2 * half)
    interleaved[0::2] = woven[:half]
    interleaved[1::2] = woven[half:]
    key = gen1_key()
    return bytes(b ^ key[i % len(key)] for i, b in enumerate(interleaved))


def gen1_image(resource_name):
    if not re.match(r"^_K\w+_\d_\d{4}_\d{4}_\d{4}_bin$", resource_name):
        raise ValueError(f"not a generation-1 image name: {resource_name}")
    seed = zlib.crc32(resource_name.encode("ascii"))
    image = [None] * GEN1_IMAGE_BYTES
    for number, (start, length) in enumerate(GEN1_REGIONS):
        for offset, byte in enumerate(pseudo_random(seed + number, length)):
            image[start + offset] = byte
    name = resource_name.encode("ascii")
    for at, text in ((GEN1_MICRO_MARKER_AT, MARKER + name), (GEN1_DSP_MARKER_AT, MARKER + name + b" DSP")):
        image[at:at + len(text)] = list(text)
    for address in GEN1_LEFT_ERASED:
        image[address] = None
    assert len(image) == GEN1_IMAGE_BYTES
    return gen1_scramble(intel_hex(image), seed)


# kind -> (resource names, writer)
WRITERS = {
    "gen2": (GEN2_IMAGES, gen2_image),
    "gen1": (GEN1_IMAGES, gen1_image),
}


def file_name(resource_name):
    if not resource_name.endswith("_bin"):
        raise ValueError(f"image names end in _bin: {resource_name}")
    return resource_name[: -len("_bin")] + ".bin"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    parser.add_argument("--out", type=pathlib.Path, default=FIRMWARE_DIR)
    args = parser.parse_args()

    args.out.mkdir(parents=True, exist_ok=True)
    differing = []
    for names, writer in WRITERS.values():
        for name in names:
            path = args.out / file_name(name)
            data = writer(name)
            if args.check:
                if not path.exists() or path.read_bytes() != data:
                    differing.append(path.name)
            else:
                path.write_bytes(data)

    if differing:
        print("differs from the generator: " + ", ".join(differing), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
