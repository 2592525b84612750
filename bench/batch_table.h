#pragma once
// A long table of ordinary cases for kelovard-batch, as an engineer's stack-up
// and line lists make them, made on the fly.

#include <cstdint>
#include <string>
#include <string_view>

namespace kelovard::bench {

/// What each row of a table asks for.
enum class Workload {
  impedance,  ///< the width of an impedance or the impedance of a width, alone
  full,       ///< the same, with attenuation at a frequency and a length or a phase
};

/// "impedance" or "full".
std::string_view workloadName(Workload workload);

/// The CSV rows of a table of `rows` cases: both line kinds, all five unit
/// choices, synthesis and analysis in turn, boards and widths in the ranges a
/// design uses, from a fixed pseudo-random sequence (the same table every run).
/// Every row has every column of its workload; the one of z0 and width (and of
/// length and phase) not given is an empty cell.
class BatchTable {
 public:
  BatchTable(long rows, Workload workload);

  /// Appends the next stretch of about 64 KiB (the header first); false once
  /// every row has been given.
  bool next(std::string& chunk);

  long rows() const { return rows_; }

 private:
  void appendRow(std::string& chunk);
  double uniform(double low, double high);
  std::uint64_t draw();

  long rows_;
  Workload workload_;
  long given_ = 0;
  bool headerGiven_ = false;
  std::uint64_t state_ = 0x9e3779b97f4a7c15u;
};

}  // namespace kelovard::bench
