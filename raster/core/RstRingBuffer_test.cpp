/*
 * Runs both ring buffer variants, which differ in how they fill the area outside the image, over
 * small in-memory images and compares the window with expected bytes. An Input is built first and
 * handed to a ring as a raw pointer; advance() then moves the window down one image line, and
 * window() or line(k) reads it from top to bottom. A spec lists width, height, centre_x and
 * centre_y in that order. Further tests cover the number of lines read, a short input line and
 * specs that the constructor refuses.
 */
#include "raster/core/RstRingBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Owns a source node for a ring buffer, which never ends its input.
struct Input {
  explicit Input(std::vector<Bytes> lines, uint32_t width, uint32_t channels = 1,
                 uint32_t bits = 8) {
    RstTestSource::Config config;
    // The height comes from lines.size(), so the header has to be built before the lines are moved
    // into the config below.
    config.header = RstHeader(width, static_cast<uint32_t>(lines.size()), bits, channels, 0,
                              RstColorType::gray());
    config.lines = std::move(lines);
    node.reset(RstTestSource::create(std::move(config)));
  }
  // Released through end(), because RstRoot keeps its destructor protected. The tests declare the
  // Input before the ring, so the ring is destroyed first and does not outlive the node it points
  // to.
  std::unique_ptr<RstTestSource, RstEnd> node;
};

// Copies the window, top line first, so that it compares by value and does not depend on what a
// later advance does to the lines behind the pointers.
std::vector<Bytes> window(const RstRingBuffer& ring) {
  std::vector<Bytes> out;
  for (uint32_t k = 0; k < ring.spec().height; ++k) {
    out.emplace_back(ring.line(k), ring.line(k) + ring.line_length());
  }
  return out;
}

const Bytes A = {1, 2, 3, 4};
const Bytes B = {5, 6, 7, 8};
constexpr uint8_t c = 9;
// A window 3 wide centred at 1 adds one pixel on each side: 4 + 3 - 1 = 6 bytes. The outline copy
// repeats the edge pixels (1 and 4 for A), the constant fill puts c there, and CC is a line wholly
// outside the image.
const Bytes AE = {1, 1, 2, 3, 4, 4};
const Bytes BE = {5, 5, 6, 7, 8, 8};
const Bytes AC = {c, 1, 2, 3, 4, c};
const Bytes BC = {c, 5, 6, 7, 8, c};
const Bytes CC = {c, c, c, c, c, c};

struct WindowCase {
  const char* name;
  bool constant_fill;
  std::vector<std::vector<Bytes>> windows;  // after each advance
};

class ThreeByThree : public ::testing::TestWithParam<WindowCase> {};

// Window 3 x 3 centred at (1, 1) over a 4 x 2 one-channel image of lines A, B.
TEST_P(ThreeByThree, SlidesOverTheImage) {
  const WindowCase& t = GetParam();
  RstTestReportScope reports;
  Input input({A, B}, 4);
  const RstRingBufferSpec spec{3, 3, 1, 1};
  std::unique_ptr<RstRingBuffer> ring;
  if (t.constant_fill) {
    ring = std::make_unique<RstRingBufferConstantFill>(input.node.get(), spec, &c);
  } else {
    ring = std::make_unique<RstRingBufferOutlineCopy>(input.node.get(), spec);
  }
  ASSERT_TRUE(ring->valid());
  for (size_t i = 0; i < t.windows.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(ring->advance());
    EXPECT_EQ(window(*ring), t.windows[i]);
  }
  // The first advance already reads A and B, because the window reaches one line below its centre.
  // The second finds no further image line and makes up the bottom one.
  EXPECT_EQ(ring->lines_read(), 2u);
  EXPECT_TRUE(reports.messages().empty());
}

// The first window covers image lines -1, 0 and 1, the second 0, 1 and 2. For lines -1 and 2 the
// outline copy repeats A and B, while the constant fill gives lines of c.
INSTANTIATE_TEST_SUITE_P(
    Variants, ThreeByThree,
    ::testing::Values(WindowCase{"OutlineCopy", false, {{AE, AE, BE}, {AE, BE, BE}}},
                      WindowCase{"ConstantFill", true, {{CC, AC, BC}, {AC, BC, CC}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShapeCase {
  const char* name;
  RstRingBufferSpec spec;
  uint32_t channels;
  bool constant_fill;
};

class WindowShapes : public ::testing::TestWithParam<ShapeCase> {};

// Every window line k after advance y holds image line y + k - centre_y, with
// lines and pixels beyond the image taken as the variant says; compared with
// a direct computation for every line and pixel.
TEST_P(WindowShapes, MatchesTheImageAroundEachLine) {
  const ShapeCase& t = GetParam();
  RstTestReportScope reports;
  const uint32_t w = 5, h = 6, n = t.channels;
  std::vector<Bytes> image(h, Bytes(w * n));
  for (uint32_t y = 0; y < h; ++y) {
    // Gives each sample of the image its own value, so a shifted line or pixel shows up. Lines
    // hold at most 5 * 5 = 25 samples, fewer than the step of 40, and the largest value, 5 * 40 +
    // 24 + 1 = 225, still fits a byte.
    for (uint32_t i = 0; i < w * n; ++i) image[y][i] = static_cast<uint8_t>(y * 40 + i + 1);
  }
  // One fill value per channel, enough for the five channels of the widest case; a ring with fewer
  // channels uses the leading ones.
  const Bytes fill = {200, 201, 202, 203, 204};
  Input input(image, w, n);
  std::unique_ptr<RstRingBuffer> ring;
  if (t.constant_fill) {
    ring = std::make_unique<RstRingBufferConstantFill>(input.node.get(), t.spec, fill.data());
  } else {
    ring = std::make_unique<RstRingBufferOutlineCopy>(input.node.get(), t.spec);
  }
  ASSERT_TRUE(ring->valid());
  ASSERT_EQ(ring->line_length(), (w + t.spec.width - 1) * n);
  for (uint32_t y = 0; y < h; ++y) {
    SCOPED_TRACE(y);
    ASSERT_TRUE(ring->advance());
    for (uint32_t k = 0; k < t.spec.height; ++k) {
      // Signed 64-bit arithmetic lets positions before the image come out negative: y = 0, k = 0
      // and centre_y = 3 give -3. In uint32_t the result would wrap to a huge number.
      const int64_t iy = int64_t{y} + k - t.spec.centre_y;
      for (uint32_t px = 0; px < w + t.spec.width - 1; ++px) {
        const int64_t ix = int64_t{px} - t.spec.centre_x;
        for (uint32_t s = 0; s < n; ++s) {
          uint8_t want;
          const bool inside = iy >= 0 && iy < h && ix >= 0 && ix < w;
          if (inside) {
            want = image[iy][ix * n + s];
          } else if (t.constant_fill) {
            want = fill[s];
          } else {
            const int64_t cy = std::clamp<int64_t>(iy, 0, h - 1);
            const int64_t cx = std::clamp<int64_t>(ix, 0, w - 1);
            want = image[cy][cx * n + s];
          }
          ASSERT_EQ(ring->line(k)[px * n + s], want) << "line " << k << " pixel " << px;
        }
      }
    }
  }
  EXPECT_TRUE(reports.messages().empty());
}

// The shapes put the centre at the edges of the window as well as inside it. With 9 lines over an
// image of 6, the window has lines outside the image after each advance; centred at 4, it spans
// lines -4 to 4 at first and 1 to 9 at the end.
INSTANTIATE_TEST_SUITE_P(Shapes, WindowShapes,
                         ::testing::Values(ShapeCase{"OneLineOutline", {3, 1, 1, 0}, 1, false},
                                           ShapeCase{"OneLineFill", {3, 1, 2, 0}, 1, true},
                                           ShapeCase{
                                               "CentreAtBottomOutline", {3, 4, 0, 3}, 3, false},
                                           ShapeCase{"CentreAtBottomFill", {1, 4, 0, 3}, 3, true},
                                           ShapeCase{"CentreAtTopFill", {5, 5, 4, 0}, 4, true},
                                           ShapeCase{"FiveByFiveOutline", {5, 5, 2, 2}, 4, false},
                                           ShapeCase{"TallerThanImage", {3, 9, 1, 4}, 2, false},
                                           ShapeCase{"TallerThanImageFill", {3, 9, 1, 7}, 5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RingBuffer, WindowOfOneLineReadsOneLinePerAdvanceAndNeverRotates) {
  RstTestReportScope reports;
  Input input({A, B}, 4);
  RstRingBufferOutlineCopy ring(input.node.get(), {1, 1, 0, 0});
  uint8_t* const only = ring.line(0);
  ASSERT_TRUE(ring.advance());
  EXPECT_EQ(ring.lines_read(), 1u);
  ASSERT_TRUE(ring.advance());
  EXPECT_EQ(ring.lines_read(), 2u);
  // With a single line there is nothing to rotate, so the pointer taken before the first advance
  // still addresses the current line, which now holds B.
  EXPECT_EQ(ring.line(0), only);
  EXPECT_EQ(Bytes(only, only + 4), B);
}

// With centre_y = 2 in a window of 3 lines, the first window covers image lines -2, -1 and 0.
// Nothing lies below the centre, so A is the one line to read.
TEST(RingBuffer, CentreOnTheLastLineReadsOneLineFirst) {
  RstTestReportScope reports;
  Input input({A, B}, 4);
  RstRingBufferConstantFill ring(input.node.get(), {3, 3, 1, 2}, &c);
  ASSERT_TRUE(ring.advance());
  EXPECT_EQ(ring.lines_read(), 1u);
  EXPECT_EQ(window(ring), (std::vector<Bytes>{CC, CC, AC}));
}

TEST(RingBuffer, AShortInputLineFailsTheAdvance) {
  RstTestReportScope reports;
  Input input({A, Bytes{5, 6}}, 4);
  RstRingBufferOutlineCopy ring(input.node.get(), {3, 3, 1, 1});
  // The first advance reads A and the short B.
  EXPECT_FALSE(ring.advance());
}

struct RefusedCase {
  const char* name;
  uint32_t bits;
  RstRingBufferSpec spec;
  int code;
};

class RingRefusal : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RingRefusal, LeavesTheBufferWithoutLines) {
  const RefusedCase& t = GetParam();
  RstTestReportScope reports;
  // Eight bytes are 4 pixels of 16 bits, so in the sixteen-bit case the lines match the header and
  // the depth alone is the ground for refusal.
  Input input({Bytes(8), Bytes(8)}, 4, 1, t.bits);
  RstRingBufferOutlineCopy outline(input.node.get(), t.spec);
  EXPECT_FALSE(outline.valid());
  EXPECT_FALSE(outline.advance());
  RstRingBufferConstantFill fill(input.node.get(), t.spec, &c);
  EXPECT_FALSE(fill.valid());
  EXPECT_FALSE(fill.advance());
  EXPECT_TRUE(reports.has_error(t.code, "RstRingBuffer::RstRingBuffer()"));
}

// A centre has to lie inside the window: for a size of 3 the valid positions are 0 to 2, and 3 is
// the first one refused. A width of 0 leaves no valid centre.
INSTANTIATE_TEST_SUITE_P(
    Cases, RingRefusal,
    ::testing::Values(RefusedCase{"SixteenBits", 16, {3, 3, 1, 1}, RST_STATUS_BAD_LINK},
                      RefusedCase{"CentreRightOfWindow", 8, {3, 3, 3, 1}, RST_STATUS_BAD_ARGUMENT},
                      RefusedCase{"CentreBelowWindow", 8, {3, 3, 1, 3}, RST_STATUS_BAD_ARGUMENT},
                      RefusedCase{"EmptyWindow", 8, {0, 3, 0, 1}, RST_STATUS_BAD_ARGUMENT}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
