#!/usr/bin/env python3
"""Checks that the published validation tables still show what the program prints now.

Reads validation/RESULTS.md, and for every row with a program column runs the given kelovard with
the same answers: "ZL for given width" rows must show the same Z0 (and εeff) digit for digit, and
round-trip rows the same synthesized width and read-back Z0. Needs no field solver. Exit status 1
names every row that differs, so a change of the formulas cannot leave the published table stale.

    python3 validation/check.py --program build/check/kelovard [--results validation/RESULTS.md]
"""

import argparse
import concurrent.futures
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import program  # noqa: E402

ANSWERS = re.compile(r"^Program answers: line kind (\d), board (\S+) mil, copper (\S+) oz, εr (\S+)\.$")


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def parse(text):
    """[(what, inputs, expected)] for every program value in the tables; raises on a malformed table."""
    checks, answers, lines, i = [], None, text.splitlines(), 0
    while i < len(lines):
        line = lines[i]
        match = ANSWERS.match(line)
        if match:
            answers = (int(match.group(1)), float(match.group(2)), float(match.group(3)), float(match.group(4)))
        if not line.startswith("|"):
            i += 1
            continue
        header = cells(line)
        i += 2  # the header and its rule
        rows = []
        while i < len(lines) and lines[i].startswith("|"):
            row = cells(lines[i])
            if len(row) != len(header):
                raise ValueError(f"line {i + 1}: {len(row)} cells under a header of {len(header)}")
            rows.append((i + 1, dict(zip(header, row))))
            i += 1
        if "W (mil)" in header and "Program Z0 (Ω)" in header:
            if answers is None:
                raise ValueError(f"line {i}: a table without its 'Program answers:' line")
            for number, row in rows:
                expected = (row["Program Z0 (Ω)"], row.get("Program εeff"))
                checks.append((number, "analyze", (*answers, float(row["W (mil)"])), expected))
        elif "Target (Ω)" in header:
            for number, row in rows:
                kind = {"stripline": program.STRIPLINE, "microstrip": program.MICROSTRIP}[row["Line"]]
                inputs = (kind, float(row["h (mil)"]), float(row["Copper (oz)"]), float(row["εr"]),
                          float(row["Target (Ω)"]))
                checks.append((number, "round trip", inputs, (row["Program width (mil)"], row["Reads back (Ω)"])))
    return checks


def now(prog, what, inputs):
    """What the program prints now for one row, in the row's own form."""
    if what == "analyze":
        return program.analyze(prog, *inputs)
    width = program.synthesize(prog, *inputs)
    back = program.analyze(prog, *inputs[:4], float(width))[0] if float(width) > 0 else "no strip"
    return width, back


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True, help="the built kelovard")
    parser.add_argument("--results", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "RESULTS.md"))
    args = parser.parse_args()
    with open(args.results, encoding="utf-8") as f:
        checks = parse(f.read())
    if not any(what == "analyze" for _, what, _, _ in checks) or not any(w == "round trip" for _, w, _, _ in checks):
        print(f"{args.results}: no deviation table or no round-trip table found")
        return 1
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        printed = list(pool.map(lambda c: now(args.program, c[1], c[2]), checks))
    stale = 0
    for (number, what, inputs, expected), got in zip(checks, printed):
        expected = tuple(e for e in expected if e is not None)
        got = tuple(g for g in got if g is not None)[:len(expected)]
        if got != expected:
            stale += 1
            print(f"{args.results}:{number}: {what} {inputs}: table shows {expected}, program prints {got}")
    print(f"{len(checks)} program values checked, {stale} stale")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
