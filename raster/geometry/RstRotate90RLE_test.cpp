/*
 * Checks the run-length rotator from its edge vectors up to whole images. The first tests drive
 * EdgeVector directly for growth, joining, mirroring and its limit. The others build a source of
 * run lists, create the rotator and compare its lines with the line rotator or with runs worked
 * out by hand. Since the whole input is read in create(), bad input, early ends and storage
 * failures show up as a null result, and the source then still has to be ended by the test.
 */
#include "raster/geometry/RstRotate90RLE.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "raster/codec/RstRLELine.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstGeometryTestImages.h"
#include "raster/geometry/RstRotate90.h"

namespace {

using namespace geometry_test;
TEST(RstRotate90RLE, EdgeVectorGrowsBy128ValuesPastSixtyFourRuns) {
  RstTestReportScope reports;
  EdgeVector v;
  EXPECT_EQ(v.capacity(), 0u);
  // The runs are (0, 1), (3, 4) and so on up to (189, 190), which fill the first 128 values
  // exactly; the 65th run below forces the doubling to 256.
  for (int32_t i = 0; i < 64; ++i) ASSERT_TRUE(v.append(3 * i, 3 * i + 1));
  EXPECT_EQ(v.capacity(), 128u);
  EXPECT_EQ(v.count(), 128u);
  ASSERT_TRUE(v.append(500, 501));
  EXPECT_EQ(v.capacity(), 256u);
  EXPECT_EQ(v.count(), 130u);
  EXPECT_EQ(v.values()[0], 0);
  EXPECT_EQ(v.values()[127], 190);
  EXPECT_EQ(v.values()[129], 501);
  // Positions next to each other join; a gap closes the run.
  EdgeVector w;
  for (int32_t i : {3, 4, 5, 9, 11, 12}) ASSERT_TRUE(w.add(i));
  ASSERT_TRUE(w.push());
  ASSERT_TRUE(w.push());  // closed already: nothing more
  EXPECT_EQ(Runs(w.values(), w.values() + w.count()), (Runs{3, 5, 9, 9, 11, 12}));
  // Each run (a, b) becomes (20 - b, 20 - a) in reverse order, so (11, 12) comes first as (8, 9)
  // and (3, 5) last as (15, 17).
  w.mirror(20);
  EXPECT_EQ(Runs(w.values(), w.values() + w.count()), (Runs{8, 9, 11, 11, 15, 17}));
  EXPECT_TRUE(reports.messages().empty());
}

TEST(RstRotate90RLE, EdgeVectorThatCannotGrowFailsThePush) {
  RstTestReportScope reports;
  EdgeVector v;
  v.set_limit(128);
  for (int32_t i = 0; i < 64; ++i) ASSERT_TRUE(v.append(3 * i, 3 * i + 1));
  // Doubling is cut back to the limit of 128, short of the 130 values needed; the stored runs stay
  // as they were.
  EXPECT_FALSE(v.append(500, 501));
  EXPECT_TRUE(reports.has_error(RST_STATUS_NO_MEMORY, "EdgeVector::push()"));
  EXPECT_EQ(v.count(), 128u);
}

// A rotator whose edge vectors hold at most two runs: the third run of an
// output line cannot be stored, and the whole rotation fails.
class TightRotate : public RstRotate90RLE {
 public:
  // The base create() would build a plain RstRotate90RLE, so this one makes the derived node
  // itself and leaves out the argument checks.
  static RstRead* create(RstRead* node, int32_t angle) {
    RstCreateGuard guard(node);
    return rst_create_end(static_cast<RstRead*>(new TightRotate(node, angle)), guard);
  }

 protected:
  TightRotate(RstRead* node, int32_t angle) : RstRotate90RLE(node, angle) {}
  // Four values cap the first growth at 4 instead of 128, so a third run needs 6 and fails.
  uint32_t edge_value_limit() const override { return 4; }
};

TEST(RstRotate90RLE, RunThatCannotBeStoredFailsTheRotation) {
  for (int32_t angle : {90, 180, 270}) {
    SCOPED_TRACE(angle);
    // Column 0 and line 0 both hold three runs.
    RstTestSource* in = runs_source(9, {{0, 0, 2, 2, 4, 4}, {}, {0, 0}, {}, {0, 0}});
    RstTestReportScope reports;
    EXPECT_EQ(TightRotate::create(in, angle), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_NO_MEMORY, "EdgeVector::push()"));
    EXPECT_TRUE(in->outputs().empty());
    in->end();
  }
}

// Run-length rotation equals decoding, line rotation and encoding.
TEST(RstRotate90RLE, EqualsTheLineRotatorOnDecodedLines) {
  // The heights 33 and 37 run past one band of 32 lines, 64 pixels fill two words exactly, and 9
  // and 100 end inside a word.
  for (auto [w, h] : {std::pair{1u, 1u}, {9u, 33u}, {100u, 37u}, {64u, 5u}}) {
    for (int angle : {90, 180, 270, -90}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(angle));
      const RstHeader hd(w, h, 1, 1, 0, kInk);
      const Lines in = random_lines(hd, w * h + 1);
      RstRead* r = RstRotate90::create(run_length_source(hd, in), angle, true);
      // Without this check the comparison could pass on some other rotator chosen by the entry
      // point.
      ASSERT_NE(dynamic_cast<RstRotate90RLE*>(r), nullptr);
      EXPECT_EQ(drain(r), drain(RstRotate90::create(source(hd, in), angle, false)));
    }
  }
}

TEST(RstRotate90RLE, RunsComeOutAscendingAndApart) {
  // The 90 lines make two full bands and one of 26, and 70 pixels leave 6 columns in the last
  // word.
  const RstHeader hd(70, 90, 1, 1, 0, kInk);
  for (int angle : {90, 180, 270}) {
    SCOPED_TRACE(angle);
    for (const Runs& r : all_runs(RstRotate90RLE::create(
             run_length_source(hd, random_lines(hd, static_cast<uint32_t>(angle))), angle))) {
      for (size_t k = 0; k < r.size(); k += 2) {
        EXPECT_LE(r[k], r[k + 1]);
        if (k >= 2) {
          // At least one clear position lies between two runs, so runs that touch, also across a
          // band edge, must have been joined.
          EXPECT_GT(r[k], r[k - 1] + 1);
        }
      }
    }
  }
}

TEST(RstRotate90RLE, MalformedRunListsAreMendedNeverWrittenOutside) {
  // Runs past the line, reversed, overlapping and out of order.
  RstTestReportScope reports;
  const std::vector<Runs> in = {{3, 100, 1, 2}, {-5, 2}, {6, 4, 2, 5, 4, 7}, {8, 8}};
  const std::vector<Runs> out = all_runs(RstRotate90RLE::create(runs_source(8, in), 180));
  EXPECT_EQ(out, (std::vector<Runs>{{}, {0, 5}, {}, {0, 4}}));
  ASSERT_FALSE(reports.messages().empty());
  EXPECT_EQ(reports.messages()[0].code, 4);
  EXPECT_TRUE(reports.errors().empty());
}

TEST(RstRotate90RLE, RefusesWhatItCannotTurn) {
  RstTestReportScope reports;
  EXPECT_EQ(RstRotate90RLE::create(nullptr, 0), nullptr);
  // 720 normalises to 0, which returns the node before it is checked for null.
  EXPECT_EQ(RstRotate90RLE::create(nullptr, 720), nullptr);
  EXPECT_TRUE(reports.messages().empty());
  RstTestSource* in = runs_source(8, {{1, 2}, {}});
  EXPECT_EQ(RstRotate90RLE::create(in, 0), in);
  EXPECT_EQ(RstRotate90RLE::create(in, 45), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstRotate90RLE::create()"));
  EXPECT_EQ(RstRotate90RLE::create(nullptr, 90), nullptr);
  in->end();
  RstTestSource* raw = RstTestSource::create(RstHeader(8, 2, 1, 1, 0, kInk));
  EXPECT_EQ(RstRotate90RLE::create(raw, 90), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstRotate90RLE::create()"));
  EXPECT_TRUE(raw->outputs().empty());
  raw->end();
}

TEST(RstRotate90RLE, InputThatEndsEarlyFailsTheCreate) {
  RstTestSource::Config config;
  config.header = RstHeader(8, 5, 1, 1, RstEncodeType::kRunLength, kInk);
  // Two lines for a height of 5: the third read gives nothing and the rotation stops.
  config.lines = {runs_line({1, 2}), runs_line({})};
  RstTestSource* in = RstTestSource::create(config);
  RstTestReportScope reports;
  EXPECT_EQ(RstRotate90RLE::create(in, 90), nullptr);
  EXPECT_TRUE(in->outputs().empty());
  in->end();
}

TEST(RstRotate90RLE, ImageTooWideForItsEdgeListIsRefused) {
  RstTestSource::Config config;
  // At 90 degrees the width becomes the number of edge vectors, while an output line is just 4
  // pixels wide; so it is the list that is too large, not the line.
  config.header = RstHeader(UINT32_MAX, 4, 1, 1, RstEncodeType::kRunLength, kInk);
  RstTestSource* in = RstTestSource::create(config);
  RstTestReportScope reports;
  EXPECT_EQ(RstRotate90RLE::create(in, 90), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_NO_MEMORY, "RstRotate90RLE::initiate()"));
  in->end();
}

TEST(RstRotate90RLE, SkipPastTheEndGivesTheLinesLeftAndResetStartsAgain) {
  const RstHeader hd(21, 13, 1, 1, 0, kInk);
  const Lines in = random_lines(hd, 9);
  for (int angle : {90, 180, 270}) {
    SCOPED_TRACE(angle);
    expect_skip_and_reset(RstRotate90RLE::create(run_length_source(hd, in), angle),
                          turned(in, 21, 1, angle));
  }
}

TEST(RstRotate90RLE, EndsItsInputChainOnceTheRunsAreHeld) {
  RstTestLog log;
  RstTestSource::Config config;
  config.header = RstHeader(8, 2, 1, 1, RstEncodeType::kRunLength, kInk);
  config.lines = {runs_line({1, 2}), runs_line({})};
  config.log = &log;
  RstRead* r = RstRotate90RLE::create(RstTestSource::create(config), 270);
  ASSERT_NE(r, nullptr);
  // The source is gone before the first read, so the lines must come from the held runs.
  EXPECT_EQ(log.count("source", "deleted"), 1);
  r->end();
}

}  // namespace
