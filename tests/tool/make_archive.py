#!/usr/bin/env python3
"""Writes a KIRV archive of stored entries with any names, for tests that feed the
tool archives it would never write itself (hostile names, wrong totals).

usage: make_archive.py OUT [--total N] NAME...
Each entry holds the bytes "data of " + NAME. Names are taken byte for byte.
"""
import os
import struct
import sys


def entry(name: bytes, data: bytes) -> bytes:
    dos_date_time = ((2001 - 1980) << 25) | (2 << 21) | (3 << 16) | (4 << 11) | (5 << 5) | 3
    header = struct.pack("<hIHiiBIi", len(name), dos_date_time, 0x20, len(data), len(data), 0,
                         sum(data) & 0xFFFFFFFF, 0)
    return header + name + data


def main(argv):
    out = argv[1]
    rest = argv[2:]
    total = None
    if rest[:1] == ["--total"]:
        total = int(rest[1])
        rest = rest[2:]
    body = b""
    expanded = 0
    for text in rest:
        name = os.fsencode(text)
        data = b"data of " + name
        body += entry(name, data)
        expanded += len(data)
    header = b"KIRV\x1a" + b"NON" + struct.pack("<iBIi", expanded if total is None else total, 1, 0, 0)
    with open(out, "wb") as f:
        f.write(header + body)


if __name__ == "__main__":
    main(sys.argv)
