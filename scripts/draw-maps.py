#!/usr/bin/env python3
"""Draws the shipped maps from the land outlines in data/maps/coast.txt.

Every map is drawn at the projection by which the program places locator
squares on it, one picture pixel per map pixel:

- EUROPA.gif (774 x 508) and QTHS.GIF (same size): longitude 20 W at x = 60,
  10 pixels a degree; latitude 70 N at y = 25, 11 pixels a degree. The map
  window draws its grids over EUROPA.gif; QTHS.GIF, the log window's map,
  carries its own labelled square grid over the land.
- SPAIN.GIF (800 x 440): longitude 10 W at x = 75, 47.5 pixels a degree;
  latitude 43 N at y = 45, 47 pixels a degree; the Canary Islands in an inset
  from x = 553, y = 330, where 18 W lies at x = 565 and 29 N at y = 350, with
  75 pixels for two degrees of longitude and 43 for one of latitude.

Two backgrounds come from the same outlines:

- KXFondo.jpg (584 x 349, the about box's size): a pale map of Europe under
  the locator fields and squares, light enough for text to stand on it; the
  main window shows it too.
- fondo.jpg (256 x 256): the dossier web page's tiled background, a faint
  square grid that repeats without a seam.

Usage: draw-maps.py COAST_FILE OUTPUT_FOLDER NAME...   (python3 with Pillow)
"""

import os
import sys

from PIL import Image, ImageDraw

SEA, LAND, COAST, SQUARE_LINE, FIELD_LINE, PLATE, DIGIT = range(7)
PALETTE = [
    (214, 232, 246),  # sea
    (246, 242, 226),  # land
    (120, 140, 110),  # coasts and borders
    (196, 204, 214),  # square lines (QTHS.GIF)
    (90, 98, 124),    # field lines and letters (QTHS.GIF)
    (200, 212, 232),  # field letter plates (QTHS.GIF)
    (130, 130, 130),  # square digits (QTHS.GIF)
]


def read_outlines(path):
    outlines = []
    with open(path, encoding="ascii") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            outlines.append([(int(x) / 100.0, int(y) / 100.0) for x, y in (p.split(",") for p in line.split())])
    return outlines


def new_picture(width, height):
    picture = Image.new("P", (width, height), SEA)
    flat = [c for rgb in PALETTE for c in rgb]
    picture.putpalette(flat + [0] * (768 - len(flat)))
    return picture


def draw_land(picture, outlines, project, west, east, south, north):
    draw = ImageDraw.Draw(picture)
    shown = []
    for outline in outlines:
        xs = [x for x, _ in outline]
        ys = [y for _, y in outline]
        if max(xs) < west or min(xs) > east or max(ys) < south or min(ys) > north:
            continue
        shown.append([project(lon, lat) for lon, lat in outline])
    for points in shown:
        draw.polygon(points, fill=LAND)
    for points in shown:
        draw.line(points + points[:1], fill=COAST)


def europe_xy(lon, lat):
    return 60 + (lon + 20) * 10, 25 + (70 - lat) * 11


def spain_xy(lon, lat):
    return 75 + (lon + 10) * 47.5, 45 + (43 - lat) * 47


INSET_X, INSET_Y = 553, 330


def canary_xy(lon, lat):
    return 565 + (lon + 18) * 37.5 - INSET_X, 350 + (29 - lat) * 43 - INSET_Y


def europe(outlines):
    picture = new_picture(774, 508)
    draw_land(picture, outlines, europe_xy, -27, 52, 25, 73)
    return picture


def spain(outlines):
    picture = new_picture(800, 440)
    draw_land(picture, outlines, spain_xy, -12, 6, 34, 45)
    inset = new_picture(800 - INSET_X, 440 - INSET_Y)
    draw_land(inset, outlines, canary_xy, -19, -11, 26.5, 30)
    picture.paste(inset, (INSET_X, INSET_Y))
    draw = ImageDraw.Draw(picture)
    draw.line([(INSET_X, 439), (INSET_X, INSET_Y), (799, INSET_Y)], fill=COAST)
    return picture


# 5 x 7 glyphs for the field letters, 3 x 5 for the square digits (QTHS.GIF).
BIG = {
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
}
SMALL = {
    "0": ["111", "101", "101", "101", "111"],
    "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"],
    "3": ["111", "001", "011", "001", "111"],
    "4": ["101", "101", "111", "001", "001"],
    "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"],
    "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"],
    "9": ["111", "101", "111", "001", "111"],
}


def square_corner(l1, l2, d3, d4):
    """Top-left pixel of a square, by the log window's arithmetic."""
    return 60 + 200 * (ord(l1) - 73) + 20 * d3, 3 + 110 * (81 - ord(l2)) - 11 * (d4 - 1)


def draw_text(draw, text, x, y, font, scale, colour):
    for ch in text:
        glyph = font[ch]
        for row, bits in enumerate(glyph):
            for col, bit in enumerate(bits):
                if bit == "1":
                    draw.rectangle([x + col * scale, y + row * scale, x + (col + 1) * scale - 1,
                                    y + (row + 1) * scale - 1], fill=colour)
        x += (len(glyph[0]) + 1) * scale


def qths(outlines):
    """The log window's map: land under a labelled grid of squares."""
    picture = europe(outlines)
    width, height = picture.size
    draw = ImageDraw.Draw(picture)
    for x in range(0, width, 20):
        draw.line([(x, 0), (x, height - 1)], fill=SQUARE_LINE)
    for y in range(3, height, 11):
        draw.line([(0, y), (width - 1, y)], fill=SQUARE_LINE)
    for x in range(60, width, 200):
        draw.line([(x, 0), (x, height - 1)], fill=FIELD_LINE)
    for y in range(25, height, 110):
        draw.line([(0, y), (width - 1, y)], fill=FIELD_LINE)
    for l1 in "HIJKLM":
        for l2 in "QPONML":
            for d3 in range(10):
                for d4 in range(10):
                    x, y = square_corner(l1, l2, d3, d4)
                    if 0 <= x and 0 <= y and x + 20 <= width and y + 11 <= height:
                        draw_text(draw, "%d%d" % (d3, d4), x + 7, y + 3, SMALL, 1, DIGIT)
    for l1 in "HIJKLM":
        for l2 in "QPONML":
            x0, y0 = square_corner(l1, l2, 0, 9)
            if 0 <= x0 and 0 <= y0 and x0 + 40 <= width and y0 + 22 <= height:
                draw.rectangle([x0 + 1, y0 + 1, x0 + 39, y0 + 21], fill=PLATE)
                draw_text(draw, l1 + l2, x0 + 9, y0 + 4, BIG, 2, FIELD_LINE)
    return picture


def about_background(outlines):
    """Europe from 14 W to 44 E and 65 N to 33 N, at the maps' pixels per degree."""
    picture = new_picture(584, 349)
    draw_land(picture, outlines, lambda lon, lat: ((lon + 14) * 10, (65 - lat) * 11), -20, 50, 28, 70)
    picture = picture.convert("RGB")
    draw = ImageDraw.Draw(picture)
    width, height = picture.size
    # Squares every 2 degrees by 1, fields every 20 by 10 (field edges at 0 E and 60 N).
    for lon in range(-14, 46, 2):
        x = (lon + 14) * 10
        draw.line([(x, 0), (x, height - 1)], fill=(206, 220, 232) if lon % 20 else (150, 170, 196))
    for lat in range(33, 66):
        y = (65 - lat) * 11
        draw.line([(0, y), (width - 1, y)], fill=(206, 220, 232) if lat % 10 else (150, 170, 196))
    # Washed towards white so that the about box's texts read over it.
    return Image.blend(picture, Image.new("RGB", picture.size, (255, 255, 255)), 0.6)


def page_background(_outlines):
    picture = Image.new("RGB", (256, 256), (255, 255, 255))
    draw = ImageDraw.Draw(picture)
    for i in range(0, 256, 32):
        draw.line([(i, 0), (i, 255)], fill=(232, 238, 246))
        draw.line([(0, i), (255, i)], fill=(232, 238, 246))
    return picture


MAPS = {"EUROPA.gif": europe, "SPAIN.GIF": spain, "QTHS.GIF": qths, "KXFondo.jpg": about_background,
        "fondo.jpg": page_background}


def main():
    if len(sys.argv) < 4 or any(name not in MAPS for name in sys.argv[3:]):
        sys.exit("usage: draw-maps.py COAST_FILE OUTPUT_FOLDER {%s}..." % ",".join(MAPS))
    outlines = read_outlines(sys.argv[1])
    os.makedirs(sys.argv[2], exist_ok=True)
    for name in sys.argv[3:]:
        kind = "JPEG" if name.lower().endswith(".jpg") else "GIF"
        MAPS[name](outlines).save(os.path.join(sys.argv[2], name), kind, **({"quality": 90} if kind == "JPEG" else {}))


if __name__ == "__main__":
    main()
