#!/usr/bin/env python3
"""Makes test payloads from the product's archive, for setup executables that meet a
damaged archive or a full disk.

usage: make_payload.py damage IN OUT ENTRY      one byte in the middle of that entry's
                                                 packed data flipped (entries count from 1)
       make_payload.py oversize IN OUT ENTRY    that entry declares 0x7FFFFFF0 expanded
                                                 bytes (more than the drive it goes to holds)
       make_payload.py rename IN OUT ENTRY NAME  that entry named NAME instead (a name that
                                                 leaves the folder: an altered archive)
       make_payload.py many FOLDER COUNT        COUNT files of text in sub-folders of FOLDER,
                                                 to be packed: an installation that lasts
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from kirv_archive import ENTRY_HEADER, entries, packed_data_offset  # noqa: E402


def many(folder, count):
    words = [b"quill", b"ink", b"server", b"upload", b"folder", b"site", b"transfer", b"queue", b"Kestrova"]
    state = 12345
    for i in range(count):
        path = os.path.join(folder, "part%02d" % (i // 100), "file%04d.txt" % i)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        text = bytearray()
        while len(text) < 6000:
            state = (state * 1103515245 + 12345) % 2 ** 31
            text += words[state % len(words)] + (b"\r\n" if state % 7 == 0 else b" ")
        with open(path, "wb") as f:
            f.write(bytes(text))


def main(argv):
    if argv[1] == "many":
        many(argv[2], int(argv[3]))
        return
    command, source, out, number = argv[1], argv[2], argv[3], int(argv[4])
    with open(source, "rb") as f:
        data = bytearray(f.read())
    at, header = entries(data)[number - 1]
    if command == "damage":
        data[packed_data_offset(at, header) + header["CompressedSize"] // 2] ^= 0xFF
    elif command == "oversize":
        ENTRY_HEADER.put(data, at, "ExpandedSize", 0x7FFFFFF0)
    elif command == "rename":
        name = argv[5].encode("cp1252")
        old_end = packed_data_offset(at, header)
        ENTRY_HEADER.put(data, at, "NameLength", len(name))
        data[at + ENTRY_HEADER.size:old_end] = name
    else:
        sys.exit("unknown command " + command)
    with open(out, "wb") as f:
        f.write(bytes(data))


if __name__ == "__main__":
    main(sys.argv)
