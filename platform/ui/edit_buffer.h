// The text editing that edit controls and the edit part of combo boxes share:
// selection, text limit and typed characters.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win/win.h"

namespace platform::detail {

class EditBuffer {
 public:
  enum class Typed { kChanged, kIgnored, kFull };

  // Applies a typed character (a backspace deletes) to `text` within the
  // limit and the style's rules (read-only, digits only, case).
  Typed type(std::u16string* text, WCHAR c, DWORD style);
  // EM_SETSEL: -1 as start removes the selection, -1 as end reaches the end.
  void select(long start, long end, std::size_t length);
  void replace_selection(std::u16string* text, const std::u16string& with);
  void collapse(std::size_t length) { start_ = end_ = length; }

  std::size_t start() const { return start_; }
  std::size_t end() const { return end_; }
  std::size_t limit() const { return limit_; }
  void set_limit(std::size_t limit) { limit_ = limit == 0 ? 0x7FFFFFFE : limit; }

 private:
  std::size_t limit_ = 32767;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

}  // namespace platform::detail
