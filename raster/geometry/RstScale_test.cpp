// The scale commands: the chain each one makes (walked from the top), the
// clones, the entry point's own refusals, the OR command against nearest
// neighbour on a thin line, and the commands and chains of the
// scaling-method field of the page operations.
#include "raster/geometry/RstScale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/core/RstColormap.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstScaleMethod.h"
#include "raster/geometry/RstScaleTestKit.h"

namespace {

using namespace scale_test;

// One chain case: make gets a fresh source with the given header, and chain is the expected text
// of the nodes from the output back towards the source, each with its width x height.
struct Made {
  std::string name;
  std::function<RstRead*(RstRead*)> make;
  RstHeader header;
  std::string chain;
};

// Ending the top node releases the nodes below it and the source as well, so nothing else is ended
// here. ASSERT_NE leaves the whole function, so a refused case also stops the cases after it.
void expect_chains(const std::vector<Made>& cases) {
  for (const Made& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestSource* in = RstTestSource::create(c.header);
    RstRead* node = c.make(in);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(chain(node, in), c.chain);
    node->end();
  }
}

// Each pixel is one 8-bit index, while the colour type is RGB because of the map. Averaging
// indices would give unrelated colours, so the averaging commands have to expand the map right
// after the source.
RstHeader mapped_grey() {
  return RstHeader(8, 8, 8, 1, 0, RstColorType::rgb(), make_counted<RstColormap>(8u, 3u, 256u));
}

TEST(RstScaleCommand, EachCommandMakesItsChain) {
  const RstHeader bits(8, 8, 1, 1, 0, kInk);
  const RstHeader rgb(8, 8, 8, 3, 0, RstColorType::rgb());
  // The command is captured by value so that it outlives the temporary it came from, and mutable
  // is needed because make is not a const method.
  auto with = [](auto command, int w, int h) {
    return [=](RstRead* n) mutable { return command.make(n, w, h); };
  };
  // Read from right to left, a text gives the order of work. For linear and projection scaling, a
  // height enlargement follows the width step (4x8, then 4x16) and a height reduction precedes it
  // (8x4, then 4x4). A direction whose size stays the same gets no node, as in 16x8 from 8x8.
  expect_chains({
      {"nearest neighbour", with(RstScale::NearestNeighbor(), 4, 16), bits,
       "RstScaleHeight0DE 4x16 < RstScaleWidthNN1 4x8"},
      {"linear over 1 bit", with(RstScale::Linear(), 4, 16), bits,
       "RstScaleHeightLI 4x16 < RstScaleWidthLI8 4x8 < RstConvertBits1To8 8x8"},
      {"linear over a colour map", with(RstScale::Linear(), 4, 4), mapped_grey(),
       "RstScaleWidthLI24 4x4 < RstScaleHeightLI 8x4 < RstApplyColormapNBit<8, 8> 8x8"},
      {"projection over 1 bit", with(RstScale::Projection(), 6, 16), bits,
       "RstScaleHeightPPE 6x16 < RstScaleWidthPPR8 6x8 < RstConvertBits1To8 8x8"},
      {"projection over a colour map", with(RstScale::Projection(), 4, 4), mapped_grey(),
       "RstScaleWidthIAR24 4x4 < RstScaleHeightIAR 8x4 < RstApplyColormapNBit<8, 8> 8x8"},
      {"minimum lightness over 1 bit", with(RstScale::MinLightness(), 4, 4), bits,
       "RstScaleWidthOR 4x4 < RstScaleHeightOR 8x4"},
      {"resolution conversion over 1 bit", with(RstScale::Rescon(), 16, 8), bits,
       "RstScaleWidthIRE1 16x8"},  // bilevel throughout
      {"resolution conversion falls back for RGB", with(RstScale::Rescon(), 6, 8), rgb,
       "RstScaleWidthPPR24 6x8"},
      {"resolution conversion falls back for a colour map", with(RstScale::Rescon(), 4, 8),
       mapped_grey(), "RstScaleWidthIAR24 4x8 < RstApplyColormapNBit<8, 8> 8x8"},
      {"binary OR", with(RstScale::BinaryOr(), 2, 2), bits,
       "RstScaleWidthOR 2x2 < RstScaleHeightOR 8x2"},
  });
}

// Both the class name and the chain built are compared, since a copy of the right class could
// still build something else. 3x5 from 8x8 changes both directions, so both scaling steps take
// part.
TEST(RstScaleCommand, ClonesKeepTheMethod) {
  std::vector<std::unique_ptr<RstScale::ScaleCommand>> commands;
  commands.emplace_back(new RstScale::NearestNeighbor());
  commands.emplace_back(new RstScale::Linear());
  commands.emplace_back(new RstScale::Projection());
  commands.emplace_back(new RstScale::MinLightness());
  commands.emplace_back(new RstScale::Rescon());
  commands.emplace_back(new RstScale::BinaryOr());
  const RstHeader bits(8, 8, 1, 1, 0, kInk);
  for (const auto& command : commands) {
    SCOPED_TRACE(class_name(*command));
    std::unique_ptr<RstScale::ScaleCommand> copy(command->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(class_name(*copy), class_name(*command));
    // Each chain takes over its source, so the two commands cannot share one.
    RstTestSource* a = RstTestSource::create(bits);
    RstTestSource* b = RstTestSource::create(bits);
    RstRead* made = command->make(a, 3, 5);
    RstRead* made_by_copy = copy->make(b, 3, 5);
    EXPECT_EQ(chain(made_by_copy, b), chain(made, a));
    made->end();
    made_by_copy->end();
  }
}

// A command that counts its calls.
class Counting : public RstScale::ScaleCommand {
 public:
  RstRead* make(RstRead* input, int, int) override {
    ++calls;
    return input;
  }
  // A clone counts from 0, so calls made through a copy would not show in this object's count.
  ScaleCommand* clone() const override { return new Counting(); }
  int calls = 0;
};

TEST(RstScaleCommand, CreateRefusesZeroSizesWithoutCallingTheCommand) {
  RstTestReportScope reports;
  Counting command;
  RstTestSource* in = RstTestSource::create(RstHeader(8, 8, 8, 1));
  // A refusal leaves the input with the caller, which is why the same source serves both zero
  // sizes and then the accepted call.
  EXPECT_EQ(RstScale::create(in, 0, 5, command), nullptr);
  EXPECT_EQ(RstScale::create(in, 5, 0, command), nullptr);
  EXPECT_EQ(RstScale::create(nullptr, 5, 5, command), nullptr);
  EXPECT_EQ(command.calls, 0);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstScale::create()"));
  EXPECT_EQ(RstScale::create(in, 5, 5, command), in);
  EXPECT_EQ(command.calls, 1);
  in->end();
}

// A one-pixel black line (1 = black) reduced by 4: OR keeps it, nearest
// neighbour samples the rows beside it.
TEST(RstScaleCommand, BinaryOrKeepsAThinLineThatNearestNeighbourDrops) {
  std::vector<std::string> rows(16, std::string(16, '0'));
  // Row 5 lies in the second group of four rows, 4 to 7, so OR shows it as the second of the four
  // output lines.
  rows[5] = std::string(16, '1');
  RstScale::BinaryOr or_command;
  RstScale::NearestNeighbor nn_command;
  const std::string kept = [&] {
    std::string s;
    for (const Bytes& l : drain(RstScale::create(bit_source(rows), 4, 4, or_command)))
      s += bits_of(l, 4) + "|";
    return s;
  }();
  const std::string sampled_rows = [&] {
    std::string s;
    for (const Bytes& l : drain(RstScale::create(bit_source(rows), 4, 4, nn_command)))
      s += bits_of(l, 4) + "|";
    return s;
  }();
  EXPECT_EQ(kept, "0000|1111|0000|0000|");
  EXPECT_EQ(sampled_rows, "0000|0000|0000|0000|");
  RstScale::BinaryOr command;
  // The text names the height scaler because for a reduction it stands next to the source and is
  // the first to see the 8-bit header.
  expect_refused(
      RstHeader(16, 16, 8, 1), [&](RstRead* n) { return RstScale::create(n, 4, 4, command); },
      RST_STATUS_BAD_LINK, "RstScaleHeightOR::create()");
}

// The page operations' scaling-method field: what each value builds for a
// 1-bit band (1 = black) going from 300 to 600 dpi and from 600 to 400 dpi.
TEST(RstScaleMethod, EachValueBuildsItsChain) {
  const RstHeader band300(40, 40, 1, 1, 0, kInk);
  const RstHeader band600(30, 30, 1, 1, 0, kInk);
  auto by = [](int method, int w, uint32_t h) {
    return [=](RstRead* n) { return rst_scale_by_method(n, w, h, method); };
  };
  // Method 1 narrows by 2/3 in whole-number steps: 30 is doubled to 60 and then divided by 3 to
  // 20, first in width, then in height. Averaging needs grey levels, so the bits are widened to 8
  // for it and brought back to 1 bit at the end.
  expect_chains({
      {"1 widening", by(1, 80, 80), band300, "RstScaleHeightIRE 80x80 < RstScaleWidthIRE1 80x40"},
      {"1 narrowing", by(1, 20, 20), band600,
       "RstConvertBits8To1EDType1 20x20 < RstScaleHeightIAR 20x20 < RstScaleHeightIRE 20x60 < "
       "RstScaleWidthIAR8 20x30 < RstConvertBits1To8 60x30 < RstScaleWidthIRE1 60x30"},
      {"2 widening", by(2, 80, 80), band300,
       "RstConvertBits8To1Threshold 80x80 < RstLCAI_LCCA 80x80 < RstLCAI_Repair 80x80 < "
       "RstConvertBits1To8 40x40"},
      {"2 narrowing", by(2, 20, 20), band600, "RstScaleWidthOR 20x20 < RstScaleHeightOR 30x20"},
      {"0 widening", by(0, 80, 80), band300, "RstScaleHeight0DE 80x80 < RstScaleWidthNN1 80x40"},
      {"3 narrowing", by(3, 20, 20), band600, "RstScaleHeight0DR 20x20 < RstScaleWidthNN1 20x30"},
  });
  // A value without a command of its own, here 7, falls back to nearest neighbour.
  const std::vector<std::pair<int, std::string>> commands = {{1, "RstScale::Rescon"},
                                                             {2, "RstScale::MinLightness"},
                                                             {0, "RstScale::NearestNeighbor"},
                                                             {7, "RstScale::NearestNeighbor"}};
  for (const auto& [method, name] : commands) {
    std::unique_ptr<RstScale::ScaleCommand> command(rst_scale_command_for_method(method));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(class_name(*command), name);
  }
}

}  // namespace
