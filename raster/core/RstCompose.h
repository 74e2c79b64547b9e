// Node with any number of inputs, added one at a time in input order with
// add_link (side-by-side and stacked joins, two-input pixel operations).
#pragma once

#include <cstddef>

#include "raster/core/RstRead.h"

class RstCompose : public RstRead {
 public:
  // Appends a reader as the next input.
  void add_link(RstRead* input) { RstRoot::add_link(input); }
  // Input i, or null when there is no such input.
  RstRead* link(size_t i = 0) const { return static_cast<RstRead*>(RstRoot::input(i)); }
  size_t link_count() const { return inputs().size(); }

 protected:
  RstCompose() = default;
  ~RstCompose() override = default;
};
