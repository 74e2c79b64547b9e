// Small byte fixtures for storage and codec tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bytes 0, 1, 2, ... (wrapping at 256).
inline std::vector<uint8_t> rst_test_counting_bytes(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i);
  return b;
}
