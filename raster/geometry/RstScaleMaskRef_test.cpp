// Reference-guided scaling: plain cubic and bilinear scaling when the
// reference leaves every tap usable (or none), within a level of a
// floating-point model at the same fixed-point positions; the reference
// rules on hand-made neighbourhoods; clamping; the self-guided reduction of
// a 0/255 mask; the front operation's sizes, methods and refusals; the
// refusal of a reference of another size; and the skip and reset contract.
#include "raster/geometry/RstScaleMaskRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstScaleMaskRefCC.h"
#include "raster/geometry/RstScaleMaskRefLI.h"
#include "raster/geometry/RstScaleTestKit.h"

namespace {

using namespace scale_test;

using Maker = std::function<RstRead*(RstRead*, RstRead*, uint32_t, uint32_t)>;

double keys(double s) {
  s = std::fabs(s);
  if (s < 1) return s * s * s - 2 * s * s + 1;
  if (s < 2) return -s * s * s + 5 * s * s - 8 * s + 4;
  return 0;
}

// Source coordinate of target j of n from `size`, where the fixed-point step
// of a kernel whose first position is step / 2 + `start` places it (the
// position minus `shift` pixels).
double position(uint32_t size, uint32_t n, uint32_t j, int64_t start, double shift) {
  const int64_t g = int64_t{size} * 4096 / n;
  return static_cast<double>(g / 2 + start + int64_t{j} * g) / 4096 - shift;
}

int64_t clamp_index(double v, uint32_t size) {
  return std::clamp<int64_t>(static_cast<int64_t>(v), 0, int64_t{size} - 1);
}

// Sample k of pixel (x, y) of an image of c samples, edges repeated.
double at(const Lines& in, uint32_t width, uint32_t c, int64_t x, int64_t y, uint32_t k) {
  const auto h = static_cast<uint32_t>(in.size());
  return in[static_cast<size_t>(std::clamp<int64_t>(y, 0, h - 1))]
           [static_cast<size_t>(std::clamp<int64_t>(x, 0, int64_t{width} - 1)) * c + k];
}

// The image scaled to w x h by the 4 x 4 cubic or the clamped bilinear
// model, clamped to 0 to 255.
Lines model(const Lines& in, uint32_t width, uint32_t c, uint32_t w, uint32_t h, bool cubic) {
  const auto height = static_cast<uint32_t>(in.size());
  Lines out(h, Bytes(size_t{w} * c));
  for (uint32_t j = 0; j < h; ++j) {
    for (uint32_t i = 0; i < w; ++i) {
      for (uint32_t k = 0; k < c; ++k) {
        double v = 0;
        if (cubic) {
          const double x = position(width, w, i, 6144, 2);
          const double y = position(height, h, j, 6144, 2);
          const auto fx = static_cast<int64_t>(std::floor(x));
          const auto fy = static_cast<int64_t>(std::floor(y));
          for (int64_t b = fy - 1; b <= fy + 2; ++b) {
            for (int64_t a = fx - 1; a <= fx + 2; ++a) {
              v += at(in, width, c, a, b, k) * keys(x - a) * keys(y - b);
            }
          }
        } else {
          const double x = std::clamp(position(width, w, i, 2048, 1), 0.0, width - 1.0);
          const double y = std::clamp(position(height, h, j, 2048, 1), 0.0, height - 1.0);
          const int64_t a = clamp_index(x, width);
          const int64_t b = clamp_index(y, height);
          const double tx = x - a;
          const double ty = y - b;
          v = at(in, width, c, a, b, k) * (1 - tx) * (1 - ty) +
              at(in, width, c, a + 1, b, k) * tx * (1 - ty) +
              at(in, width, c, a, b + 1, k) * (1 - tx) * ty +
              at(in, width, c, a + 1, b + 1, k) * tx * ty;
        }
        out[j][i * c + k] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
      }
    }
  }
  return out;
}

void expect_within_one(const Lines& got, const Lines& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t y = 0; y < got.size(); ++y) {
    ASSERT_EQ(got[y].size(), expected[y].size());
    for (size_t b = 0; b < got[y].size(); ++b) {
      ASSERT_LE(std::abs(int{got[y][b]} - int{expected[y][b]}), 1) << "line " << y << " byte " << b;
    }
  }
}

RstTestSource* image_source(uint32_t w, const Lines& lines, uint32_t c) {
  return source(RstHeader(w, static_cast<uint32_t>(lines.size()), 8, c), lines);
}

RstTestSource* flat_reference(uint32_t w, uint32_t h, uint8_t v) {
  return grey_source(Lines(h, Bytes(w, v)));
}

// A reference where no tap or every tap is usable gives the plain kernel:
// cubic with references of 0 (all usable) and 255 (none), bilinear with
// 255 (all) and 0 (none); up and down, 1, 3 and 4 samples.
TEST(RstScaleMaskRef, UniformReferencesGivePlainScaling) {
  std::mt19937 rng(31);
  for (bool cubic : {true, false}) {
    for (uint32_t c : {1u, 3u, 4u}) {
      for (int round = 0; round < 12; ++round) {
        const uint32_t sw = 1 + rng() % 12;
        const uint32_t sh = 1 + rng() % 12;
        const uint32_t w = 1 + rng() % 30;
        const uint32_t h = 1 + rng() % 30;
        const uint8_t ref = round % 2 ? 0 : 255;
        SCOPED_TRACE(std::string(cubic ? "cubic " : "bilinear ") + std::to_string(c) + " " +
                     std::to_string(sw) + "x" + std::to_string(sh) + " to " + std::to_string(w) +
                     "x" + std::to_string(h) + " reference " + std::to_string(ref));
        const Lines in = random_lines(RstHeader(sw, sh, 8, c), static_cast<uint32_t>(round));
        RstRead* image = image_source(sw, in, c);
        RstRead* reference = flat_reference(sw, sh, ref);
        const Lines got = drain(cubic ? RstScaleMaskRefCC::create(image, reference, w, h)
                                      : RstScaleMaskRefLI::create(image, reference, w, h));
        if (w == sw && h == sh) {
          EXPECT_EQ(got, in);
        } else {
          expect_within_one(got, model(in, sw, c, w, h, cubic));
        }
      }
    }
  }
}

// The target size returns the image itself and ends the reference.
TEST(RstScaleMaskRef, TheImageSizeReturnsTheImageAndEndsTheReference) {
  for (bool cubic : {true, false}) {
    RstTestLog log;
    RstTestSource::Config image_config;
    image_config.header = RstHeader(5, 4, 8, 3);
    image_config.lines = random_lines(image_config.header, 1);
    RstTestSource::Config reference_config;
    reference_config.header = RstHeader(5, 4, 8, 1);
    reference_config.lines = Lines(4, Bytes(5, 0));
    reference_config.name = "reference";
    reference_config.log = &log;
    RstRead* image = RstTestSource::create(image_config);
    RstRead* reference = RstTestSource::create(reference_config);
    RstRead* node = cubic ? RstScaleMaskRefCC::create(image, reference, 5, 4)
                          : RstScaleMaskRefLI::create(image, reference, 5, 4);
    EXPECT_EQ(node, image);
    EXPECT_EQ(log.deleted(), std::vector<std::string>{"reference"});
    node->end();
  }
}

// Bilinear: one usable tap gives that tap; two usable at equal weight lend
// the first of top-left, top-right, bottom-left, bottom-right.
TEST(RstScaleMaskRef, BilinearReferenceRule) {
  // 2 x 2 to 4 x 4: targets 1 and 2 of each direction have the four source
  // pixels as taps.
  const Lines in = {{10, 50, 20, 60, 30, 70}, {100, 150, 200, 250, 1, 2}};
  for (size_t usable = 0; usable < 4; ++usable) {
    SCOPED_TRACE("usable tap " + std::to_string(usable));
    Lines ref(2, Bytes(2, 0));
    ref[usable / 2][usable % 2] = 255;
    const Lines out =
        drain(RstScaleMaskRefLI::create(image_source(2, in, 3), grey_source(ref), 4, 4));
    ASSERT_EQ(out.size(), 4u);
    for (uint32_t y = 1; y <= 2; ++y) {
      for (uint32_t x = 1; x <= 2; ++x) {
        for (uint32_t k = 0; k < 3; ++k) {
          EXPECT_EQ(out[y][x * 3 + k], in[usable / 2][(usable % 2) * 3 + k]) << x << "," << y;
        }
      }
    }
  }
  // 4 x 4 to 2 x 2: tx = ty = 2048, every weight 1024. Target (0, 0) has the
  // taps (0, 0) (1, 0) (0, 1) (1, 1).
  Lines grey = {{0, 40, 9, 9}, {200, 100, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}};
  struct Case {
    const char* name;
    Bytes top;
    Bytes bottom;
    int expected;
  };
  const std::vector<Case> cases = {
      {"top-right and bottom-left", {0, 255}, {255, 0}, (3 * 40 + 200 + 2) / 4},
      {"bottom-left and bottom-right", {0, 0}, {255, 255}, (3 * 200 + 100 + 2) / 4},
      {"top-left, bottom-left, bottom-right", {255, 0}, {255, 255}, (2 * 0 + 200 + 100 + 2) / 4},
      {"none", {0, 0}, {0, 0}, (0 + 40 + 200 + 100 + 2) / 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines ref(4, Bytes(4, 0));
    std::copy(c.top.begin(), c.top.end(), ref[0].begin());
    std::copy(c.bottom.begin(), c.bottom.end(), ref[1].begin());
    const Lines out = drain(RstScaleMaskRefLI::create(grey_source(grey), grey_source(ref), 2, 2));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0][0], c.expected);
  }
}

// Cubic: the usable tap with the smallest product of distances lends its
// value to the unusable ones; with one usable tap in the neighbourhood the
// output is that tap. Results clamp to 0 and 255.
TEST(RstScaleMaskRef, CubicReferenceRuleAndClamping) {
  // 4 x 4 to 8 x 8 with the one usable tap at (1, 1).
  const Lines in = random_lines(RstHeader(4, 4, 8, 1), 8);
  Lines ref(4, Bytes(4, 255));
  ref[1][1] = 0;
  const Lines out = drain(RstScaleMaskRefCC::create(grey_source(in), grey_source(ref), 8, 8));
  ASSERT_EQ(out.size(), 8u);
  // Targets 0 to 6 have source 1 among their taps (target 7 has columns and
  // lines 2 and 3 alone: no usable tap, plain cubic).
  for (uint32_t y = 0; y < 7; ++y) {
    for (uint32_t x = 0; x < 7; ++x) EXPECT_EQ(out[y][x], in[1][1]) << x << "," << y;
  }
  // The usable half of a 0/255 split lends its values across the reference
  // edge: a dark left half usable, a white right half not.
  Lines split(6, Bytes{20, 20, 20, 255, 255, 255});
  Lines left_usable(6, Bytes{0, 0, 0, 255, 255, 255});
  const Lines guided =
      drain(RstScaleMaskRefCC::create(grey_source(split), grey_source(left_usable), 12, 12));
  ASSERT_EQ(guided.size(), 12u);
  for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(guided[5][x], 20) << x;
  // Plain cubic overshoots at a sharp step: the model clamps, and so do we.
  Lines step(3, Bytes{0, 0, 0, 255, 255, 255});
  const Lines plain =
      drain(RstScaleMaskRefCC::create(grey_source(step), flat_reference(6, 3, 0), 17, 3));
  expect_within_one(plain, model(step, 6, 1, 17, 3, true));
  EXPECT_EQ(*std::min_element(plain[1].begin(), plain[1].end()), 0);
  EXPECT_EQ(*std::max_element(plain[1].begin(), plain[1].end()), 255);
}

// The mask reduced under its own guidance (method 0's reference): a
// reduced pixel is 255 wherever any of its four taps is 255, else 0.
TEST(RstScaleMaskRef, SelfGuidedReductionKeepsEveryMarkedTap) {
  std::mt19937 rng(4);
  for (auto [sw, sh, w, h] : {std::array<uint32_t, 4>{12, 9, 5, 4}, {17, 13, 8, 6}, {9, 9, 3, 3}}) {
    SCOPED_TRACE(std::to_string(sw) + "x" + std::to_string(sh));
    Lines mask(sh, Bytes(sw));
    for (Bytes& line : mask) {
      for (uint8_t& v : line) v = rng() % 5 == 0 ? 255 : 0;
    }
    const Lines out = drain(RstScaleMaskRefLI::create(grey_source(mask), grey_source(mask), w, h));
    ASSERT_EQ(out.size(), h);
    for (uint32_t j = 0; j < h; ++j) {
      const double y = position(sh, h, j, 2048, 1);
      const bool bottom_only = y < 0 || y >= sh - 1;
      const int64_t b = clamp_index(std::clamp(y, 0.0, sh - 1.0), sh);
      for (uint32_t i = 0; i < w; ++i) {
        const int64_t a = clamp_index(std::clamp(position(sw, w, i, 2048, 1), 0.0, sw - 1.0), sw);
        bool any = false;
        for (int64_t dy = 0; dy <= (bottom_only ? 0 : 1); ++dy) {
          for (int64_t dx = 0; dx <= 1; ++dx) {
            any = any || at(mask, sw, 1, a + dx, b + dy, 0) == 255;
          }
        }
        EXPECT_EQ(out[j][i], any ? 255 : 0) << i << "," << j;
      }
    }
  }
}

// The front operation: the mask's size, either method, 1-bit or 8-bit
// masks; a flat image stays flat whatever the mask; a mask of the image's
// size gives the image.
TEST(RstScaleMaskRef, FrontOperationScalesTheLayerToItsMask) {
  for (int method : {0, 1}) {
    for (uint32_t c : {1u, 3u, 4u}) {
      for (bool one_bit : {true, false}) {
        SCOPED_TRACE("method " + std::to_string(method) + " " + std::to_string(c) +
                     (one_bit ? " 1-bit" : " 8-bit"));
        const Lines flat_image(5, Bytes(size_t{7} * c, 77));
        RstRead* mask = nullptr;
        if (one_bit) {
          mask = bit_source(std::vector<std::string>(19, "1100101010001111000110"));  // 22 x 19
        } else {
          Lines m(19, Bytes(22, 0));
          for (uint32_t y = 0; y < 19; ++y) m[y][(y * 5) % 22] = 255;
          mask = grey_source(m);
        }
        RstRead* node = RstScaleMaskRef::create(image_source(7, flat_image, c), mask, method);
        ASSERT_NE(node, nullptr);
        const RstHeader h(*node);
        EXPECT_EQ(h.width, 22u);
        EXPECT_EQ(h.height, 19u);
        EXPECT_EQ(drain(node), Lines(19, Bytes(size_t{22} * c, 77)));
      }
      const Lines in = random_lines(RstHeader(6, 5, 8, c), c);
      RstRead* image = image_source(6, in, c);
      RstRead* node = RstScaleMaskRef::create(image, flat_reference(6, 5, 0), method);
      EXPECT_EQ(node, image);
      EXPECT_EQ(drain(node), in);
    }
  }
}

// Method 1 is the cubic member over the mask brought to the image's size by
// nearest neighbour; with a mask of 0 everywhere that is plain cubic.
TEST(RstScaleMaskRef, MethodOneIsPlainCubicUnderAnEmptyMask) {
  const Lines in = random_lines(RstHeader(9, 7, 8, 3), 40);
  const Lines out = drain(RstScaleMaskRef::create(
      image_source(9, in, 3), bit_source(std::vector<std::string>(20, std::string(25, '0'))), 1));
  expect_within_one(out, model(in, 9, 3, 25, 20, true));
}

TEST(RstScaleMaskRef, RefusesBadArgumentsForms_AndMismatchedReferences) {
  RstTestReportScope reports;
  struct Case {
    std::string name;
    std::function<RstRead*(RstRead*, RstRead*)> make;
    RstHeader image;
    RstHeader reference;
    int code;
    std::string text;
  };
  const RstHeader grey(6, 5, 8, 1);
  const RstHeader rgb(6, 5, 8, 3);
  const std::vector<Case> cases = {
      {"mask narrower", [](RstRead* i, RstRead* m) { return RstScaleMaskRef::create(i, m, 1); },
       rgb, RstHeader(5, 9, 1, 1), -3, "RstScaleMaskRef::create()"},
      {"mask lower", [](RstRead* i, RstRead* m) { return RstScaleMaskRef::create(i, m, 0); }, rgb,
       RstHeader(9, 4, 8, 1), -3, "RstScaleMaskRef::create()"},
      {"method 2", [](RstRead* i, RstRead* m) { return RstScaleMaskRef::create(i, m, 2); }, rgb,
       RstHeader(9, 9, 1, 1), -2, "RstScaleMaskRef::create()"},
      {"2-sample image", [](RstRead* i, RstRead* m) { return RstScaleMaskRef::create(i, m, 1); },
       RstHeader(6, 5, 8, 2), RstHeader(9, 9, 1, 1), -3, "RstScaleMaskRef::create()"},
      {"4-bit mask", [](RstRead* i, RstRead* m) { return RstScaleMaskRef::create(i, m, 1); }, rgb,
       RstHeader(9, 9, 4, 1), -3, "RstScaleMaskRef::create()"},
      {"cubic reference narrower",
       [](RstRead* i, RstRead* r) { return RstScaleMaskRefCC::create(i, r, 12, 10); }, rgb,
       RstHeader(5, 5, 8, 1), -3, "RstScaleMaskRefCC::create()"},
      {"bilinear reference lower",
       [](RstRead* i, RstRead* r) { return RstScaleMaskRefLI::create(i, r, 12, 10); }, grey,
       RstHeader(6, 4, 8, 1), -3, "RstScaleMaskRefLI::create()"},
      {"member reference wider",
       [](RstRead* i, RstRead* r) { return RstScaleMaskRefLI24::create(i, r, 12, 10); }, rgb,
       RstHeader(7, 5, 8, 1), -3, "RstScaleMaskRefLI24::create()"},
      {"member of another depth",
       [](RstRead* i, RstRead* r) { return RstScaleMaskRefCC32::create(i, r, 12, 10); }, rgb,
       RstHeader(6, 5, 8, 1), -3, "RstScaleMaskRefCC32::create()"},
      {"zero width", [](RstRead* i, RstRead* r) { return RstScaleMaskRefCC::create(i, r, 0, 10); },
       rgb, RstHeader(6, 5, 8, 1), -2, "RstScaleMaskRefCC::create()"},
      {"huge height",
       [](RstRead* i, RstRead* r) { return RstScaleMaskRefCC8::create(i, r, 4, 524288); }, grey,
       RstHeader(6, 5, 8, 1), -2, "RstScaleMaskRefCC8::create()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestSource* image = RstTestSource::create(c.image);
    RstTestSource* reference = RstTestSource::create(c.reference);
    EXPECT_EQ(c.make(image, reference), nullptr);
    EXPECT_TRUE(reports.has_error(c.code, c.text)) << reports.last_error();
    // A failed create leaves both inputs with the caller.
    image->end();
    reference->end();
  }
  RstTestSource* mask = RstTestSource::create(RstHeader(9, 9, 1, 1));
  EXPECT_EQ(RstScaleMaskRef::create(nullptr, mask, 1), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstScaleMaskRef::create()"));
  mask->end();
}

// skip(k) then read gives what k + 1 reads give; reset replays.
TEST(RstScaleMaskRef, EveryNodeKeepsTheSkipAndResetContract) {
  const Lines in = random_lines(RstHeader(6, 7, 8, 3), 2);
  Lines ref(7, Bytes(6, 0));
  for (uint32_t y = 0; y < 7; ++y) ref[y][(y * 2) % 6] = 255;
  for (bool cubic : {true, false}) {
    for (auto [w, h] : {std::pair{13u, 16u}, std::pair{4u, 2u}, std::pair{6u, 15u}}) {
      SCOPED_TRACE(std::string(cubic ? "cubic " : "bilinear ") + std::to_string(w) + "x" +
                   std::to_string(h));
      auto make = [&]() -> RstRead* {
        RstRead* image = image_source(6, in, 3);
        return cubic ? RstScaleMaskRefCC::create(image, grey_source(ref), w, h)
                     : RstScaleMaskRefLI::create(image, grey_source(ref), w, h);
      };
      expect_height_contract(make, drain(make()));
    }
    auto front = [&] {
      return RstScaleMaskRef::create(image_source(6, in, 3),
                                     bit_source(std::vector<std::string>(11, "10011100101")),
                                     cubic ? 1 : 0);
    };
    expect_height_contract(front, drain(front()));
  }
}

// A reduction by three or more in the cubic member reads every line it
// needs once and nothing beyond the image.
TEST(RstScaleMaskRef, CubicReductionStaysInsideTheImage) {
  const Lines in = random_lines(RstHeader(5, 20, 8, 1), 6);
  for (uint32_t h : {2u, 3u, 5u}) {
    SCOPED_TRACE(h);
    RstTestSource* image = image_source(5, in, 1);
    RstRead* node = RstScaleMaskRefCC::create(image, flat_reference(5, 20, 0), 5, h);
    ASSERT_NE(node, nullptr);
    const Lines out = rst_test_read_all(node);
    EXPECT_LE(image->reads(), 20u);
    node->end();
    expect_within_one(out, model(in, 5, 1, 5, h, true));
  }
}

// An input line that comes back short ends the output.
TEST(RstScaleMaskRef, ShortInputEndsTheOutput) {
  Lines in = random_lines(RstHeader(4, 8, 8, 1), 3);
  in.resize(4);
  RstRead* image = source(RstHeader(4, 8, 8, 1), in);
  const Lines out = drain(RstScaleMaskRefLI::create(image, flat_reference(4, 8, 255), 8, 16));
  EXPECT_GT(out.size(), 0u);
  EXPECT_LT(out.size(), 16u);
}

}  // namespace
