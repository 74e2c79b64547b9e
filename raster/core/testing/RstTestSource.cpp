/*
 * Serves configured lines from memory and logs what happens to the node. read() hands out the line
 * at position_ and moves on, returning 0 once the lines run out; reset() goes back to the first
 * line but leaves the count of reads alone.
 */
#include "raster/core/testing/RstTestSource.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "raster/core/RstCreateEnd.h"

RstTestSource::RstTestSource(Config config) : config_(std::move(config)) {}

RstTestSource::~RstTestSource() { record("deleted"); }

RstTestSource* RstTestSource::create(Config config) {
  RstNodeHolder<RstTestSource> holder(new (std::nothrow) RstTestSource(std::move(config)));
  return rst_create_end(holder);
}

RstTestSource* RstTestSource::create(const RstHeader& header, RstTestLog* log,
                                     const std::string& name) {
  Config config;
  config.header = header;
  config.lines = pattern_lines(header);
  config.log = log;
  config.name = name;
  return create(std::move(config));
}

std::vector<std::vector<uint8_t>> RstTestSource::pattern_lines(const RstHeader& header,
                                                               uint32_t seed) {
  const uint64_t bytes = header.raw_line_bytes();
  std::vector<std::vector<uint8_t>> lines(header.height, std::vector<uint8_t>(bytes));
  for (uint32_t y = 0; y < header.height; ++y) {
    for (uint64_t x = 0; x < bytes; ++x) {
      lines[y][x] = static_cast<uint8_t>((seed * 131u + y * 29u + x * 7u + (x >> 8)) ^ (y >> 3));
    }
  }
  return lines;
}

void RstTestSource::record(const char* event) {
  if (config_.log) config_.log->record(config_.name, event);
}

bool RstTestSource::initiate() {
  record("initiate");
  return config_.initiate_result;
}

void RstTestSource::end(RstRoot* from) {
  record("end");
  RstRoot::end(from);
}

unsigned RstTestSource::line_bytes() {
  return config_.line_bytes != 0 ? config_.line_bytes : RstRead::line_bytes();
}

unsigned RstTestSource::read(void* line) {
  if (position_ >= config_.lines.size()) return 0;
  ++reads_;
  const std::vector<uint8_t>& src = config_.lines[position_++];
  // Never more than the caller's room, whatever the configured line holds.
  const size_t n = std::min<size_t>(src.size(), line_bytes());
  if (n > 0) std::memcpy(line, src.data(), n);
  return static_cast<unsigned>(n);
}

unsigned RstTestSource::skip(unsigned n) {
  record("skip");
  // The count is saved and put back so that lines the base class passes by calling read() are not
  // counted as delivered; position_ keeps its advance.
  const size_t reads = reads_;
  const unsigned passed = RstRead::skip(n);
  reads_ = reads;
  return passed;
}

void RstTestSource::reset() {
  record("reset");
  position_ = 0;
}
