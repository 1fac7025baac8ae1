#!/usr/bin/env python3
"""Writes the test vendor's icon, a red disc in a white ring (16-colour images of 64 and
32 pixels), with the sample icon's writer: make_icon.py OUT.ico. The end-to-end scenario
tells it from the sample's blue one on the welcome panel."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'app', 'res'))
import make_icon  # noqa: E402

RED, WHITE = 9, 15


def picture(size):
    image = []
    for py in range(size):
        row = []
        for px in range(size):
            x, y = (px + 0.5) * 64 / size, (py + 0.5) * 64 / size
            d2 = (x - 27) ** 2 + (y - 27) ** 2
            row.append(None if d2 > 26 * 26 else WHITE if d2 > 23 * 23 else RED)
        image.append(row)
    return image


def main(path):
    sizes = (64, 32)
    images = [make_icon.dib(picture(s)) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s % 256, s % 256, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main(sys.argv[1])
