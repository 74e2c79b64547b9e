// Scalers against independent tools, bit for bit on random PBM, PGM and
// PPM images: the integer-ratio enlargements (width, height and both) and
// the run-length width and two-direction nearest-neighbour scalers at
// whole-number enlargements against netpbm's pamenlarge; the
// nearest-neighbour width and height scalers against ImageMagick's
// -sample, which takes the source pixel under each target pixel's centre
// (odd source sizes and small targets keep every centre off a pixel edge,
// where the 12-bit fixed point and ImageMagick's doubles agree), plain and
// mirrored (-flop).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "RandomPnm.h"
#include "ToolRun.h"
#include "raster/codec/RstDecodeRLE.h"
#include "raster/codec/RstEncodeRLE.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/geometry/RstScaleHeight0D.h"
#include "raster/geometry/RstScaleHeightIRE.h"
#include "raster/geometry/RstScaleRLE.h"
#include "raster/geometry/RstScaleRescon.h"
#include "raster/geometry/RstScaleWidthIRE.h"
#include "raster/geometry/RstScaleWidthNN.h"
#include "raster/geometry/RstScaleWidthRLE.h"

namespace {

using Format = RstTestPnm::Format;

const std::vector<std::pair<Format, std::string>> kFormats = {
    {Format::kPbm, "PBM"}, {Format::kPgm, "PGM"}, {Format::kPpm, "PPM"}};

// The image the command makes of `image`; nothing when it fails.
std::optional<RstTestPnm> tool(const RstTestPnm& image, const std::string& command,
                               const TempDir& dir) {
  const std::string in = (dir.path() / "in.pnm").string();
  const std::string out = (dir.path() / "out.pnm").string();
  if (!image.save(in)) return std::nullopt;
  const std::string line = rst_test_tool_line(command, in, out);
  const ToolRun r = run(line, dir.path());
  EXPECT_EQ(r.exit_code, 0) << line << ": " << r.err;
  std::string error;
  auto result = RstTestPnm::load(out, &error);
  EXPECT_TRUE(result) << error;
  return result;
}

// Our chain over the image; `run_length` encodes before and decodes after.
std::optional<RstTestPnm> ours(const RstTestPnm& image,
                               const std::function<RstRead*(RstRead*)>& make,
                               bool run_length = false) {
  RstRead* node = image.source();
  if (run_length) node = RstEncodeRLE::create(node);
  RstRead* made = make(node);
  EXPECT_NE(made, nullptr);
  if (!made) {
    node->end();
    return std::nullopt;
  }
  if (run_length) made = RstDecodeRLE::create(made);
  return node_image(made);
}

void expect_same(const std::optional<RstTestPnm>& a, const std::optional<RstTestPnm>& b) {
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(a->width, b->width);
  EXPECT_EQ(a->height, b->height);
  EXPECT_EQ(a->depth, b->depth);
  EXPECT_EQ(a->rows, b->rows);
}

TEST(ScaleInterop, IntegerEnlargementEqualsPamenlarge) {
  TempDir dir;
  struct Factors {
    uint32_t x, y;
  };
  for (const auto& [format, name] : kFormats) {
    for (auto [w, h] : {std::pair{1u, 1u}, {7u, 5u}, {9u, 3u}, {33u, 8u}}) {
      const RstTestPnm image = random_image(format, w, h, w * 10 + h);
      for (const Factors f :
           {Factors{2, 1}, Factors{1, 3}, Factors{3, 2}, Factors{5, 5}, Factors{70, 1}}) {
        SCOPED_TRACE(name + " " + std::to_string(w) + "x" + std::to_string(h) + " by " +
                     std::to_string(f.x) + "x" + std::to_string(f.y));
        const auto theirs = tool(image,
                                 "pamenlarge -xscale=" + std::to_string(f.x) +
                                     " -yscale=" + std::to_string(f.y) + " IN > OUT",
                                 dir);
        expect_same(ours(image,
                         [&](RstRead* n) {
                           return RstScaleHeightIRE::create(RstScaleWidthIRE::create(n, f.x), f.y);
                         }),
                    theirs);
        if (format != Format::kPbm) continue;
        // The run-length scalers at whole-number factors: width alone, and
        // both directions through the nearest-neighbour entry point.
        if (f.y == 1) {
          expect_same(ours(
                          image,
                          [&](RstRead* n) {
                            return RstScaleWidthRLENN::create(n, static_cast<int>(w * f.x));
                          },
                          true),
                      theirs);
          expect_same(ours(
                          image,
                          [&](RstRead* n) {
                            return RstScaleWidthRLEOR::create(n, static_cast<int>(w * f.x));
                          },
                          true),
                      theirs);
        }
        expect_same(ours(
                        image,
                        [&](RstRead* n) {
                          return RstScaleRLENN::create(n, static_cast<int>(w * f.x), h * f.y);
                        },
                        true),
                    theirs);
      }
    }
  }
}

// Resolution conversion by a whole factor keeps a bitmap bilevel: 200 to 600
// dpi is pamenlarge 3, bit for bit (the error diffusion at the end passes
// 1-bit lines on).
TEST(ScaleInterop, ResolutionConversionByAWholeFactorEqualsPamenlarge) {
  TempDir dir;
  const RstTestPnm image = random_image(Format::kPbm, 200, 200, 23);
  expect_same(ours(image, [](RstRead* n) { return RstScaleRescon::create(n, 600, 600); }),
              tool(image, "pamenlarge 3 IN > OUT", dir));
}

// A bitmap as a grey image, black 0 and white 255.
RstTestPnm as_grey(const RstTestPnm& bitmap) {
  RstTestPnm g = RstTestPnm::pgm(bitmap.width, {});
  g.height = bitmap.height;
  for (uint32_t y = 0; y < bitmap.height; ++y) {
    RstTestPnm::Row row(bitmap.width);
    for (uint32_t x = 0; x < bitmap.width; ++x) row[x] = bitmap.sample(x, y) ? 0 : 255;
    g.rows.push_back(row);
  }
  return g;
}

// One ImageMagick run per image writes every sampled size, plain and
// mirrored (its start-up is the slow part). It reads bitmaps slowly, so a
// bitmap goes to it as grey; sampling makes no new values, so its grey
// output is the bitmap's.
TEST(ScaleInterop, NearestNeighbourEqualsImageMagickSample) {
  TempDir dir;
  const std::vector<std::pair<uint32_t, uint32_t>> targets = {{3, 2}, {16, 11}, {40, 40}, {1, 1}};
  for (const auto& [format, name] : kFormats) {
    for (auto [w, h] : {std::pair{7u, 5u}, {9u, 13u}, {33u, 21u}, {101u, 3u}}) {
      const RstTestPnm image = random_image(format, w, h, w + h);
      const bool bitmap = format == Format::kPbm;
      const std::string in = (dir.path() / "in.pnm").string();
      ASSERT_TRUE((bitmap ? as_grey(image) : image).save(in));
      std::string command = "MAGICK_THREAD_LIMIT=1 convert-im6.q16 " + in;
      auto out = [&](size_t k, bool mirror) {
        return (dir.path() / ("out" + std::to_string(k) + (mirror ? "m" : "") + ".pnm")).string();
      };
      for (size_t k = 0; k < targets.size(); ++k) {
        const std::string size =
            std::to_string(targets[k].first) + "x" + std::to_string(targets[k].second) + "!";
        // The output format is named: ImageMagick would write a bilevel
        // picture as PBM.
        const std::string kind = format == Format::kPpm ? "ppm:" : "pgm:";
        command += " '(' +clone -sample '" + size + "' -write " + kind + out(k, false) +
                   " -flop -write " + kind + out(k, true) + " +delete ')'";
      }
      command += " null:";
      const ToolRun r = run(command, dir.path());
      ASSERT_EQ(r.exit_code, 0) << command << ": " << r.err;
      for (size_t k = 0; k < targets.size(); ++k) {
        const auto [tw, th] = targets[k];
        for (bool mirror : {false, true}) {
          SCOPED_TRACE(name + " " + std::to_string(w) + "x" + std::to_string(h) + " to " +
                       std::to_string(tw) + "x" + std::to_string(th) + (mirror ? " mirrored" : ""));
          std::string error;
          const auto theirs = RstTestPnm::load(out(k, mirror), &error);
          EXPECT_TRUE(theirs) << error;
          const int width = mirror ? -static_cast<int>(tw) : static_cast<int>(tw);
          auto mine = ours(image, [&](RstRead* n) {
            return rst_scale_height_nn(RstScaleWidthNN::create(n, width), th);
          });
          if (bitmap && mine) mine = as_grey(*mine);
          expect_same(mine, theirs);
        }
      }
    }
  }
}

}  // namespace
