#!/usr/bin/env python3
"""Draws the product's icon, a quill over a blue disc, and writes quillon.ico:
16-colour images of 64, 32 and 16 pixels. Run it again only to change the picture."""
import struct
import sys

# The standard 16-colour palette (blue, green, red, reserved), index 0..15.
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
           (0, 255, 255), (255, 255, 255)]  # (r, g, b)
NAVY, SILVER, GREY, BLUE, YELLOW, WHITE, BLACK, OLIVE = 4, 7, 8, 12, 11, 15, 0, 3
TRANSPARENT = None


def picture(size):
    """The picture at 64 x 64 design units, sampled at `size` pixels."""
    image = []
    for py in range(size):
        row = []
        for px in range(size):
            x = (px + 0.5) * 64 / size
            y = (py + 0.5) * 64 / size
            row.append(pixel(x, y))
        image.append(row)
    return image


def pixel(x, y):
    # The art sits in the top-left 56 x 56, so that a narrower frame still shows it whole.
    cx, cy, r = 27.0, 27.0, 26.0
    d2 = (x - cx) ** 2 + (y - cy) ** 2
    # The quill: a feather from the lower left to the upper right, over the disc.
    u = (x - 8) * 0.7071 - (y - 48) * 0.7071        # along the quill
    v = (x - 8) * 0.7071 + (y - 48) * 0.7071        # across it
    if 0 <= u <= 50:
        half = 0 if u < 8 else min(7.0, (u - 8) * 0.45) * (1 - max(0.0, u - 38) / 12)
        if abs(v) <= 0.9 and u <= 44:
            return OLIVE if u >= 8 else BLACK            # the shaft and the nib
        if abs(v) <= half:
            return YELLOW if v < 0 else WHITE
    if d2 <= r * r:
        if d2 >= (r - 2.5) ** 2:
            return NAVY
        if d2 <= 9 * 9 and d2 >= 6 * 6:
            return WHITE                                  # the letter Q's ring
        if 4 <= x - cx <= 12 and abs((y - cy) - (x - cx) * 1.0) <= 1.8 and y > cy + 4:
            return WHITE                                  # and its tail
        return BLUE
    return TRANSPARENT


def dib(image):
    size = len(image)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('BBBB', b, g, r, 0) for (r, g, b) in PALETTE)
    xor_rows, and_rows = [], []
    for row in reversed(image):                           # bottom-up
        nibbles = [0 if c is None else c for c in row]
        xb = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))
        xor_rows.append(xb + b'\0' * (-len(xb) % 4))
        bits = 0
        ab = bytearray()
        for i, c in enumerate(row):
            bits = (bits << 1) | (1 if c is None else 0)
            if i % 8 == 7:
                ab.append(bits)
                bits = 0
        ab = bytes(ab)
        and_rows.append(ab + b'\0' * (-len(ab) % 4))
    return header + palette + b''.join(xor_rows) + b''.join(and_rows)


def main(path):
    images = [dib(picture(s)) for s in (64, 32, 16)]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip((64, 32, 16), images):
        out += struct.pack('<BBBBHHII', s % 256, s % 256, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'quillon.ico')
