// Cost of the console's fields: reading an answer line, reading its integer or
// real field, and writing a result into a fixed-point or scientific field.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "console/entry_fields.h"
#include "console/number_fields.h"

namespace {

using kelovard::kRealFieldWidth;

// Integer answers: a menu choice, a spaced and a signed value, the lowest value,
// a comment after a comma, and text that cannot be read.
const std::vector<std::string> kIntegerFields = {"5", " 1 2", "-32768", "5,9", "1x"};
// Real answers: a whole number, a decimal, the E and D exponents, the exponent
// without a letter, a tiny value, and text that cannot be read.
const std::vector<std::string> kRealFields = {"62",    "4.5",       "1.5E3", "1.5d-3",
                                              "1.5+3", "0.0000001", "abc"};

// Result values with their field: width and loss lines, a negative fixed value,
// one that overflows into asterisks, the line-length line.
struct NumberCase {
  double value;
  int width;
  int decimals;
};
const std::vector<NumberCase> kFixedCases = {
    {116.6, 6, 1}, {3.388, 6, 3}, {-12.3456, 7, 3}, {1234.5678, 7, 3}};
const std::vector<NumberCase> kScientificCases = {
    {6.57e-6, 9, 2}, {-1.24e-4, 9, 2}, {0.0, 9, 2}, {1234.5, 9, 3}};

std::string describe(const NumberCase& c) {
  std::ostringstream text;
  text << c.value << " w" << c.width << " d" << c.decimals;
  return text.str();
}

// Answer lines of a given length, read again and again from one stream: the
// field keeps its first characters and the rest of a long line is dropped.
void BM_ReadFieldLine(benchmark::State& state) {
  const std::string line = std::string(static_cast<std::size_t>(state.range(0)), '7') + '\n';
  std::string text;
  for (int i = 0; i < 1000; ++i) text += line;
  std::istringstream in(text);
  for (auto _ : state) {
    std::optional<std::string> field = kelovard::readFieldLine(in, kRealFieldWidth);
    if (!field) {
      in.clear();
      in.seekg(0);
      field = kelovard::readFieldLine(in, kRealFieldWidth);
    }
    benchmark::DoNotOptimize(field);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_ReadFieldLine)->Arg(2)->Arg(10)->Arg(80)->Arg(4096);

void BM_ParseIntegerField(benchmark::State& state) {
  const std::string& field = kIntegerFields[static_cast<std::size_t>(state.range(0))];
  state.SetLabel('"' + field + '"');
  for (auto _ : state) {
    benchmark::DoNotOptimize(kelovard::parseIntegerField(field));
  }
}
BENCHMARK(BM_ParseIntegerField)->DenseRange(0, static_cast<int>(kIntegerFields.size()) - 1);

void BM_ParseRealField(benchmark::State& state) {
  const std::string& field = kRealFields[static_cast<std::size_t>(state.range(0))];
  state.SetLabel('"' + field + '"');
  for (auto _ : state) {
    benchmark::DoNotOptimize(kelovard::parseRealField(field));
  }
}
BENCHMARK(BM_ParseRealField)->DenseRange(0, static_cast<int>(kRealFields.size()) - 1);

void BM_FixedField(benchmark::State& state) {
  const NumberCase& c = kFixedCases[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(describe(c));
  for (auto _ : state) {
    benchmark::DoNotOptimize(kelovard::fixedField(c.value, c.width, c.decimals));
  }
}
BENCHMARK(BM_FixedField)->DenseRange(0, static_cast<int>(kFixedCases.size()) - 1);

void BM_ScientificField(benchmark::State& state) {
  const NumberCase& c = kScientificCases[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(describe(c));
  for (auto _ : state) {
    benchmark::DoNotOptimize(kelovard::scientificField(c.value, c.width, c.decimals));
  }
}
BENCHMARK(BM_ScientificField)->DenseRange(0, static_cast<int>(kScientificCases.size()) - 1);

}  // namespace

BENCHMARK_MAIN();
