// Test helpers shared by the tests of the LCAI stages: 8-bit grey images as
// rows, their source nodes, reading a node to rows, and the laws every stage
// keeps (skip then read, reset).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestSource.h"

namespace lcai_test {

using Image = std::vector<std::vector<uint8_t>>;

inline Image flat(uint32_t w, uint32_t h, uint8_t v) {
  return Image(h, std::vector<uint8_t>(w, v));
}

// Pixels 0 or 255 at random.
inline Image random_binary(uint32_t w, uint32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  Image image = flat(w, h, 0);
  for (auto& row : image) {
    for (auto& v : row) v = (rng() & 1) ? 255 : 0;
  }
  return image;
}

// Pixels of any value at random.
inline Image random_grey(uint32_t w, uint32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  Image image = flat(w, h, 0);
  for (auto& row : image) {
    for (auto& v : row) v = static_cast<uint8_t>(rng());
  }
  return image;
}

inline RstTestSource* source(const Image& image) {
  RstTestSource::Config config;
  config.header = RstHeader(image.empty() ? 0 : static_cast<uint32_t>(image[0].size()),
                            static_cast<uint32_t>(image.size()), 8, 1, RstEncodeType::kRaw,
                            RstColorType::gray());
  config.lines = image;
  return RstTestSource::create(std::move(config));
}

// The whole output of `node`, which is then ended.
inline Image drain(RstRead* node) {
  std::unique_ptr<RstRead, RstEnd> held(node);
  return rst_test_read_all(node);
}

// A stage made over a source by `make` (null on failure).
using Maker = std::function<RstRead*(RstRead*)>;

inline Image run(const Image& image, const Maker& make) {
  RstRead* src = source(image);
  RstRead* node = make(src);
  if (!node) {
    src->end();
    return {};
  }
  return drain(node);
}

// skip(k) followed by a read gives line k; reset replays the whole image.
inline void expect_skip_and_reset(const Image& image, const Maker& make) {
  const Image whole = run(image, make);
  ASSERT_FALSE(whole.empty());
  for (unsigned k : {0u, 1u, 2u, 5u, static_cast<unsigned>(whole.size() - 1)}) {
    SCOPED_TRACE(k);
    std::unique_ptr<RstRead, RstEnd> node(make(source(image)));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->skip(k), k);
    std::vector<uint8_t> line(node->line_bytes());
    ASSERT_EQ(node->read(line.data()), line.size());
    EXPECT_EQ(line, whole[k]);
    node->reset();
    EXPECT_EQ(rst_test_read_all(node.get()), whole);
  }
}

}  // namespace lcai_test
