// Pictures as RGB rows for comparing the image file readers with independent
// tools: every line of a reader, and the PNM an external command writes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestTempDir.h"

using RstTestRows = std::vector<std::vector<uint8_t>>;

// JFIF's YCbCr to RGB (ITU-T T.871), rounded and clamped.
inline void rst_test_ycbcr_to_rgb(const uint8_t* in, uint8_t* out) {
  const double y = in[0], cb = in[1] - 128.0, cr = in[2] - 128.0;
  const double rgb[3] = {y + 1.402 * cr, y - 0.344136 * cb - 0.714136 * cr, y + 1.772 * cb};
  for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::clamp(std::lround(rgb[c]), 0L, 255L));
}

// Every line of a reader as RGB pixels: 1-bit Gray or GrayReverse lines as
// black and white, 8-bit indices through their colour map, 8-bit grey
// repeated, 8-bit RGB as is, 8-bit YCbCr converted. Nothing for another
// layout or when the reader gives fewer lines than its height.
inline std::optional<RstTestRows> rst_test_rgb_rows(RstRead* reader) {
  const RstHeader h(*reader);
  RstTestRows out;
  for (const std::vector<uint8_t>& line : rst_test_read_all(reader)) {
    std::vector<uint8_t> rgb;
    for (uint32_t x = 0; x < h.width; ++x) {
      if (h.bits_per_sample == 1 && h.samples_per_pixel == 1 && !h.colormap) {
        const bool bit = (line[x / 8] >> (7 - x % 8)) & 1;
        const bool white = h.color_type == RstColorType::gray() ? bit : !bit;
        rgb.insert(rgb.end(), 3, white ? 255 : 0);
      } else if (h.bits_per_sample == 8 && h.samples_per_pixel == 1 && h.colormap) {
        for (uint32_t c = 0; c < 3; ++c) rgb.push_back(uint8_t(h.colormap->value(line[x], c)));
      } else if (h.bits_per_sample == 8 && h.samples_per_pixel == 1) {
        rgb.insert(rgb.end(), 3, line[x]);
      } else if (h.bits_per_sample == 8 && h.samples_per_pixel == 3 &&
                 h.color_type == RstColorType::ycbcr()) {
        uint8_t px[3];
        rst_test_ycbcr_to_rgb(line.data() + 3 * x, px);
        rgb.insert(rgb.end(), px, px + 3);
      } else if (h.bits_per_sample == 8 && h.samples_per_pixel == 3) {
        rgb.insert(rgb.end(), line.begin() + 3 * x, line.begin() + 3 * x + 3);
      } else {
        return std::nullopt;
      }
    }
    out.push_back(rgb);
  }
  if (out.size() != h.height) return std::nullopt;
  return out;
}

// The picture a command writes as PNM, as RGB rows. `command` holds %i for
// the input file (written from `input`) and %o for the PNM it writes, as
// often as it needs them.
inline std::optional<RstTestRows> rst_test_tool_rgb(const std::string& command,
                                                    const std::vector<uint8_t>& input,
                                                    const std::string& suffix = ".img") {
  RstTestTempDir dir;
  const std::string in = dir.write_file("in" + suffix, input);
  const std::string out = dir.path("out.pnm");
  std::string cmd = command;
  for (size_t at; (at = cmd.find("%i")) != std::string::npos;) cmd.replace(at, 2, in);
  for (size_t at; (at = cmd.find("%o")) != std::string::npos;) cmd.replace(at, 2, out);
  if (std::system((cmd + " 2>/dev/null").c_str()) != 0) {
    ADD_FAILURE() << "failed: " << cmd;
    return std::nullopt;
  }
  std::string error;
  std::optional<RstTestPnm> pnm = RstTestPnm::load(out, &error);
  if (!pnm) {
    ADD_FAILURE() << error;
    return std::nullopt;
  }
  RstTestRows rows;
  for (uint32_t y = 0; y < pnm->height; ++y) {
    std::vector<uint8_t> row;
    for (uint32_t x = 0; x < pnm->width; ++x) {
      for (uint32_t c = 0; c < 3; ++c) {
        uint32_t v = 0;
        if (pnm->format == RstTestPnm::Format::kPbm) {
          v = pnm->sample(x, y) ? 0 : 255;
        } else {
          v = pnm->sample(x * pnm->depth + (pnm->depth == 3 ? c : 0), y);
          if (pnm->maxval != 255) v = (v * 255 + pnm->maxval / 2) / pnm->maxval;
        }
        row.push_back(uint8_t(v));
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// The largest difference of two pictures' samples; -1 when their sizes differ.
inline int rst_test_max_difference(const RstTestRows& a, const RstTestRows& b) {
  if (a.size() != b.size()) return -1;
  int most = 0;
  for (size_t y = 0; y < a.size(); ++y) {
    if (a[y].size() != b[y].size()) return -1;
    for (size_t i = 0; i < a[y].size(); ++i) most = std::max(most, std::abs(a[y][i] - b[y][i]));
  }
  return most;
}
