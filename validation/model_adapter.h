// The one place where the validation study's model program meets the line library: a request in
// SI units in, the named static values out (see model_values.cpp for the names).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace validation {

struct Request {
  std::string line;  // ms, sl, cms, csl, cpw, gcpw
  double width = 0, gap = 0, height = 0, thickness = 0, epsilon_r = 1;  // m; height: each board of a stripline
};

struct Answer {
  std::vector<std::pair<std::string, double>> values;
  std::string error;  // empty when the library gave a result
};

Answer evaluate(const Request& request);

}  // namespace validation
