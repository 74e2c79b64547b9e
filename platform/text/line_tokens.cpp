/*
 * Cuts a line into tokens in one pass with a single index. A token also ends where a quote or
 * separator begins, so x"y" gives two tokens without a blank between them.
 */
#include "platform/text/line_tokens.h"

namespace platform {

bool split_line(std::string_view line, std::string_view single_chars, std::vector<LineToken>* out) {
  out->clear();
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (blank(c)) {
      ++i;
      continue;
    }
    if (c == '#' && (i + 1 >= line.size() || line[i + 1] < '0' || line[i + 1] > '9')) break;
    LineToken t;
    if (c == '"') {
      t.quoted = true;
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        // Takes the escaped character along with its backslash, so \" does not end the text.
        if (line[i] == '\\' && i + 1 < line.size()) {
          ++i;
          t.text += line[i] == 'n' ? '\n' : line[i] == 't' ? '\t' : line[i];
        } else {
          t.text += line[i];
        }
      }
      // The closing quote is missing; tokens found earlier stay in `out`.
      if (i >= line.size()) return false;
      ++i;
    } else if (single_chars.find(c) != std::string_view::npos) {
      t.text = std::string(1, c);
      ++i;
    } else {
      while (i < line.size() && !blank(line[i]) && line[i] != '"' &&
             single_chars.find(line[i]) == std::string_view::npos)
        t.text += line[i++];
    }
    out->push_back(std::move(t));
  }
  return true;
}

}  // namespace platform
