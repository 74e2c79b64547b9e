// Nodes over the benchmark pages: a page's rows as a source of raw lines or
// of run-length lines (encoded once beforehand, so that a benchmark times
// only its own stage), a page cut to start at a column, and a loop that
// reads a node to its end.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/raster/codec/CcittBenchPages.h"
#include "raster/codec/RstEncodeRLE.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestSource.h"

namespace ccitt_bench {

// `rows` of `width` pixels as raw lines, or as run-length lines.
inline RstRead* rows_source(uint32_t width, const Rows& rows, bool run_length = false) {
  RstTestSource::Config config;
  config.header = RstHeader(width, static_cast<uint32_t>(rows.size()), 1, 1, RstEncodeType::kRaw,
                            RstColorType::gray_reverse());
  config.lines = rows;
  RstRead* raw = RstTestSource::create(std::move(config));
  if (!run_length) return raw;
  RstRead* encoder = RstEncodeRLE::create(raw);
  RstTestSource::Config runs;
  runs.header = RstHeader(*encoder);
  runs.line_bytes = encoder->line_bytes();
  runs.lines = rst_test_read_all(encoder);
  encoder->end();
  return RstTestSource::create(std::move(runs));
}

// The page cut to start at pixel x of each row: width - x pixels.
inline Rows rows_from(const Page& p, uint32_t x) {
  const uint32_t w = p.width - x;
  Rows rows(p.height, std::vector<uint8_t>((w + 7) / 8));
  for (uint32_t y = 0; y < p.height; ++y) {
    for (uint32_t i = 0; i < w; ++i) {
      const uint32_t s = i + x;
      if (p.rows[y][s / 8] & (0x80 >> (s % 8))) {
        rows[y][i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
      }
    }
  }
  return rows;
}

// Reads the node from its first line to its end; the bytes read.
inline uint64_t drain(RstRead* node, std::vector<uint8_t>& line) {
  uint64_t bytes = 0;
  node->reset();
  for (unsigned n; (n = node->read(line.data())) != 0;) bytes += n;
  return bytes;
}

}  // namespace ccitt_bench
