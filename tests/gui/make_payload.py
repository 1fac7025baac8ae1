#!/usr/bin/env python3
"""Makes test payloads from the product's archive, for setup executables that meet a
damaged archive or a full disk.

usage: make_payload.py damage IN OUT ENTRY      one byte in the middle of that entry's
                                                 packed data flipped (entries count from 1)
       make_payload.py oversize IN OUT ENTRY    that entry declares 0x7FFFFFF0 expanded
                                                 bytes (more than the drive it goes to holds)
"""
import struct
import sys

ARCHIVE_HEADER = 21
ENTRY_HEADER = 25


def entries(data):
    """(header offset, name length, packed size) of each entry."""
    at = ARCHIVE_HEADER
    found = []
    while at + ENTRY_HEADER <= len(data):
        name_length = struct.unpack_from("<h", data, at)[0]
        packed = struct.unpack_from("<i", data, at + 12)[0]
        found.append((at, name_length, packed))
        at += ENTRY_HEADER + name_length + packed
    return found


def main(argv):
    command, source, out, number = argv[1], argv[2], argv[3], int(argv[4])
    data = bytearray(open(source, "rb").read())
    at, name_length, packed = entries(data)[number - 1]
    if command == "damage":
        data[at + ENTRY_HEADER + name_length + packed // 2] ^= 0xFF
    elif command == "oversize":
        struct.pack_into("<i", data, at + 8, 0x7FFFFFF0)
    else:
        sys.exit("unknown command " + command)
    open(out, "wb").write(bytes(data))


if __name__ == "__main__":
    main(sys.argv)
