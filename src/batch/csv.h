#pragma once
// CSV as RFC 4180 has it: records of comma-separated fields, a field in double
// quotes may hold commas, line ends and doubled quotes; LF or CR LF ends a record.

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace kelovard {

/// One record: its first `count` fields (the vector keeps its strings between
/// records so that a long table reuses their memory).
struct CsvRecord {
  std::vector<std::string> fields;
  std::size_t count = 0;
  /// Why the record is not well-formed CSV; empty when it is.
  std::string problem;

  std::string_view field(std::size_t i) const { return fields[i]; }
};

/// Reads records one at a time from a stream, in memory bounded by the longest
/// record. Empty lines are skipped; a UTF-8 byte-order mark before the first
/// record is dropped.
class CsvReader {
 public:
  explicit CsvReader(std::istream& in) : in_(in) {}

  /// The next record; false when the input has no more. A record that is not
  /// well-formed (a quote inside an unquoted field, text after a closing quote,
  /// a quote still open at the end of the input) is read to its line end and
  /// returned with `problem` set.
  bool next(CsvRecord& record);

 private:
  std::istream& in_;
  bool started_ = false;
};

/// A field as CSV writes it: in double quotes (its quotes doubled) when it holds
/// a comma, a quote or a line end.
void appendCsvField(std::string& line, std::string_view field);

}  // namespace kelovard
