#include "tools/rescomp/ResCompiler.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>

#include "driver/settings/base/Res.h"
#include "platform/text/wide_string.h"

namespace {

struct CompileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void Put(std::vector<std::uint8_t>& b, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::string Unquote(const std::string& s, std::size_t at, const std::string& where) {
  if (at >= s.size() || s[at] != '"') throw CompileError(where + ": text in quotes expected");
  std::string out;
  std::size_t i = at + 1;
  for (; i < s.size() && s[i] != '"'; ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      ++i;
      out += s[i] == 'n' ? '\n' : s[i];
    } else {
      out += s[i];
    }
  }
  if (i >= s.size()) throw CompileError(where + ": unterminated text");
  for (std::size_t j = i + 1; j < s.size(); ++j) {
    if (s[j] == '#') break;
    if (s[j] != ' ' && s[j] != '\t' && s[j] != '\r') {
      throw CompileError(where + ": text after the string");
    }
  }
  return out;
}

}  // namespace

ResCompileResult ResCompile(const std::vector<ResSource>& sources) {
  ResCompileResult result;
  try {
    std::map<std::uint32_t, std::u16string> strings;
    for (const ResSource& source : sources) {
      std::istringstream in(source.text);
      std::string line;
      int number = 0;
      while (std::getline(in, line)) {
        ++number;
        const std::string where = source.name + ":" + std::to_string(number);
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        char* end = nullptr;
        const unsigned long id = std::strtoul(line.c_str() + first, &end, 10);
        if (end == line.c_str() + first || id == 0 || id > 65535) {
          throw CompileError(where + ": string id 1-65535 expected");
        }
        const std::size_t quote = line.find('"', static_cast<std::size_t>(end - line.c_str()));
        bool malformed = false;
        const std::u16string text =
            platform::utf8_to_utf16(Unquote(line, quote, where), &malformed);
        if (malformed) throw CompileError(where + ": text is not UTF-8");
        if (!strings.emplace(static_cast<std::uint32_t>(id), text).second) {
          throw CompileError(where + ": string " + std::to_string(id) + " is defined twice");
        }
      }
    }
    std::vector<std::uint8_t>& b = result.bytes;
    b.insert(b.end(), kResMagic, kResMagic + 4);
    Put(b, 1, 2);
    Put(b, 0, 2);
    Put(b, strings.size(), 4);
    std::size_t offset = kResHeaderSize + strings.size() * kResEntrySize;
    for (const auto& [id, text] : strings) {  // sorted by id; one type
      Put(b, kResString, 2);
      Put(b, 0, 2);
      Put(b, id, 4);
      Put(b, offset, 4);
      Put(b, text.size() * 2, 4);
      offset += text.size() * 2;
    }
    for (const auto& [id, text] : strings) {
      for (char16_t c : text) Put(b, c, 2);
    }
    result.ok = true;
  } catch (const CompileError& e) {
    result = ResCompileResult{};
    result.error = e.what();
  }
  return result;
}
