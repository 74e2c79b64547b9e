// The two-direction factories: the order of the two scalers (walked down the
// chain), identity and one-direction requests, mirroring through every
// method, the routing of run-length lines, and the refusals.
#include "raster/geometry/RstScaleFactories.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "raster/core/RstColormap.h"
#include "raster/core/RstCreateGuard.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstScaleHeight.h"
#include "raster/geometry/RstScaleHeightIAR.h"
#include "raster/geometry/RstScaleTestKit.h"
#include "raster/geometry/RstScaleWidth.h"
#include "raster/geometry/RstScaleWidthIAR.h"
#include "raster/geometry/RstScaleWidthRLE.h"

namespace {

using namespace scale_test;

using Factory = std::function<RstRead*(RstRead*, int, uint32_t)>;

// One row of the tables that run the same checks over several methods; `create` hides which class
// is behind it.
struct Method {
  std::string name;
  Factory create;
  RstHeader pixels;  // a 100 x 100 form the method takes
};

// Holds the methods whose create takes an unsigned height. CC and 2D take a signed height and IAR
// takes factors, so they are not in this table. OR and AND get a 1-bit form because they work on
// bilevel pixels, the others 8-bit grey.
std::vector<Method> methods() {
  const RstHeader bits(100, 100, 1, 1, 0, kInk);
  const RstHeader grey(100, 100, 8, 1);
  return {
      {"NN", RstScaleNN::create, grey},   {"LI", RstScaleLI::create, grey},
      {"PP", RstScalePP::create, grey},   {"OR", RstScaleOR::create, bits},
      {"AND", RstScaleAND::create, bits},
  };
}

// The kinds of scaler from the top of a chain down to `input`: "W" for a
// width scaler, "H" for a height scaler.
std::string walk(RstRead* node, RstRead* input) {
  // The string runs against the flow of data: "WH" means that the height scaler sits next to the
  // input and works first. The walk also stops at a null link, so a chain that misses `input` ends
  // instead of crashing.
  std::string s;
  for (RstRoot* n = node; n && n != input; n = n->link()) {
    if (dynamic_cast<RstScaleWidth*>(n)) {
      s += "W";
    } else if (dynamic_cast<RstScaleHeight*>(n)) {
      s += "H";
    } else {
      // Any other node type shows up as a mismatch in the comparison rather than being passed
      // over.
      s += "?";
    }
  }
  return s;
}

TEST(RstScaleFactories, HeightReductionsRunFirstAndUnchangedDirectionsBuildNothing) {
  struct Case {
    int width;
    uint32_t height;
    std::string chain;  // from the top down
  };
  // The source is 100 x 100 in each case. The pairs cover both orders, both directions shrinking
  // or growing together, and requests that change one direction only. A width of -100 keeps the
  // size but still needs a node, because it mirrors.
  const std::vector<Case> cases = {
      {50, 200, "HW"},  // width first: 200 is not below 100
      {200, 50, "WH"},  // height first
      {50, 50, "WH"},  {200, 200, "HW"}, {-100, 100, "W"}, {100, 37, "H"},
      {100, 300, "H"}, {37, 100, "W"},   {100, 100, ""},
  };
  for (const Method& m : methods()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(m.name + " to " + std::to_string(c.width) + " x " + std::to_string(c.height));
      // Each case gets a fresh source, since ending the node at the bottom of the loop gives up
      // the chain under it.
      RstTestSource* in = RstTestSource::create(m.pixels);
      RstRead* node = m.create(in, c.width, c.height);
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(walk(node, in), c.chain);
      const RstHeader h(*node);
      // The sign of the width asks for mirroring only; the header reports the plain size, so -100
      // is expected as 100.
      EXPECT_EQ(h.width, static_cast<uint32_t>(c.width < 0 ? -c.width : c.width));
      EXPECT_EQ(h.height, c.height);
      if (c.chain.empty()) {
        // An empty walk would also come from a null node, so the identity is checked by pointer as
        // well.
        EXPECT_EQ(node, in);
      }
      // For the 100 x 100 case this ends the source itself, as node and source are then the same
      // object.
      node->end();
    }
  }
}

// A width of -W gives the exact mirror of the source through every method.
TEST(RstScaleFactories, MinusTheSourceWidthMirrorsThroughEveryMethod) {
  for (const Method& m : methods()) {
    SCOPED_TRACE(m.name);
    RstHeader h = m.pixels;
    // The target height below is also 9, so no height scaler is built and the lines can be
    // compared one to one.
    h.height = 9;
    const Lines in = random_lines(h, 3);
    const Lines mirrored = drain(m.create(source(h, in), -100, 9));
    ASSERT_EQ(mirrored.size(), in.size());
    // Bits per sample serve as bits per pixel here because both forms in the table have one sample
    // per pixel.
    const uint32_t bpp = h.bits_per_sample;
    for (size_t y = 0; y < in.size(); ++y) {
      for (uint32_t x = 0; x < 100; ++x) {
        // Pixel 0 of the result must be pixel 99 of the source, pixel 1 must be pixel 98, and so
        // on. The match is exact even for LI and PP, since a mirror at the same size leaves
        // nothing to interpolate or average.
        ASSERT_EQ(pixel(mirrored[y], x, bpp), pixel(in[y], 99 - x, bpp)) << y << " " << x;
      }
    }
  }
}

TEST(RstScaleFactories, RunLengthLinesGoToTheRunLengthScalers) {
  const RstHeader h(40, 12, 1, 1, 0, kInk);
  const Lines in = random_lines(h, 9);
  for (const Method& m : methods()) {
    // LI and PP have no run-length route: their factories go through two_way, which does not look
    // at the encode type.
    if (m.name == "LI" || m.name == "PP") continue;
    SCOPED_TRACE(m.name);
    RstTestSource* runs = run_length_source(h, in);
    // 40 x 12 goes to 17 x 5, so both directions shrink and the height node lies under the width
    // node.
    RstRead* node = m.create(runs, 17, 5);
    ASSERT_NE(node, nullptr);
    // The output must still be run-length coded; falling back to the raw scalers would change the
    // encode type.
    EXPECT_EQ(RstHeader(*node).encode_type, RstEncodeType::kRunLength);
    EXPECT_NE(dynamic_cast<RstScaleWidthRLE*>(node), nullptr);  // height reduced first
    EXPECT_EQ(RstHeader(*node).width, 17u);
    EXPECT_EQ(drain(node).size(), 5u);
  }
}

TEST(RstScaleFactories, AnInputHeldByAnOuterCreateStaysHeldAfterScaling) {
  // An outer create that fails later must get its input back: a scaling that
  // succeeded may not leave it aborted, or ending the scaler deletes it.
  for (const Method& m : methods()) {
    for (bool runs : {false, true}) {
      // The same two methods are left out for run-length input as in the routing test above.
      if (runs && (m.name == "LI" || m.name == "PP")) continue;
      SCOPED_TRACE(m.name + (runs ? " runs" : " raw"));
      // The raw form is 100 x 100 and the run-length form 40 x 12; 17 x 5 reduces both directions
      // of either, so each run builds a full chain.
      const RstHeader h = runs ? RstHeader(40, 12, 1, 1, 0, kInk) : m.pixels;
      RstRead* input = runs ? static_cast<RstRead*>(run_length_source(h, random_lines(h, 2)))
                            : source(h, random_lines(h, 2));
      {
        // Stands in for a create that takes the input and then calls the factory as one of its
        // steps. It is never committed, as in a create that fails after the scaling.
        RstCreateGuard outer(input);
        RstRead* node = m.create(input, 17, 5);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(input->life_state(), RstRoot::kHeld);
        // Must run while the outer guard still holds the input, because that hold is what keeps
        // the input alive when the chain above it ends.
        node->end();  // the outer create gives up
      }
      // Reading every line after a reset shows that the input is still usable, not merely
      // undeleted.
      input->reset();
      EXPECT_EQ(drain(input).size(), h.height);
    }
  }
}

TEST(RstScaleFactories, IntegerRatioReducesHeightThenWidth) {
  // Factors 4 and 5 divide 12 and 10 exactly, giving 3 x 2 pixels of three samples.
  const RstHeader h(12, 10, 8, 3);
  const Lines in = random_lines(h, 2);
  RstTestSource* src = source(h, in);
  RstRead* node = RstScaleIAR::create(src, 4, 5);
  ASSERT_NE(node, nullptr);
  EXPECT_NE(dynamic_cast<RstScaleWidthIAR*>(node), nullptr);
  // One link down from the width node lies the height node, and one further the source, so nothing
  // else was put in between.
  EXPECT_NE(dynamic_cast<RstScaleHeightIAR*>(node->link()), nullptr);
  EXPECT_EQ(node->link()->link(), src);
  // The reference chain is built by hand from a second source with the same lines, since draining
  // uses up the first.
  EXPECT_EQ(drain(node),
            drain(RstScaleWidthIAR::create(RstScaleHeightIAR::create(source(h, in), 5), 4)));
  // With both factors 1 neither direction builds a node, so ending the result ends the source.
  RstTestSource* same = source(h, in);
  EXPECT_EQ(RstScaleIAR::create(same, 1, 1), same);
  same->end();
}

TEST(RstScaleFactories, RefuseArgumentsAndForms) {
  RstHeader mapped(10, 10, 8, 1);
  mapped.colormap = CountedPointer<RstColormap>(new RstColormap(8, 3, 256));
  const RstHeader grey(10, 10, 8, 1);
  const RstHeader nbit_runs(10, 10, 4, 1, RstEncodeType::kRunLengthN);
  // Size and factor errors are expected under the public name. Format errors come from the inner
  // create that runs first: LI to 5 x 5 shrinks the height and fails in the height scaler, while
  // LI to 5 x 20 grows it and fails in the width scaler. "OR height 0" uses 8-bit grey, which OR
  // does not take, and still expects the argument error because sizes are checked first.
  expect_refusals({
      {"NN width 0", grey, [](RstRead* n) { return RstScaleNN::create(n, 0, 5); },
       RST_STATUS_BAD_ARGUMENT, "RstScaleNN::create()"},
      {"LI height 0", grey, [](RstRead* n) { return RstScaleLI::create(n, 5, 0); },
       RST_STATUS_BAD_ARGUMENT, "RstScaleLI::create()"},
      {"PP width 0", grey, [](RstRead* n) { return RstScalePP::create(n, 0, 5); },
       RST_STATUS_BAD_ARGUMENT, "RstScalePP::create()"},
      {"OR height 0", grey, [](RstRead* n) { return RstScaleOR::create(n, 5, 0); },
       RST_STATUS_BAD_ARGUMENT, "RstScaleOR::create()"},
      {"AND width 0", grey, [](RstRead* n) { return RstScaleAND::create(n, 0, 5); },
       RST_STATUS_BAD_ARGUMENT, "RstScaleAND::create()"},
      {"IAR factor 0", grey, [](RstRead* n) { return RstScaleIAR::create(n, 0, 2); },
       RST_STATUS_BAD_ARGUMENT, "RstScaleIAR::create()"},
      {"IAR negative factor", grey, [](RstRead* n) { return RstScaleIAR::create(n, 2, -2); },
       RST_STATUS_BAD_ARGUMENT, "RstScaleIAR::create()"},
      {"NN of N-bit run-length lines", nbit_runs,
       [](RstRead* n) { return RstScaleNN::create(n, 5, 5); }, RST_STATUS_BAD_LINK,
       "RstScaleNN::create()"},
      {"OR of N-bit run-length lines", nbit_runs,
       [](RstRead* n) { return RstScaleOR::create(n, 5, 5); }, RST_STATUS_BAD_LINK,
       "RstScaleOR::create()"},
      {"LI of colour-mapped grey", mapped, [](RstRead* n) { return RstScaleLI::create(n, 5, 5); },
       RST_STATUS_BAD_LINK, "RstScaleHeightLI::create()"},
      {"LI of colour-mapped grey across", mapped,
       [](RstRead* n) { return RstScaleLI::create(n, 5, 20); }, RST_STATUS_BAD_LINK,
       "RstScaleWidthLI::create()"},
      {"PP of 1 bit", RstHeader(10, 10, 1, 1, 0, kInk),
       [](RstRead* n) { return RstScalePP::create(n, 20, 20); }, RST_STATUS_BAD_LINK,
       "RstScaleWidthPPE::create()"},
      {"OR of 8 bits", grey, [](RstRead* n) { return RstScaleOR::create(n, 5, 5); },
       RST_STATUS_BAD_LINK, "RstScaleHeightOR::create()"},
  });
  // The scope collects reports, so the null input can be seen to return null instead of throwing.
  RstTestReportScope reports;
  EXPECT_EQ(RstScaleNN::create(nullptr, 5, 5), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstScaleNN::create()"));
}

// With the default observer the first report throws, and the input is
// still the caller's.
TEST(RstScaleFactories, ThrowingReportsLeaveTheInputWithTheCaller) {
  RstTestSource* in = RstTestSource::create(RstHeader(10, 10, 1, 1, 0, kInk));
  EXPECT_THROW(RstScaleLI::create(in, 20, 5), RstStatus);
  // No node may stay attached to the source after the throw; the end call below then acts on a
  // source that stands alone.
  EXPECT_TRUE(in->outputs().empty());
  in->end();
}

}  // namespace
