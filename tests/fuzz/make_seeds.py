#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/.

usage: make_seeds.py [CORPUS_DIR]

The seeds are the worked examples of both methods, small valid archives (the kept
archives of tests/data among them) and archives damaged or made hostile in every way
the hostile-archive table covers. Inputs that a fuzzing run found to fail are kept
beside them under names of their own and are not touched here.
"""
import os
import random
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import kirv_archive  # noqa: E402
from kirv_archive import ARCHIVE_HEADER, ENTRY_HEADER  # noqa: E402

# The worked examples: plain bytes, RLE packed, LZH packed.
RLE_EXAMPLES = [
    (b"aaaab", bytes.fromhex("61 94 04 62")),
    (b"aab", b"aab"),
    (b"a\x94b", bytes.fromhex("61 94 00 62")),
    (b"x" * 300, bytes.fromhex("78 94 ff 78 94 2d")),
    (b"\x00" * 4, bytes.fromhex("00 94 04")),
    (b"A" * 3, bytes.fromhex("41 94 03")),
    (b"\x94" * 3, bytes.fromhex("94 00 94 00 94 00")),
]
LZH_EXAMPLES = [
    (b"a", bytes.fromhex("f6 80")),
    (b"abc", bytes.fromhex("f6 fb bd e0")),
    (b"aaaa", bytes.fromhex("f6 c6 00 00")),
    (b" " * 60, bytes.fromhex("c5 1d 80")),
]


def text(size, seed):
    r = random.Random(seed)
    words = b"setup archive entry window folder backup shortcut readme quillon site".split()
    out = bytearray()
    while len(out) < size:
        out += b" ".join(r.choice(words) for _ in range(r.randrange(3, 12))) + b"\r\n"
    return bytes(out[:size])


def entry(name, packed, method=0, expanded=None, compressed=None, checksum=None, name_length=None, lock=0,
          attributes=0x20):
    return kirv_archive.entry(name, packed, NameLength=name_length, DateTime=0x52CF5A8F, Attributes=attributes,
                              ExpandedSize=expanded, CompressedSize=compressed, Method=method, Checksum=checksum,
                              LockFlag=lock)


def archive(entries, method_id=b"NON", total=None):
    body = b"".join(e for e, _ in entries)
    total = sum(x for _, x in entries) if total is None else total
    return kirv_archive.archive_header(MethodId=method_id, TotalSize=total) + body


def stored(name, data, **kw):
    return entry(name, data, **kw), len(data) if kw.get("expanded") is None else kw["expanded"]


def archives():
    out = {}
    for name in sorted(n for n in os.listdir(DATA) if n.endswith(".kirv")):
        with open(os.path.join(DATA, name), "rb") as f:
            out["kept-" + name] = f.read()
    rle_plain, rle_packed = RLE_EXAMPLES[0]
    lzh_plain, lzh_packed = LZH_EXAMPLES[2]
    one = [stored(b"a.txt", b"alpha")]
    out["header-only"] = kirv_archive.archive_header()
    out["one-empty-entry"] = archive([(entry(b"", b""), 0)])
    out["stored"] = archive(one + [stored(b"sub\\b.txt", b"beta")])
    out["rle"] = archive([(entry(b"r.bin", rle_packed, method=1, expanded=len(rle_plain), checksum=sum(rle_plain)),
                           len(rle_plain))], b"RLE")
    out["lzh"] = archive([(entry(b"l.bin", lzh_packed, method=2, expanded=len(lzh_plain), checksum=sum(lzh_plain)),
                           len(lzh_plain))], b"LZH")
    # Damaged and hostile archives.
    good = archive(one + [stored(b"b.txt", b"bravo")])
    out["cut-in-header"] = good[:10]
    out["cut-in-entry-header"] = good[:ARCHIVE_HEADER.size + ENTRY_HEADER.offsets["CompressedSize"]]
    out["cut-in-name"] = good[:ARCHIVE_HEADER.size + ENTRY_HEADER.size + 2]
    out["cut-in-data"] = good[:-2]
    out["wrong-signature"] = ARCHIVE_HEADER.replaced(good, 0, "Signature", b"KIRW\x1a")
    out["wrong-type"] = ARCHIVE_HEADER.replaced(good, 0, "ArchiveType", 2)
    out["unknown-method-id"] = ARCHIVE_HEADER.replaced(good, 0, "MethodId", b"ZIP")
    out["negative-name-length"] = archive([stored(b"abc", b"x", name_length=-3)] + one)
    out["negative-compressed"] = archive([stored(b"n", b"", compressed=-30)] + one)
    out["negative-expanded"] = archive([stored(b"n", b"", expanded=-5)] + one)
    out["huge-expanded-lzh"] = archive([(entry(b"big", b"\x00" * 8, method=2, expanded=0x7FFFFFFF), 1)], b"LZH")
    out["total-too-small"] = archive(one + [stored(b"b.txt", b"bravo")], total=5)
    out["total-too-large"] = archive(one, total=1 << 30)
    out["packed-past-end"] = archive([stored(b"p", b"abc", compressed=400)])
    out["method-4"] = archive([stored(b"m4", b"data", method=4)])
    out["method-255"] = archive([stored(b"m255", b"data", method=255, checksum=0)])
    out["locked-no-key"] = archive([stored(b"secret", b"data", method=1, lock=1)])
    out["dot-dot"] = archive([stored(b"..\\evil", b"e"), stored(b"a\\..\\..\\evil", b"e")])
    out["leading-backslash"] = archive([stored(b"\\abs.txt", b"e")])
    out["drive-letter"] = archive([stored(b"C:\\x.txt", b"e"), stored(b"D:rel.txt", b"e")])
    out["device-names"] = archive([stored(n, b"d") for n in (b"CON", b"nul.txt", b"sub\\COM1", b"lpt9.log")])
    out["long-name"] = archive([stored(b"n" * 300, b"l"), stored(b"d\\" * 140 + b"f", b"l")])
    out["duplicates"] = archive([stored(b"same.txt", b"one"), stored(b"SAME.TXT", b"two"),
                                 stored(b"same.txt", b"three")])
    # Names beyond ASCII, which the tool writes in the platform's own code page, two of
    # them one file on Windows; and one that Windows would write without its last dot.
    out["code-page-names"] = archive([stored(b"caf\xe9.txt", b"one"), stored(b"CAF\xc9.txt", b"two"),
                                      stored(b"\xe4\\x", b"three"), stored(b"notes.", b"four")])
    out["rle-in-stored-archive"] = archive([(entry(b"r", b"\x94\x05", method=1, expanded=0, checksum=0), 0)])
    return out


def hidden_archives():
    """An LZH entry of one byte whose packed size takes in 8192 bytes and a stored entry
    more: its decoder reads one block of 8192 bytes and stops, and the stored entry (with
    a name that leaves the folder) begins right there. A stored "a.txt" follows."""
    plain, packed = LZH_EXAMPLES[0]
    out = {}
    for i, name in enumerate([b"../escaped.txt", b"\\tmp\\x", b"..\\..\\x", b"c:\\x"]):
        hidden, _ = stored(name, b"escaped")
        cover = packed + b"\x00" * (8192 - len(packed)) + hidden
        out["hidden-behind-lzh-%d" % i] = archive(
            [(entry(b"one.bin", cover, method=2, expanded=len(plain), checksum=sum(plain)), len(plain)),
             stored(b"a.txt", b"alpha")], b"LZH")
    return out


def pe_images():
    """The probe program of our own build (tests/data/pe_probe.exe), cut short and with
    the faults of the PE reader's table planted in it."""
    with open(os.path.join(DATA, "pe_probe.exe"), "rb") as f:
        probe = f.read()
    pe = struct.unpack_from("<I", probe, 0x3C)[0]
    optional = pe + 24
    sections = optional + struct.unpack_from("<H", probe, pe + 20)[0]
    count = struct.unpack_from("<H", probe, pe + 6)[0]
    rsrc = next(sections + 40 * i for i in range(count) if probe[sections + 40 * i:][:5] == b".rsrc")
    raw = struct.unpack_from("<I", probe, rsrc + 20)[0]

    def planted(*fields):
        b = bytearray(probe)
        for at, fmt, value in fields:
            struct.pack_into(fmt, b, at, value)
        return bytes(b)

    return {
        "probe.exe": probe,
        "headers-only": probe[:0x400],
        "cut-in-resources": probe[:raw + 0x200],
        "pe32-plus": planted((optional, "<H", 0x20B)),
        "resource-loop": planted((raw + 16 + 4, "<I", 0x80000000)),
        "huge-entry-count": planted((raw + 12, "<H", 0xFFFF), (raw + 14, "<H", 0xFFFF)),
        "section-beyond-file": planted((rsrc + 20, "<I", 0xFFFFFF00), (rsrc + 16, "<I", 0x200)),
    }


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def count_prefix(n):
    return struct.pack("<I", n)[:3]


def main(argv):
    corpus = argv[1] if len(argv) > 1 else os.path.join(HERE, "corpus")
    for name, data in archives().items():
        write(os.path.join(corpus, "archive"), name, data)
        write(os.path.join(corpus, "extract_tool"), name, data)
    for name, data in pe_images().items():
        write(os.path.join(corpus, "pe_reader"), name, data)
    # A setup: the tool reads the archive it carries.
    write(os.path.join(corpus, "extract_tool"), "setup-probe.exe", pe_images()["probe.exe"])
    for name, data in hidden_archives().items():
        write(os.path.join(corpus, "extract_tool"), name, data)
    rle_packed = [p for _, p in RLE_EXAMPLES] + [
        b"", b"\x94", b"\x94\x05abc", b"a\x94\x05\x94\x05", b"a\x94\x01b\x94\x02", b"\x94\xff" * 3]
    for i, p in enumerate(rle_packed):
        write(os.path.join(corpus, "rle_decode"), "packed-%02d" % i, p)
    lzh_inputs = [count_prefix(len(plain)) + packed for plain, packed in LZH_EXAMPLES] + [
        count_prefix(0), count_prefix(1), count_prefix(1 << 20) + b"\xff" * 16, count_prefix(61) + b"\xf6\xc6\xff\xc0"]
    for i, p in enumerate(lzh_inputs):
        write(os.path.join(corpus, "lzh_decode"), "count-packed-%02d" % i, p)
        write(os.path.join(corpus, "differential"), "count-packed-%02d" % i, p)
    plains = [p for p, _ in RLE_EXAMPLES + LZH_EXAMPLES] + [
        b"", b"\x00", b"\x00\x00", b"y" * 255, b"y" * 256, b"y" * 257, text(3000, 1), bytes(range(256)) * 4]
    # roundtrip_lzh takes a first byte that chooses the encoder by its value mod 3: 0 the
    # default one, 1 the one that searches for better matches, 2 the standard one.
    rebuild = random.Random(5).randbytes(36000)  # more than 32 454 symbols: the model is rebuilt
    for i, p in enumerate(plains):
        write(os.path.join(corpus, "roundtrip_rle"), "plain-%02d" % i, p)
        write(os.path.join(corpus, "roundtrip_lzh"), "plain-%02d" % i, b"\x00" + p)
        write(os.path.join(corpus, "roundtrip_lzh"), "best-%02d" % i, b"\x01" + p)
        write(os.path.join(corpus, "roundtrip_lzh"), "exact-%02d" % i, b"\x02" + p)
    write(os.path.join(corpus, "roundtrip_lzh"), "plain-rebuild", b"\x00" + rebuild)
    write(os.path.join(corpus, "roundtrip_lzh"), "best-rebuild", b"\x01" + rebuild)
    write(os.path.join(corpus, "roundtrip_lzh"), "exact-rebuild", b"\x02" + rebuild)


if __name__ == "__main__":
    main(sys.argv)
