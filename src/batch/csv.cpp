#include "batch/csv.h"

#include <streambuf>

namespace kelovard {

namespace {

using Traits = std::istream::traits_type;

std::string& newField(CsvRecord& record) {
  if (record.count == record.fields.size()) record.fields.emplace_back();
  std::string& field = record.fields[record.count++];
  field.clear();
  return field;
}

// Consumes a CR LF or LF line end after a CR has been read; a CR alone is text.
bool endsLine(std::streambuf& buffer, char c) {
  if (c == '\n') return true;
  if (c == '\r' && Traits::eq_int_type(buffer.sgetc(), Traits::to_int_type('\n'))) {
    buffer.sbumpc();
    return true;
  }
  return false;
}

void note(CsvRecord& record, const char* problem) {
  if (record.problem.empty()) record.problem = problem;
}

}  // namespace

bool CsvReader::next(CsvRecord& record) {
  record.count = 0;
  record.problem.clear();
  std::streambuf* const buffer = in_.rdbuf();
  if (buffer == nullptr) return false;

  if (!started_) {
    started_ = true;
    // A byte-order mark, as spreadsheets write before UTF-8 text.
    static constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (Traits::eq_int_type(buffer->sgetc(), Traits::to_int_type(kMark[0]))) {
      std::size_t matched = 0;
      while (matched < kMark.size() &&
             Traits::eq_int_type(buffer->sgetc(), Traits::to_int_type(kMark[matched]))) {
        buffer->sbumpc();
        ++matched;
      }
      if (matched != kMark.size()) {
        // Not a mark after all: the bytes read are the start of the first field.
        std::string& field = newField(record);
        field.assign(kMark.substr(0, matched));
      }
    }
  }

  // Skip empty lines before the record.
  for (;;) {
    const Traits::int_type next = buffer->sgetc();
    if (Traits::eq_int_type(next, Traits::eof())) {
      if (record.count == 0) return false;
      break;
    }
    if (record.count != 0) break;
    const char c = Traits::to_char_type(next);
    if (c == '\n') {
      buffer->sbumpc();
    } else if (c == '\r') {
      buffer->sbumpc();
      if (!Traits::eq_int_type(buffer->sgetc(), Traits::to_int_type('\n'))) {
        newField(record).push_back('\r');  // a CR alone is text
        break;
      }
      buffer->sbumpc();
    } else {
      break;
    }
  }

  std::string* field = record.count == 0 ? &newField(record) : &record.fields[record.count - 1];
  enum class State { fieldStart, unquoted, quoted, quoteInQuoted, afterQuoted };
  State state = record.count == 1 && !field->empty() ? State::unquoted : State::fieldStart;
  for (;;) {
    const Traits::int_type next = buffer->sbumpc();
    if (Traits::eq_int_type(next, Traits::eof())) {
      if (state == State::quoted)
        note(record, "a quoted field is still open at the end of the input");
      return true;
    }
    const char c = Traits::to_char_type(next);
    switch (state) {
      case State::fieldStart:
      case State::unquoted:
        if (c == ',') {
          field = &newField(record);
          state = State::fieldStart;
        } else if (endsLine(*buffer, c)) {
          return true;
        } else if (c == '"' && state == State::fieldStart) {
          state = State::quoted;
        } else {
          if (c == '"') note(record, "a quote inside a field that does not start with one");
          field->push_back(c);
          state = State::unquoted;
        }
        break;
      case State::quoted:
        if (c == '"') {
          state = State::quoteInQuoted;
        } else {
          field->push_back(c);
        }
        break;
      case State::quoteInQuoted:
        if (c == '"') {  // a doubled quote stands for one
          field->push_back('"');
          state = State::quoted;
          break;
        }
        state = State::afterQuoted;
        [[fallthrough]];
      case State::afterQuoted:
        if (c == ',') {
          field = &newField(record);
          state = State::fieldStart;
        } else if (endsLine(*buffer, c)) {
          return true;
        } else {
          note(record, "text after the closing quote of a field");
          field->push_back(c);
        }
        break;
    }
  }
}

void appendCsvField(std::string& line, std::string_view field) {
  // One pass over the field: find_first_of would search the four characters
  // anew for each of its characters.
  bool plain = true;
  for (const char c : field) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') {
      plain = false;
      break;
    }
  }
  if (plain) {
    line.append(field);
    return;
  }
  line.push_back('"');
  for (const char c : field) {
    if (c == '"') line.push_back('"');
    line.push_back(c);
  }
  line.push_back('"');
}

}  // namespace kelovard
