// Pictures for the PDF interop tests: netpbm ramps that tools turn into PDF
// pages, and the JFIF conversion that brings a JPEG page's YCbCr samples to
// the RGB that poppler's tools extract.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "raster/core/testing/RstTestPnm.h"

// A netpbm picture of w x h pixels with `depth` samples (0 for PBM): smooth
// ramps, so that JPEG and scaling keep them close.
inline RstTestPnm pdf_test_picture(uint32_t w, uint32_t h, uint32_t depth) {
  std::vector<RstTestPnm::Row> rows;
  for (uint32_t y = 0; y < h; ++y) {
    RstTestPnm::Row row;
    if (depth == 0) {
      row.assign((w + 7) / 8, 0);
      for (uint32_t x = 0; x < w; ++x) {
        if (((x / 5) + (y / 3)) % 3 == 0) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    } else {
      for (uint32_t x = 0; x < w; ++x)
        for (uint32_t c = 0; c < depth; ++c)
          row.push_back(static_cast<uint8_t>((x * (2 + c) + y * (3 + 2 * c)) & 0xFF));
    }
    rows.push_back(std::move(row));
  }
  if (depth == 0) return RstTestPnm::pbm(w, rows);
  return depth == 1 ? RstTestPnm::pgm(w, rows) : RstTestPnm::ppm(w, rows);
}

// The JFIF conversion of full-range YCbCr samples to RGB.
inline RstTestPnm pdf_test_to_rgb(const RstTestPnm& ycbcr) {
  RstTestPnm rgb = ycbcr;
  auto clamp = [](double v) {
    return static_cast<uint8_t>(std::lround(std::fmin(255, std::fmax(0, v))));
  };
  for (auto& row : rgb.rows) {
    for (size_t i = 0; i + 2 < row.size(); i += 3) {
      const double y = row[i], cb = row[i + 1] - 128.0, cr = row[i + 2] - 128.0;
      row[i] = clamp(y + 1.402 * cr);
      row[i + 1] = clamp(y - 0.344136 * cb - 0.714136 * cr);
      row[i + 2] = clamp(y + 1.772 * cb);
    }
  }
  return rgb;
}
