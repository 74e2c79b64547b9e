// The contract every height scaler keeps: skip(k) then read gives what
// k + 1 reads give, reset replays the image, and a request for the source
// height returns the input node itself. Then the width side: a width
// scaler's header reports |width| and its skip goes to the input.
#include "raster/geometry/RstScaleHeight.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "raster/geometry/RstScaleHeight0D.h"
#include "raster/geometry/RstScaleHeightIAR.h"
#include "raster/geometry/RstScaleHeightIRE.h"
#include "raster/geometry/RstScaleHeightOR.h"
#include "raster/geometry/RstScaleHeightRLE.h"
#include "raster/geometry/RstScaleTestKit.h"
#include "raster/geometry/RstScaleWidthNN.h"
#include "raster/geometry/RstScaleWidthOR.h"
#include "raster/geometry/RstScaleWidthRLE.h"

namespace {

using namespace scale_test;

// One scaler under test. The common signature takes a target height, whatever argument the create
// behind it expects.
struct HeightScaler {
  std::string name;
  bool run_length;  // takes run-length lines, else raw 1-bit lines
  std::function<RstRead*(RstRead*, uint32_t)> make;
  uint32_t target;  // for a source of 10 lines
};

std::vector<HeightScaler> height_scalers() {
  return {
      {"zero order reduction", false,
       [](RstRead* n, uint32_t h) { return rst_scale_height_nn(n, h); }, 4},
      {"zero order enlargement, top", false,
       [](RstRead* n, uint32_t h) { return RstScaleHeight0D::create(n, h, 1); }, 23},
      {"zero order reduction, top", false,
       [](RstRead* n, uint32_t h) { return RstScaleHeight0D::create(n, h, 1); }, 3},
      {"OR", false, [](RstRead* n, uint32_t h) { return RstScaleHeightOR::create(n, h); }, 4},
      {"AND", false, [](RstRead* n, uint32_t h) { return RstScaleHeightAND::create(n, h); }, 3},
      {"integer-ratio reduction", false,
       [](RstRead* n, uint32_t h) { return RstScaleHeightIAR::create(n, 10 / h); }, 3},
      {"integer-ratio enlargement", false,
       [](RstRead* n, uint32_t h) { return RstScaleHeightIRE::create(n, h / 10); }, 30},
      {"run-length OR", true,
       [](RstRead* n, uint32_t h) { return RstScaleHeightRLEOR::create(n, static_cast<int>(h)); },
       4},
      {"run-length AND", true,
       [](RstRead* n, uint32_t h) { return RstScaleHeightRLEAND::create(n, static_cast<int>(h)); },
       3},
      {"run-length NN", true,
       [](RstRead* n, uint32_t h) { return RstScaleHeightRLENN::create(n, static_cast<int>(h)); },
       7},
  };
}

TEST(RstScaleHeight, SkipThenReadEqualsReadingAndResetReplays) {
  for (const HeightScaler& s : height_scalers()) {
    SCOPED_TRACE(s.name);
    // 8-bit lines for the integer-ratio reduction, 1-bit for the others.
    const bool grey = s.name == "integer-ratio reduction";
    const RstHeader h(19, 10, grey ? 8 : 1, 1, 0, grey ? nullptr : kInk);
    const Lines in = random_lines(h, 5);
    // Builds a new source and scaler on each call, since ending a scaler ends its source and the
    // contract check needs nodes that start unread.
    auto make = [&] {
      RstRead* src = s.run_length ? static_cast<RstRead*>(run_length_source(h, in)) : source(h, in);
      return s.make(src, s.target);
    };
    RstRead* whole = make();
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(RstHeader(*whole).height, s.target);
    // One plain pass from first to last line is the reference for the skip and reset checks.
    const Lines expected = rst_test_read_all(whole);
    whole->end();
    // A scaler that stopped early would otherwise supply a short reference and agree with itself.
    ASSERT_EQ(expected.size(), s.target);
    expect_height_contract(make, expected);
  }
}

TEST(RstScaleHeight, SourceHeightReturnsTheInput) {
  for (const HeightScaler& s : height_scalers()) {
    SCOPED_TRACE(s.name);
    if (s.name.find("integer") != std::string::npos) continue;  // factors, not heights
    // The source must match the scaler's line form; ten empty run lists are enough, as no line is
    // read.
    RstTestSource* in = s.run_length ? runs_source(8, std::vector<Runs>(10, Runs{}))
                                     : RstTestSource::create(RstHeader(8, 10, 1, 1, 0, kInk));
    // The same pointer must come back, so there is one node and it is ended once.
    EXPECT_EQ(s.make(in, 10), in);
    in->end();
  }
  // For the integer-ratio creates the identity request is factor 1. The node comes back untouched
  // both times, so one source serves both checks.
  RstTestSource* in = RstTestSource::create(RstHeader(8, 10, 8, 1));
  EXPECT_EQ(RstScaleHeightIAR::create(in, 1), in);
  EXPECT_EQ(RstScaleHeightIRE::create(in, 1), in);
  in->end();
}

TEST(RstScaleWidth, HeaderReportsTheAbsoluteWidthAndSkipGoesToTheInput) {
  struct Case {
    std::string name;
    bool run_length;
    std::function<RstRead*(RstRead*)> make;
  };
  // The width of -7 asks for a mirrored line of 7 pixels; the sign must not reach the header.
  const std::vector<Case> cases = {
      {"NN", false, [](RstRead* n) { return RstScaleWidthNN::create(n, -7); }},
      {"OR", false, [](RstRead* n) { return RstScaleWidthOR::create(n, -7); }},
      {"AND", false, [](RstRead* n) { return RstScaleWidthAND::create(n, -7); }},
      {"run-length NN", true, [](RstRead* n) { return RstScaleWidthRLENN::create(n, -7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RstHeader h(19, 10, 1, 1, 0, kInk);
    const Lines in = random_lines(h, 1);
    // The source pointer is kept beside the node to watch its position; it is valid only until the
    // node is ended.
    RstTestSource* src = c.run_length ? run_length_source(h, in) : source(h, in);
    RstRead* node = c.make(src);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(RstHeader(*node).width, 7u);
    EXPECT_EQ(RstHeader(*node).height, 10u);
    // Width scaling maps lines one to one, so four skipped output lines must move the source by
    // exactly four.
    EXPECT_EQ(node->skip(4), 4u);
    EXPECT_EQ(src->position(), 4u);
    // Only 6 of the 10 lines are left, and skip returns what it really passed over.
    EXPECT_EQ(node->skip(100), 6u);
    node->end();
  }
}

}  // namespace
