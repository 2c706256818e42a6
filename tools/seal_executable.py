#!/usr/bin/env python3
"""Writes the CRC-32 and size of an executable into its seal record.

The record is a 16-byte marker followed by two little-endian 32-bit fields:
the CRC-32 of the whole file computed with both fields zero, and the file
size. trelka's self-test recomputes them from its own file at start-up.
Usage: seal_executable.py FILE
"""
import struct
import sys
import zlib

MARKER = b"trelka-seal-v1\0\0"


def main() -> int:
    path = sys.argv[1]
    with open(path, "rb") as f:
        image = bytearray(f.read())
    at = image.find(MARKER)
    if at < 0 or image.find(MARKER, at + 1) >= 0:
        print(f"{path}: seal record not found exactly once", file=sys.stderr)
        return 1
    fields = at + len(MARKER)
    struct.pack_into("<II", image, fields, 0, 0)
    struct.pack_into("<II", image, fields, zlib.crc32(image), len(image))
    with open(path, "r+b") as f:
        f.write(image)
    return 0


if __name__ == "__main__":
    sys.exit(main())
