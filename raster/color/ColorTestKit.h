// Helpers of the colour tests over the core's test kit: sources of given lines
// and a reader that drains a chain.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/core/RstColormap.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestReportScope.h"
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

// The same with a sample format other than unsigned integer.
inline RstHeader color_test_header(std::uint32_t width, std::uint32_t bits, std::uint32_t samples,
                                   std::int32_t sample_format) {
  RstHeader h(width, 1, bits, samples, RstEncodeType::kRaw, RstColorType::unknown());
  h.sample_format = sample_format;
  return h;
}

// Checks that `create` (a source of `header`) refuses it with exactly one
// error, `code` with `text`, and leaves the source with the caller.
template <class Create>
void color_test_expect_refused(const RstHeader& header, Create create, int code,
                               const std::string& text) {
  RstTestReportScope reports;
  RstRead* src = color_test_source(header, {});
  EXPECT_EQ(nullptr, create(src));
  EXPECT_TRUE(reports.has_error(code, text));
  EXPECT_EQ(1u, reports.errors().size());
  EXPECT_TRUE(src->outputs().empty()) << "the input stays with the caller";
  src->end();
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
