// The field solver on cross-sections read from standard input, one a line, for the scripts that
// compare it with atlc (solver_vs_atlc.py, solver_atlc_timing.py). Lengths in metres:
//
//   stripline W t below above er      a strip between planes, `below` under it, `above` over it
//   microstrip W t h er               a strip on a board over one plane
//   coupled_stripline W S t below above er
//   coupled_microstrip W S t h er
//
// Each line is answered with one line: Z0 εeff error level unknowns milliseconds status (a pair:
// Zodd Zeven εodd εeven error level unknowns milliseconds status). Numbers are written with
// std::to_chars, independent of the locale.

#include <array>
#include <charconv>
#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "solver/builders.h"
#include "solver/line_quantities.h"

namespace {

using namespace kelovard::solver;

std::string number(double value) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 10);
  return std::string(buffer.data(), result.ptr);
}

std::string integer(int value) {
  std::array<char, 16> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

bool parse(const std::string& word, double& value) {
  const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
  return result.ec == std::errc{} && result.ptr == word.data() + word.size();
}

const char* statusName(Status s) {
  switch (s) {
    case Status::converged: return "converged";
    case Status::toleranceNotMet: return "tolerance-not-met";
    case Status::invalidInput: return "invalid";
  }
  return "invalid";
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string kind, word;
    words >> kind;
    std::vector<double> v;
    bool ok = true;
    while (words >> word) {
      double value = 0;
      ok = ok && parse(word, value);
      v.push_back(value);
    }
    CrossSection section;
    bool pair = false;
    if (ok && kind == "stripline" && v.size() == 5) {
      section = stripline({v[0], v[1], 0}, {v[2], v[4]}, {v[3], v[4]});
    } else if (ok && kind == "microstrip" && v.size() == 4) {
      section = microstrip({v[0], v[1], 0}, {v[2], v[3]});
    } else if (ok && kind == "coupled_stripline" && v.size() == 6) {
      section = coupledStripline({v[0], v[2], 0}, v[1], {v[3], v[5]}, {v[4], v[5]});
      pair = true;
    } else if (ok && kind == "coupled_microstrip" && v.size() == 5) {
      section = coupledMicrostrip({v[0], v[2], 0}, v[1], {v[3], v[4]});
      pair = true;
    } else {
      std::cout << "unreadable: " << line << '\n' << std::flush;
      continue;
    }
    const auto start = std::chrono::steady_clock::now();
    const FieldSolution s = solveCrossSection(section);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::string out;
    if (pair) {
      const CoupledLine c = coupledLine(s);
      out = number(c.zOdd) + ' ' + number(c.zEven) + ' ' + number(c.epsilonOdd) + ' ' + number(c.epsilonEven);
    } else {
      const SingleLine l = singleLine(s);
      out = number(l.z0) + ' ' + number(l.epsilonEff);
    }
    out += ' ' + number(s.relativeError) + ' ' + integer(s.level) + ' ' + integer(s.unknowns) + ' ' +
           number(ms) + ' ' + statusName(s.status);
    std::cout << out << '\n' << std::flush;
  }
  return 0;
}
