#!/usr/bin/env python3
"""Refreshes data/maps/coast.txt, the land outlines the shipped maps are drawn from.

The outlines are the country polygons of the Digital Chart of the World that
GMT ships (Debian packages gmt, gmt-dcw), simplified to about a kilometre,
cut to the area the maps show (30 W to 60 E, 20 N to 76 N) and written in
hundredths of a degree. The maps themselves are drawn from this file at build
time (scripts/draw-maps.py); this script needs GMT and is not run by the build.

Usage: make-coast.py [OUTPUT]   (default: data/maps/coast.txt beside this script)
"""

import os
import subprocess
import sys
import tempfile

WEST, EAST, SOUTH, NORTH = -30.0, 60.0, 20.0, 76.0
TOLERANCE = 0.015  # degrees, under a pixel of the largest map
SMALLEST = 4  # hundredths of a degree: smaller islets are left out


def gmt(*args, stdin=None):
    # GMT leaves its session file gmt.history in the folder it runs in.
    with tempfile.TemporaryDirectory() as scratch:
        return subprocess.run(["gmt", *args], input=stdin, capture_output=True, text=True, check=True,
                              cwd=scratch).stdout


def segments(text):
    polygon = None
    for line in text.splitlines():
        if line.startswith(">"):
            if polygon:
                yield polygon
            polygon = []
            continue
        fields = line.split()
        if len(fields) >= 2 and polygon is not None:
            polygon.append((float(fields[0]), float(fields[1])))
    if polygon:
        yield polygon


def unwrap(polygon):
    """A polygon across the date line continues east of 180 instead of jumping back."""
    xs = [x for x, _ in polygon]
    if max(xs) - min(xs) > 180:
        return [(x + 360 if x < 0 else x, y) for x, y in polygon]
    return polygon


def clip(polygon, inside, cut):
    out = []
    for i, current in enumerate(polygon):
        previous = polygon[i - 1]
        if inside(current):
            if not inside(previous):
                out.append(cut(previous, current))
            out.append(current)
        elif inside(previous):
            out.append(cut(previous, current))
    return out


def at_x(x0):
    return lambda p, q: (x0, p[1] + (q[1] - p[1]) * (x0 - p[0]) / (q[0] - p[0]))


def at_y(y0):
    return lambda p, q: (p[0] + (q[0] - p[0]) * (y0 - p[1]) / (q[1] - p[1]), y0)


def clip_to_area(polygon):
    """Sutherland-Hodgman against the area's four sides."""
    for inside, cut in (
        (lambda p: p[0] >= WEST, at_x(WEST)),
        (lambda p: p[0] <= EAST, at_x(EAST)),
        (lambda p: p[1] >= SOUTH, at_y(SOUTH)),
        (lambda p: p[1] <= NORTH, at_y(NORTH)),
    ):
        if not polygon:
            break
        polygon = clip(polygon, inside, cut)
    return polygon


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "maps", "coast.txt")
    countries = gmt("coast", "-E=EU,=AF,=AS", "-M")
    simple = gmt("simplify", "-T%g" % TOLERANCE, stdin=countries)
    lines = []
    for polygon in segments(simple):
        polygon = clip_to_area(unwrap(polygon))
        points = []
        for x, y in polygon:
            p = (round(x * 100), round(y * 100))
            if not points or points[-1] != p:
                points.append(p)
        xs = [x for x, _ in points]
        ys = [y for _, y in points]
        if len(points) >= 3 and (max(xs) - min(xs) >= SMALLEST or max(ys) - min(ys) >= SMALLEST):
            lines.append(" ".join("%d,%d" % p for p in points))
    with open(target, "w", encoding="ascii") as f:
        f.write("# Land outlines for the shipped maps, made by scripts/make-coast.py from GMT's\n")
        f.write("# Digital Chart of the World: one polygon a line, points 'lon,lat' in\n")
        f.write("# hundredths of a degree, cut to 30 W - 60 E, 20 N - 76 N.\n")
        for line in lines:
            f.write(line + "\n")


if __name__ == "__main__":
    main()
