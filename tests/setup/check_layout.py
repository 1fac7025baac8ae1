#!/usr/bin/env python3
"""Checks the setup window's screenshots against its layout: check_layout.py OUT_DIR.

OUT_DIR holds what the layout scenario saved: welcome.bmp/.txt and destination.bmp/.txt
(a screenshot and the UI driver's report of the visible windows). The layout is designed
at 120 pixels per inch and scaled to the screen's resolution, so every expected position
is scaled here the same way: rounded to the nearest pixel."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenshot import read_screenshot  # noqa: E402

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
    return ok


def read_report(path):
    report = {'windows': []}
    for line in open(path, encoding='latin-1'):
        words = line.split()
        if not words:
            continue
        if words[0] == 'screen':
            report['screen'] = (int(words[1]), int(words[2]))
        elif words[0] == 'dpi':
            report['dpi'] = int(words[1])
        elif words[0] == 'window':
            cls = words[1]
            rect = tuple(int(v) for v in words[2:6])
            client = tuple(int(v) for v in words[7:11])
            report['windows'].append({'class': cls, 'rect': rect, 'client': client, 'zoomed': words[12] == '1'})
    return report


def windows_of(report, cls):
    return [w for w in report['windows'] if w['class'] == cls]


def band_colours(size):
    """The colour of each row of a blue-to-black gradient of that height, painted as the
    window paints it: 256 bands, band i from trunc((i - 1) * d) (band 0 from 0), each
    trunc(d) + 1 rows, a later band over an earlier one; entry i is (0, 0, 255 - i)."""
    import struct
    d = struct.unpack('f', struct.pack('f', size * (1.0 / 255.0)))[0]
    t = int(d) + 1
    rows = [None] * size
    position = 0
    for i in range(256):
        for y in range(position, min(position + t, size)):
            rows[y] = (0, 0, 255 - i)
        position = int(i * d)
    return rows


def main(out):
    welcome = read_report(os.path.join(out, 'welcome.txt'))
    dpi = welcome['dpi']

    def s(v):  # a design length on this screen
        return (2 * v * dpi + 120) // 240

    sw, sh = welcome['screen']
    # The tests' screens: 1024 x 768 at 96 dpi, as large at other resolutions.
    ew, eh = 1024 * dpi // 96, 768 * dpi // 96
    check((sw, sh) == (ew, eh), f'screen {sw} x {sh}, expected {ew} x {eh}')
    main_windows = windows_of(welcome, 'TfrmMain')
    if not check(len(main_windows) == 1, 'no main window in the report'):
        return
    main_window = main_windows[0]
    left, top, right, bottom = main_window['rect']
    check(main_window['zoomed'], 'the window is not maximised')
    check(left <= 0 and top <= 0 and right >= sw and bottom >= sh, f'the window {main_window["rect"]} does not fill the screen')
    cx, cy, cw, ch = main_window['client']
    check(cx == 0 and cx + cw == sw and cy + ch == sh, f'the client area {main_window["client"]} does not reach the screen edges')

    width, height, pixels = read_screenshot(os.path.join(out, 'welcome.bmp'))

    def pixel(x, y):  # client coordinates
        row = pixels[cy + y]
        return tuple(row[3 * (cx + x): 3 * (cx + x) + 3])

    # The gradient, row by row, down the right-hand edge where no control is.
    expected = band_colours(ch)
    wrong = [(y, pixel(cw - 1, y), expected[y]) for y in range(ch) if pixel(cw - 1, y) != expected[y]]
    check(not wrong, f'gradient rows differ, first {wrong[:3]}')
    check(pixel(cw // 2, 0) == (0, 0, 254) and pixel(cw - 1, 1) == (0, 0, 254), 'the top rows are not (0,0,254)')
    check(all(pixel(x, ch - 1) == (0, 0, 0) for x in range(0, cw, 7)), 'the bottom row is not black')

    # The title in white, its shadow in black 2 right and 4 down (scaled).
    title_bottom = s(79)
    white = [(x, y) for y in range(title_bottom) for x in range(cw // 2) if min(pixel(x, y)) >= 250]
    black = [(x, y) for y in range(title_bottom) for x in range(cw // 2) if max(pixel(x, y)) <= 10]
    if check(white and black, 'no title or no shadow in the top left corner'):
        def box(points):
            return (min(p[0] for p in points), min(p[1] for p in points),
                    max(p[0] for p in points), max(p[1] for p in points))
        wb, bb = box(white), box(black)
        top_name = (s(12), s(8), s(12) + s(328), s(8) + s(67))
        shadow = (s(14), s(12), s(14) + s(328), s(12) + s(67))
        check(top_name[0] <= wb[0] and top_name[1] <= wb[1] and wb[2] < top_name[2] and wb[3] < top_name[3],
              f'the title {wb} lies outside its label {top_name}')
        check(shadow[0] <= bb[0] and shadow[1] <= bb[1] and bb[2] < shadow[2] and bb[3] < shadow[3],
              f'the shadow {bb} lies outside its label {shadow}')
        dx, dy = s(14) - s(12), s(12) - s(8)
        check(abs((bb[2] - wb[2]) - dx) <= 1 and abs((bb[3] - wb[3]) - dy) <= 1,
              f'the shadow is offset by {bb[2] - wb[2]},{bb[3] - wb[3]} from the title, expected {dx},{dy}')

    # The panels: placed once from the window's normal size, before it was maximised.
    normal_w, normal_h = s(675), s(426)

    def expect_panel(report, name, w, h, extra):
        panels = windows_of(report, 'TPanel')
        if not check(len(panels) == 1, f'{name}: {len(panels)} panels shown, expected 1'):
            return None
        pw, ph = s(w), s(h)
        ex = cx + normal_w // 2 - pw // 2
        ey = cy + normal_h // 2 - ph // 2 - extra
        rect = panels[0]['rect']
        # (At other resolutions than the design's, rounding may put the company line's last
        # pixel row below the rule's top: the welcome panel then starts a row or two lower.)
        below = rect[1] - ey
        check(rect[0] == ex and 0 <= below <= (0 if dpi == 120 else 2) and rect[2:] == (ex + pw, rect[1] + ph),
              f'{name} at {rect}, expected {(ex, ey, ex + pw, ey + ph)}')
        return rect

    rect = expect_panel(welcome, 'the welcome panel', 295, 181, 12)
    if rect:
        x, y = rect[0] - cx, rect[1] - cy
        check(min(pixel(x, y)) >= 200, f'no raised bevel at the welcome panel\'s corner: {pixel(x, y)}')
        check(pixel(x - 1, y)[0:2] == (0, 0) and pixel(x - 1, y)[2] > 150, 'no gradient left of the welcome panel')
    destination = read_report(os.path.join(out, 'destination.txt'))
    expect_panel(destination, 'the destination panel', 314, 272, 0)


def run_check(name, check_main, passed):
    """Runs a check's main over the output folder named on the command line, prints each
    failure (or, with none, the passed line) and exits 1 on a failure."""
    check_main(sys.argv[1])
    for f in failures:
        print(name + ': ' + f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print(name + ': ' + passed)


if __name__ == '__main__':
    run_check('check_layout', main, 'the window matches its layout')
