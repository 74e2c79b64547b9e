// Builds the bytes of one run-length line for tests: pairs {first, last} given
// as a flat list, with the terminator {-1, -1} appended.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<std::uint8_t> run_length_test_line(std::vector<std::int32_t> words) {
  words.push_back(-1);
  words.push_back(-1);
  std::vector<std::uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}
