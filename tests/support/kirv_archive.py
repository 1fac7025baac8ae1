#!/usr/bin/env python3
"""The archive layout of codec/archive_format.h for the test scripts: builds archives
byte by byte (hostile and damaged ones too, which the tool would never write), reads
their headers and changes single fields in place.

As a command, for the shell tests:
  kirv_archive.py stored OUT [--total N] NAME...
        an archive of stored entries, each holding "data of " + NAME (names byte for
        byte); --total writes N as the archive's TotalSize instead of the true sum
  kirv_archive.py get FILE WHERE FIELD      print a header field
  kirv_archive.py set FILE WHERE FIELD N    write a header field in place
  kirv_archive.py offset FILE WHERE [FIELD|name|data]
        print where something lies in FILE: a header (the default) or one of its
        fields, an entry's name or its packed data
WHERE is "archive" for the archive header or an entry's number (the first is 1);
FIELD is a field name of archive_format.h (TotalSize, LockFlag, ExpandedSize, ...).
Text fields (Signature, MethodId) print as ASCII with other bytes as \\xNN.
"""
import os
import struct
import sys

SIGNATURE = b"KIRV\x1a"
CA_MULTI = 1
METHOD_STORED, METHOD_RLE, METHOD_LZH, METHOD_CUSTOM = 0, 1, 2, 3
METHOD_IDS = {METHOD_STORED: b"NON", METHOD_RLE: b"RLE", METHOD_LZH: b"LZH", METHOD_CUSTOM: b"CUS"}
ATTR_ARCHIVE = 0x20


class Layout:
    """One header: its fields in order, each a name and a little-endian struct code."""

    def __init__(self, fields, size):
        self.names = [name for name, _ in fields]
        self.format = "<" + "".join(code for _, code in fields)
        self.size = struct.calcsize(self.format)
        assert self.size == size, (self.size, size)
        self.offsets = {}
        for i, (name, _) in enumerate(fields):
            self.offsets[name] = struct.calcsize("<" + "".join(code for _, code in fields[:i]))
        self.codes = dict(fields)

    def encode(self, values):
        return struct.pack(self.format, *(values[name] for name in self.names))

    def decode(self, data, at=0):
        return dict(zip(self.names, struct.unpack_from(self.format, data, at)))

    def put(self, data, at, name, value):
        struct.pack_into("<" + self.codes[name], data, at + self.offsets[name], value)

    def replaced(self, data, at, name, value):
        """A copy of data with one field of the header at `at` changed."""
        changed = bytearray(data)
        self.put(changed, at, name, value)
        return bytes(changed)


ARCHIVE_HEADER = Layout((("Signature", "5s"), ("MethodId", "3s"), ("TotalSize", "i"), ("ArchiveType", "B"),
                         ("Reserved", "I"), ("LockFlag", "i")), 21)
ENTRY_HEADER = Layout((("NameLength", "h"), ("DateTime", "I"), ("Attributes", "H"), ("ExpandedSize", "i"),
                       ("CompressedSize", "i"), ("Method", "B"), ("Checksum", "I"), ("LockFlag", "i")), 25)


def checksum(data):
    """The sum of the bytes modulo 2^32."""
    return sum(data) & 0xFFFFFFFF


def archive_header(MethodId=b"NON", TotalSize=0, ArchiveType=CA_MULTI, Signature=SIGNATURE, Reserved=0,
                   LockFlag=0):
    return ARCHIVE_HEADER.encode({"Signature": Signature, "MethodId": MethodId, "TotalSize": TotalSize,
                                  "ArchiveType": ArchiveType, "Reserved": Reserved, "LockFlag": LockFlag})


def entry(name, packed, NameLength=None, DateTime=0, Attributes=ATTR_ARCHIVE, ExpandedSize=None,
          CompressedSize=None, Method=METHOD_STORED, Checksum=None, LockFlag=0):
    """An entry header, the name and the packed data. Left out, NameLength and
    CompressedSize are those of the name and the data, ExpandedSize and Checksum those of
    the data as if stored; any of them may be given false."""
    header = ENTRY_HEADER.encode({
        "NameLength": len(name) if NameLength is None else NameLength,
        "DateTime": DateTime,
        "Attributes": Attributes,
        "ExpandedSize": len(packed) if ExpandedSize is None else ExpandedSize,
        "CompressedSize": len(packed) if CompressedSize is None else CompressedSize,
        "Method": Method,
        "Checksum": (checksum(packed) if Checksum is None else Checksum) & 0xFFFFFFFF,
        "LockFlag": LockFlag,
    })
    return header + name + packed


def entries(data):
    """(header offset, decoded entry header) of each entry whose header is whole, walking
    from the archive header as a reader does."""
    at = ARCHIVE_HEADER.size
    found = []
    while at + ENTRY_HEADER.size <= len(data):
        header = ENTRY_HEADER.decode(data, at)
        found.append((at, header))
        at += ENTRY_HEADER.size + header["NameLength"] + header["CompressedSize"]
    return found


def packed_data_offset(at, header):
    """Where the packed data of the entry whose header is at `at` begins."""
    return at + ENTRY_HEADER.size + header["NameLength"]


def stored_archive(names, total=None, DateTime=0):
    """An archive of stored entries, each holding "data of " + its name."""
    body = b""
    expanded = 0
    for name in names:
        data = b"data of " + name
        body += entry(name, data, DateTime=DateTime)
        expanded += len(data)
    return archive_header(TotalSize=expanded if total is None else total) + body


# ---- the command ----

def _locate(data, where):
    """(layout, offset) of the archive header or of entry number `where`."""
    if where == "archive":
        return ARCHIVE_HEADER, 0
    found = entries(data)
    number = int(where)
    if not 1 <= number <= len(found):
        sys.exit("kirv_archive.py: the archive has %d whole entries, not %s" % (len(found), where))
    return ENTRY_HEADER, found[number - 1][0]


def _field(layout, name):
    if name not in layout.offsets:
        sys.exit("kirv_archive.py: no field %s; the header has %s" % (name, ", ".join(layout.names)))
    return name


def _text(value):
    if isinstance(value, bytes):
        return "".join(chr(b) if 0x20 <= b < 0x7F and b != 0x5C else "\\x%02x" % b for b in value)
    return str(value)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    command, path, rest = argv[1], argv[2], argv[3:]
    if command == "stored":
        total = None
        if rest[:1] == ["--total"]:
            total, rest = int(rest[1]), rest[2:]
        # 2001-02-03 04:05:06, local time.
        date_time = ((2001 - 1980) << 25) | (2 << 21) | (3 << 16) | (4 << 11) | (5 << 5) | 3
        with open(path, "wb") as f:
            f.write(stored_archive([os.fsencode(n) for n in rest], total, date_time))
        return
    with open(path, "rb") as f:
        data = bytearray(f.read())
    layout, at = _locate(data, rest[0])
    if command == "get" and len(rest) == 2:
        print(_text(layout.decode(data, at)[_field(layout, rest[1])]))
    elif command == "set" and len(rest) == 3:
        layout.put(data, at, _field(layout, rest[1]), int(rest[2], 0))
        with open(path, "wb") as f:
            f.write(data)
    elif command == "offset" and len(rest) in (1, 2):
        what = rest[1] if len(rest) == 2 else None
        if what in ("name", "data") and layout is ENTRY_HEADER:
            name_at = at + ENTRY_HEADER.size
            print(name_at if what == "name" else packed_data_offset(at, ENTRY_HEADER.decode(data, at)))
        else:
            print(at + (layout.offsets[_field(layout, what)] if what else 0))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
