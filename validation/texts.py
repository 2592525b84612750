"""The fixed prose of validation/RESULTS.md; run.py fills in the tables and the figures."""

METHOD = """
## How the numbers were made

- **Solver.** atlc 4.6.1 solves the Laplace equation by finite differences on a bitmap of the
  cross-section (convergence cut-off 1e-4, its default). Each run prints Z0 with the board and, from its first pass,
  Z0 with the board replaced by vacuum, so εeff = (Z0 in vacuum / Z0)².
- **Half cross-sections.** Only the half right of the strip's centre line is drawn; the left image edge
  is not a conductor and so acts as a mirror. The stripline's Z0 is half of the half section's.
- **Three resolutions.** Each board has a base grid (pixels per board thickness h: 21 for the 10 mil and
  4 mil boards, 44 for the 31 and 62 mil boards) chosen so that 1 oz of copper is a whole number of
  pixels, and every cross-section is solved at 1, 2 and 4 times that. Z0 is extrapolated to zero pixel
  size (Richardson, with the order of convergence fitted to the three values). The solver's own
  uncertainty ("Solver ±") is the size of that last step, from the finest resolution to the extrapolated
  value, which the last two resolutions set: the true error of the extrapolated value should be well
  inside it.
- **Same geometry for both.** The program is given exactly what was drawn: the width and the copper
  thickness rounded to the grid, as entered in the tables (1 oz is drawn as 1.019 oz on the 10 mil boards,
  1.005 oz on the 31 and 62 mil boards). Its numbers come from piping answers into the built
  `kelovard` ("ZL for given width", mil units), not from calling its functions.
- **Stripline.** Homogeneous: Z0·√εr does not depend on εr, so one vacuum solve per geometry serves every
  εr (the solver's Z0 is the vacuum value over √εr). The ground planes are 2h + t apart; the side wall
  stands 3b beyond the strip's edge.
- **Microstrip.** atlc needs a closed box. The three resolutions are solved in a grounded box whose lid
  is 4h above the strip and whose side wall is 4h beyond its edge. The box's bias (about 1 % to 6 % of Z0)
  is measured at one resolution with the box at 4h, 8h and 16h and extrapolated in 1/(box size) to the
  open line; that correction ("Box correction") is added to the extrapolated 4h value, for Z0 and for the
  vacuum Z0 alike. On the 10 mil board it was measured at two resolutions; their difference is added to
  the uncertainty. The εeff uncertainty is the sum of the two Z0 uncertainties, doubled.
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
width is also shown to 0.1 mil and read back as shown. Each row: the width the program finds for the
target, the impedance it reads back as (same board, same copper), and the field solver's impedance of that
width and copper. The solver's grid cannot hit every width and thickness exactly; the solver's value
for the nearest drawable cross-section is moved by the program's own change between that and the asked
geometry ("Drawn-grid correction", small except where 0.5 oz cannot be drawn on the 62 mil board's grid and
is drawn as 1 oz).
"""


def weak_section(points, trips):
    """The closing advice, with its figures taken from the solved geometries."""
    return "\n## Where the formulas are weak\n\n(to be written)\n"
