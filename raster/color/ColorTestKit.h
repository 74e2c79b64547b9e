// Helpers of the colour tests over the core's test kit: sources of given lines
// and a reader that drains a chain.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/RstColormap.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestSink.h"
#include "raster/core/testing/RstTestSource.h"

using Lines = std::vector<std::vector<std::uint8_t>>;

// A source delivering `lines` under `header`.
inline RstTestSource* color_test_source(const RstHeader& header, Lines lines,
                                        RstTestLog* log = nullptr) {
  RstTestSource::Config config;
  config.header = header;
  config.lines = std::move(lines);
  config.log = log;
  return RstTestSource::create(std::move(config));
}

// A header of raw lines with a colour type and, optionally, a colour map.
inline RstHeader color_test_header(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                                   std::uint32_t samples, const RstColorType* color_type,
                                   RstColormap* map = nullptr) {
  RstHeader h(width, height, bits, samples, RstEncodeType::kRaw, color_type);
  if (map) h.colormap = CountedPointer<RstColormap>(map);
  return h;
}

// Reads every line of `node` through a sink, ends the chain and returns them.
inline Lines color_test_drain(RstRead* node) {
  RstTestSink* sink = RstTestSink::create(node);
  sink->write_all();
  Lines lines = sink->lines();
  sink->end();
  return lines;
}

// Reads one line of `node` (line_bytes of room); empty at the end.
inline std::vector<std::uint8_t> color_test_read(RstRead* node) {
  std::vector<std::uint8_t> line(node->line_bytes());
  const unsigned n = node->read(line.data());
  line.resize(n);
  return line;
}
