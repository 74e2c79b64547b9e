// Test images for the rotators and mirrors: random raw images, run-length
// copies of 1-bit ones, a plain pixel model to compare against, and the
// skip/reset contract every rotator and mirror keeps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "raster/codec/RstDecodeRLE.h"
#include "raster/codec/RstEncodeRLE.h"
#include "raster/codec/RstRLELine.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"

namespace geometry_test {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<Bytes>;
using Runs = std::vector<int32_t>;

const RstColorType* const kInk = RstColorType::gray_reverse();

// A run-length line of the given (first, last) values and the terminator.
inline Bytes runs_line(const Runs& runs) {
  Runs all = runs;
  all.push_back(-1);
  all.push_back(-1);
  Bytes b(all.size() * 4);
  std::memcpy(b.data(), all.data(), b.size());
  return b;
}

// The runs of a run-length line, without the terminator.
inline Runs runs_of(const Bytes& line) {
  Runs r(line.size() / 4);
  std::memcpy(r.data(), line.data(), r.size() * 4);
  EXPECT_GE(r.size(), 2u);
  EXPECT_EQ(r[r.size() - 2], -1);
  EXPECT_EQ(r.back(), -1);
  r.resize(r.size() - 2);
  return r;
}

// A source of run-length lines of width w.
inline RstTestSource* runs_source(uint32_t w, const std::vector<Runs>& lines) {
  RstTestSource::Config config;
  config.header =
      RstHeader(w, static_cast<uint32_t>(lines.size()), 1, 1, RstEncodeType::kRunLength, kInk);
  config.line_bytes = static_cast<unsigned>(rle_line_bytes(w));
  for (const Runs& r : lines) config.lines.push_back(runs_line(r));
  return RstTestSource::create(config);
}

// Every output line of a run-length node as its runs; ends the node.
inline std::vector<Runs> all_runs(RstRead* node) {
  std::vector<Runs> out;
  for (const Bytes& line : rst_test_read_all(node)) out.push_back(runs_of(line));
  node->end();
  return out;
}

// Random raw lines of `h`; for 1 bit the bits beyond the width are set when
// `dirty_tail`, else clear.
inline Lines random_lines(const RstHeader& h, uint32_t seed, bool dirty_tail = false) {
  std::mt19937 rng(seed);
  Lines lines(h.height, Bytes(h.raw_line_bytes()));
  const uint32_t r = h.width * h.samples_per_pixel * h.bits_per_sample % 8;
  for (Bytes& line : lines) {
    for (uint8_t& b : line) b = static_cast<uint8_t>(rng());
    if (r != 0 && !line.empty()) {
      const auto tail = static_cast<uint8_t>(0xFF >> r);
      line.back() = dirty_tail ? static_cast<uint8_t>(line.back() | tail)
                               : static_cast<uint8_t>(line.back() & ~tail);
    }
  }
  return lines;
}

inline RstTestSource* source(const RstHeader& h, Lines lines, unsigned line_bytes = 0) {
  RstTestSource::Config config;
  config.header = h;
  config.lines = std::move(lines);
  config.line_bytes = line_bytes;
  return RstTestSource::create(std::move(config));
}

// The run-length lines of raw 1-bit lines, as a source.
inline RstTestSource* run_length_source(const RstHeader& h, const Lines& lines) {
  RstRead* encoder = RstEncodeRLE::create(source(h, lines));
  RstTestSource::Config config;
  config.header = RstHeader(*encoder);
  config.line_bytes = encoder->line_bytes();
  config.lines = rst_test_read_all(encoder);
  encoder->end();
  return RstTestSource::create(std::move(config));
}

// Every line of a node, ended afterwards; run-length lines are decoded.
inline Lines drain(RstRead* node) {
  if (node == nullptr) return {};
  if (RstHeader(*node).encode_type == RstEncodeType::kRunLength) node = RstDecodeRLE::create(node);
  Lines lines = rst_test_read_all(node);
  node->end();
  return lines;
}

// Pixel model: pixel x of a line of `bpp` bits per pixel (1 or a multiple of
// 8) as a number.
inline uint32_t pixel(const Bytes& line, uint32_t x, uint32_t bpp) {
  if (bpp == 1) return (line[x / 8] >> (7 - x % 8)) & 1;
  uint32_t v = 0;
  for (uint32_t k = 0; k < bpp / 8; ++k) v = (v << 8) | line[x * (bpp / 8) + k];
  return v;
}

inline void set_pixel(Bytes& line, uint32_t x, uint32_t bpp, uint32_t v) {
  if (bpp == 1) {
    if (v) line[x / 8] = static_cast<uint8_t>(line[x / 8] | (0x80 >> (x % 8)));
    return;
  }
  for (uint32_t k = bpp / 8; k-- > 0; v >>= 8) line[x * (bpp / 8) + k] = static_cast<uint8_t>(v);
}

// The image turned clockwise by `angle` (90, 180, 270) pixel by pixel.
inline Lines turned(const Lines& in, uint32_t w, uint32_t bpp, int angle) {
  const auto h = static_cast<uint32_t>(in.size());
  const uint32_t ow = angle == 180 ? w : h;
  const uint32_t oh = angle == 180 ? h : w;
  Lines out(oh, Bytes((uint64_t{ow} * bpp + 7) / 8));
  for (uint32_t y = 0; y < oh; ++y) {
    for (uint32_t j = 0; j < ow; ++j) {
      uint32_t v;
      if (angle == 90) {
        v = pixel(in[h - 1 - j], y, bpp);
      } else if (angle == 180) {
        v = pixel(in[h - 1 - y], w - 1 - j, bpp);
      } else {
        v = pixel(in[j], w - 1 - y, bpp);
      }
      set_pixel(out[y], j, bpp, v);
    }
  }
  return out;
}

// Reads two lines, skips past the end (the lines left come back), reads
// nothing more, and after reset gives line 0 again. Ends the node.
inline void expect_skip_and_reset(RstRead* node, const Lines& expected) {
  ASSERT_NE(node, nullptr);
  ASSERT_GE(expected.size(), 2u);
  Bytes line(node->line_bytes() + 8);
  const bool runs = RstHeader(*node).encode_type == RstEncodeType::kRunLength;
  EXPECT_NE(node->read(line.data()), 0u);
  EXPECT_NE(node->read(line.data()), 0u);
  EXPECT_EQ(node->skip(0), 0u);
  EXPECT_EQ(node->skip(1000000), expected.size() - 2);
  EXPECT_EQ(node->read(line.data()), 0u);
  EXPECT_EQ(node->skip(5), 0u);
  node->reset();
  const unsigned n = node->read(line.data());
  ASSERT_NE(n, 0u);
  if (!runs) {
    EXPECT_EQ(Bytes(line.begin(), line.begin() + n), expected[0]);
  }
  node->reset();
  EXPECT_EQ(drain(node), expected);
}

// `make` over a fresh source of `header` gives null with a first error of
// `code` and `text`, and leaves the source alone with the caller.
inline void expect_refused(const RstHeader& header, const std::function<RstRead*(RstRead*)>& make,
                           int code, const std::string& text) {
  RstTestReportScope reports;
  RstTestSource* in = RstTestSource::create(header);
  EXPECT_EQ(make(in), nullptr);
  ASSERT_FALSE(reports.errors().empty());
  EXPECT_EQ(reports.errors()[0].code, code);
  EXPECT_EQ(reports.errors()[0].text, text);
  EXPECT_TRUE(in->outputs().empty());
  in->end();
}

// A create that must fail on a source of `header`, with the code and text
// of its first error report.
struct Refusal {
  std::string name;
  RstHeader header;
  std::function<RstRead*(RstRead*)> make;
  int code;
  std::string text;
};

// expect_refused for every case.
inline void expect_refusals(const std::vector<Refusal>& cases) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refused(c.header, c.make, c.code, c.text);
  }
}

}  // namespace geometry_test
