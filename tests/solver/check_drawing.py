#!/usr/bin/env python3
"""The drawing of a solved cross-section parses as XML, and its conductors sit where the input puts
them: a coupled microstrip of width W, gap S, on a board H thick, copper T with its top INSET
narrower on each side, whose corners are computed here from those numbers alone.

Usage: check_drawing.py DRAW_FIXTURE WORKDIR
"""

import os
import subprocess
import sys
import xml.etree.ElementTree as ET

W, S, H, T, INSET, ER = 0.25e-3, 0.15e-3, 0.2e-3, 35e-6, 10e-6, 4.3
SVG = "{http://www.w3.org/2000/svg}"
TOLERANCE_UM = 0.02  # the drawing writes micrometres with two decimals


def expected_conductors():
    corners = []
    for left in (-S / 2 - W, S / 2):
        right = left + W
        corners.append([(left, H), (right, H), (right - INSET, H + T), (left + INSET, H + T)])
    return corners


def main():
    fixture, workdir = sys.argv[1], sys.argv[2]
    path = os.path.join(workdir, "solver_drawing.svg")
    subprocess.run([fixture, path] + [repr(v) for v in (W, S, H, T, INSET, ER)], check=True, timeout=100)
    root = ET.parse(path).getroot()  # raises on anything that is not well-formed XML
    if root.tag != SVG + "svg":
        raise SystemExit(f"the root element is {root.tag}, not svg")
    ox, oy = float(root.get("data-origin-x")), float(root.get("data-origin-y"))

    def to_metres(point):
        x, y = (float(v) for v in point.split(","))
        return ((x + ox) * 1e-6, (oy - y) * 1e-6)

    drawn = []
    for polygon in root.iter(SVG + "polygon"):
        if "conductor" in polygon.get("class", "").split():
            drawn.append([to_metres(p) for p in polygon.get("points").split()])
    wanted = expected_conductors()
    if len(drawn) != len(wanted):
        raise SystemExit(f"{len(drawn)} conductors drawn, {len(wanted)} in the input")
    for corners in wanted:
        match = any(len(d) == 4 and all(abs(a[0] - b[0]) * 1e6 <= TOLERANCE_UM and
                                        abs(a[1] - b[1]) * 1e6 <= TOLERANCE_UM for a, b in zip(d, corners))
                    for d in drawn)
        if not match:
            raise SystemExit(f"no conductor drawn at {corners}; drawn: {drawn}")
    layers = [r for r in root.iter(SVG + "rect") if r.get("class") == "layer"]
    if len(layers) != 1 or abs(float(layers[0].get("height")) - H * 1e6) > TOLERANCE_UM:
        raise SystemExit("the board is not drawn H thick")
    lines = [p for p in root.iter(SVG + "path") if p.get("class") == "equipotential"]
    if not lines or not lines[0].get("d"):
        raise SystemExit("no equipotential lines drawn")
    # The field drawn is the first signal's (the left strip) at 1 V with the other at 0 V: its
    # equipotentials crowd round the left strip.
    xs = []
    for p in lines:
        for move in p.get("d").replace("L", "M").split("M")[1:]:
            xs.append(float(move.split(",")[0]) + ox)
    mean_x = sum(xs) / len(xs)
    if not mean_x < -S / 2 * 1e6:
        raise SystemExit(f"the equipotentials centre at x = {mean_x:.1f} um, not round the first (left) signal")
    print(f"{path}: {len(drawn)} conductors where the input puts them, {len(lines)} equipotential paths")
    return 0


if __name__ == "__main__":
    sys.exit(main())
