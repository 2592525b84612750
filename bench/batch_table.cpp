#include "batch_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace kelovard::bench {
namespace {

constexpr std::size_t kChunk = 1 << 16;

constexpr std::string_view kImpedanceHeader = "line,units,height,copper,er,z0,width\n";
constexpr std::string_view kFullHeader =
    "line,units,height,copper,er,z0,width,freq,tand,surface,end,length,phase\n";

// A unit choice and the ranges drawn in it: board thickness in the board unit,
// widths and lengths in the surface unit.
struct Units {
  std::string_view name;
  double heightLow, heightHigh;
  double boardPerSurface;  // surface units per board unit
  double lengthLow, lengthHigh;
};
constexpr std::array<Units, 5> kUnits{{
    {"mil", 4, 62, 1, 100, 4000},
    {"in/mil", 4, 62, 0.001, 0.1, 4},
    {"cm/mil", 4, 62, 0.00254, 0.25, 10},
    {"mm", 0.1, 1.6, 1, 2.5, 100},
    {"cm/mm", 0.1, 1.6, 0.1, 0.25, 10},
}};

// Width ratios W / h where a formula changes form: 0.7 (the stripline's wide
// strip loss), 1 (the microstrip impedance), 2 (the microstrip's wide strip
// loss). A width that falls on one in its decimal digits gives one form in
// single precision and the other in double, so the drawn ratios keep 1 % away.
constexpr std::array<double, 3> kFormEdges{0.7, 1.0, 2.0};
constexpr std::array<std::string_view, 3> kCopperOz{"0.5", "1", "2"};

// A value with a few significant digits, as typed into a table.
void appendNumber(std::string& chunk, double value, int decimals) {
  std::array<char, 32> text;
  const auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
  if (error == std::errc()) chunk.append(text.data(), end);
}

// Decimals that keep about four significant digits of a value of this size.
int decimalsFor(double value) {
  const int magnitude = static_cast<int>(std::floor(std::log10(value)));
  return magnitude >= 3 ? 0 : 3 - magnitude;
}

}  // namespace

std::string_view workloadName(Workload workload) {
  return workload == Workload::impedance ? "impedance" : "full";
}

BatchTable::BatchTable(long rows, Workload workload) : rows_(rows), workload_(workload) {}

// xorshift64*: a fixed sequence, no state outside the table.
std::uint64_t BatchTable::draw() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return state_ * 0x2545f4914f6cdd1du;
}

double BatchTable::uniform(double low, double high) {
  const double unit = static_cast<double>(draw() >> 11) * 0x1.0p-53;
  return low + (high - low) * unit;
}

void BatchTable::appendRow(std::string& chunk) {
  const bool microstrip = draw() % 2 == 0;
  const Units& units = kUnits[draw() % kUnits.size()];
  chunk += microstrip ? "microstrip," : "stripline,";
  chunk += units.name;
  chunk += ',';
  const double height = uniform(units.heightLow, units.heightHigh);
  appendNumber(chunk, height, decimalsFor(height));
  chunk += ',';
  chunk += kCopperOz[draw() % kCopperOz.size()];
  chunk += ',';
  appendNumber(chunk, uniform(2.2, 10.2), 2);
  chunk += ',';
  // Synthesis and analysis in turn: z0 given, or width given. A stripline
  // between boards this thin leaves no width for high impedances.
  if (given_ % 2 == 0) {
    appendNumber(chunk, microstrip ? uniform(30, 90) : uniform(25, 55), 1);
    chunk += ',';
  } else {
    chunk += ',';
    double ratio = uniform(0.1, 4);
    while (std::any_of(kFormEdges.begin(), kFormEdges.end(),
                       [&](double edge) { return std::abs(ratio / edge - 1) < 0.01; })) {
      ratio = uniform(0.1, 4);
    }
    const double width = ratio * height * units.boardPerSurface;
    appendNumber(chunk, width, decimalsFor(width) + 1);
  }
  if (workload_ == Workload::full) {
    chunk += ',';
    appendNumber(chunk, uniform(0.1, 20), 2);
    chunk += ',';
    appendNumber(chunk, uniform(0.001, 0.03), 4);
    // The copper surface is a microstrip's; a stripline row leaves it empty.
    const bool rolled = draw() % 2 == 0;
    chunk += !microstrip ? ",," : rolled ? ",rolled," : ",electroplated,";
    chunk += draw() % 2 == 0 ? "terminated," : "open,";
    // A length, or a phase.
    if (draw() % 2 == 0) {
      const double length = uniform(units.lengthLow, units.lengthHigh);
      appendNumber(chunk, length, decimalsFor(length));
      chunk += ',';
    } else {
      chunk += ',';
      appendNumber(chunk, uniform(10, 360), 1);
    }
  }
  chunk += '\n';
}

bool BatchTable::next(std::string& chunk) {
  if (!headerGiven_) {
    chunk += workload_ == Workload::impedance ? kImpedanceHeader : kFullHeader;
    headerGiven_ = true;
  } else if (given_ == rows_) {
    return false;
  }
  while (chunk.size() < kChunk && given_ < rows_) {
    appendRow(chunk);
    ++given_;
  }
  return true;
}

}  // namespace kelovard::bench
