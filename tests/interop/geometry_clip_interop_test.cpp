// Clipping against netpbm's pamcut: the same rectangle of the same image,
// bit for bit, for 1-bit images at every bit offset (raw and run-length
// lines), 8-bit grey and RGB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "RandomPnm.h"
#include "ToolRun.h"
#include "raster/codec/RstDecodeRLE.h"
#include "raster/codec/RstEncodeRLE.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/geometry/RstClip.h"

namespace {

// pamcut's rectangle of the image; it refuses one past the edges, so it gets
// the rectangle cut back to the image.
std::optional<RstTestPnm> pamcut(const RstTestPnm& image, uint32_t x, uint32_t y, uint32_t w,
                                 uint32_t h, const TempDir& dir) {
  const std::string in = (dir.path() / "in.pnm").string();
  const std::string out = (dir.path() / "out.pnm").string();
  if (!image.save(in)) return std::nullopt;
  w = std::min(w, image.width - x);
  h = std::min(h, image.height - y);
  const ToolRun r =
      run("pamcut -left " + std::to_string(x) + " -top " + std::to_string(y) + " -width " +
              std::to_string(w) + " -height " + std::to_string(h) + " " + in + " > " + out,
          dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string error;
  auto cut = RstTestPnm::load(out, &error);
  EXPECT_TRUE(cut) << error;
  return cut;
}

// Our rectangle of the image, raw or through run-length lines.
std::optional<RstTestPnm> clip(const RstTestPnm& image, uint32_t x, uint32_t y, uint32_t w,
                               uint32_t h, bool run_length) {
  RstRead* node = image.source();
  if (run_length) node = RstEncodeRLE::create(node);
  node = RstClip::create(node, x, y, w, h);
  if (node && run_length) node = RstDecodeRLE::create(node);
  return node_image(node);
}

void expect_same(const RstTestPnm& ours, const RstTestPnm& theirs) {
  EXPECT_EQ(ours.format, theirs.format);
  EXPECT_EQ(ours.width, theirs.width);
  EXPECT_EQ(ours.height, theirs.height);
  EXPECT_EQ(ours.maxval, theirs.maxval);
  EXPECT_EQ(ours.rows, theirs.rows);
}

struct Rect {
  uint32_t x, y, w, h;
};

TEST(ClipInterop, OneBitAtEveryBitOffsetEqualsPamcut) {
  TempDir dir;
  const uint32_t width = 83, height = 21;
  const RstTestPnm image = random_image(RstTestPnm::Format::kPbm, width, height, 5);
  for (uint32_t x = 0; x < 16; ++x) {
    // Widths that end inside a byte and on one, and past the right edge.
    for (uint32_t w : {37u, 40u, 1u, 200u}) {
      for (bool run_length : {false, true}) {
        const Rect r{x, 3, w, x % 3 == 0 ? 100u : 9u};
        SCOPED_TRACE("x " + std::to_string(x) + " w " + std::to_string(w) +
                     (run_length ? " run-length" : " raw"));
        const auto theirs = pamcut(image, r.x, r.y, r.w, r.h, dir);
        const auto ours = clip(image, r.x, r.y, r.w, r.h, run_length);
        ASSERT_TRUE(theirs && ours);
        expect_same(*ours, *theirs);
      }
    }
  }
}

TEST(ClipInterop, GreyAndColourEqualPamcut) {
  TempDir dir;
  for (auto format : {RstTestPnm::Format::kPgm, RstTestPnm::Format::kPpm}) {
    const RstTestPnm image = random_image(format, 57, 30, 11);
    for (const Rect& r :
         {Rect{0, 0, 20, 30}, Rect{5, 7, 13, 9}, Rect{56, 29, 5, 5}, Rect{31, 2, 100, 100}}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(format)) + " x " + std::to_string(r.x));
      const auto theirs = pamcut(image, r.x, r.y, r.w, r.h, dir);
      const auto ours = clip(image, r.x, r.y, r.w, r.h, false);
      ASSERT_TRUE(theirs && ours);
      expect_same(*ours, *theirs);
    }
  }
}

TEST(ClipInterop, WholeImageRectangleReturnsTheInput) {
  const RstTestPnm image = random_image(RstTestPnm::Format::kPpm, 9, 4, 2);
  RstRead* source = image.source();
  EXPECT_EQ(RstClip::create(source, 0, 0, 9, 4), source);
  EXPECT_EQ(RstClip::create(source, 0, 0, 90, 40), source);
  source->end();
}

}  // namespace
