"""The coupled and coplanar lines against atlc: the cross-sections, their bitmaps and their solutions.

Four families, each drawn whole or as a half section on a base grid and solved at three resolutions:
- coupled stripline (CSL): the whole pair between planes 2h + t apart, in vacuum (Z·√εr does not
  depend on εr, so one solve serves the pair's εr), side walls 2b beyond the outer strip edges;
- coupled microstrip (CMS): the whole pair in a grounded box, lid L·h above the strips and side walls
  L·h beyond their outer edges, L = 4 for the resolutions and 4, 8, 16, 32 at the base grid for the
  open line;
- coplanar waveguide without back metal (CPW): half the line (the left image edge is the mirror), the
  coplanar ground drawn as ground out to the side wall, covers above the strip and below the board
  L·(W + 2S) away, the side wall L·(W + 2S)/2 beyond the slot;
- conductor-backed CPW (GCPW): half the line, lid L·h above the strip, side wall L·h beyond the slot.
The second strip of a pair is blue (−1 V), so one atlc run gives Zodd, Zeven and both modal εeff.
"""

import math
import re

import closed_forms as cf
import solver

MIL_CM, OZ_CM = 0.00254, 0.00356
BLUE = (0, 0, 255)
RED, GREEN, WHITE, DIELECTRIC = solver.RED, solver.GREEN, solver.WHITE, solver.DIELECTRIC
LEVELS = (1, 2, 4)
MS_LIDS = (4, 8, 16, 32)   # open-box ladder of the microstrip pairs, in board thicknesses
CPW_LIDS = (2, 4, 8)       # CPW covers, in (W + 2S): its field is confined to a few slot widths
GCPW_LIDS = (4, 8, 16)     # GCPW lids, in h: the back metal confines the field further
FAMILIES = {"CMS": "Coupled microstrip", "CSL": "Coupled stripline", "CPW": "Coplanar waveguide",
            "GCPW": "Conductor-backed coplanar waveguide"}


def oz_mil(oz):
    return oz * OZ_CM / MIL_CM


class Case:
    """One cross-section on its base grid: family, board h (mil, each board for a stripline), base
    pixels per h, copper, width and gap in base pixels (a coplanar line's W is the whole centre strip,
    drawn as half), εr, and the target it was designed for."""

    def __init__(self, family, h, n_h, t_px, w_px, s_px, er, target, levels=LEVELS, lids=None, res_lid=None):
        self.family, self.h, self.n_h, self.t_px, self.w_px, self.s_px = family, h, n_h, t_px, w_px, s_px
        self.er, self.target, self.levels = er, target, levels
        self.pitch = h / n_h
        self.t, self.w, self.s = t_px * self.pitch, w_px * self.pitch, s_px * self.pitch
        self.oz = self.t / oz_mil(1)
        self.lids = lids if lids is not None else {"CMS": MS_LIDS, "CSL": (0,), "CPW": CPW_LIDS,
                                                   "GCPW": GCPW_LIDS}[family]
        # The box the resolutions are solved in (the box ladder's first unless given).
        self.res_lid = res_lid if res_lid is not None else self.lids[0]

    @property
    def b(self):
        return 2 * self.h + self.t

    def name(self):
        return (f"{self.family} h={self.h:g} εr={self.er:g} t={self.t:.3f} W={self.w:.3f} S={self.s:.3f}")

    def args(self, m, lid):
        f = self.family
        if f == "CSL":
            return ("CSL", self.n_h * m, self.t_px * m, self.w_px * m, self.s_px * m)
        return (f, self.n_h * m, self.t_px * m, self.w_px * m, self.s_px * m, lid)

    def resolution_jobs(self):
        """[(key, args, εr)]: the resolutions, in the first box."""
        eps = 1 if self.family == "CSL" else self.er
        return [(key_for(a, eps), a, eps) for a in (self.args(m, self.res_lid) for m in self.levels)]

    def box_jobs(self):
        """[(key, args, εr)]: every box, at the base grid (none for the stripline)."""
        eps = 1 if self.family == "CSL" else self.er
        if self.family == "CSL":
            return []
        return [(key_for(a, eps), a, eps) for a in (self.args(1, lid) for lid in self.lids)]

    def bitmaps(self):
        jobs = self.resolution_jobs()
        return jobs + [j for j in self.box_jobs() if j not in jobs]

    def finer(self):
        """The same cross-section with its resolutions doubled; the boxes stay at the base grid."""
        return Case(self.family, self.h, self.n_h, self.t_px, self.w_px, self.s_px, self.er, self.target,
                    levels=tuple(2 * m for m in self.levels), lids=self.lids, res_lid=self.res_lid)


def rows_for(args):
    family, h, t, w, s = args[:5]
    if family == "CSL":
        b = 2 * h + t
        wall = 2 * b
        width = 2 * wall + 2 * w + s + 2
        board = [GREEN] + [WHITE] * (width - 2) + [GREEN]
        strip = [GREEN] + [WHITE] * wall + [RED] * w + [WHITE] * s + [BLUE] * w + [WHITE] * wall + [GREEN]
        return [[GREEN] * width] + [board] * h + [strip] * t + [board] * h + [[GREEN] * width]
    lid = args[5]
    if family == "CMS":
        gap = lid * h
        width = 2 * gap + 2 * w + s + 2
        air = [GREEN] + [WHITE] * (width - 2) + [GREEN]
        strip = [GREEN] + [WHITE] * gap + [RED] * w + [WHITE] * s + [BLUE] * w + [WHITE] * gap + [GREEN]
        board = [GREEN] + [DIELECTRIC] * (width - 2) + [GREEN]
        return [[GREEN] * width] + [air] * gap + [strip] * t + [board] * h + [[GREEN] * width]
    half = w // 2
    if family == "CPW":
        cover = lid * (w + 2 * s)
        wall = cover // 2
        width = half + s + wall + 1
        air = [WHITE] * (width - 1) + [GREEN]
        strip = [RED] * half + [WHITE] * s + [GREEN] * (wall + 1)
        board = [DIELECTRIC] * (width - 1) + [GREEN]
        return ([[GREEN] * width] + [air] * cover + [strip] * t + [board] * h + [air] * cover
                + [[GREEN] * width])
    gap = lid * h
    width = half + s + gap + 1
    air = [WHITE] * (width - 1) + [GREEN]
    strip = [RED] * half + [WHITE] * s + [GREEN] * (gap + 1)
    board = [DIELECTRIC] * (width - 1) + [GREEN]
    return [[GREEN] * width] + [air] * gap + [strip] * t + [board] * h + [[GREEN] * width]


def dimensions(args):
    family, h, t, w, s = args[:5]
    if family == "CSL":
        b = 2 * h + t
        return b + 2, 4 * b + 2 * w + s + 2
    lid = args[5]
    if family == "CMS":
        return lid * h + t + h + 2, 2 * lid * h + 2 * w + s + 2
    if family == "CPW":
        cover = lid * (w + 2 * s)
        return 2 * cover + t + h + 2, w // 2 + s + cover // 2 + 1
    return lid * h + t + h + 2, w // 2 + s + lid * h + 1


def key_for(args, eps):
    name = "-".join(str(a) for a in args)
    return f"{name}-e{eps:g}-c{solver.cutoff(max(dimensions(args))):g}"


def cost(args):
    height, width = dimensions(args)
    return (height * width) ** 1.5


_PAIR = re.compile(r"Er_odd=\s*(\S+)\s+Er_even=\s*(\S+)\s+Zodd=\s*(\S+)\s+Zeven=\s*(\S+)")


def parse_pair(text):
    """(Zodd, Zeven, Zodd in vacuum, Zeven in vacuum) from atlc -v output for a red/blue pair.

    atlc solves the odd mode in vacuum, then with the board, then the even mode likewise; the
    vacuum values are the last lines whose modal Er reads 1."""
    rows = []
    for m in map(_PAIR.search, text.splitlines()):
        if m:
            rows.append(tuple(None if "?" in v else float(v) for v in m.groups()))
    if not rows or rows[-1][3] is None:
        raise RuntimeError("atlc printed no pair result")
    odd_air = [r[2] for r in rows if r[0] == 1.0]
    even_air = [r[3] for r in rows if r[1] == 1.0]
    return rows[-1][2], rows[-1][3], odd_air[-1] if odd_air else rows[-1][2], even_air[-1] if even_air else rows[-1][3]


def solve(args, eps, workdir, timeout_s):
    import os
    import subprocess
    import time
    name = key_for(args, eps).replace("=", "")
    path = os.path.join(workdir, name + ".bmp")
    rows = rows_for(args)
    solver.write_bmp(path, rows)
    command = ["atlc", "-v", "-s", "-S", "-c", f"{solver.cutoff(max(len(rows), len(rows[0]))):g}"]
    if eps != 1:
        command += ["-d", "%02x%02x%02x=%s" % (*DIELECTRIC, eps)]
    start = time.monotonic()
    try:
        done = subprocess.run(command + [path], capture_output=True, text=True, timeout=timeout_s, cwd=workdir)
    finally:
        os.remove(path)
    seconds = round(time.monotonic() - start, 2)
    if done.returncode != 0:
        raise RuntimeError(f"atlc ended with status {done.returncode}: {done.stderr.strip()[-300:]}")
    if args[0] in ("CSL", "CMS"):
        zo, ze, zo_air, ze_air = parse_pair(done.stdout)
        return {"zodd": zo, "zeven": ze, "zodd_air": zo_air, "zeven_air": ze_air, "seconds": seconds}
    z, z_air = solver.parse_atlc(done.stdout)
    return {"z": z, "z_air": z_air, "seconds": seconds}


# --- choosing the cross-sections ------------------------------------------------------------------

def grid(h, t, features, min_px=8, n_low=6):
    """Base pixels per h: the fewest that draw the narrowest feature with min_px pixels and the
    copper within 8 % of its thickness (at least one pixel)."""
    n = max(n_low, math.ceil(min_px * h / min(features)))
    while True:
        t_px = round(t * n / h)
        if t_px >= 1 and abs(t_px * h / n - t) <= 0.08 * t:
            return n, t_px
        n += 1


def designs():
    """[Case]: the study's cross-sections, each near its target by the closed forms."""
    cases = []
    # Differential pairs on 3 to 10 mil dielectrics, gap = h, Zdiff 85 and 100 ohms.
    for h in (3, 4, 5, 7, 10):
        for er in (3.0, 3.7, 4.5):
            for oz in (0.5, 1):
                t = oz_mil(oz)
                for zdiff in (85, 100):
                    s = h
                    w = cf.solve_for(lambda x: 2 * cf.coupled_microstrip(x, s, h, t, er)[1], zdiff, 0.05 * h, 20 * h)
                    n, t_px = grid(h, t, (w, s))
                    cases.append(Case("CMS", h, n, t_px, round(w * n / h), round(s * n / h), er, zdiff))
                    b = 2 * h + t
                    w = cf.solve_for(lambda x: 2 * cf.coupled_stripline(x, s, b, t, er)[1], zdiff, 0.02 * h, 20 * h)
                    n, t_px = grid(h, t, (w, s))
                    cases.append(Case("CSL", h, n, t_px, round(w * n / h), round(s * n / h), er, zdiff))
    # Looser pairs (gap 2h) at εr 3.7: the stripline ones with both coppers, the microstrip ones with 1 oz.
    # (A 5 mil board with 0.5 oz is the 10 mil board with 1 oz drawn at half the size: the same shape,
    # counted once.)
    for h in (3, 4, 5, 7, 10):
        for oz in (0.5, 1):
            t, s, er = oz_mil(oz), 2 * h, 3.7
            for zdiff in (85, 100):
                b = 2 * h + t
                w = cf.solve_for(lambda x: 2 * cf.coupled_stripline(x, s, b, t, er)[1], zdiff, 0.02 * h, 20 * h)
                n, t_px = grid(h, t, (w, s))
                cases.append(Case("CSL", h, n, t_px, round(w * n / h), round(s * n / h), er, zdiff))
                if oz == 1:
                    w = cf.solve_for(lambda x: 2 * cf.coupled_microstrip(x, s, h, t, er)[1], zdiff, 0.05 * h, 20 * h)
                    n, t_px = grid(h, t, (w, s))
                    cases.append(Case("CMS", h, n, t_px, round(w * n / h), round(s * n / h), er, zdiff))
    # 62 mil FR-4: stripline pairs (b = 62 mil, each board (62 − t)/2) and a few microstrip pairs.
    for oz in (0.5, 1):
        t = oz_mil(oz)
        for zdiff, s in ((85, 8), (90, 12), (100, 8), (100, 16)):
            h = (62 - t) / 2
            w = cf.solve_for(lambda x: 2 * cf.coupled_stripline(x, s, 62, t, 4.5)[1], zdiff, 0.5, 200)
            n, t_px = grid(h, t, (w, s), min_px=6, n_low=20)
            cases.append(Case("CSL", h, n, t_px, round(w * n / h), round(s * n / h), 4.5, zdiff))
    for zdiff, s in ((85, 8), (100, 8), (100, 16)):
        t, h = oz_mil(1), 62
        w = cf.solve_for(lambda x: 2 * cf.coupled_microstrip(x, s, h, t, 4.5)[1], zdiff, 1, 300)
        n, t_px = 44, 1
        # The resolutions in a box of 2h (the box's bias is added from the ladder at the base grid),
        # at 2, 4 and 6 times the base grid: the gap is 6 to 11 pixels at the base grid.
        cases.append(Case("CMS", h, n, t_px, round(w * n / h), round(s * n / h), 4.5, zdiff, levels=(2, 4, 6),
                          lids=(2, 4, 8, 16), res_lid=2))
    # Coplanar lines of 50 ohms, 10 to 62 mil, with and without back metal, two slots each.
    for backed, family in ((False, "CPW"), (True, "GCPW")):
        for h in (10, 20, 31, 62):
            for er in (3.0, 4.5):
                t = oz_mil(1)
                slots = ((4, 6) if er > 4 else (4, 5)) if not backed else ((6, 10) if h <= 31 else (8, 12))
                for s in slots:
                    w = cf.solve_for(lambda x: cf.cpw(x, s, h, t, er, backed)[0], 50, 1, 90)
                    n, t_px = grid(h, t, (w / 2, s), min_px=5, n_low=6)
                    w_px = 2 * round(w * n / h / 2)
                    if backed:
                        # The slot is only 5 to 8 pixels at the base grid: the resolutions start one finer
                        # (2, 4, 8), in a lid of 2h; the box's bias comes from the ladder at the base grid.
                        cases.append(Case(family, h, n, t_px, w_px, round(s * n / h), er, 50, levels=(2, 4, 8),
                                          lids=(2,) + GCPW_LIDS, res_lid=2))
                    else:
                        cases.append(Case(family, h, n, t_px, w_px, round(s * n / h), er, 50))
    # The pairs start one resolution finer (2, 4 and 8 times the base grid): at 1, 2 and 4 the odd
    # mode's step from the finest grid to the extrapolated value was 1 % to 2 % (order 1.1 to 1.4).
    return [c.finer() if c.family in ("CMS", "CSL") and c.n_h < 24 else c for c in cases]
