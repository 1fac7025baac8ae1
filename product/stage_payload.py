#!/usr/bin/env python3
"""Stages the product's files for packing: copies the file tree and the built program
into a fresh folder, gives the text files Windows line ends, and sets one fixed
modification time on everything, so that the archive (and setup.exe) come out the same
on every build.

usage: stage_payload.py FILES_DIR PROGRAM.EXE OUT_DIR
"""
import os
import shutil
import sys
import time

# The release's date, local time (archive entries keep local MS-DOS date-times).
RELEASE = (2024, 5, 2, 12, 0, 0)
TEXT_SUFFIXES = (".txt", ".ini")


def main(argv):
    files_dir, program, out_dir = argv[1:4]
    if os.path.exists(out_dir):
        shutil.rmtree(out_dir)
    shutil.copytree(files_dir, out_dir)
    shutil.copyfile(program, os.path.join(out_dir, "QUILLON.EXE"))
    stamp = time.mktime(RELEASE + (0, 0, -1))
    for folder, _, names in os.walk(out_dir):
        for name in names:
            path = os.path.join(folder, name)
            if name.lower().endswith(TEXT_SUFFIXES):
                with open(path, "rb") as f:
                    text = f.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
                with open(path, "wb") as f:
                    f.write(text)
            os.chmod(path, 0o644)
            os.utime(path, (stamp, stamp))


if __name__ == "__main__":
    main(sys.argv)
