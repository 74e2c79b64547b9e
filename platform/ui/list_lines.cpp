/*
 * Keeps the lines in one vector and, beside it, two indexes that each edit has to keep in step:
 * the current line, -1 for none, and the top line. Every added line passes through insert(), which
 * holds the range and room checks, and both searches share the wrapping walk in scan(). Heights
 * come in as a count of visible lines, so nothing here draws or measures.
 */
#include "platform/ui/list_lines.h"

#include "platform/text/wide_string.h"

namespace platform::detail {

LRESULT ListLines::add(std::u16string text, ULONG_PTR data, bool sorted) {
  std::size_t at = lines_.size();
  if (sorted) {
    // Walks past equal texts too, so these stay in order of arrival: "b" added to "A", "B", "c"
    // lands at 2.
    at = 0;
    while (at < lines_.size() && compare_no_case(lines_[at].text, text) <= 0) ++at;
  }
  return insert(static_cast<LRESULT>(at), std::move(text), data);
}

LRESULT ListLines::insert(LRESULT index, std::u16string text, ULONG_PTR data) {
  if (index == -1) index = static_cast<LRESULT>(lines_.size());
  if (index < 0 || static_cast<std::size_t>(index) > lines_.size()) return kErr;
  if (lines_.size() >= kMaxLines) return kErrSpace;
  lines_.insert(lines_.begin() + index, ListLine{std::move(text), data});
  // With no current line this never fires, since `index` is at least 0 by now.
  if (current_ >= index) ++current_;
  return index;
}

LRESULT ListLines::remove(LRESULT index) {
  if (!valid(index)) return kErr;
  lines_.erase(lines_.begin() + index);
  if (current_ == index) {
    current_ = -1;
  } else if (current_ > index) {
    --current_;
  }
  if (top_ >= static_cast<LRESULT>(lines_.size()) && top_ > 0)
    top_ = static_cast<LRESULT>(lines_.size()) - 1;
  if (top_ < 0) top_ = 0;
  return static_cast<LRESULT>(lines_.size());
}

void ListLines::clear() {
  lines_.clear();
  current_ = -1;
  top_ = 0;
}

template <typename Match>
LRESULT ListLines::scan(LRESULT start, Match match) const {
  const std::size_t n = lines_.size();
  if (n == 0) return kErr;
  // The start line is tested last: with 4 lines and start 2 the order is 3, 0, 1, 2.
  const std::size_t first =
      start < 0 || static_cast<std::size_t>(start) >= n ? 0 : static_cast<std::size_t>(start) + 1;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (first + k) % n;
    if (match(lines_[i])) return static_cast<LRESULT>(i);
  }
  return kErr;
}

LRESULT ListLines::find(LRESULT start, const std::u16string& text, bool exact) const {
  return scan(start, [&](const ListLine& line) {
    const std::u16string_view t = line.text;
    return exact ? equal_no_case(t, text)
                 : t.size() >= text.size() && equal_no_case(t.substr(0, text.size()), text);
  });
}

LRESULT ListLines::find_data(LRESULT start, ULONG_PTR data) const {
  return scan(start, [data](const ListLine& line) { return line.data == data; });
}

LRESULT ListLines::set_current(LRESULT index) {
  if (index == -1) {
    current_ = -1;
    return kErr;
  }
  if (!valid(index)) return kErr;
  current_ = index;
  return index;
}

LRESULT ListLines::set_top(LRESULT index, int visible) {
  if (!valid(index) && !(index == 0 && lines_.empty())) return kErr;
  // The last top that still fills the view: 10 lines with 4 visible give 6, so a request for 8
  // becomes 6.
  const LRESULT most = static_cast<LRESULT>(lines_.size()) - (visible < 1 ? 1 : visible);
  top_ = index > most ? (most < 0 ? 0 : most) : index;
  return 0;
}

void ListLines::reveal(int visible) {
  if (current_ < 0) return;
  if (visible < 1) visible = 1;
  if (current_ < top_) top_ = current_;
  if (current_ >= top_ + visible) top_ = current_ - visible + 1;
}

}  // namespace platform::detail
