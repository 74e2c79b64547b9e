// The LCAI enlargement chains: how many doublings each target size takes
// and with what between them, the padding of small images and the clip that
// takes the doubled margins away, the identity and inversion rules, and the
// refusals. (What the LCAI stages compute is tested with the stages.)
#include "raster/geometry/RstLCAI.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/geometry/RstAppendMargin.h"
#include "raster/geometry/RstLCAI_Repair.h"
#include "raster/geometry/RstScaleTestKit.h"

namespace {

using namespace scale_test;

// Occurrences of `word` followed by a space in `s`.
int count(const std::string& s, const std::string& word) {
  int n = 0;
  for (size_t at = 0; (at = s.find(word + " ", at)) != std::string::npos; at += word.size()) ++n;
  return n;
}

TEST(RstScaleRIELCAI, DoublesUntilTheLargerFactorThenResizes) {
  struct Case {
    uint32_t size;
    int doublings;
    int thresholds;  // between doublings
    int smoothing;   // LCCA passes
    std::string top;
  };
  const RstLCAIOption option = {1, 0, 0.5f};
  for (const Case& c :
       {Case{300, 1, 0, 1, "RstPixelNot 300x300"}, Case{500, 2, 1, 1, "RstPixelNot 500x500"},
        Case{800, 3, 2, 1, "RstPixelNot 800x800"}, Case{80, 1, 0, 0, "RstPixelNot 80x80"}}) {
    SCOPED_TRACE("100 to " + std::to_string(c.size));
    RstTestSource* in = RstTestSource::create(RstHeader(100, 100, 1, 1, 0, RstColorType::gray()));
    RstRead* node = RstScaleRIELCAI::create(in, static_cast<int>(c.size), c.size, &option);
    ASSERT_NE(node, nullptr);
    const std::string walked = chain(node, in);
    EXPECT_EQ(walked.substr(0, walked.find(" < ")), c.top);
    EXPECT_EQ(count(walked, "RstLCAI_Repair"), c.doublings) << walked;
    EXPECT_EQ(count(walked, "RstReduceTone256To2Threshold"), c.thresholds) << walked;
    EXPECT_EQ(count(walked, "RstLCAI_LCCA"), c.smoothing) << walked;
    EXPECT_EQ(count(walked, "RstConvertBits8To1Threshold"), 1) << walked;
    EXPECT_EQ(count(walked, "RstPixelNot"), 2) << walked;  // gray with passes: inverted
    node->end();
  }
}

TEST(RstScaleRIELCAI, IdentityAndInversionRules) {
  const RstLCAIOption passes = {2, 1, 0.5f};
  const RstLCAIOption none = {0, 0, 0.5f};
  RstTestSource* in = RstTestSource::create(RstHeader(40, 30, 1, 1, 0, RstColorType::gray()));
  EXPECT_EQ(RstScaleRIELCAI::create(in, 40, 30, &passes), in);
  RstRead* node = RstScaleRIELCAI::create(in, 80, 60, &none);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(count(chain(node, in), "RstPixelNot"), 0);
  EXPECT_EQ(RstHeader(*node).color_type, RstColorType::gray());
  node->end();
  // Ink on paper (1 = black) is never inverted; the caller's option makes
  // the first doubling.
  in = RstTestSource::create(RstHeader(40, 40, 1, 1, 0, kInk));
  node = RstScaleRIELCAI::create(in, -80, 80, &passes);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(chain(node, in),
            "RstConvertBits8To1Threshold 80x80 < RstLCAI_LCCA 80x80 < RstLCAI_LCCA 80x80 < "
            "RstLCAI_Repair 80x80 < RstLCAI_Repair0 40x40 < RstConvertBits1To8 40x40 < "
            "RstMirrorX1 40x40");
  node->end();
}

// An image under 32 x 32 is padded with white to at least 32 in that
// direction, doubled, and clipped back to twice its size.
TEST(RstLCAI, SmallImagesArePaddedAndClippedBack) {
  const RstLCAIOption plain = {0, 0, 0.5f};
  RstTestSource* in = RstTestSource::create(RstHeader(10, 10, 8, 1, 0, RstColorType::gray()));
  RstRead* node = RstLCAI::create(in, &plain);
  ASSERT_NE(node, nullptr);
  const std::string walked = chain(node, in);
  EXPECT_NE(walked.find("RstLCAI_Repair 68x68"), std::string::npos) << walked;
  EXPECT_EQ(walked.substr(walked.find(" ") + 1, 5), "20x20") << walked;
  node->end();

  // 20 x 40: margins of 7 left and right only; the doubled image is cut
  // from x 14, 40 x 80.
  const RstHeader h(20, 40, 8, 1, 0, RstColorType::gray());
  const Lines image = random_lines(h, 9);
  const Lines doubled = drain(RstLCAI::create(source(h, image), &plain));
  const Lines padded =
      drain(RstLCAI_Repair::create(rst_append_margins(source(h, image), 0, 0, 7, 7, 255)));
  ASSERT_EQ(padded.size(), 80u);
  ASSERT_EQ(padded[0].size(), 68u);
  Lines cut;
  for (const Bytes& line : padded) cut.emplace_back(line.begin() + 14, line.begin() + 54);
  EXPECT_EQ(doubled, cut);
}

TEST(RstLCAI, Refusals) {
  const int kArgument = RST_STATUS_BAD_ARGUMENT;
  const int kLink = RST_STATUS_BAD_LINK;
  const RstLCAIOption option = {1, 0, 0.5f};
  const RstLCAIOption too_many = {RstLCAI::kMaxPasses + 1, 0, 0.5f};
  const RstHeader bits(20, 20, 1, 1, 0, RstColorType::gray());
  const RstHeader grey(20, 20, 8, 1, 0, RstColorType::gray());
  expect_refusals({
      {"no option", bits, [](RstRead* n) { return RstScaleRIELCAI::create(n, 40, 40, nullptr); },
       kArgument, "RstScaleRIELCAI::create()"},
      {"no option, doubling", grey, [](RstRead* n) { return RstLCAI::create(n, nullptr); },
       kArgument, "RstLCAI::create()"},
      {"too many passes", grey, [&](RstRead* n) { return RstLCAI::create(n, &too_many); },
       kArgument, "RstLCAI::create()"},
      {"8-bit input", grey, [&](RstRead* n) { return RstScaleRIELCAI::create(n, 40, 40, &option); },
       kLink, "RstScaleRIELCAI::create()"},
      {"no colour type", RstHeader(20, 20, 1, 1),
       [&](RstRead* n) { return RstScaleRIELCAI::create(n, 40, 40, &option); }, kLink,
       "RstScaleRIELCAI::create()"},
      {"1-bit doubling", bits, [&](RstRead* n) { return RstLCAI::create(n, &option); }, kLink,
       "RstLCAI::create()"},
      {"doublings beyond the fixed point", RstHeader(20, 20000, 1, 1, 0, RstColorType::gray()),
       [&](RstRead* n) { return RstScaleRIELCAI::create(n, 40000, 20000, &option); }, kArgument,
       "RstScaleRIELCAI::create()"},
      {"width 0 reaches the linear scaler", bits,
       [&](RstRead* n) { return RstScaleRIELCAI::create(n, 0, 40, &option); }, kArgument,
       "RstScaleLI::create()"},
  });
}

}  // namespace
