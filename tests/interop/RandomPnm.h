// Netpbm images for interop tests: seeded random pictures, and a pipeline's
// output read back as an image.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "raster/core/RstRead.h"
#include "raster/core/testing/RstTestPnm.h"

// A PBM, PGM or PPM of random bytes (PBM pad bits cleared).
inline RstTestPnm random_image(RstTestPnm::Format format, uint32_t width, uint32_t height,
                               uint32_t seed) {
  std::mt19937 rng(seed);
  RstTestPnm p = format == RstTestPnm::Format::kPbm   ? RstTestPnm::pbm(width, {})
                 : format == RstTestPnm::Format::kPgm ? RstTestPnm::pgm(width, {})
                                                      : RstTestPnm::ppm(width, {});
  p.height = height;
  for (uint32_t y = 0; y < height; ++y) {
    RstTestPnm::Row row(p.row_bytes());
    for (uint8_t& b : row) b = static_cast<uint8_t>(rng());
    if (format == RstTestPnm::Format::kPbm && width % 8 != 0) {
      row.back() &= static_cast<uint8_t>(0xFF00 >> (width % 8));
    }
    p.rows.push_back(row);
  }
  return p;
}

// Every line of `node` as an image; the chain is ended. Nothing for a null
// node.
inline std::optional<RstTestPnm> node_image(RstRead* node) {
  if (!node) return std::nullopt;
  std::string error;
  auto out = RstTestPnm::from_node(node, &error);
  EXPECT_TRUE(out) << error;
  node->end();
  return out;
}
