"""kelovard-batch --draw: the SVG of a one-row field run parses as XML, and the
conductors it draws sit where the row puts them: a coupled microstrip in mm of
width W, gap S, on a board H thick, 1 oz copper (35.6 um) with a top TOP wide,
its corners computed here from those numbers alone. The table row is written
as well, and a run of more than one row is refused before anything is written.

    check_draw.py PROGRAM WORKDIR
"""
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

W, S, H, TOP, ER = 0.25e-3, 0.15e-3, 0.2e-3, 0.23e-3, 4.3
T = 35.6e-6
SVG = "{http://www.w3.org/2000/svg}"
TOLERANCE_UM = 0.02  # the drawing writes micrometres with two decimals

program, workdir = sys.argv[1], sys.argv[2]
path = os.path.join(workdir, "batch_drawing.svg")
if os.path.exists(path):
    os.remove(path)
row = ["line=coupled-microstrip", "model=field", "units=mm", f"height={H * 1e3!r}", "copper=1",
       f"er={ER!r}", f"width={W * 1e3!r}", f"gap={S * 1e3!r}", f"top_width={TOP * 1e3!r}"]
result = subprocess.run([program, "--draw", path, *row], capture_output=True, text=True,
                        check=False, timeout=100)
if result.returncode != 0 or result.stderr:
    sys.exit(f"exit status {result.returncode}: {result.stderr}")
lines = result.stdout.splitlines()
if len(lines) != 2 or "zdiff" not in lines[0]:
    sys.exit(f"not one table row: {result.stdout}")

root = ET.parse(path).getroot()  # raises on anything that is not well-formed XML
if root.tag != SVG + "svg":
    sys.exit(f"the root element is {root.tag}, not svg")
ox, oy = float(root.get("data-origin-x")), float(root.get("data-origin-y"))


def to_metres(point):
    x, y = (float(v) for v in point.split(","))
    return ((x + ox) * 1e-6, (oy - y) * 1e-6)


inset = (W - TOP) / 2
wanted = []
for left in (-S / 2 - W, S / 2):
    right = left + W
    wanted.append([(left, H), (right, H), (right - inset, H + T), (left + inset, H + T)])
drawn = [[to_metres(p) for p in polygon.get("points").split()]
         for polygon in root.iter(SVG + "polygon")
         if "conductor" in polygon.get("class", "").split()]
if len(drawn) != len(wanted):
    sys.exit(f"{len(drawn)} conductors drawn, {len(wanted)} in the row")
for corners in wanted:
    if not any(len(d) == 4 and all(abs(a[0] - b[0]) * 1e6 <= TOLERANCE_UM and
                                   abs(a[1] - b[1]) * 1e6 <= TOLERANCE_UM
                                   for a, b in zip(d, corners)) for d in drawn):
        sys.exit(f"no conductor drawn at {corners}; drawn: {drawn}")
layers = [r for r in root.iter(SVG + "rect") if r.get("class") == "layer"]
if len(layers) != 1 or abs(float(layers[0].get("height")) - H * 1e6) > TOLERANCE_UM:
    sys.exit("the board is not drawn H thick")
if not [p for p in root.iter(SVG + "path") if p.get("class") == "equipotential"]:
    sys.exit("no equipotential lines drawn")

# More than one row: a usage error, no file and nothing on standard output.
os.remove(path)
swept = subprocess.run([program, "--draw", path, *row[:-1], "top_width=0.22,0.23"],
                       capture_output=True, text=True, check=False, timeout=100)
if swept.returncode != 2 or swept.stdout or os.path.exists(path):
    sys.exit(f"a sweep with --draw: status {swept.returncode}, output {swept.stdout!r}")
print(f"{path}: {len(drawn)} conductors where the row puts them")
