"""Cross-sections as atlc bitmaps, one atlc run per bitmap, and the extrapolations of its results.

atlc (Debian package atlc) solves the 2-D Laplace equation by finite differences on a 24-bit BMP:
pure red is the strip at +1 V, pure green is ground, white is vacuum and DIELECTRIC is the board,
whose permittivity is given on the command line. With -v it also prints the vacuum solution that it
computes first, so one run gives both Z0 and the air-filled Z0 (and so εeff = (Z0air / Z0)²).
An image edge that is not a conductor is a mirror (zero normal field): the left edge of every bitmap
here is the strip's plane of symmetry, so only the right half of each cross-section is drawn.
"""

import math
import os
import re
import struct
import subprocess
import time

RED, GREEN, WHITE = (255, 0, 0), (0, 255, 0), (255, 255, 255)
DIELECTRIC = (255, 192, 128)  # a colour atlc has no meaning of its own for


def write_bmp(path, rows):
    """Writes rows of (r, g, b) pixels, top row first, as an uncompressed 24-bit BMP."""
    height, width = len(rows), len(rows[0])
    pad = b"\0" * ((4 - width * 3 % 4) % 4)
    pixels = bytearray()
    for row in reversed(rows):  # BMP stores the bottom row first
        for r, g, b in row:
            pixels += bytes((b, g, r))
        pixels += pad
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


def stripline_rows(height_px, thickness_px, half_width_px):
    """Half a symmetric stripline in vacuum: ground planes 2h + t apart, side wall 3b from the strip.

    The strip lies midway, h pixels of board above and below it."""
    spacing = 2 * height_px + thickness_px
    width = half_width_px + 3 * spacing + 1
    board = [WHITE] * (width - 1) + [GREEN]
    strip = [RED] * half_width_px + [WHITE] * (width - 1 - half_width_px) + [GREEN]
    return ([[GREEN] * width] + [board] * height_px + [strip] * thickness_px + [board] * height_px
            + [[GREEN] * width])


def microstrip_rows(height_px, thickness_px, half_width_px, lid):
    """Half a microstrip in a grounded box: the lid lid·h above the strip, the side wall lid·h beside it.

    The whole box grows with the lid, so the box's bias falls off as one power of 1/lid and can be
    extrapolated to the open line from three lid heights."""
    gap = lid * height_px
    width = half_width_px + gap + 1
    air = [WHITE] * (width - 1) + [GREEN]
    strip = [RED] * half_width_px + [WHITE] * (width - 1 - half_width_px) + [GREEN]
    board = [DIELECTRIC] * (width - 1) + [GREEN]
    return ([[GREEN] * width] + [air] * gap + [strip] * thickness_px + [board] * height_px
            + [[GREEN] * width])


_RESULT = re.compile(r"Er=\s*([0-9.]+)\s+Zo=\s*([0-9.]+)")


def parse_atlc(text):
    """(Z0, Z0 in vacuum) from atlc -v output: the last line of the vacuum pass and the last line."""
    lines = [(float(m.group(1)), float(m.group(2))) for m in map(_RESULT.search, text.splitlines()) if m]
    if not lines:
        raise RuntimeError("atlc printed no result")
    vacuum = [z for er, z in lines if er == 1.0]
    return lines[-1][1], (vacuum[-1] if vacuum else lines[-1][1])


def cutoff(size):
    """atlc's convergence cut-off for a bitmap `size` pixels across (its larger side): 1e-4 (its default) up to 250 pixels across, then
    falling as the square of the size.

    atlc stops relaxing when two successive estimates agree to the cut-off, and on a large grid
    the estimates creep slowly: with the default, a 793 x 886 pixel microstrip stopped 0.35 % low
    in Z0, one of 397 x 446 pixels 0.08 %. That bias grows with the grid and so would be taken for slow
    convergence and amplified by the extrapolation; scaled like this it stays near 0.02 %."""
    return float(f"{min(1e-4, 1e-4 * (250 / size) ** 2):.2g}")


def solve(rows, epsilon_r, workdir, name, timeout_s):
    """Runs atlc on one bitmap; returns {"z", "z_air", "seconds"}. The cut-off follows its size."""
    path = os.path.join(workdir, name + ".bmp")
    write_bmp(path, rows)
    command = ["atlc", "-v", "-s", "-S", "-c", f"{cutoff(max(len(rows), len(rows[0]))):g}"]
    if epsilon_r != 1:
        command += ["-d", "%02x%02x%02x=%s" % (*DIELECTRIC, epsilon_r)]
    start = time.monotonic()
    done = subprocess.run(command + [path], capture_output=True, text=True, timeout=timeout_s, cwd=workdir)
    seconds = time.monotonic() - start
    os.remove(path)
    if done.returncode != 0:
        raise RuntimeError(f"atlc ended with status {done.returncode}: {done.stderr.strip()[-300:]}")
    z, z_air = parse_atlc(done.stdout)
    return {"z": z, "z_air": z_air, "seconds": round(seconds, 2)}


def richardson(steps, values):
    """Extrapolates values[i] = V + a·steps[i]^k to step 0 from three steps (largest first).

    The order k is fitted to the three values. Returns (V, k); k is None when the three values do
    not converge monotonically, and then V is the last value (no extrapolation)."""
    (s1, s2, s3), (v1, v2, v3) = steps, values
    d1, d2 = v1 - v2, v2 - v3
    if d1 == 0 or d2 == 0 or (d1 > 0) != (d2 > 0) or abs(d1) <= abs(d2):
        return v3, None

    def ratio(k):
        return (s1 ** k - s2 ** k) / (s2 ** k - s3 ** k)

    target, low, high = d1 / d2, 0.05, 8.0
    if not ratio(low) < target < ratio(high):
        return v3, None
    for _ in range(100):
        mid = (low + high) / 2
        low, high = (mid, high) if ratio(mid) < target else (low, mid)
    k = (low + high) / 2
    a = d2 / (s2 ** k - s3 ** k)
    return v3 - a * s3 ** k, k


def agm(a, b):
    while abs(a - b) > 1e-15 * a:
        a, b = (a + b) / 2, math.sqrt(a * b)
    return a


def elliptic_k(modulus_complement):
    """Complete elliptic integral of the first kind K(k), given k' = √(1 − k²): π / (2·AGM(1, k'))."""
    return math.pi / (2 * agm(1.0, modulus_complement))


# Z0 of free space over 4, in ohms per π: μ0·c/4π = c·1e-7 with c = 299 792 458 m/s. Rounding c to
# 3e8 m/s gives the familiar 30π, 0.069 % high.
FREE_SPACE_QUARTER_OVER_PI = 29.9792458


def zero_thickness_stripline(width, spacing, epsilon_r=1.0, constant=FREE_SPACE_QUARTER_OVER_PI):
    """Exact Z0 of a zero-thickness strip midway between planes `spacing` apart (conformal map).

    Z0 = 30π/√εr · K(k)/K(k'), k = sech(πW/2b), k' = tanh(πW/2b), with 30 standing for `constant`."""
    x = math.pi * width / (2 * spacing)
    k, k_complement = 1 / math.cosh(x), math.tanh(x)
    return constant * math.pi / math.sqrt(epsilon_r) * elliptic_k(k_complement) / elliptic_k(k)
