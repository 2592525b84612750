"""The fixed prose of validation/RESULTS.md; run.py fills in the tables and the figures."""

METHOD = """
## How the numbers were made

- **Solver.** atlc 4.6.1 solves the Laplace equation by finite differences on a bitmap of the
  cross-section. Each run prints Z0 with the board and, from its first pass, Z0 with the board
  replaced by vacuum, so εeff = (Z0 in vacuum / Z0)². atlc stops relaxing when two successive
  estimates agree to its cut-off; with its default (1e-4) a microstrip bitmap of 793 × 886 pixels
  stopped 0.35 % low in Z0 (one of 397 × 446 pixels 0.08 %). That bias grows with the grid, and the
  extrapolation would take it for slow convergence and amplify it; so the cut-off here falls as the
  square of the bitmap's size beyond 250 pixels (8e-6 for that bitmap, which then stands within 0.02 %
  of a run at 1e-6). A first run at the default cut-off read the wide strips of the 62 mil microstrip
  up to 3.5 % low.
- **Half cross-sections.** Only the half right of the strip's centre line is drawn; the left image edge
  is not a conductor and so acts as a mirror. The whole line's Z0 is half of the half section's.
- **Three resolutions.** Each board has a base grid (pixels per board thickness h: 21 on the 10 mil
  boards, 44 on the 31 and 62 mil boards) chosen so that 1 oz of copper is a whole number of pixels, and
  every cross-section is solved at 1, 2 and 4 times that (the 10 mil stripline, cheap to solve and slow
  to converge for narrow strips, at 2, 4 and 8 times). A strip narrower than 8 pixels at the coarsest
  resolution starts one resolution finer (ladders that start at 2 to 4 pixels come out with too high an
  order and under-extrapolate): W/h 0.1 and 0.2 on the 10 mil microstrip, W/h 0.1 on both striplines
  and, at εr 2.2 only (its bitmaps are 2.5 Mpixels), on the 62 mil microstrip;
  see "Narrow strips started finer" below. Z0 is extrapolated to zero pixel size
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
  correction ("Box correction", 1 % to 6 % of Z0) is added to the extrapolated 4h value, for Z0 and for
  the vacuum Z0 alike. On the 10 mil board it was measured at two resolutions and their difference is
  added to the uncertainty. The order of Z in 1/(box size) steepens past 16h, so a fit to 4h, 8h and
  16h overstates the open line: the box at 32h is solved too (on the 10 mil board at its base grid, on
  the 62 mil board for W/h = 6 at εr 4.5, where a 32h box is 2 Mpixels), and the open line is then the fit
  to 8h, 16h and 32h. Its change against the 4h-to-16h fit (see "The open box fitted out to 32h" below)
  is part of the box correction; the 62 mil board and the 4 mil round trip take it, as a fraction of
  Z0, from the 10 mil board at the same W/h and nearest εr. The εeff uncertainty is its own step from
  the finest resolution (the resolution errors of the two Z0 largely cancel in their ratio), plus the
  same box term.
- **How good the solver is.** The zero-thickness stripline below has an exact value; the set-up meets
  it to {thin_span} (reading low). Deviations of the formulas smaller than that plus "Solver ±" are
  not resolved by this validation.
"""

THIN_TEXT = """For a strip of zero thickness midway between planes b apart the conformal map is exact:
Z0 = 30π/√εr · K(k)/K(k′), k = sech(πW/2b), k′ = tanh(πW/2b), with K(k) = π / (2·AGM(1, √(1 − k²))).
The 30 is c·10⁻⁷ with c rounded to 3e8 m/s; the exact value below takes 29.9792458 (the rounded one is
0.069 % higher, and the program's stripline formula has the rounded one). The strip (0.01 oz in the
program) is drawn one pixel thick at each resolution, so that the extrapolation to zero pixel size is also
the limit of zero thickness, and that limit has the planes b = 2h = 20 mil apart, as drawn: the solver is
compared with the exact value at b = 20 mil. The program is given 0.01 oz, so its own cross-section has
b = 2h + t = 20.014 mil, and it is compared with the exact value there (the column beside). Vacuum
(εr = 1); every εr scales by 1/√εr.

The solver reads {thin_span} low here, more than its own "±" says: a bias of the finite-difference
solution itself (atlc's documentation reports the same, −0.18 % to −0.34 %, for this line at up to 801
pixels), which no extrapolation removes. Read every solver value as carrying about 0.2 % more
uncertainty than its "±".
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
(strips only a few pixels wide), or the copper could not be drawn near its weight (0.5 oz on the 62 mil
board, drawn as 1 oz), the solver's value leans on the program's slope and is marked "approx.".
"""




def _pick(points, **where):
    """The points of one board (and εr, and W/h range as (low, high)) of the deviation tables."""
    low, high = where.pop("u", (0, 99))
    return [p for p in points if low <= p["u"] <= high and all(p[k] == v for k, v in where.items())]


def _span(values):
    """'from −a % to +b %' of a list of per-cent figures."""
    return f"{min(values):+.1f} % to {max(values):+.1f} %" if values else "(not solved)"


def weak_section(points, trips, thin):
    """The closing advice, with its figures taken from the solved geometries."""
    def dz(board, u, eps=None):
        return [p["dz"] for p in _pick(points, board=board, u=u, **({"eps": eps} if eps else {}))]

    def de(board, u, eps):
        return [p["de"] for p in _pick(points, board=board, u=u, eps=eps)]

    def low(values):
        return f"{-min(values):.1f} %" if values else "(not solved)"

    def high(values):
        return f"{max(values):.1f} %" if values else "(not solved)"

    rows = {(r["board"], r["oz"], r["target"]): r for r in trips}

    def trip(board, oz, target):
        r = rows.get((board, oz, target))
        if not r:
            return "(not solved)"
        return (f"{r['width']:g} mil, which the analysis reads back as {r['back']:.1f} Ω and the field solver "
                f"puts at {r['solver']:.1f} Ω")

    micro_trips = [r for r in trips if r["board"].startswith("M")]
    analysis_error = max((abs(r["back"] - r["solver"]) / r["solver"] * 100 for r in micro_trips), default=float("nan"))
    return f"""
## Where the formulas are weak

Figures from the tables above; "low" and "high" are the program against the field solution.

- **Microstrip, narrow strips (W/h below 1): εeff reads high and Z0 low, most on thin boards and
  high-εr material.** On the 10 mil board εeff is high by up to {high(de("M10", (0, 1), 10))} with εr = 10,
  {high(de("M10", (0, 1), 4.5))} with εr = 4.5 and {high(de("M10", (0, 1), 2.2))} with εr = 2.2, and Z0 low by up to
  {low(dz("M10", (0, 1), 10))}, {low(dz("M10", (0, 1), 4.5))} and {low(dz("M10", (0, 1), 2.2))}. On the 62 mil board the same is
  milder: Z0 low by up to {low(dz("M62", (0, 0.2), 10))} at εr = 10 and {low(dz("M62", (0, 0.2), 4.5))} at 4.5 for the narrowest strips
  (W/h ≤ 0.2), and by up to {low(dz("M62", (0.3, 1), 10))} at εr = 10 for W/h from 0.35 to 1, with εeff high by up to
  {high(de("M62", (0, 1), 10))}. A line designed there has a higher impedance than the program shows;
  to land on a target there, ask the program for a target lower by the Z0 figure of that W/h, or check
  with a field solver. The program's phase for a given length is long by about half the εeff figure.
- **Microstrip, wide strips: Z0 good, but εeff still high on thin high-εr boards.** For W/h ≥ 1.5 Z0 is
  within {_span(dz("M62", (1.5, 99)))} on the 62 mil board and {_span(dz("M10", (1.5, 99)))} on the 10 mil board
  (the lower end at εr = 10). On the 10 mil board, though, εeff still reads {_span(de("M10", (1.5, 3.1), 10))}
  high for W/h 1.5 to 3 at εr = 10 ({_span(de("M10", (1.5, 3.1), 4.5))} at εr = 4.5): the program's
  phase and delay of such a line are long by about half that, even where its Z0 is right.
- **Stripline: good except where the strip is about as narrow as it is thick.** For W/h ≥ 0.7 Z0 is within
  {_span(dz("S10", (0.7, 99), 2.2))} (10 mil) and {_span(dz("S31", (0.7, 99), 2.2))} (31 mil), no more than the solver's own
  reach (see the zero-thickness check, where the solver reads {_span([p["solver"] for p in thin])}). For W/h ≤ 0.2
  (1 oz: W below about twice t) Z0 is low by up to {low(dz("S10", (0, 0.2), 2.2))} (10 mil) and
  {low(dz("S31", (0, 0.2), 2.2))} (31 mil). In the thin-strip limit the closed form stands {_span([p["program"] for p in thin])} from
  the exact value.
- **On boards of 10 mil and less with 1 oz copper or more, check a synthesized microstrip width with the
  analysis, and adjust the width until the analysis gives the target.** The synthesis leaves the copper
  out; the analysis takes it in and, for the widths of the round trip, stands within {analysis_error:.1f} % of
  the field solver. On the 10 mil board at εr 4.5 with 2 oz, 75 Ω gives {trip("M10", 2, 75)};
  50 Ω with 1 oz gives {trip("M10", 1, 50)}. On a 4 mil board with 2 oz at εr 4.2, 50 Ω gives
  {trip("M4", 2, 50)}. On the 62 mil board with 1 oz, 50 Ω gives {trip("M62", 1, 50)}: there the
  synthesis is good to about 1 %.
- **Stripline round trip: the shown width's 0.1 mil step.** Both stripline directions take the copper
  in and agree; what is left is the rounding of the width to 0.1 mil, which for the narrow 75 Ω strips of
  a 10 mil board (1.7 mil with 1 oz) moves Z0 by up to 0.4 %: make the strip to the unrounded width. Those
  strips are also where the stripline formula reads low (the solver puts them 1 % to 2 % above 75 Ω).
"""

SUMMARY_TEXT = """Classic: the program's closed forms, as the dialogue prints them. Modern: the line library's
Hammerstad-Jensen microstrip (with its thickness increments) and Wheeler's stripline, on the same
cross-sections.
"""

NARROW_TEXT = """A ladder whose strip is only 2 to 4 pixels wide at its coarsest resolution comes out with too high an
order of convergence and under-extrapolates. Those strips were solved again one resolution finer (each
resolution doubled, the box solves kept), and the tables above use the finer ladder where it is
solved (a row "not solved" here keeps its first ladder above). The 10 mil microstrip's W/h = 0.1 strip
now starts at 4 pixels, the others at 8.
"""

FAR_TEXT = """The open-line value of the microstrip fitted to the boxes at 8h, 16h and 32h, against the fit to 4h, 8h
and 16h that the first study used, at the resolution where the 32h box was solved. The change is part
of the box correction in the tables above.
"""
