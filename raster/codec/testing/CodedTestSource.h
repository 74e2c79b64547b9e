// A coded input link for decoder node tests: `data` cut into chunks of at
// most `chunk` bytes, under a header of the given size and encode type.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestSource.h"

inline RstTestSource* coded_test_source(const std::vector<uint8_t>& data, uint32_t width,
                                        uint32_t height, uint32_t bits, uint32_t samples,
                                        int32_t encode_type, unsigned chunk = 1024,
                                        RstTestLog* log = nullptr) {
  RstTestSource::Config config;
  config.header = RstHeader(width, height, bits, samples, encode_type);
  config.line_bytes = chunk;
  config.log = log;
  for (size_t at = 0; at < data.size(); at += chunk) {
    const size_t n = std::min<size_t>(chunk, data.size() - at);
    config.lines.emplace_back(data.begin() + at, data.begin() + at + n);
  }
  return RstTestSource::create(config);
}
