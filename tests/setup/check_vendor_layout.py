#!/usr/bin/env python3
"""Checks the vendor's welcome screenshot: check_vendor_layout.py OUT_DIR.

OUT_DIR holds what the vendor scenario saved: welcome.bmp and welcome.txt, or
vendor-welcome.bmp and .txt beside the layout's (a screenshot
and the UI driver's report of the visible windows). The vendor's title is too long for its
label at the designed 60 pixels, its company line too long for its label, and its welcome
line too long for the designed panel; what must show, all scaled from 120 dpi:
- the title ends within the window's room (its normal width less the margins), is set
  smaller than designed, and its shadow lies as designed;
- the company line is not cut at its designed label's edge;
- the welcome panel is wider than designed, still centred by the placement rule, and its
  welcome line ends within it;
- the welcome panel shows the vendor's icon (red), not the sample's (blue)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenshot import read_screenshot  # noqa: E402
from check_layout import check, read_report, run_check, windows_of  # noqa: E402


def box(points):
    return (min(p[0] for p in points), min(p[1] for p in points), max(p[0] for p in points),
            max(p[1] for p in points))


def main(out):
    # (A scenario that also checks the sample's layout saves the vendor's as vendor-welcome.)
    name = 'vendor-welcome' if os.path.exists(os.path.join(out, 'vendor-welcome.txt')) else 'welcome'
    report = read_report(os.path.join(out, name + '.txt'))
    dpi = report['dpi']

    def s(v):  # a design length on this screen
        return (2 * v * dpi + 120) // 240

    main_window = windows_of(report, 'TfrmMain')[0]
    cx, cy, cw, ch = main_window['client']
    width, height, pixels = read_screenshot(os.path.join(out, name + '.bmp'))

    def pixel(x, y):  # client coordinates
        row = pixels[cy + y]
        return tuple(row[3 * (cx + x): 3 * (cx + x) + 3])

    normal_w, normal_h = s(675), s(426)
    panels = windows_of(report, 'TPanel')
    if not check(len(panels) == 1, f'{len(panels)} panels shown, expected the welcome panel'):
        return
    left, top, right, bottom = panels[0]['rect']
    pw, ph = right - left, bottom - top

    # The title: white, within the room, smaller than designed, its shadow where designed.
    title_rows = range(s(79))
    white = [(x, y) for y in title_rows for x in range(cw) if min(pixel(x, y)) >= 250]
    black = [(x, y) for y in title_rows for x in range(cw) if max(pixel(x, y)) <= 10]
    if check(white and black, 'no title or no shadow'):
        wb, bb = box(white), box(black)
        check(wb[2] > s(12) + s(328), f'the title ends at {wb[2]}: cut at its designed label ({s(12) + s(328)})')
        check(wb[2] <= normal_w - s(14) + 2, f'the title ends at {wb[2]}, past the room (to {normal_w - s(14)})')
        check(wb[3] - wb[1] < s(60) * 3 // 4, f'the title is {wb[3] - wb[1]} high: not set smaller than designed')
        dx, dy = s(14) - s(12), s(12) - s(8)
        check(abs((bb[2] - wb[2]) - dx) <= 1 and abs((bb[3] - wb[3]) - dy) <= 1,
              f'the shadow is offset by {bb[2] - wb[2]},{bb[3] - wb[3]} from the title, expected {dx},{dy}')

    # The company line, above the panel: longer than its designed label.
    line_rows = range(s(81), min(s(81) + s(31), top - cy))
    company = [(x, y) for y in line_rows for x in range(cw) if min(pixel(x, y)) >= 250]
    if check(company, 'no company line'):
        check(box(company)[2] > s(9) + s(218),
              f'the company line ends at {box(company)[2]}: cut at its designed label ({s(9) + s(218)})')

    # The panel: grown, and placed as the rule places it, from the window's normal size.
    check(pw > s(295), f'the welcome panel is {pw} wide: not wider than designed ({s(295)})')
    check(pw <= normal_w - 2 * s(12), f'the welcome panel is {pw} wide: more than the window holds')
    check(ph == s(181), f'the welcome panel is {ph} high, expected {s(181)}')
    # Placed as the rule places it, or lower where the company line's letters in its columns
    # reach further down.
    ex, ey = cx + normal_w // 2 - pw // 2, cy + normal_h // 2 - ph // 2 - 12
    check(left == ex and ey <= top <= ey + s(8), f'the welcome panel at {left},{top}, expected {ex},{ey} or just below')
    # The company line's descenders whole: those of "Imaging", in the panel's columns, reach
    # as far down as that of "by:" left of it (the panel covered them before).
    def lowest(xs, below):
        ink = [y for y in range(s(81), below) for x in xs if min(pixel(x, y)) >= 250]
        return max(ink) if ink else None
    outside = lowest(range(0, left - cx), s(81) + 2 * s(31))
    inside = lowest(range(left - cx, cw), top - cy)
    check(outside is not None and inside is not None and inside >= outside - 1,
          f'the company line\'s letters over the panel end at row {inside}, those left of it at {outside}: cut')
    # Its welcome line (dark text in its row) ends before the panel's inner edge.
    px, py = left - cx, top - cy
    text = [(x, y) for y in range(py + s(28), py + s(28) + s(13)) for x in range(px, px + pw)
            if max(pixel(x, y)) <= 80]
    if check(text, 'no welcome line'):
        check(box(text)[2] < px + pw - s(12) // 2, f'the welcome line ends at {box(text)[2]}, at the panel\'s edge')

    # The vendor's icon: its red disc's centre, 27 pixels into the unscaled 64-pixel picture.
    r, g, b = pixel(px + s(16) + 27, py + s(30) + 27)
    check(r >= 200 and g <= 60 and b <= 60, f'the icon shows {(r, g, b)}, not the vendor\'s red')


if __name__ == '__main__':
    run_check('check_vendor_layout', main, 'the vendor\'s texts fit the window')
