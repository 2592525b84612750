#!/usr/bin/python3
"""The table of line cases as an engineer would compute it without kelovard-batch.

Reads the CSV with pandas, evaluates the classic closed forms (stripline and
microstrip synthesis and analysis, effective permittivity, conductor and
dielectric loss, length or phase with the open end's extension) with numpy,
vectorised over every row in double precision, and writes the table with
pandas: the yardstick of the batch benchmark.

    /usr/bin/python3 bench/batch_pandas.py TABLE.csv > results.csv

Columns as kelovard-batch reads and writes them: line, units, height, copper,
er, then z0 (synthesis) or width (analysis); optional freq (GHz), tand, surface
(microstrip copper: rolled or electroplated), end (terminated or open) with
length or phase. A result that is not a finite number is an empty cell, and the
row's error cell says so. Debian's pandas and numpy are seen by /usr/bin/python3.
"""

import sys

import numpy as np
import pandas as pd

# Centimetres per surface unit (widths, lengths) and per board unit (thickness).
UNITS = {
    "mil": (0.00254, 0.00254),
    "in/mil": (2.54, 0.00254),
    "cm/mil": (1.0, 0.00254),
    "mm": (0.1, 0.1),
    "cm/mm": (1.0, 0.1),
}
COPPER_CM_PER_OZ = 0.00356
PI = np.pi

INPUTS = ["line", "units", "height", "copper", "er", "z0", "width",
          "freq", "tand", "surface", "end", "length", "phase"]
RESULTS = ["eeff", "alpha_cu", "alpha_diel", "alpha_total", "end_capacitance", "error"]


def column(table, name, default=np.nan):
    """A numeric column, or a column of `default` when the table has none."""
    if name in table:
        return pd.to_numeric(table[name], errors="coerce").to_numpy(dtype=float)
    return np.full(len(table), default)


def words(table, name, default):
    if name in table:
        return table[name].fillna(default).astype(str).to_numpy()
    return np.full(len(table), default, dtype=object)


def microstrip_effective(u, h, t, er):
    """Effective permittivity and the width ratio widened for the copper thickness."""
    v = 0.5 / np.sqrt(12.0 / u + 1.0) - (t * 0.109 / h) / np.sqrt(u)
    eeff = np.where(u > 1.0,
                    (er - 1.0) * v + (er + 1.0) / 2.0,
                    ((1.0 - u) ** 2 * 0.02 + v) * (er - 1.0) + (er + 1.0) / 2.0)
    width_log = np.where(u > 0.5 / PI, np.log(2.0 * h / t), np.log(PI * u * h * 4.0 / t))
    ue = (width_log + 1.0) * t * 1.25 / PI / h + u
    return eeff, ue


def microstrip_width_ratio(z, er):
    """Hammerstad-Wheeler synthesis: W / h for the impedance z."""
    a = (er - 1.0) * (0.23 + 0.11 / er) / (er + 1.0) + np.sqrt((er + 1.0) / 2.0) * z / 60.0
    narrow = 8.0 * np.exp(a) / (np.exp(2.0 * a) - 2.0)
    b = 60.0 * PI * PI / z / np.sqrt(er)
    wide = ((er - 1.0) * ((np.log(b - 1.0) - 0.61 / er) + 0.39) / 2.0 / er
            - np.log(2.0 * b - 1.0) + b - 1.0) * 2.0 / PI
    return np.where(a > 1.52, narrow, wide)


def microstrip_impedance(u, eeff, ue):
    wide = (120.0 * PI / np.sqrt(eeff)) / (0.667 * np.log(ue + 1.444) + ue + 1.393)
    narrow = 60.0 * np.log(8.0 / ue + ue / 4.0) / np.sqrt(eeff)
    return np.where(u > 1.0, wide, narrow)


def stripline_correction(t, b):
    """Wheeler's thickness correction dW, cm."""
    r = t / (2.0 * b - t)
    return (t / PI) * (1.0 - 0.5 * np.log(r * r))


def stripline_width(z, er, b, t):
    e = np.exp(np.sqrt(er) * z / 30.0)
    return (8.0 / PI) * np.sqrt(e + 0.568) * (b - t) / (e - 1.0) - stripline_correction(t, b)


def stripline_impedance(w, er, b, t):
    x = (b - t) / (w + stripline_correction(t, b))
    q = 8.0 / PI * x
    return 30.0 / np.sqrt(er) * np.log((np.sqrt(q * q + 6.27) + q) * (4.0 / PI) * x + 1.0)


def microstrip_conductor_loss(electroplated, u, ue, w, h, t, z, f):
    """Conductor loss in dB/cm with the copper's surface roughness."""
    roughness = np.where(electroplated, 2.41e-4, 1.78e-5)
    # Roughness over skin depth, held at the top of the quadratic fit below.
    x = np.minimum(np.sqrt(f / 1.78) * PI * roughness * 2000.0, 0.368 / 0.11)
    k = -(x * x * 0.055) + x * 0.368 + 0.9875
    rs = np.sqrt(f * 1.78e-6) * PI * k * 2.0
    a = (1.0 - (ue / 4.0) ** 2) * rs * 1.38 / h / z
    b = ((np.log(2.0 * h / t) - t / h) / PI + 1.0) / ue + 1.0
    narrow = (((t / w + np.log(4.0 * PI * w / t)) / PI + 1.0) / ue + 1.0) * a
    c = ue / 2.0 + 0.94
    d = np.log(np.exp(c) * PI * 2.0) * 2.0 / PI + ue
    wide = ((1.0 / PI) / c + 1.0) * ue * rs * b * 8.68 / h / z / (d * d)
    return np.where(u > 2.0, wide, np.where(u > 0.5 / PI, a * b, narrow))


def stripline_conductor_loss(w, b, t, er, z, f):
    """Conductor loss in dB/cm: Wheeler's wide-strip rule or the narrow-strip one,
    NaN where the cross-section suits neither."""
    r = t / b
    k = 1.0 / (1.0 - r)
    log = np.log((k + 1.0) / (k - 1.0))
    y = ((1.0 + r) / PI * log * k + 2.0 * w / b * k) * k + k
    wide = y * np.sqrt(f) * er * z * 2.02e-6 / b
    ratio = w / t
    log_w = np.log(4.0 * PI * w / t)
    d0 = (1.0 + (1.0 + log_w) / (PI * ratio) + 0.51 * PI / (ratio * ratio)) * w / 2.0
    q = 0.5 + 0.669 / ratio - 0.255 / (ratio * ratio) + log_w / (2.0 * PI)
    narrow = (1.0 + q * b / d0) * np.sqrt(f) * 0.0114 / z / b
    is_wide = w / (b - t) >= 0.35
    is_narrow = (t / b <= 0.25) & (t / w <= 0.11)
    return np.where(is_wide, wide, np.where(is_narrow, narrow, np.nan))


def compute(table):
    n = len(table)
    microstrip = words(table, "line", "") == "microstrip"
    factors = np.array([UNITS.get(name, (np.nan, np.nan)) for name in words(table, "units", "mil")])
    unit = factors[:, 0] if n else np.empty(0)
    h = column(table, "height") * (factors[:, 1] if n else np.empty(0))
    t = column(table, "copper") * COPPER_CM_PER_OZ
    b = 2.0 * h + t
    er = column(table, "er")
    z_given = column(table, "z0")
    w_given = column(table, "width")
    synthesis = ~np.isnan(z_given)

    # Impedance: the width of a given z0, or the z0 of a given width.
    u_synth = microstrip_width_ratio(z_given, er)
    w_cm = np.where(synthesis,
                    np.where(microstrip, u_synth * h, stripline_width(z_given, er, b, t)),
                    w_given * unit)
    u = np.where(microstrip, w_cm / h, 0.0)
    eeff, ue = microstrip_effective(u, h, t, er)
    z = np.where(synthesis, z_given,
                 np.where(microstrip, microstrip_impedance(u, eeff, ue),
                          stripline_impedance(w_cm, er, b, t)))
    width = w_cm / unit
    # A synthesized strip must have a width, and a microstrip's field sees at
    # least the permittivity of air: beyond, the closed forms describe no line.
    real = ~(synthesis & ~(width > 0.0)) & ~(microstrip & ~(eeff >= 1.0))
    z = np.where(real, z, np.nan)
    width = np.where(real, width, np.nan)
    w_cm = np.where(real, w_cm, np.nan)
    eeff = np.where(real, eeff, np.nan)

    # Attenuation, when a frequency is given.
    f = column(table, "freq")
    tand = column(table, "tand", 0.0)
    electroplated = words(table, "surface", "rolled") == "electroplated"
    alpha_cu = unit * np.where(microstrip,
                               microstrip_conductor_loss(electroplated, u, ue, w_cm, h, t, z, f),
                               stripline_conductor_loss(w_cm, b, t, er, z, f))
    alpha_diel = unit * 27.3 / 30.0 * f * tand * np.where(
        microstrip, (eeff - 1.0) * er / (er - 1.0) / np.sqrt(eeff), np.sqrt(er))

    # Length or phase, when a frequency and one of them are given; an open end
    # adds its fringing length dl (cm).
    open_end = words(table, "end", "terminated") == "open"
    theta = f * b * np.sqrt(er) * np.log(2.0) / 15.0
    fringe = b * np.log(2.0) / PI
    ratio = (fringe + 2.0 * w_cm) / (4.0 * fringe + 2.0 * w_cm)
    dl = np.where(microstrip,
                  (eeff + 0.3) * h * 0.412 / (eeff - 0.258) * (u + 0.264) / (u + 0.8),
                  np.arctan(ratio * np.tan(theta)) * 30.0 / 2.0 / PI / f / np.sqrt(er))
    dl = np.where(open_end, dl, 0.0)
    permittivity = np.where(microstrip, eeff, er)
    length_given = column(table, "length")
    phase_given = column(table, "phase")
    has_length = ~np.isnan(length_given)
    length = np.where(has_length, length_given,
                      ((phase_given / 12.0 / f) / np.sqrt(permittivity) - dl) / unit)
    phase = np.where(has_length, (length_given * unit + dl) * np.sqrt(permittivity) * f * 12.0,
                     phase_given)
    end_capacitance = np.where(open_end & has_length, np.sqrt(permittivity) * dl * 33.0 / z, np.nan)
    # No line, no length: the computed one of length and phase needs the impedance.
    line_found = np.isfinite(z) & np.isfinite(width)
    length = np.where(has_length | line_found, length, np.nan)
    phase = np.where(~has_length | line_found, phase, np.nan)

    out = pd.DataFrame({name: table[name] if name in table else np.nan for name in INPUTS})
    finite = lambda values: np.where(np.isfinite(values), values, np.nan)
    # The given one of z0 and width is echoed as given, whatever the result.
    out["z0"] = np.where(synthesis, z_given, finite(z))
    out["width"] = np.where(synthesis, finite(width), w_given)
    out["eeff"] = np.where(microstrip, finite(eeff), np.nan)
    out["alpha_cu"] = finite(alpha_cu)
    # A loss request gives both losses or neither.
    out["alpha_diel"] = finite(np.where(np.isfinite(alpha_cu), alpha_diel, np.nan))
    out["alpha_total"] = finite(alpha_cu + alpha_diel)
    out["length"] = finite(length)
    out["phase"] = finite(phase)
    out["end_capacitance"] = finite(end_capacitance)
    asked_loss = ~np.isnan(f)
    asked_length = asked_loss & (has_length | ~np.isnan(phase_given))
    failed = (~np.isfinite(z) | ~np.isfinite(width)
              | (asked_loss & ~np.isfinite(alpha_cu + alpha_diel))
              | (asked_length & ~(np.isfinite(length) & np.isfinite(phase))))
    out["error"] = np.where(failed, "no valid result for these values", "")
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: batch_pandas.py TABLE.csv > results.csv")
    table = pd.read_csv(sys.argv[1], dtype={"line": str, "units": str, "surface": str, "end": str})
    with np.errstate(all="ignore"):
        out = compute(table)
    out.to_csv(sys.stdout, index=False)


if __name__ == "__main__":
    main()
