// Test kit of the page operations: 1-bit pages made in code (random bits and
// a text-like page of glyph boxes on lines), written as page TIFFs by the
// pipeline runner, and read back only through libtiff's tools: tiffinfo -D
// for the verdict and the tags, tifftopnm for the pixels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "tests/interop/RandomPnm.h"
#include "tests/interop/ToolRun.h"
#include "tiffops/common/PagePipeline.h"

namespace page_test {

// The reader factory knows its formats once they are registered, as every
// export does on entry.
[[maybe_unused]] inline const bool kFormatsRegistered = (rst_register_formats(), true);

// A PBM of random bits (pad bits clear).
inline RstTestPnm random_page(uint32_t width, uint32_t height, uint32_t seed) {
  return random_image(RstTestPnm::Format::kPbm, width, height, seed);
}

// A page that looks like text: lines of glyph boxes of varying width with
// strokes inside, white margins and gaps between words and lines.
inline RstTestPnm text_page(uint32_t width, uint32_t height, uint32_t seed) {
  std::mt19937 rng(seed);
  RstTestPnm p = RstTestPnm::pbm(width, {});
  p.height = height;
  p.rows.assign(height, RstTestPnm::Row(p.row_bytes(), 0));
  auto set = [&](uint32_t x, uint32_t y) {
    if (x < width && y < height) p.rows[y][x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  };
  const uint32_t margin = std::min(width, height) / 10 + 3, line_height = 14;
  for (uint32_t top = margin / 2; top + 10 + margin / 2 < height; top += line_height) {
    for (uint32_t x = margin; x + 8 + margin < width;) {
      const uint32_t glyph = 4 + rng() % 5;
      for (uint32_t k = 0; k < 3; ++k) {  // strokes: a bar, a stem, a dot
        const uint32_t kind = rng() % 3, at = rng() % glyph;
        for (uint32_t i = 0; i < 9; ++i) {
          if (kind == 0 && i < glyph) set(x + i, top + 4 + at % 5);
          if (kind == 1) set(x + at, top + i);
          if (kind == 2 && i == 0) set(x + at, top + 8);
        }
      }
      x += glyph + 1 + (rng() % 6 == 0 ? 5 : 0);
    }
  }
  return p;
}

// Writes `image` as a page TIFF at `path` through the pipeline runner.
inline void write_tiff(const RstTestPnm& image, const std::string& path, unsigned dpi = 400) {
  ASSERT_TRUE(write_page_tiff(image.source(), dpi, dpi, path.c_str()));
}

// tiffinfo -D reads every strip of `path` without a message; the page is
// CCITT Group 4 in one strip at `dpi` in both directions.
inline void expect_page_tiff(const std::string& path, unsigned dpi,
                             const std::filesystem::path& dir) {
  const ToolRun info = run("tiffinfo -D '" + path + "'", dir);
  EXPECT_EQ(info.exit_code, 0) << info.err;
  EXPECT_EQ(info.err, "");
  EXPECT_NE(info.out.find("Compression Scheme: CCITT Group 4"), std::string::npos) << info.out;
  const std::string res = std::to_string(dpi);
  EXPECT_NE(info.out.find("Resolution: " + res + ", " + res + " pixels/inch"), std::string::npos)
      << info.out;
  const ToolRun strips = run("tiffinfo -s '" + path + "'", dir);
  EXPECT_NE(strips.out.find(" 1 Strips:"), std::string::npos) << strips.out;
}

// The pixels of `path` as tifftopnm gives them.
inline std::optional<RstTestPnm> tiff_pixels(const std::string& path,
                                             const std::filesystem::path& dir) {
  const std::string pnm = path + ".pnm";
  const ToolRun r = run("tifftopnm '" + path + "' >'" + pnm + "'", dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string error;
  auto image = RstTestPnm::load(pnm, &error);
  EXPECT_TRUE(image) << error;
  std::filesystem::remove(pnm);
  return image;
}

// The PBM a netpbm command line writes to standard output.
inline std::optional<RstTestPnm> netpbm(const std::string& command,
                                        const std::filesystem::path& dir) {
  const std::string out = (dir / "netpbm.pbm").string();
  const ToolRun r = run(command + " >'" + out + "'", dir);
  EXPECT_EQ(r.exit_code, 0) << command << ": " << r.err;
  std::string error;
  auto image = RstTestPnm::load(out, &error);
  EXPECT_TRUE(image) << error;
  return image;
}

inline void expect_same_pixels(const std::optional<RstTestPnm>& a,
                               const std::optional<RstTestPnm>& b) {
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->width, b->width);
  EXPECT_EQ(a->height, b->height);
  EXPECT_TRUE(a->rows == b->rows);
}

}  // namespace page_test
