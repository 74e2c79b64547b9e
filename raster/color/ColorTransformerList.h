// An ordered list of shared colour transformers describing a conversion made
// of several steps.
#pragma once

#include <cstddef>
#include <vector>

#include "raster/color/ColorTransformer.h"
#include "raster/core/CountedPointer.h"

class ColorTransformerList {
 public:
  using Entry = CountedPointer<ColorTransformer>;

  ColorTransformerList() = default;

  // Takes ownership of `transformer` (null entries are kept as null).
  void push_back(ColorTransformer* transformer) { entries_.emplace_back(transformer); }
  void push_back(const Entry& entry) { entries_.push_back(entry); }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  ColorTransformer* operator[](std::size_t i) const { return entries_[i].get(); }
  ColorTransformer* back() const { return entries_.empty() ? nullptr : entries_.back().get(); }

  // The inverses of the entries in reverse order; `status` is 0. When an entry
  // has no inverse (or is null), an empty list and that entry's non-zero
  // status (-1 for a null entry).
  ColorTransformerList inverse(int* status) const;

 private:
  std::vector<Entry> entries_;
};
