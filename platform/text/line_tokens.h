// Splits a line of a small text format (scripts, resource sources) into
// words and quoted texts. A quoted text may hold \" \\ \n and \t; a character
// of `single_chars` is a token of its own; "#" at the start of a token starts
// a comment unless a digit follows it ("#3" stays a word).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct LineToken {
  std::string text;
  bool quoted = false;
};

// False when a quoted text is not closed.
bool split_line(std::string_view line, std::string_view single_chars, std::vector<LineToken>* out);

}  // namespace platform
