// Reads every line a node gives, each cut to the byte count read returned.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/core/RstRead.h"

inline std::vector<std::vector<uint8_t>> rst_test_read_all(RstRead* node, size_t limit = 1 << 20) {
  std::vector<std::vector<uint8_t>> lines;
  std::vector<uint8_t> line(node->line_bytes() + 8);
  while (lines.size() < limit) {
    const unsigned n = node->read(line.data());
    if (n == 0) break;
    lines.emplace_back(line.begin(), line.begin() + n);
  }
  return lines;
}
