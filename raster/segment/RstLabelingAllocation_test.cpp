// The labelling, stroke and segmentation stages when memory runs out: each
// failed allocation fails the create with its report, frees what was made
// (the leak check watches) and leaves the input with the caller.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestAllocationFailure.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/segment/RstKORIB.h"
#include "raster/segment/RstKORIBStrip.h"
#include "raster/segment/RstLabeling.h"
#include "raster/segment/RstLabelingRLE.h"
#include "raster/segment/RstMRCParam.h"
#include "raster/segment/RstMergeStrip.h"
#include "raster/segment/RstQuabeCore.h"
#include "raster/segment/RstQuabeForKORIB.h"
#include "raster/segment/RstRemoveBackground.h"
#include "raster/segment/RstRemoveDependency.h"
#include "raster/segment/RstStripe.h"
#include "raster/segment/testing/RstLabelTesting.h"
#include "raster/segment/testing/RstQuabeTesting.h"

namespace {

using namespace rst_label_testing;

enum class Stage { kPixels, kPixelsPointers, kRuns };

// Creates the stage over `input` while the failure is armed; expects null,
// the report, and the input back with the caller, bare.
void expect_failure(Stage stage, RstRead* input, RstTestLog& log, size_t size, int skip, int code,
                    const std::string& text) {
  RstTestReportScope reports;
  int32_t count = 0;
  uint32_t ucount = 0;
  std::vector<RstLabelRect> rects;
  std::vector<RstLabelRect*> pointers;
  RstRead* node = nullptr;
  {
    RstTestFailAllocation fail(size, skip);
    if (stage == Stage::kPixels) {
      node = RstGetLabelRectInfo::create(input, 255, &count, &rects);
    } else if (stage == Stage::kPixelsPointers) {
      node = RstGetLabelRectInfo::create(input, 255, &count, &pointers);
    } else {
      node = RstGetLabelRectInfoRLE::create(input, &ucount, &rects);
    }
    EXPECT_TRUE(fail.fired());
  }
  EXPECT_EQ(node, nullptr);
  EXPECT_TRUE(reports.has_error(code, text));
  EXPECT_TRUE(pointers.empty());
  EXPECT_TRUE(log.deleted().empty());
  EXPECT_TRUE(input->outputs().empty());
  input->end();
  EXPECT_EQ(log.deleted(), std::vector<std::string>{"source"});
}

// A row of 300 separate pixels: its run-length label line must grow from 128
// runs to 256 (257 records of 12 bytes with the terminator).
Bitmap many_runs() {
  Bitmap b = Bitmap::blank(600, 4);
  for (uint32_t x = 0; x < 600; x += 2) b.pixels[1][x] = 1;
  return b;
}

// 32 x 40 separate pixels: more provisional labels than the table's first
// 1024 entries, so it grows to 2048 (8192 bytes).
Bitmap many_components() {
  Bitmap b = Bitmap::blank(64, 80);
  for (uint32_t y = 0; y < 80; y += 2) {
    for (uint32_t x = 0; x < 64; x += 2) b.pixels[y][x] = 1;
  }
  return b;
}

TEST(RstLabelingAllocation, ARowLineThatCannotGrowFailsTheLabelling) {
  for (bool raw : {true, false}) {
    SCOPED_TRACE(raw ? "raw input" : "run-length input");
    RstTestLog log;
    RstRead* input =
        raw ? static_cast<RstRead*>(source1(many_runs(), &log)) : source_runs(many_runs(), &log);
    expect_failure(Stage::kRuns, input, log, 257 * 12, 0, RST_STATUS_NO_MEMORY,
                   "RstRLELineN::expand_buf()");
  }
}

TEST(RstLabelingAllocation, ARowLineThatCannotGrowThrowsWithTheDefaultObserver) {
  RstTestLog log;
  RstRead* input = source_runs(many_runs(), &log);
  {
    RstTestReportScope reports(true);
    uint32_t count = 0;
    std::vector<RstLabelRect> rects;
    RstTestFailAllocation fail(257 * 12);
    EXPECT_THROW(RstGetLabelRectInfoRLE::create(input, &count, &rects), RstStatus);
  }
  EXPECT_TRUE(log.deleted().empty());
  input->end();
  EXPECT_EQ(log.deleted(), std::vector<std::string>{"source"});
}

TEST(RstLabelingAllocation, TableGrowthFailureFailsTheLabelling) {
  for (Stage stage : {Stage::kPixels, Stage::kRuns}) {
    SCOPED_TRACE(stage == Stage::kRuns ? "run-length" : "pixels");
    RstTestLog log;
    expect_failure(stage, source1(many_components(), &log), log, 2048 * 4, 0, RST_STATUS_NO_MEMORY,
                   "RstLabeling::labeling1()");
  }
  RstTestLog log;
  expect_failure(Stage::kPixels, source8(many_components(), 255, &log), log, 2048 * 4, 0,
                 RST_STATUS_NO_MEMORY, "RstLabeling::labeling()");
}

TEST(RstLabelingAllocation, LabelImageFailureFailsTheCreate) {
  const Bitmap b = Bitmap::random(33, 7, 30, 1);  // 33 x 7 x 4 = 924 bytes
  RstTestLog log;
  expect_failure(Stage::kPixels, source1(b, &log), log, 33 * 7 * 4, 0, RST_STATUS_NO_MEMORY,
                 "RstLabeling::initiate()");
}

TEST(RstLabelingAllocation, PointerFormFreesItsCopiesWhenOneFails) {
  const Bitmap b = Bitmap::random(40, 30, 30, 2);
  ASSERT_GT(flood_fill(b).count, 5u);
  // The fourth copy fails: the three made are freed (the leak check sees
  // them otherwise), the node is ended and the input is the caller's again.
  RstTestLog log;
  expect_failure(Stage::kPixelsPointers, source1(b, &log), log, sizeof(RstLabelRect), 3,
                 RST_STATUS_NO_MEMORY, "RstGetLabelRectInfo::create()");
}

TEST(RstLabelingAllocation, WithoutFailuresTheStagesStillLabel) {
  // The replaced allocation functions themselves change nothing.
  const Bitmap b = many_components();
  int32_t count = 0;
  std::vector<RstLabelRect> rects;
  std::unique_ptr<RstLabeling, RstEnd> node(
      RstGetLabelRectInfo::create(source1(b), 255, &count, &rects));
  ASSERT_TRUE(node);
  EXPECT_EQ(count, 32 * 40);
  EXPECT_EQ(read_label_image(node.get(), b.width), flood_fill(b).image);
}

TEST(RstStrokeCleaningAllocation, DependencyRemovalFailsCleanlyAtEveryAllocation) {
  // A frame judged by its profiles, a speck dropped by its size, a glyph
  // kept by its ring (the large size lowered so that the frame is large).
  Bitmap b = Bitmap::blank(34, 30);
  b.fill(2, 2, 25, 2);
  b.fill(2, 25, 25, 25);
  b.fill(2, 2, 2, 25);
  b.fill(25, 2, 25, 25);
  b.fill(30, 2, 30, 2);
  b.fill(28, 10, 31, 20);
  RstQuabeParam param{};
  param.dpi = 20;
  param.gray_tolerance = 30;
  param.surround_percent = 10;
  param.min_size = 1;
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "full form" : "reduced form");
    rst_test_fail_each_allocation(
        [&] {
          return std::vector<RstTestSource*>{gray_of(b, 40, 250), source1(b)};
        },
        [&](const std::vector<RstTestSource*>& in) {
          uint8_t kept = 0;
          return RstRemoveDependency::create(in[0], in[1], full, &param, &kept);
        });
  }
}

TEST(RstStrokeCleaningAllocation, BackgroundRemovalFailsCleanlyAtEveryAllocation) {
  Bitmap light = Bitmap::blank(24, 16), dark = Bitmap::blank(24, 16), ink = Bitmap::blank(24, 16);
  light.fill(3, 3, 6, 10);
  light.fill(18, 3, 20, 10);
  dark.fill(7, 3, 10, 10);
  ink.fill(3, 3, 10, 10);
  for (bool runs : {false, true}) {
    SCOPED_TRACE(runs ? "run-length masks" : "raw masks");
    rst_test_fail_each_allocation(
        [&] {
          return std::vector<RstTestSource*>{gray_of(ink, 60, 190),
                                             runs ? source_runs(light) : source1(light),
                                             runs ? source_runs(dark) : source1(dark)};
        },
        [&](const std::vector<RstTestSource*>& in) {
          return RstRemoveBackground::create(in[0], in[1], in[2], 1, 2);
        });
  }
}

// The stripes, the stroke extractors and one strip's merge when memory runs
// out at any point of their graphs: spare readers, tees, strip lists and
// every stage made over them.
TEST(RstStrokeExtractorAllocation, StripesFailCleanlyAtEveryAllocation) {
  const Bitmap ink = Bitmap::random(12, 25, 30, 4);
  for (int tee_type : {0, 2, 4}) {
    SCOPED_TRACE(tee_type);
    rst_test_fail_each_allocation(
        [&] { return std::vector<RstTestSource*>{gray_of(ink, 40, 200)}; },
        [&](const std::vector<RstTestSource*>& in) {
          return RstStripe::create(in[0], 10, 3, tee_type, 4);
        },
        // The tee, its readers and clips, and the lists.
        8);
  }
}

// Dark bars on a light ground (as gray) and the same page inverted.
Bitmap bars() {
  Bitmap b = Bitmap::blank(26, 24);
  for (uint32_t y = 3; y + 2 < 24; y += 8) b.fill(3, y, 22, y + 1);
  return b;
}

TEST(RstStrokeExtractorAllocation, WhitePageExtractorFailsCleanlyAtEveryAllocation) {
  rst_test_fail_each_allocation(
      [&] { return std::vector<RstTestSource*>{gray_of(bars(), 250, 10)}; },
      [&](const std::vector<RstTestSource*>& in) {
        return RstQuabeForKORIB::create(in[0], 10, false);
      });
}

// Small strips and window for a small page.
RstQuabeParam stroke_param(uint32_t dpi) {
  RstQuabeParam p = rst_quabe_param_for(dpi);
  p.strip_height = 12;
  p.overlap = 4;
  p.window = 9;
  p.min_size = 1;
  return p;
}

TEST(RstStrokeExtractorAllocation, ColouredPageExtractorFailsCleanlyAtEveryAllocation) {
  // One strip over a page buffer with the pre-mean; two overlapping strips
  // over rings without it.
  for (uint32_t last_strip : {0u, 1u}) {
    SCOPED_TRACE(last_strip);
    const RstQuabeParam p = stroke_param(last_strip == 0 ? 400 : 300);
    rst_test_fail_each_allocation(
        [&] { return std::vector<RstTestSource*>{gray_of(bars(), 20, 230)}; },
        [&](const std::vector<RstTestSource*>& in) {
          return RstQuabeCore::create(in[0], &p, last_strip);
        });
  }
}

// The page segmentation when memory runs out: a strip with a picture region
// (every stage of the strip runs: labellings, edges, parts, histograms and
// the picture mask) and the merge of strips.

// The iLab form of an L*a*b* page (`inverted`) of `w` x `h`: white with
// dark bars, and a block of varied colour at (8, 6) .. (27, 21).
RstTestSource* lab_page(uint32_t w, uint32_t h, bool inverted) {
  RstTestSource::Config config;
  config.header = RstHeader(w, h, 8, 3, RstEncodeType::kRaw, RstColorType::lab());
  std::mt19937 rng(3);
  for (uint32_t y = 0; y < h; ++y) {
    std::vector<uint8_t> line(uint64_t{w} * 3);
    for (uint32_t x = 0; x < w; ++x) {
      const bool block = x >= 8 && x <= 27 && y >= 6 && y <= 21;
      const bool bar = y % 8 == 3 && x >= 2 && x + 2 < w;
      const uint8_t l = block ? 60 : bar ? 20 : 255;
      line[3 * x] = inverted ? static_cast<uint8_t>(255 - l) : l;
      line[3 * x + 1] = block ? static_cast<uint8_t>(rng()) : 128;
      line[3 * x + 2] = block ? static_cast<uint8_t>(rng()) : 128;
    }
    config.lines.push_back(std::move(line));
  }
  return RstTestSource::create(std::move(config));
}

TEST(RstSegmentationAllocation, StripFailsCleanlyAtEveryAllocation) {
  constexpr uint32_t kW = 36, kH = 28;
  Bitmap dark = Bitmap::blank(kW, kH), strokes = Bitmap::blank(kW, kH);
  dark.fill(8, 6, 27, 21);
  for (uint32_t y = 3; y < kH; y += 8) strokes.fill(2, y, kW - 3, y);
  Bitmap lightness = dark;
  for (uint32_t y = 3; y < kH; y += 8) lightness.fill(2, y, kW - 3, y);
  // The coloured background, and the white one with its final dilation (a
  // filter whose ring buffer with a constant fill cannot be had).
  for (bool white : {false, true}) {
    SCOPED_TRACE(white ? "white background" : "coloured background");
    rst_test_fail_each_allocation(
        [&] {
          return std::vector<RstTestSource*>{lab_page(kW, kH, true), gray_of(lightness, 200, 0),
                                             source8(dark, 255), source1(strokes)};
        },
        [&](const std::vector<RstTestSource*>& in) {
          return RstKORIBStrip::create(in[0], in[1], in[2], in[3], 40, white);
        });
  }
}

TEST(RstSegmentationAllocation, WholePageFailsCleanlyAtEveryAllocation) {
  // The white background converts the page to lightness through the L*a*b*
  // to sRGB transformers (affine matrices) and dilates each strip mask; the
  // coloured one strips overlapping rows. Two strips each.
  RstMRCParamWhiteBG white;
  white.strip_height = 16;
  RstMRCParamColorBG colour;
  colour.strip_height = 20;
  colour.overlap = 4;
  colour.dpi = 400;
  for (const RstMRCParam* param :
       {static_cast<const RstMRCParam*>(&white), static_cast<const RstMRCParam*>(&colour)}) {
    SCOPED_TRACE(param == &white ? "white background" : "coloured background");
    rst_test_fail_each_allocation(
        [&] { return std::vector<RstTestSource*>{lab_page(36, 28, false)}; },
        [&](const std::vector<RstTestSource*>& in) {
          return RstKORIB::create(in[0], param, false);
        });
  }
}

TEST(RstSegmentationAllocation, MergeFailsCleanlyAtEveryAllocation) {
  // Strips of the page's height: the ones below the first are cut at the
  // page's bottom.
  const Bitmap a = Bitmap::random(20, 25, 30, 1), b = Bitmap::random(20, 25, 30, 2);
  const RstHeader page(20, 25, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse());
  const uint8_t fill = 0;
  for (uint32_t overlap : {0u, 3u}) {
    SCOPED_TRACE(overlap);
    rst_test_fail_each_allocation(
        [&] {
          return std::vector<RstTestSource*>{source1(a), source1(b), source1(b)};
        },
        [&](const std::vector<RstTestSource*>& in) {
          const uint32_t step = overlap ? 7 : 10;
          return RstMergeStrip::create({in[0], in[1], in[2]}, page, step, overlap, &fill);
        },
        5);
  }
}

}  // namespace
