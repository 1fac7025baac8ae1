#!/usr/bin/env python3
"""swap-folder.py A B STOP: exchanges the names A and B (a folder and a symbolic link)
with renameat2's RENAME_EXCHANGE as fast as it can, with a pause of about 20 us between
exchanges, until the file STOP exists (or a minute passes); then leaves A the folder it
was at the start. Prints the number of exchanges. Linux only."""
import ctypes
import os
import sys
import time

AT_FDCWD = -100
RENAME_EXCHANGE = 2

libc = ctypes.CDLL(None, use_errno=True)
renameat2 = libc.renameat2
renameat2.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_uint]


def exchange(a, b):
    if renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) != 0:
        errno = ctypes.get_errno()
        raise OSError(errno, os.strerror(errno))


def main():
    a, b, stop = (os.fsencode(arg) for arg in sys.argv[1:4])
    swaps = 0
    deadline = time.monotonic() + 60
    while not os.path.exists(stop) and time.monotonic() < deadline:
        exchange(a, b)
        swaps += 1
        time.sleep(0.00002)
    if os.path.islink(a):
        exchange(a, b)
    print(swaps)


main()
