#!/usr/bin/env python3
"""Writes the checksum of an executable's loaded ranges into its seal record.

The record is a 16-byte marker followed by two little-endian 32-bit fields:
the CRC-32 of the ranges the loader maps (ELF load segments without the ELF
header; PE sections that are not discardable), computed with both fields
zero, and the ranges' total length. Stripping leaves those bytes as they
are, so a stripped program still passes trelka's self-test, which
recomputes both at start-up (src/cli/loaded_ranges.cpp reads the same).
Usage: seal_executable.py FILE
"""
import struct
import sys
import zlib

MARKER = b"trelka-seal-v2\0\0"


def elf_ranges(image):
    if image[5] != 1 or image[4] not in (1, 2):
        raise ValueError("not a little-endian ELF file")
    wide = image[4] == 2
    word = "<Q" if wide else "<I"
    table = struct.unpack_from(word, image, 0x20 if wide else 0x1C)[0]
    header, entry, count = struct.unpack_from("<HHH", image, 0x34 if wide else 0x28)
    ranges = []
    for i in range(count):
        at = table + i * entry
        if struct.unpack_from("<I", image, at)[0] != 1:
            continue
        offset = struct.unpack_from(word, image, at + (8 if wide else 4))[0]
        length = struct.unpack_from(word, image, at + (32 if wide else 16))[0]
        if offset < header:
            skipped = min(length, header - offset)
            offset, length = offset + skipped, length - skipped
        if length:
            ranges.append((offset, length))
    return ranges


def pe_ranges(image):
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    count = struct.unpack_from("<H", image, pe + 6)[0]
    table = pe + 24 + struct.unpack_from("<H", image, pe + 20)[0]
    ranges = []
    for i in range(count):
        at = table + 40 * i
        length, offset = struct.unpack_from("<II", image, at + 16)
        if struct.unpack_from("<I", image, at + 36)[0] & 0x02000000 == 0 and length:
            ranges.append((offset, length))
    return ranges


def merged(ranges):
    out = []
    for offset, length in sorted(ranges):
        if out and offset <= out[-1][0] + out[-1][1]:
            last = out[-1]
            out[-1] = (last[0], max(last[1], offset + length - last[0]))
        else:
            out.append((offset, length))
    return out


def main() -> int:
    path = sys.argv[1]
    with open(path, "rb") as f:
        image = bytearray(f.read())
    at = image.find(MARKER)
    if at < 0 or image.find(MARKER, at + 1) >= 0:
        print(f"{path}: seal record not found exactly once", file=sys.stderr)
        return 1
    ranges = merged(elf_ranges(image) if image[:4] == b"\x7fELF" else pe_ranges(image))
    fields = at + len(MARKER)
    if not any(offset <= at and fields + 8 <= offset + length for offset, length in ranges):
        print(f"{path}: seal record outside the loaded ranges", file=sys.stderr)
        return 1
    struct.pack_into("<II", image, fields, 0, 0)
    crc = 0
    for offset, length in ranges:
        crc = zlib.crc32(image[offset:offset + length], crc)
    struct.pack_into("<II", image, fields, crc, sum(length for _, length in ranges))
    with open(path, "r+b") as f:
        f.write(image)
    return 0


if __name__ == "__main__":
    sys.exit(main())
