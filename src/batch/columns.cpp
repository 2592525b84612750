#include "batch/columns.h"

namespace kelovard {

std::optional<Column> columnNamed(std::string_view name) {
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    if (columns[i].name == name) return static_cast<Column>(i);
  }
  return std::nullopt;
}

}  // namespace kelovard
