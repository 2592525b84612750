"""The fixed prose of validation/RESULTS.md; run.py fills in the tables and the figures."""

METHOD = """
## How the numbers were made

- **Solver.** atlc 4.6.1 solves the Laplace equation by finite differences on a bitmap of the
  cross-section. Each run prints Z0 with the board and, from its first pass, Z0 with the board
  replaced by vacuum, so εeff = (Z0 in vacuum / Z0)². atlc stops relaxing when two successive
  estimates agree to its cut-off; with its default (1e-4) a 1232 × 890 pixel microstrip stopped 0.33 %
  low, so the cut-off here falls as the square of the bitmap's size beyond 250 pixels (4e-6 for that
  bitmap, which then agrees with a run at 1e-6 to 0.01 %).
- **Half cross-sections.** Only the half right of the strip's centre line is drawn; the left image edge
  is not a conductor and so acts as a mirror. The whole line's Z0 is half of the half section's.
- **Three resolutions.** Each board has a base grid (pixels per board thickness h: 21 on the 10 mil
  boards, 44 on the 31 and 62 mil boards) chosen so that 1 oz of copper is a whole number of pixels, and
  every cross-section is solved at 1, 2 and 4 times that (the 10 mil stripline, cheap to solve and slow
  to converge for narrow strips, at 2, 4 and 8 times). Z0 is extrapolated to zero pixel size
  (Richardson, with the order of convergence fitted to the three values). The solver's own uncertainty
  ("Solver ±") is the size of that last step, from the finest resolution to the extrapolated value,
  which the last two resolutions set.
- **Same geometry for both.** The program is given exactly what was drawn: the width and the copper
  thickness rounded to the grid, as entered in the tables (1 oz is drawn as 1.019 oz on the 10 mil
  boards, as 1.005 oz on the 31 and 62 mil boards). Its numbers come from piping answers into the built
  `kelovard` ("ZL for given width", mil units), not from calling its functions.
- **Stripline.** Homogeneous: Z0·√εr does not depend on εr, so one vacuum solve per geometry serves every
  εr (the solver's Z0 is the vacuum value over √εr, and the deviation is the same for every εr). The
  ground planes are 2h + t apart; the side wall stands 3b beyond the strip's edge.
- **Microstrip.** atlc needs a closed box. The three resolutions are solved in a grounded box whose lid
  is 4h above the strip and whose side wall is 4h beyond its edge. The box's bias is measured at one
  resolution with the box at 4h, 8h and 16h and extrapolated in 1/(box size) to the open line; that
  correction ("Box correction", 2 % to 8 % of Z0) is added to the extrapolated 4h value, for Z0 and for
  the vacuum Z0 alike. On the 10 mil board it was measured at two resolutions and their difference is
  added to the uncertainty. The εeff uncertainty is its own step from the finest resolution (the
  resolution errors of the two Z0 largely cancel in their ratio), plus the same box term.
- **How good the solver is.** The zero-thickness stripline below has an exact value; the set-up meets
  it to within the figures shown there. Deviations of the formulas smaller than about the larger of
  that and "Solver ±" are not resolved by this validation.
"""

THIN_TEXT = """For a strip of zero thickness midway between planes b apart the conformal map is exact:
Z0 = 30π/√εr · K(k)/K(k′), k = sech(πW/2b), k′ = tanh(πW/2b), with K(k) = π / (2·AGM(1, √(1 − k²))).
The strip (0.01 oz in the program) is drawn one pixel thick at each resolution, so that the extrapolation
to zero pixel size is also the limit of zero thickness. Vacuum (εr = 1); every εr scales by 1/√εr.
"""

TABLES_TEXT = """One table per line kind, board and εr. ΔZ0 and Δεeff are (program − solver) / solver;
a negative ΔZ0 means the program's impedance is low. "Solver ±" is the solver's own uncertainty (see
above). The stripline tables of one board share one set of vacuum solutions.
"""

ROUND_TRIP_TEXT = """Engineers use the two directions together: synthesize a width, then read it back. The
program's microstrip synthesis leaves the copper thickness out, while its analysis takes it in; the
width is shown to 0.1 mil and read back as shown, as a user would type it. Each row: the width the
program finds for the target, the impedance it reads back as (same board, same copper), and the field
solver's impedance of that width and copper. The solver's grid cannot hit every width and thickness;
the solver's value for the nearest drawable cross-section is moved by the program's own change between
that and the asked geometry ("Drawn-grid correction"). Where that correction is above 1 % of the target
(strips narrower than a few pixels, and 0.5 oz on the 62 mil board, drawn as 1 oz) the solver's value
leans on the program's slope and is marked "approx.".
"""



def _pick(points, **where):
    """The points of one board (and εr, and W/h range as (low, high)) of the deviation tables."""
    low, high = where.pop("u", (0, 99))
    return [p for p in points if low <= p["u"] <= high and all(p[k] == v for k, v in where.items())]


def _most(values, key):
    return max((v[key] for v in values), key=abs) if values else float("nan")


def weak_section(points, trips, thin):
    """The closing advice, with its figures taken from the solved geometries."""
    f = {}
    for eps in (2.2, 4.5, 10):
        narrow = _pick(points, board="M10", eps=eps, u=(0, 1))
        f[f"m10_de_{eps}"], f[f"m10_dz_{eps}"] = _most(narrow, "de"), min((p["dz"] for p in narrow), default=float("nan"))
        wide62 = _pick(points, board="M62", eps=eps, u=(1, 99))
        f[f"m62_dz_{eps}"] = _most(wide62, "dz")
    f["m62_all"] = _most(_pick(points, board="M62", u=(0.3, 99)), "dz")
    f["m10_wide"] = _most(_pick(points, board="M10", u=(2, 99)), "dz")
    for b in ("S10", "S31"):
        f[f"{b}_mid"] = _most(_pick(points, board=b, eps=2.2, u=(0.7, 99)), "dz")
        f[f"{b}_narrow"] = min(p["dz"] for p in _pick(points, board=b, eps=2.2, u=(0, 0.2)))
    f["thin_program"] = _most(thin, "program")
    f["thin_solver"] = _most(thin, "solver")
    rows = {(r["board"], r["oz"], r["target"]): r for r in trips}

    def trip(board, oz, target):
        r = rows.get((board, oz, target))
        if not r:
            return "(not solved)"
        return (f"{r['width']:g} mil reads back as {r['back']:.2f} Ω, and the field solver gives "
                f"{r['solver']:.1f} Ω for it")

    return f"""
## Where the formulas are weak

(figures from the tables above; + means the program reads high)

- **Microstrip on thin boards, narrow strips: εeff reads high, Z0 low.** On the 10 mil board, for W/h up
  to 1, the closed-form εeff is high by up to {f['m10_de_10']:+.1f} % with εr = 10, {f['m10_de_4.5']:+.1f} % with
  εr = 4.5 and {f['m10_de_2.2']:+.1f} % with εr = 2.2, and Z0 is low by as much as {f['m10_dz_10']:.1f} %,
  {f['m10_dz_4.5']:.1f} % and {f['m10_dz_2.2']:.1f} %. A line designed there comes out of the board with a
  higher impedance and a longer electrical length (phase grows with √εeff, so by about half the εeff
  figure) than the program shows. Wide strips on the same board are good: within {f['m10_wide']:+.1f} % for
  W/h ≥ 2.
- **Microstrip on a 62 mil board.** Z0 within {f['m62_all']:+.1f} % for W/h ≥ 0.3; for wide strips (W/h ≥ 1) the
  largest deviation is {f['m62_dz_2.2']:+.1f} % at εr = 2.2, {f['m62_dz_4.5']:+.1f} % at 4.5 and {f['m62_dz_10']:+.1f} % at 10.
- **Stripline.** Within {f['S10_mid']:+.2f} % (10 mil) and {f['S31_mid']:+.2f} % (31 mil) for W/h ≥ 0.7; for the narrowest
  strips (W/h ≤ 0.2, where the strip is hardly wider than it is thick) Z0 reads low by up to
  {f['S10_narrow']:.1f} % and {f['S31_narrow']:.1f} %. In the thin-strip limit the closed form is within
  {f['thin_program']:+.2f} % of the exact value (the solver set-up: {f['thin_solver']:+.2f} %).
- **Synthesis against analysis on thin boards with heavy copper: check a synthesized microstrip width
  with the analysis.** The microstrip synthesis leaves the copper out, the analysis takes it in. On the
  10 mil board at εr 4.5 with 2 oz, the 50 Ω width {trip('M10', 2, 50)}; with 1 oz
  {trip('M10', 1, 50)}. On the 4 mil board with 2 oz at εr 4.2 the 50 Ω width {trip('M4', 2, 50)}. On the
  62 mil board with 1 oz the 50 Ω width {trip('M62', 1, 50)}. The stripline's two directions agree
  (both take the copper in); what is left there is the 0.1 mil rounding of the width shown, which
  matters for the narrow 75 Ω strips on the 10 mil board.
"""
