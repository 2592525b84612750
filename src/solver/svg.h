#pragma once
// A drawing of a solved cross-section, to scale: the dielectric layers, the planes, the
// conductors, the solder mask and the equipotential lines of the first signal's field.

#include <string>

#include "solver/cross_section.h"
#include "solver/field_solver.h"

namespace kelovard::solver {

/// The drawing as an SVG document. Lengths are in micrometres with y pointing down from the top
/// of the drawing, as SVG has it: a point (x, y) of the cross-section is drawn at
/// (x·1e6 - originX, originY - y·1e6), both origins written on the root element as
/// data-origin-x and data-origin-y. Every conductor is a polygon of class "conductor" (and
/// "signal" or "ground"); the field of `solution` is drawn when it was kept (keepField).
std::string drawCrossSection(const CrossSection& section, const FieldSolution& solution);

}  // namespace kelovard::solver
