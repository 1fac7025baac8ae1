"""The UI driver's screenshots (BMP files) as the layout checks read them, through
ImageMagick's convert: KIRV_CONVERT (run-scenario.sh sets it), else `convert`."""
import os
import re
import subprocess


def read_screenshot(path):
    """(width, height, rows): rows top to bottom, each a bytes object of R, G, B triples."""
    convert = os.environ.get('KIRV_CONVERT', 'convert')
    ppm = subprocess.run([convert, path, '-depth', '8', 'ppm:-'], check=True, stdout=subprocess.PIPE).stdout
    header = re.match(rb'P6\s+(\d+)\s+(\d+)\s+255\s', ppm)
    if header is None:
        raise ValueError(f'{path}: {convert} gave no 8-bit PPM image')
    width, height = int(header.group(1)), int(header.group(2))
    pixels = ppm[header.end():]
    if len(pixels) != width * height * 3:
        raise ValueError(f'{path}: {len(pixels)} bytes of pixels for {width} x {height}')
    return width, height, [pixels[y * width * 3:(y + 1) * width * 3] for y in range(height)]
