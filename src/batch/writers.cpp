#include "batch/writers.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "batch/csv.h"
#include "batch/numbers.h"

namespace kelovard {

namespace {

// Two spaces between the columns of the table format.
constexpr std::string_view kGap = "  ";

void appendCsvLine(const std::array<std::string_view, kColumnCount>& fields, std::string& text) {
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    if (i != 0) text.push_back(',');
    appendCsvField(text, fields[i]);
  }
  text.push_back('\n');
}

// A cell in its column of the table: numbers to the right, words to the left; a
// cell longer than its column is written whole and pushes the rest along.
void appendTableCell(std::size_t column, std::string_view cell, std::string& text) {
  if (column != 0) text.append(kGap);
  // A row is one line: a line end or tab inside a quoted input shows as a blank.
  std::string flat;
  if (cell.find_first_of("\r\n\t") != std::string_view::npos) {
    flat.assign(cell);
    for (char& c : flat) {
      if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    }
    cell = flat;
  }
  const auto width = static_cast<std::size_t>(columns[column].tableWidth);
  const std::size_t fill = cell.size() < width ? width - cell.size() : 0;
  if (column + 1 == kColumnCount) {
    text.append(cell);  // the last column: no trailing blanks
  } else if (columns[column].numeric) {
    text.append(fill, ' ').append(cell);
  } else {
    text.append(cell).append(fill, ' ');
  }
}

void appendTableLine(const std::array<std::string_view, kColumnCount>& cells, std::string& text) {
  for (std::size_t i = 0; i < kColumnCount; ++i) appendTableCell(i, cells[i], text);
  // An empty last cell leaves the blanks of the one before.
  while (!text.empty() && text.back() == ' ') text.pop_back();
  text.push_back('\n');
}

// The length of the UTF-8 sequence that starts `text`, 0 when it is not one.
std::size_t utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint32_t lowest = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    lowest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  std::uint32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// A JSON string; bytes that are not UTF-8 become U+FFFD, so the line stays JSON.
void appendJsonString(std::string_view value, std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  text.push_back('"');
  while (!value.empty()) {
    const char c = value.front();
    const std::size_t length = utf8Length(value);
    if (length == 0) {
      text.append("\\ufffd");
      value.remove_prefix(1);
      continue;
    }
    if (c == '"' || c == '\\') {
      text.push_back('\\');
      text.push_back(c);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      text.append("\\u00");
      text.push_back(kHex[(c >> 4) & 0xF]);
      text.push_back(kHex[c & 0xF]);
    } else {
      text.append(value.substr(0, length));
    }
    value.remove_prefix(length);
  }
  text.push_back('"');
}

}  // namespace

void appendHeader(Format format, std::string& text) {
  std::array<std::string_view, kColumnCount> names{};
  std::array<std::string_view, kColumnCount> units{};
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    names[i] = columns[i].name;
    units[i] = columns[i].unit;
  }
  switch (format) {
    case Format::csv: appendCsvLine(names, text); break;
    case Format::jsonl: break;
    case Format::table:
      appendTableLine(names, text);
      appendTableLine(units, text);
      break;
  }
}

void appendRow(Format format, const Cells& cells, std::string& text) {
  std::array<std::string_view, kColumnCount> fields{};
  for (std::size_t i = 0; i < kColumnCount; ++i) fields[i] = cells[i];
  switch (format) {
    case Format::csv: appendCsvLine(fields, text); break;
    case Format::table: appendTableLine(fields, text); break;
    case Format::jsonl: {
      text.push_back('{');
      bool first = true;
      for (std::size_t i = 0; i < kColumnCount; ++i) {
        if (cells[i].empty()) continue;
        if (!first) text.push_back(',');
        first = false;
        appendJsonString(columns[i].name, text);
        text.push_back(':');
        // A number column holds a number unless the row gave it a text it could not read.
        if (columns[i].numeric && readNumberCell(cells[i]).problem == NumberProblem::none) {
          text.append(jsonNumber(cells[i]));
        } else {
          appendJsonString(cells[i], text);
        }
      }
      text.append("}\n");
      break;
    }
  }
}

}  // namespace kelovard
