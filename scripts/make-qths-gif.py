#!/usr/bin/env python3
"""Draws QTHS.GIF, the map of Maidenhead locator squares of the log window.

The log window places a square on this picture by fixed arithmetic, one map
pixel per picture pixel: a field is 200 x 110 pixels and a square 20 x 11;
field "I" (longitude) starts 60 pixels from the left edge, and the top-left
corner of square L1 L2 D3 D4 is at

    x = 60 + 200 * (ord(L1) - 73) + 20 * D3
    y = 3 + 110 * (81 - ord(L2)) - 11 * (D4 - 1)

so that squares of latitude field "Q" lie at the top, the square digit D4
growing upwards. The picture spans the window's map panel (320 x 200) plus
the 34 horizontal and 23 vertical scroll steps of 200 twips (15 twips a
pixel): 774 x 508 pixels, from 26 W to 51 E and from 72 N to 26 N.

The map is a labelled grid: the two digits of each square in it, the two
letters of each field on a plate over its top-left 2 x 2 squares, field
borders darker than square borders.

Usage: make-qths-gif.py OUTPUT_FOLDER   (python3, standard library only)
"""

import os
import sys

WIDTH, HEIGHT = 774, 508

# Palette: background, square lines, field lines and letters, letter plates, square digits.
PALETTE = [
    (250, 250, 244),
    (214, 218, 222),
    (110, 118, 140),
    (200, 212, 232),
    (150, 150, 150),
    (0, 0, 0),
    (255, 255, 255),
    (255, 0, 0),
]
BACKGROUND, SQUARE_LINE, FIELD_LINE, FIELD_TEXT, SQUARE_TEXT = range(5)

# 5 x 7 glyphs for the field letters, 3 x 5 glyphs for the square digits.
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
    a = ord(l1) - 72
    b = 81 - ord(l2)
    return 60 + 200 * (a - 1) + 20 * d3, 3 + 110 * b - 11 * (d4 - 1)


def draw_text(pixels, text, x, y, font, scale, colour):
    for ch in text:
        glyph = font[ch]
        for row, bits in enumerate(glyph):
            for col, bit in enumerate(bits):
                if bit != "1":
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        px, py = x + col * scale + dx, y + row * scale + dy
                        if 0 <= px < WIDTH and 0 <= py < HEIGHT:
                            pixels[py][px] = colour
        x += (len(glyph[0]) + 1) * scale


def draw_map():
    pixels = [[BACKGROUND] * WIDTH for _ in range(HEIGHT)]
    lon_fields = "HIJKLM"
    lat_fields = "QPONML"

    # Square and field borders: squares start every 20 pixels across and
    # every 11 pixels down from y = 3; fields every 200 from x = 60 and
    # every 110 from y = 25.
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if (x - 60) % 200 == 0 or (y - 25) % 110 == 0:
                pixels[y][x] = FIELD_LINE
            elif x % 20 == 0 or (y - 3) % 11 == 0:
                pixels[y][x] = SQUARE_LINE

    # The two digits of every square, centred in it.
    for l1 in lon_fields:
        for l2 in lat_fields:
            for d3 in range(10):
                for d4 in range(10):
                    x, y = square_corner(l1, l2, d3, d4)
                    if x < 0 or y < 0 or x + 20 > WIDTH or y + 11 > HEIGHT:
                        continue
                    draw_text(pixels, "%d%d" % (d3, d4), x + 7, y + 3, SMALL, 1, SQUARE_TEXT)

    # Each field's letters on a plate over its top-left 2 x 2 squares.
    for l1 in lon_fields:
        for l2 in lat_fields:
            x0, y0 = square_corner(l1, l2, 0, 9)
            if x0 < 0 or y0 < 0 or x0 + 40 > WIDTH or y0 + 22 > HEIGHT:
                continue
            for y in range(y0 + 1, y0 + 22):
                for x in range(x0 + 1, x0 + 40):
                    pixels[y][x] = FIELD_TEXT
            draw_text(pixels, l1 + l2, x0 + 9, y0 + 4, BIG, 2, FIELD_LINE)
    return pixels


def lzw(indices, min_code_size):
    """GIF's variable-length LZW, least significant bit first."""
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    acc = 0
    nbits = 0

    def emit(code, size):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    def fresh():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, size = fresh()
    emit(clear, size)
    word = b""
    for index in indices:
        grown = word + bytes([index])
        if grown in table:
            word = grown
            continue
        emit(table[word], size)
        table[grown] = next_code
        next_code += 1
        if next_code > (1 << size) and size < 12:
            size += 1
        if next_code == 4096:
            emit(clear, size)
            table, next_code, size = fresh()
        word = bytes([index])
    if word:
        emit(table[word], size)
    emit(end, size)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(pixels):
    depth = 3  # 8 colours
    data = bytearray(b"GIF89a")
    data += WIDTH.to_bytes(2, "little") + HEIGHT.to_bytes(2, "little")
    data += bytes([0x80 | ((depth - 1) << 4) | (depth - 1), 0, 0])
    for r, g, b in PALETTE:
        data += bytes([r, g, b])
    data += b"\x2c" + (0).to_bytes(2, "little") * 2
    data += WIDTH.to_bytes(2, "little") + HEIGHT.to_bytes(2, "little") + b"\x00"
    data.append(depth)
    stream = lzw(bytes(i for row in pixels for i in row), depth)
    for at in range(0, len(stream), 255):
        block = stream[at:at + 255]
        data.append(len(block))
        data += block
    data += b"\x00\x3b"
    return bytes(data)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-qths-gif.py OUTPUT_FOLDER")
    os.makedirs(sys.argv[1], exist_ok=True)
    target = os.path.join(sys.argv[1], "QTHS.GIF")
    with open(target + ".tmp", "wb") as f:
        f.write(gif(draw_map()))
    os.replace(target + ".tmp", target)


if __name__ == "__main__":
    main()
