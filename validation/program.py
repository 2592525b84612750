"""Drives the built kelovard through its dialogue, as an engineer would, and reads its result lines.

Every query is one run of the program with the answers piped in: the line kind, mil units (an empty
answer to the units table), the board thickness in mil, the copper weight in oz, the permittivity,
the design mode, the width or the target impedance, then 5 to quit.
"""

import re
import subprocess

STRIPLINE, MICROSTRIP = 1, 2

_IMPEDANCE = re.compile(r"ZL=\s*(\S+) Ω")
_EPSILON_EFF = re.compile(r"Epsi eff =\s*(\S+)")
_WIDTH = re.compile(r"Width=\s*(\S+)mil")


def entry(value):
    """A number as typed into a 10-character entry field: at most 10 characters, no exponent."""
    for digits in range(8, 0, -1):
        text = f"{value:.{digits}g}"
        if "e" not in text and len(text) <= 10:
            return text
    raise ValueError(f"{value} does not fit an entry field")


def _run(program, answers):
    done = subprocess.run([program], input="\n".join(answers) + "\n", capture_output=True,
                          text=True, encoding="utf-8", timeout=10)
    if done.returncode != 0:
        raise RuntimeError(f"{program} ended with status {done.returncode}: {done.stderr.strip()}")
    return done.stdout


def _board(kind, height_mil, copper_oz, epsilon_r):
    return [str(kind), "", entry(height_mil), entry(copper_oz), entry(epsilon_r)]


def analyze(program, kind, height_mil, copper_oz, epsilon_r, width_mil):
    """ZL for a given width: (impedance, effective permittivity) as the program shows them.

    The effective permittivity is None for a stripline, whose analysis shows none."""
    out = _run(program, _board(kind, height_mil, copper_oz, epsilon_r) + ["2", entry(width_mil), "5"])
    impedance = _IMPEDANCE.search(out)
    if not impedance:
        raise RuntimeError(f"no impedance line in:\n{out}")
    eps = _EPSILON_EFF.search(out)
    return impedance.group(1), eps.group(1) if eps else None


def synthesize(program, kind, height_mil, copper_oz, epsilon_r, impedance_ohm):
    """Width for a given ZL: the width in mil as the program shows it (one decimal)."""
    out = _run(program, _board(kind, height_mil, copper_oz, epsilon_r) + ["1", entry(impedance_ohm), "5"])
    width = _WIDTH.search(out)
    if not width:
        raise RuntimeError(f"no width line in:\n{out}")
    return width.group(1)
