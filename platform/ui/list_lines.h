// The lines of a list box and of a combo box's list: texts, item data, the
// current line and the top line, with the results the list messages give
// (an index, or -1 for an error and -2 when out of room).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win/win.h"

namespace platform::detail {

struct ListLine {
  std::u16string text;
  ULONG_PTR data = 0;
};

class ListLines {
 public:
  static constexpr LRESULT kErr = -1;
  static constexpr LRESULT kErrSpace = -2;
  static constexpr std::size_t kMaxLines = 1u << 20;

  // Adds a line: at its sorted place (without case) when `sorted`, else at
  // the end; answers its index.
  LRESULT add(std::u16string text, ULONG_PTR data, bool sorted);
  // Inserts at `index` (-1: at the end); an index past the end is an error.
  LRESULT insert(LRESULT index, std::u16string text, ULONG_PTR data);
  // Answers the lines left.
  LRESULT remove(LRESULT index);
  void clear();
  // The first line after `start` (-1: from the top), wrapping, whose text
  // starts with `text` (or equals it when `exact`), without case.
  LRESULT find(LRESULT start, const std::u16string& text, bool exact) const;
  // By data, for lists that keep no texts.
  LRESULT find_data(LRESULT start, ULONG_PTR data) const;

  bool valid(LRESULT index) const {
    return index >= 0 && static_cast<std::size_t>(index) < lines_.size();
  }
  std::size_t count() const { return lines_.size(); }
  const ListLine& at(LRESULT index) const { return lines_[static_cast<std::size_t>(index)]; }
  ListLine& at(LRESULT index) { return lines_[static_cast<std::size_t>(index)]; }

  LRESULT current() const { return current_; }
  // -1 clears; an index outside the lines answers an error and keeps the line.
  LRESULT set_current(LRESULT index);
  LRESULT top() const { return top_; }
  // Scrolls so that `index` is the top line as far as `visible` lines allow.
  LRESULT set_top(LRESULT index, int visible);
  // Scrolls so that the current line is in view.
  void reveal(int visible);

 private:
  template <typename Match>
  LRESULT scan(LRESULT start, Match match) const;

  std::vector<ListLine> lines_;
  LRESULT current_ = -1;
  LRESULT top_ = 0;
};

}  // namespace platform::detail
