#include "solver/svg.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace kelovard::solver {
namespace {

/// Appends a number with two decimals, independent of the locale.
void put(std::string& out, double value) {
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::fixed, 2);
  out.append(buffer.data(), error == std::errc{} ? end : buffer.data());
}

/// The drawing's frame: what of the cross-section is shown, in micrometres.
struct Frame {
  double left = 0;
  double right = 0;
  double bottom = 0;
  double top = 0;
  double sx(double x) const { return x * 1e6 - left; }
  double sy(double y) const { return top - y * 1e6; }
};

Frame frameOf(const CrossSection& section) {
  double xMin = 0, xMax = 0, yMax = interfaceHeight(section, static_cast<int>(section.layers.size()));
  for (const Conductor& c : section.conductors) {
    const double y = interfaceHeight(section, c.interface) + c.thickness;
    if (std::isfinite(c.left)) xMin = std::min(xMin, c.left);
    if (std::isfinite(c.right)) xMax = std::max(xMax, c.right);
    yMax = std::max(yMax, y + (section.mask ? section.mask->overCopper : 0));
  }
  const double margin = std::max({xMax - xMin, yMax}) * 0.6;
  Frame f;
  f.left = (xMin - margin) * 1e6;
  f.right = (xMax + margin) * 1e6;
  f.bottom = (section.groundBelow ? -0.06 * yMax : -0.5 * yMax) * 1e6;
  f.top = (section.groundAbove ? 1.03 * yMax : yMax + 0.6 * margin) * 1e6;
  return f;
}

std::string layerColour(double epsilonR) {
  // Paler for low permittivity, deeper green for high.
  const double shade = std::clamp((epsilonR - 1) / 11, 0.0, 1.0);
  const int red = static_cast<int>(std::lround(235 - 120 * shade));
  const int green = static_cast<int>(std::lround(245 - 60 * shade));
  const int blue = static_cast<int>(std::lround(200 - 120 * shade));
  std::string out = "rgb(";
  out += std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue) + ")";
  return out;
}

void rect(std::string& out, const Frame& f, double x0, double y0, double x1, double y1, const std::string& attributes) {
  out += "<rect x=\"";
  put(out, f.sx(x0));
  out += "\" y=\"";
  put(out, f.sy(y1));
  out += "\" width=\"";
  put(out, (x1 - x0) * 1e6);
  out += "\" height=\"";
  put(out, (y1 - y0) * 1e6);
  out += "\" " + attributes + "/>\n";
}

void polygon(std::string& out, const Frame& f, const std::vector<std::array<double, 2>>& points,
             const std::string& attributes) {
  out += "<polygon points=\"";
  for (std::size_t k = 0; k < points.size(); ++k) {
    if (k > 0) out += ' ';
    put(out, f.sx(points[k][0]));
    out += ',';
    put(out, f.sy(points[k][1]));
  }
  out += "\" " + attributes + "/>\n";
}

/// The corners of a conductor, clipped to the frame where it reaches the side of the box.
std::vector<std::array<double, 2>> outline(const CrossSection& section, const Conductor& c, const Frame& f,
                                           double grow) {
  const double y0 = interfaceHeight(section, c.interface);
  const double left = std::isfinite(c.left) ? c.left - grow : f.left * 1e-6;
  const double right = std::isfinite(c.right) ? c.right + grow : f.right * 1e-6;
  const double insetLeft = std::isfinite(c.left) ? c.topInset : 0;
  const double insetRight = std::isfinite(c.right) ? c.topInset : 0;
  const double top = y0 + c.thickness + grow;
  return {{left, y0}, {right, y0}, {right - insetRight, top}, {left + insetLeft, top}};
}

/// Equipotential segments of one level through the triangles of the grid.
void equipotentials(std::string& out, const Frame& f, const Field& field, double level) {
  std::string path;
  auto at = [&field](int i, int j) { return static_cast<std::size_t>(j * field.columns + i); };
  for (int j = 0; j + 1 < field.rows; ++j) {
    for (int i = 0; i + 1 < field.columns; ++i) {
      const std::array<std::array<std::size_t, 3>, 2> triangles = {
          {{at(i, j), at(i + 1, j), at(i + 1, j + 1)}, {at(i, j), at(i + 1, j + 1), at(i, j + 1)}}};
      for (const auto& t : triangles) {
        std::vector<std::array<double, 2>> crossing;
        for (int e = 0; e < 3; ++e) {
          const std::size_t p = t[static_cast<std::size_t>(e)], q = t[static_cast<std::size_t>((e + 1) % 3)];
          const double up = field.potential[p], uq = field.potential[q];
          if ((up < level) == (uq < level) || up == uq) continue;
          const double s = (level - up) / (uq - up);
          const double yp = field.y[p / static_cast<std::size_t>(field.columns)];
          const double yq = field.y[q / static_cast<std::size_t>(field.columns)];
          crossing.push_back({field.x[p] + s * (field.x[q] - field.x[p]), yp + s * (yq - yp)});
        }
        if (crossing.size() != 2) continue;
        const double x0 = f.sx(crossing[0][0]), y0 = f.sy(crossing[0][1]);
        const double x1 = f.sx(crossing[1][0]), y1 = f.sy(crossing[1][1]);
        const double width = f.right - f.left, height = f.top - f.bottom;
        auto inside = [&](double x, double y) { return x >= 0 && x <= width && y >= 0 && y <= height; };
        if (!inside(x0, y0) && !inside(x1, y1)) continue;
        path += 'M';
        put(path, x0);
        path += ',';
        put(path, y0);
        path += 'L';
        put(path, x1);
        path += ',';
        put(path, y1);
      }
    }
  }
  if (path.empty()) return;
  out += "<path class=\"equipotential\" fill=\"none\" stroke=\"#c03030\" stroke-width=\"";
  put(out, (f.right - f.left) / 1500);
  out += "\" d=\"" + path + "\"/>\n";
}

}  // namespace

std::string drawCrossSection(const CrossSection& section, const FieldSolution& solution) {
  const Frame f = frameOf(section);
  const double width = f.right - f.left, height = f.top - f.bottom;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ";
  put(out, width);
  out += ' ';
  put(out, height);
  out += "\" width=\"800\" height=\"";
  put(out, 800 * height / width);
  out += "\" data-origin-x=\"";
  put(out, f.left);
  out += "\" data-origin-y=\"";
  put(out, f.top);
  out += "\" data-unit=\"um\">\n";
  out += "<title>Cross-section, to scale (micrometres)</title>\n";
  rect(out, f, f.left * 1e-6, f.bottom * 1e-6, f.right * 1e-6, f.top * 1e-6, "class=\"air\" fill=\"white\"");

  const int layers = static_cast<int>(section.layers.size());
  for (int i = 0; i < layers; ++i) {
    const double y0 = interfaceHeight(section, i), y1 = interfaceHeight(section, i + 1);
    rect(out, f, f.left * 1e-6, y0, f.right * 1e-6, y1,
         "class=\"layer\" fill=\"" + layerColour(section.layers[static_cast<std::size_t>(i)].epsilonR) + "\"");
  }
  if (section.mask) {
    const double top = interfaceHeight(section, layers);
    rect(out, f, f.left * 1e-6, top, f.right * 1e-6, top + section.mask->between,
         "class=\"mask\" fill=\"#4a9a5a\" fill-opacity=\"0.6\"");
    for (const Conductor& c : section.conductors) {
      if (c.interface != layers) continue;
      polygon(out, f, outline(section, c, f, section.mask->overCopper), "class=\"mask\" fill=\"#4a9a5a\" fill-opacity=\"0.6\"");
    }
  }
  const double plane = 0.04 * (f.top - f.bottom) * 1e-6 / 3;  // drawn thick enough to see
  if (section.groundBelow) rect(out, f, f.left * 1e-6, -plane, f.right * 1e-6, 0, "class=\"plane\" fill=\"#b87333\"");
  if (section.groundAbove) {
    const double top = interfaceHeight(section, layers);
    rect(out, f, f.left * 1e-6, top, f.right * 1e-6, top + plane, "class=\"plane\" fill=\"#b87333\"");
  }
  if (solution.field.columns > 1) {
    for (int k = 1; k < 10; ++k) equipotentials(out, f, solution.field, k / 10.0);
  }
  for (const Conductor& c : section.conductors) {
    const bool signal = c.role == Role::signal;
    std::string attributes = std::string("class=\"conductor ") + (signal ? "signal" : "ground") +
                             "\" fill=\"#b87333\" stroke=\"#5a3210\" stroke-width=\"";
    put(attributes, width / 2000);
    attributes += "\"";
    polygon(out, f, outline(section, c, f, 0), attributes);
  }
  out += "</svg>\n";
  return out;
}

}  // namespace kelovard::solver
