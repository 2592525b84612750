// The line library's numbers for the validation study: one request a line on standard input, one
// answer a line on standard output (validation/models.py writes the requests and reads the answers).
//
//   request:  <line> <W> <S> <h> <t> <er>     lengths in mil, S = 0 for the single lines; line is
//                                             ms, sl, cms, csl, cpw or gcpw; h of a stripline is each
//                                             of its two boards (b = 2h + t)
//   answer:   name=value ...                  shortest round-trip digits (std::to_chars)
//
// Static values only (the field solver is quasi-static). Where the library offers a variant of a
// model beside the one it uses, the variant is printed too, under a suffixed name, so that the study
// can say which of the two the field solver supports:
//   cms   eeff_even_plain, eeff_odd_plain   the modal εeff without the air-ratio thickness factor
//   csl   zodd_peer                         Cohn's S < 5t branch with the peers' εr scaling
//   cpw, gcpw  z0_double, eeff_double       the thickness counted twice (widening and slot walls)
// A request that cannot be read, or that the library gives no result for, is answered with
// "error=<reason>" on its line, so the answers stay in step with the requests.

#include <array>
#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "model_adapter.h"

namespace {

constexpr double kMetresPerMil = 25.4e-6;

std::optional<double> readNumber(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string shortest(double value) {
  std::array<char, 32> buffer{};
  auto [ptr, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return ec == std::errc() ? std::string(buffer.data(), ptr) : std::string("nan");
}

std::string answer(std::string_view line) {
  const auto parts = fields(line);
  if (parts.size() != 6) return "error=expected-6-fields";
  std::array<double, 5> numbers{};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    auto value = readNumber(parts[i + 1]);
    if (!value) return "error=unreadable-number";
    numbers[i] = *value;
  }
  validation::Request request{};
  request.line = std::string(parts[0]);
  request.width = numbers[0] * kMetresPerMil;
  request.gap = numbers[1] * kMetresPerMil;
  request.height = numbers[2] * kMetresPerMil;
  request.thickness = numbers[3] * kMetresPerMil;
  request.epsilon_r = numbers[4];
  const validation::Answer result = validation::evaluate(request);
  if (!result.error.empty()) return "error=" + result.error;
  std::string out;
  for (const auto& [name, value] : result.values) {
    if (!out.empty()) out += ' ';
    out += name + "=" + shortest(value);
  }
  return out;
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) std::cout << answer(line) << '\n';
  std::cout.flush();
  return std::cout ? 0 : 1;
}
