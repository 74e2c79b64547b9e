// The resource compiler: builds the driver's resource file (layout in
// driver/settings/base/Res.h) from text sources. A source line is
//   ID "text"
// with the text in UTF-8 ("\"", "\\" and "\n" escaped); "#" starts a comment.
// Every id appears once over all sources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ResCompileResult {
  bool ok = false;
  std::string error;  // "source:line: message"
  std::vector<std::uint8_t> bytes;
};

struct ResSource {
  std::string name;
  std::string text;
};

ResCompileResult ResCompile(const std::vector<ResSource>& sources);
