// Sources of given lines and a drain for the tests of the one-input and
// plane stages of this folder.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestSink.h"
#include "raster/core/testing/RstTestSource.h"

using Lines = std::vector<std::vector<std::uint8_t>>;

// A source delivering `lines` under `h`; a `line_bytes` of 0 keeps the size
// the header gives.
inline RstTestSource* pixel_test_source(const RstHeader& h, Lines lines, unsigned line_bytes = 0,
                                        RstTestLog* log = nullptr,
                                        const std::string& name = "source") {
  RstTestSource::Config config;
  config.header = h;
  config.lines = std::move(lines);
  config.line_bytes = line_bytes;
  config.log = log;
  config.name = name;
  return RstTestSource::create(std::move(config));
}

// Every line of `node` through a sink; the chain is ended.
inline Lines pixel_test_drain(RstRead* node) {
  RstTestSink* sink = RstTestSink::create(node);
  sink->write_all();
  Lines lines = sink->lines();
  sink->end();
  return lines;
}
