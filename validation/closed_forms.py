"""Closed forms of the coupled and coplanar lines, in Python, for two uses in the study.

1. Choosing the cross-sections: the width (or gap) that puts a line near its target impedance.
2. Telling the model variants apart: each variant the line library can switch (the εeff thickness
   factor of the coupled microstrip, the single-count CPW thickness, the √εr scaling of the thick
   coupled stripline) is evaluated here beside the other, for every solved cross-section.

The published model numbers come from the C++ line library (model_values.cpp), not from here; this
is an independent reading of the same equations (Hammerstad-Jensen 1980, Kirschning-Jansen 1984
with Jansen's 1978 mode widths, Cohn 1954/1955, Wheeler 1978, Ghione-Naldi 1983/1984). All lengths
in one unit of the caller's choice (only ratios enter); impedances in ohms.
"""

import math

ETA0 = 376.730313668  # wave impedance of free space, μ0·c0 with μ0 = 4π·1e-7


def agm(a, b):
    for _ in range(64):
        if abs(a - b) <= 4 * 2.22e-16 * a:
            break
        a, b = (a + b) / 2, math.sqrt(a * b)
    return a


def k_ratio(k, kc):
    """K(k)/K(k') from the modulus k and its complement k' (given separately, never √(1 − k²))."""
    return agm(1.0, k) / agm(1.0, kc)


# --- single microstrip (Hammerstad-Jensen) -------------------------------------------------------

def z01(u):
    f = 6 + (2 * math.pi - 6) * math.exp(-((30.666 / u) ** 0.7528))
    return ETA0 / (2 * math.pi) * math.log(f / u + math.sqrt(1 + (2 / u) ** 2))


def eeff_hj(u, er):
    a = 1 + math.log((u ** 4 + (u / 52) ** 2) / (u ** 4 + 0.432)) / 49 + math.log(1 + (u / 18.1) ** 3) / 18.7
    b = 0.564 * ((er - 0.9) / (er + 3)) ** 0.053
    return (er + 1) / 2 + (er - 1) / 2 * (1 + 10 / u) ** (-a * b)


def hj_increments(u, T, er):
    if T <= 0:
        return 0.0, 0.0
    du1 = T / math.pi * math.log(1 + 4 * math.e * math.tanh(math.sqrt(6.517 * u)) ** 2 / T)
    return du1, 0.5 * du1 * (1 + 1 / math.cosh(math.sqrt(er - 1)))


def microstrip(w, h, t, er):
    u, T = w / h, t / h
    du1, dur = hj_increments(u, T, er)
    ur, u1 = u + dur, u + du1
    e = eeff_hj(ur, er)
    return z01(ur) / math.sqrt(e), e * (z01(u1) / z01(ur)) ** 2


# --- edge-coupled microstrip (Kirschning-Jansen 1984, static) -------------------------------------

def _q4_q10(u, g):
    q1 = 0.8695 * u ** 0.194
    q2 = 1 + 0.7519 * g + 0.189 * g ** 2.31
    q3 = 0.1975 + (16.6 + (8.4 / g) ** 6) ** -0.387 + math.log(g ** 10 / (1 + (g / 3.4) ** 10)) / 241
    q4 = (2 * q1 / q2) / (math.exp(-g) * u ** q3 + (2 - math.exp(-g)) * u ** -q3)
    return q2, q4


def _q10(u, g, q4):
    q2 = 1 + 0.7519 * g + 0.189 * g ** 2.31
    q5 = 1.794 + 1.14 * math.log(1 + 0.638 / (g + 0.517 * g ** 2.43))
    q6 = 0.2305 + math.log(g ** 10 / (1 + (g / 5.8) ** 10)) / 281.3 + math.log(1 + 0.598 * g ** 1.154) / 5.1
    q7 = (10 + 190 * g * g) / (1 + 82.3 * g ** 3)
    q8 = math.exp(-6.5 - 0.95 * math.log(g) - (g / 0.15) ** 5)
    q9 = math.log(q7) * (q8 + 1 / 16.5)
    return q4 - (q5 / q2) * math.exp(q6 * math.log(u) * u ** -q9)


def _even(u, g, er):
    v = u * (20 + g * g) / (10 + g * g) + g * math.exp(-g)
    ee = eeff_hj(v, er)
    es = eeff_hj(u, er)
    zs = z01(u) / math.sqrt(es)
    _, q4 = _q4_q10(u, g)
    return zs * math.sqrt(es / ee) / (1 - zs / ETA0 * math.sqrt(es) * q4), ee, q4


def _odd(u, g, er, q4):
    es = eeff_hj(u, er)
    zs = z01(u) / math.sqrt(es)
    ao = 0.7287 * (es - (er + 1) / 2) * (1 - math.exp(-0.179 * u))
    bo = 0.747 * er / (0.15 + er)
    co = bo - (bo - 0.207) * math.exp(-0.414 * u)
    do = 0.593 + 0.694 * math.exp(-0.562 * u)
    eo = ((er + 1) / 2 + ao - es) * math.exp(-co * g ** do) + es
    return zs * math.sqrt(es / eo) / (1 - zs / ETA0 * math.sqrt(es) * _q10(u, g, q4)), eo


def coupled_microstrip(w, s, h, t, er, air_ratio=True):
    """(Zeven, Zodd, εeff even, εeff odd): KJ 1984 with HJ's width increment in Jansen's mode widths,
    every width-dependent term of a mode at that mode's width, and (air_ratio) HJ's air-ratio factor
    on the two εeff."""
    u, g, T = w / h, s / h, t / h

    def widths(du, dt):
        if T <= 0:
            return u, u
        due = du * (1 - 0.5 * math.exp(-0.69 * du / dt))
        return u + due, u + due + dt

    du1, dur = hj_increments(u, T, er)
    ue, uo = widths(dur, T / (g * er) if T > 0 else 1)
    ze, ee, q4e = _even(ue, g, er)
    zo, eo = _odd(uo, g, er, q4e)
    if air_ratio and T > 0:
        ue1, uo1 = widths(du1, T / g)
        ze_air = lambda x: _even(x, g, 1.0)[0]  # noqa: E731
        zo_air = lambda x, q4: _odd(x, g, 1.0, q4)[0]  # noqa: E731
        ee *= (ze_air(ue1) / ze_air(ue)) ** 2
        eo *= (zo_air(uo1, _even(ue1, g, 1.0)[2]) / zo_air(uo, q4e)) ** 2
    return ze, zo, ee, eo


# --- stripline and edge-coupled stripline (Cohn, Wheeler) ------------------------------------------

def stripline_exact(w, b, er):
    x = math.pi * w / (2 * b)
    return ETA0 / (4 * math.sqrt(er)) * k_ratio(1 / math.cosh(x), math.tanh(x))


def stripline_wheeler(w, b, t, er):
    if t <= 0:
        return stripline_exact(w, b, er) if False else _wheeler(w, b, 0.0, er)
    return _wheeler(w, b, t, er)


def _wheeler(w, b, t, er):
    x = t / b
    if x > 0:
        m = 2 / (1 + 2 / 3 * x / (1 - x))
        dw = t / math.pi * (1 - 0.5 * math.log((x / (2 - x)) ** 2 + (0.0796 * x / (w / b + 1.1 * x)) ** m))
    else:
        dw = 0.0
    a = 4 * (b - t) / (math.pi * (w + dw))
    return 30 / math.sqrt(er) * math.log(1 + a * (2 * a + math.sqrt(4 * a * a + 6.27)))


def _fringe(x):
    y = 1 / (1 - x)
    if x == 0:
        return 2 * math.log(2) / math.pi
    return (2 * y * math.log(y + 1) - (y - 1) * math.log(y * y - 1)) / math.pi


def coupled_stripline(w, s, b, t, er, sqrt_er_scaling=True):
    """(Zeven, Zodd): Cohn's exact zero-thickness pair and his thickness correction; below S = 5t the
    fringe and plate terms scale with √εr (sqrt_er_scaling) or as the peers write them."""
    a, c = math.pi * w / (2 * b), math.pi * (w + s) / (2 * b)
    one_minus_ke = math.cosh(c - a) / (math.cosh(a) * math.cosh(c))
    one_minus_ko = math.sinh(c - a) / (math.cosh(a) * math.sinh(c))
    ke, ko = 1 - one_minus_ke, 1 - one_minus_ko
    kce = math.sqrt(one_minus_ke * (1 + ke))
    kco = math.sqrt(one_minus_ko * (1 + ko))
    scale = ETA0 / (4 * math.sqrt(er))
    ze0, zo0 = scale / k_ratio(ke, kce), scale / k_ratio(ko, kco)
    if t <= 0:
        return ze0, zo0
    z_t, z_0 = _wheeler(w, b, t, er), stripline_exact(w, b, er)
    r = _fringe(t / b) / _fringe(0)
    ze = 1 / (1 / z_t - r * (1 / z_0 - 1 / ze0))
    if s >= 5 * t:
        zo = 1 / (1 / z_t + r * (1 / zo0 - 1 / z_0))
    else:
        df = _fringe(t / b) - _fringe(0)
        extra = (math.sqrt(er) / ETA0) * (-2 * df + 2 * t / s) if sqrt_er_scaling else \
            -(2 / ETA0) * df * er + 2 * t / (ETA0 * s)
        zo = 1 / (1 / zo0 + (1 / z_t - 1 / z_0) + extra)
    return ze, zo


# --- coplanar waveguide, with and without back metal (Ghione-Naldi) --------------------------------

def cpw(w, s, h, t, er, backed, thick="air"):
    """(Z0, εeff); thick = "air" counts the slot walls once, "peer" as the peers do (twice)."""
    k0 = w / (w + 2 * s)
    kc0 = 2 * math.sqrt(s * (w + s)) / (w + 2 * s)
    q0 = k_ratio(k0, kc0)
    if backed:
        k = math.tanh(math.pi * w / (4 * h)) / math.tanh(math.pi * (w + 2 * s) / (4 * h))
    else:
        k = math.sinh(math.pi * w / (4 * h)) / math.sinh(math.pi * (w + 2 * s) / (4 * h))
    q = k_ratio(k, math.sqrt((1 - k) * (1 + k)))
    if t <= 0:
        if backed:
            e = 1 + (er - 1) * q / (q0 + q)
            return ETA0 / (2 * math.sqrt(e)) / (q0 + q), e
        e = 1 + (er - 1) / 2 * q / q0
        return ETA0 / (4 * math.sqrt(e)) / q0, e
    d = 1.25 * t / math.pi * (1 + math.log(4 * math.pi * w / t))
    kt = (w + d) / (w + 2 * s - d)
    qt = k_ratio(kt, math.sqrt((1 - kt) * (1 + kt)))
    if thick == "air":
        e = 1 + (er - 1) * q / (qt + (q if backed else q0))
        return ETA0 / (2 * math.sqrt(e)) / (qt + (q if backed else q0)), e
    wall = (s / (0.7 * t)) * q0 + 1
    if backed:
        e1 = 1 + (er - 1) * q / (qt + q)
        e = e1 - (e1 - 1) / wall
        return ETA0 / (2 * math.sqrt(e)) / (qt + q), e
    e0 = 1 + (er - 1) / 2 * q / q0
    e = e0 - (e0 - 1) / wall
    return ETA0 / (4 * math.sqrt(e)) / qt, e


def solve_for(f, target, low, high):
    """The x in [low, high] where the monotonic f(x) meets target (bisection in ln x)."""
    a, b = math.log(low), math.log(high)
    fa = f(math.exp(a)) - target
    for _ in range(80):
        m = (a + b) / 2
        fm = f(math.exp(m)) - target
        if (fm > 0) == (fa > 0):
            a, fa = m, fm
        else:
            b = m
    return math.exp((a + b) / 2)
