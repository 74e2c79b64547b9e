// The segmentation strip on small generated strips at 100 dpi (regions of
// 20, thin lines of 12 and parts of 7 pixels): which strokes stay for dark
// regions that are small, thin, uniform or pictures, the 2 x 2 dilation of
// the white background, the uniformity test of the parts, the merge of strip
// masks, and the inverted-lightness stage.
#include "raster/segment/RstKORIBStrip.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/core/RstColorType.h"
#include "raster/core/RstColormap.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/segment/RstConvertLabToiLab.h"
#include "raster/segment/RstMergeStrip.h"
#include "raster/segment/testing/RstLabelTesting.h"
#include "raster/segment/testing/RstLayerTesting.h"

namespace {

using rst_label_testing::Bitmap;
using rst_label_testing::packed_row;
using rst_layer_testing::Image;

// The strip scales its 400 dpi sizes down to this resolution: 80 x 100 / 400 = 20, 50 x 100 / 400
// = 12.5 cut to 12, and 30 x 100 / 400 = 7.5 cut to 7. The boxes, walls and stroke spacings of the
// scenes are chosen against these limits, so another value here changes what the cases prove.
constexpr uint32_t kDpi = 100;

// One strip: the inverted-lightness page (L', a, b), the dark regions and
// the stroke mask. The lightness strip is channel 0 of the page.
struct Scene {
  Image ilab;
  // One byte a pixel, 0 or 1; dark_source() widens it to the 0 or 255 that the strip reads.
  Bitmap dark;
  Bitmap strokes;
  // The fixed seed starts each scene from the same random sequence, so a failing picture can be
  // drawn again.
  std::mt19937 rng{7};

  Scene(uint32_t w, uint32_t h)
      : ilab(Image::blank(w, h, 3)), dark(Bitmap::blank(w, h)), strokes(Bitmap::blank(w, h)) {
    // The page starts as white paper: lightness is inverted, so white is L' 0, and 128 is the
    // neutral value of a and b.
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) set_colour(x, y, 0, 128, 128);
  }
  void set_colour(uint32_t x, uint32_t y, uint8_t l, uint8_t a, uint8_t b) {
    uint8_t* p = ilab.at(x, y);
    p[0] = l;
    p[1] = a;
    p[2] = b;
  }
  // A dark region of L' 200 over the box; a and b fixed, or drawn from the
  // whole byte for every pixel (a picture).
  void region(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, bool varied) {
    // Both corners belong to the box, so 10 to 80 is 71 pixels wide. Nothing is clipped here: the
    // box must lie inside the scene.
    for (uint32_t y = y0; y <= y1; ++y) {
      for (uint32_t x = x0; x <= x1; ++x) {
        dark.pixels[y][x] = 1;
        // L' stays at 200 even in a picture, so only a and b tell a picture from a plain fill.
        // Evenly drawn bytes have a variance of about 5461, and averaging nine independent ones
        // still leaves about 607, while the fixed 150 and 110 give 0 inside the box.
        set_colour(x, y, 200, varied ? static_cast<uint8_t>(rng()) : 150,
                   varied ? static_cast<uint8_t>(rng()) : 110);
      }
    }
  }
  // A ring of `wall` pixels around the box.
  void ring(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t wall) {
    // The four walls overlap at the corners, where the colours are simply drawn again. The walls
    // are varied like a picture, so when strokes on a ring survive it is the shape that saved them
    // and not the colour.
    region(x0, y0, x1, y0 + wall - 1, true);
    region(x0, y1 - wall + 1, x1, y1, true);
    region(x0, y0, x0 + wall - 1, y1, true);
    region(x1 - wall + 1, y0, x1, y1, true);
  }
  // Strokes go into the mask alone; the page colours under them stay as they were. A uniform
  // region therefore stays uniform however many strokes cross it.
  void stroke(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) { strokes.fill(x0, y0, x1, y1); }
  // Short strokes scattered over the whole strip, far enough apart to leave
  // parts of a region between them once grown.
  void scattered() {
    // On a 120 x 60 strip this gives x = 3, 23 .. 103 and y = 2, 11 .. 47: 36 strokes of 2 x 6
    // pixels with 18 free columns and 3 free rows between neighbours. The margins are added on the
    // left of the comparison because the sizes are unsigned and a subtraction could wrap on a tiny
    // strip.
    for (uint32_t y = 2; y + 6 < strokes.height; y += 9)
      for (uint32_t x = 3; x + 3 < strokes.width; x += 20) stroke(x, y, x + 1, y + 5);
  }

  RstTestSource* ilab_source(RstTestLog* log = nullptr) const {
    RstTestSource::Config config;
    // The inversion of the lightness is not marked in the header: the strip takes the page under
    // the ordinary lab type.
    config.header =
        RstHeader(ilab.width, ilab.height, 8, 3, RstEncodeType::kRaw, RstColorType::lab());
    for (uint32_t y = 0; y < ilab.height; ++y) config.lines.push_back(ilab.row(y));
    config.log = log;
    config.name = "ilab";
    return RstTestSource::create(std::move(config));
  }
  // The line is copied from channel 0 of the page, so the two inputs cannot disagree about the
  // lightness.
  RstTestSource* lightness_source(RstTestLog* log = nullptr) const {
    RstTestSource::Config config;
    config.header =
        RstHeader(ilab.width, ilab.height, 8, 1, RstEncodeType::kRaw, RstColorType::lstar());
    for (uint32_t y = 0; y < ilab.height; ++y) {
      std::vector<uint8_t> line(ilab.width);
      for (uint32_t x = 0; x < ilab.width; ++x) line[x] = ilab.at(x, y)[0];
      config.lines.push_back(std::move(line));
    }
    config.log = log;
    config.name = "lightness";
    return RstTestSource::create(std::move(config));
  }
  RstTestSource* dark_source(RstTestLog* log = nullptr) const {
    RstTestSource::Config config;
    config.header =
        RstHeader(dark.width, dark.height, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
    for (uint32_t y = 0; y < dark.height; ++y) {
      std::vector<uint8_t> line(dark.width);
      // The dark strip is a mask in 8-bit samples: a dark pixel becomes 255, the rest 0.
      for (uint32_t x = 0; x < dark.width; ++x) line[x] = dark.pixels[y][x] ? 255 : 0;
      config.lines.push_back(std::move(line));
    }
    config.log = log;
    config.name = "dark";
    return RstTestSource::create(std::move(config));
  }
  // The stroke mask as the stroke extractors give it: colour type
  // gray_reverse, or gray (a set bit is a stroke all the same).
  RstTestSource* strokes_source(const RstColorType* type, RstTestLog* log = nullptr) const {
    RstTestSource::Config config;
    config.header = RstHeader(strokes.width, strokes.height, 1, 1, RstEncodeType::kRaw, type);
    // The bitmap's rows are packed eight pixels to a byte, the form in which from_raw() later
    // takes the result apart.
    for (uint32_t y = 0; y < strokes.height; ++y) config.lines.push_back(packed_row(strokes, y));
    config.log = log;
    config.name = "strokes";
    return RstTestSource::create(std::move(config));
  }
};

// Unpacks a 1-bit node, the leftmost pixel in the highest bit: x = 10 is bit 7 - 2 = 5 of byte 1.
// The node is read to its end but not ended, so that stays with the caller. Too few lines fail the
// test, and the rows not delivered stay clear.
Bitmap from_raw(RstRead* node) {
  const RstHeader h(*node);
  Bitmap b = Bitmap::blank(h.width, h.height);
  const auto lines = rst_test_read_all(node);
  EXPECT_EQ(lines.size(), h.height);
  for (uint32_t y = 0; y < lines.size() && y < h.height; ++y)
    for (uint32_t x = 0; x < h.width; ++x) b.pixels[y][x] = (lines[y][x / 8] >> (7 - x % 8)) & 1;
  return b;
}

// A window of 2 x 2 anchored at its top-left pixel: an output pixel is set
// when it or its right, lower or lower-right neighbour is set.
Bitmap grown_2x2(const Bitmap& b) {
  // The result goes to a second bitmap, because growing in place would let a newly set pixel grow
  // again. A pixel at (50, 30) sets columns 49 and 50 of rows 29 and 30; one at (0, 0) has only
  // itself left.
  Bitmap out = Bitmap::blank(b.width, b.height);
  for (uint32_t y = 0; y < b.height; ++y)
    for (uint32_t x = 0; x < b.width; ++x)
      for (uint32_t dy = 0; dy < 2; ++dy)
        for (uint32_t dx = 0; dx < 2; ++dx)
          if (y + dy < b.height && x + dx < b.width && b.pixels[y + dy][x + dx])
            out.pixels[y][x] = 1;
  return out;
}

Bitmap minus(const Bitmap& a, const Bitmap& b) {
  // Both bitmaps must have one size, since b is indexed by the bounds of a.
  Bitmap out = a;
  for (uint32_t y = 0; y < a.height; ++y)
    for (uint32_t x = 0; x < a.width; ++x) out.pixels[y][x] = a.pixels[y][x] && !b.pixels[y][x];
  return out;
}

// Empty when equal; else how many pixels differ and where the first is.
std::string difference(const Bitmap& got, const Bitmap& want) {
  // Walks the bounds of `want`, so `got` must be at least that large; callers check the height
  // first. The counter is raised only on a differing pixel, after the comparison has failed, and
  // its old value 0 picks out the first one.
  uint64_t n = 0;
  std::string first;
  for (uint32_t y = 0; y < want.height; ++y)
    for (uint32_t x = 0; x < want.width; ++x)
      if (got.pixels[y][x] != want.pixels[y][x] && n++ == 0)
        first = " first at " + std::to_string(x) + "," + std::to_string(y) + " got " +
                std::to_string(got.pixels[y][x]);
  return n ? std::to_string(n) + " pixels differ," + first : std::string();
}

// Adds up the pixel bytes, which gives a count only because each is 0 or 1.
uint64_t count(const Bitmap& b) {
  uint64_t n = 0;
  for (const auto& row : b.pixels)
    for (uint8_t p : row) n += p;
  return n;
}

// Builds four new sources for each call. The pointers are not kept, so this suits scenes that the
// strip accepts; the refusal tests build their inputs themselves to be able to end them
// afterwards.
RstRead* segment(const Scene& s, bool white, const RstColorType* stroke_type,
                 RstTestLog* log = nullptr) {
  return RstKORIBStrip::create(s.ilab_source(log), s.lightness_source(log), s.dark_source(log),
                               s.strokes_source(stroke_type, log), kDpi, white);
}

// Each case draws a scene and derives the wanted mask from that same scene, so the expectation
// follows the drawing when a box is moved. The error text of the comparison names the first wrong
// pixel.
TEST(RstKORIBStrip, StrokesKeptOrRemovedByTheirRegion) {
  struct Case {
    std::string name;
    std::function<void(Scene&)> draw;
    bool white;
    // The expected mask from the scene.
    std::function<Bitmap(const Scene&)> expected;
  };
  const auto strokes = [](const Scene& s) { return s.strokes; };
  const auto strokes_grown = [](const Scene& s) { return grown_2x2(s.strokes); };
  // Cuts pixel by pixel, not stroke by stroke. With a region down to row 49, the stroke in rows 47
  // to 52 loses rows 47 to 49 and keeps 50 to 52.
  const auto outside_regions = [](const Scene& s) { return minus(s.strokes, s.dark); };
  const std::vector<Case> cases = {
      {"no dark pixels, coloured background", [](Scene& s) { s.scattered(); }, false, strokes},
      {"no dark pixels, white background: 2 x 2 dilated", [](Scene& s) { s.scattered(); }, true,
       strokes_grown},
      {"a picture under the region size keeps its strokes",
       [](Scene& s) {
         // The box is 15 x 15 pixels, below the region size of 20, so its colours do not matter.
         s.region(30, 20, 44, 34, true);
         s.scattered();
       },
       false, strokes},
      {"a picture ring without a solid block keeps its strokes",
       [](Scene& s) {
         // The ring measures 71 x 50 pixels outside, well above the region size of 20, but its
         // walls of 5 are thinner than the thin-line width of 12.
         s.ring(10, 5, 80, 54, 5);
         s.scattered();
       },
       false, strokes},
      {"a uniform dark fill keeps its strokes",
       [](Scene& s) {
         // Large and solid at 71 x 40 pixels, so the region is judged by its colours; being
         // constant, they let the strokes stay.
         s.region(10, 10, 80, 49, false);
         s.scattered();
       },
       false, strokes},
      {"a picture loses every stroke inside it",
       [](Scene& s) {
         // The same box as in the uniform case with only the colours changed, so the different
         // outcome comes from the colour spread alone.
         s.region(10, 10, 80, 49, true);
         s.scattered();
       },
       false, outside_regions},
      {"a picture, white background: what stays is dilated",
       [](Scene& s) {
         // The order matters at the region's edge: removal comes first, then the growth. The
         // stroke at columns 23 and 24 keeps rows 50 to 52 and then grows to columns 22 to 24 and
         // rows 49 to 52, so row 49 is set again although it lies in the picture.
         s.region(10, 10, 80, 49, true);
         s.scattered();
       },
       true, [](const Scene& s) { return grown_2x2(minus(s.strokes, s.dark)); }},
      {"a picture whose parts are all under the part size counts as solid",
       [](Scene& s) {
         // The region is varied, but nothing of it is left to judge. Between the lines at 10 and
         // 16 five columns are free, and growth by 2 from both sides leaves column 13. Beyond the
         // last line at 76 at most columns 79 and 80 remain, still under the part size of 7. With
         // no varied part found, the strokes stay.
         s.region(10, 10, 80, 49, true);
         // A grid of strokes every 6 pixels: once grown by 2 it leaves
         // pieces of one pixel.
         for (uint32_t x = 10; x <= 80; x += 6) s.stroke(x, 10, x, 49);
         for (uint32_t y = 10; y <= 49; y += 6) s.stroke(10, y, 80, y);
       },
       false, strokes},
      {"one set pixel becomes a 2 x 2 block up and left of it",
       [](Scene& s) {
         // The second pixel sits in the corner, where the growth up and to the left has no room.
         s.stroke(50, 30, 50, 30);
         s.stroke(0, 0, 0, 0);
       },
       true,
       [](const Scene& s) {
         // The block is written out by hand instead of through grown_2x2(), so this case also
         // checks the helper that the other white cases rely on.
         Bitmap b = Bitmap::blank(s.strokes.width, s.strokes.height);
         b.fill(49, 29, 50, 30);
         b.pixels[0][0] = 1;
         return b;
       }},
  };
  for (const Case& c : cases) {
    // The colour type of the mask must not change its meaning: both types carry the same bits and
    // have to give the same result, which is gray_reverse in both runs.
    for (const RstColorType* type : {RstColorType::gray_reverse(), RstColorType::gray()}) {
      SCOPED_TRACE(c.name + (type == RstColorType::gray() ? ", gray stroke mask" : ""));
      Scene scene(120, 60);
      c.draw(scene);
      // Opened before the strip is built, so it covers the building as well as the reading of the
      // mask.
      RstTestReportScope reports;
      std::unique_ptr<RstRead, RstEnd> mask(segment(scene, c.white, type));
      ASSERT_TRUE(mask);
      const RstHeader h(*mask);
      EXPECT_EQ(h.bits_per_sample, 1u);
      EXPECT_EQ(h.color_type, RstColorType::gray_reverse());
      const Bitmap got = from_raw(mask.get());
      const Bitmap want = c.expected(scene);
      // An empty expectation would let a strip that drops everything pass.
      EXPECT_GT(count(want), 0u);
      // Stops here on a wrong height, because difference() indexes the result by the rows of the
      // wanted mask.
      ASSERT_EQ(got.height, want.height);
      EXPECT_EQ(difference(got, want), "");
      // A status of 1 means that no stage reported an error.
      EXPECT_EQ(reports.last_error(), 1);
    }
  }
}

// The strip ends some inputs early and keeps others for the result. The log is therefore counted
// only after the mask has been read and ended: by then all four sources must be gone.
TEST(RstKORIBStrip, InputsEndWithTheResultOrStayWithTheCaller) {
  // Runs once with a region to label and judge and once with none, since the inputs have to be
  // released in both situations.
  for (bool picture : {false, true}) {
    SCOPED_TRACE(picture ? "with a picture" : "without dark regions");
    Scene scene(120, 60);
    if (picture) scene.region(10, 10, 80, 49, true);
    scene.scattered();
    RstTestLog log;
    RstRead* mask = segment(scene, true, RstColorType::gray_reverse(), &log);
    ASSERT_TRUE(mask);
    from_raw(mask);
    mask->end();
    EXPECT_EQ(log.deleted().size(), 4u);
  }
}

TEST(RstKORIBStrip, RefusalsLeaveTheInputsWithTheCaller) {
  struct Case {
    std::string name;
    bool null_input;
    uint32_t dpi;
    uint32_t dark_height;  // 0: the strip's
    int code;
  };
  // Each row breaks one rule. At 7 dpi the thin line would be 7 x 50 / 400 = 0.875, cut to 0,
  // while 8 dpi gives exactly 1. The dark strip of 59 rows stands against 60 in the other inputs.
  const Case cases[] = {
      {"null input", true, kDpi, 0, RST_STATUS_BAD_ARGUMENT},
      {"dpi 7 makes the thin-line width 0", false, 7, 0, RST_STATUS_BAD_ARGUMENT},
      {"dark strip of another height", false, kDpi, 59, RST_STATUS_BAD_LINK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(120, 60);
    scene.region(10, 10, 80, 49, true);
    RstTestLog log;
    RstTestReportScope reports;
    RstRead* ilab = scene.ilab_source(&log);
    RstRead* light = scene.lightness_source(&log);
    // A second scene supplies only the dark strip, so its height can differ while the other three
    // inputs keep theirs.
    Scene other(120, c.dark_height ? c.dark_height : 60);
    RstRead* dark = other.dark_source(&log);
    RstRead* strokes = c.null_input ? nullptr : scene.strokes_source(RstColorType::gray(), &log);
    EXPECT_EQ(RstKORIBStrip::create(ilab, light, dark, strokes, c.dpi, true), nullptr);
    EXPECT_TRUE(reports.has_error(c.code, "RstKORIBStrip::create()"));
    // Checked before the inputs are ended below: a refused call may not have deleted one of them.
    EXPECT_TRUE(log.deleted().empty());
    for (RstRead* n : {ilab, light, dark, strokes})
      if (n) n->end();
    // The null case has no stroke source, which leaves three nodes to end.
    EXPECT_EQ(log.deleted().size(), c.null_input ? 3u : 4u);
  }
}

TEST(RstKORIBStrip, OtherInputHeadersAreRefused) {
  Scene scene(40, 20);
  struct Case {
    std::string name;
    // An index in the order of the arguments of create(): page, lightness, dark, strokes.
    int which;  // the input replaced
    RstHeader header;
  };
  const Case cases[] = {
      {"iLab strip in RGB", 0, RstHeader(40, 20, 8, 3, RstEncodeType::kRaw, RstColorType::rgb())},
      {"lightness of 3 samples", 1,
       RstHeader(40, 20, 8, 3, RstEncodeType::kRaw, RstColorType::lab())},
      {"dark strip of 1 bit", 2,
       RstHeader(40, 20, 1, 1, RstEncodeType::kRaw, RstColorType::gray())},
      {"stroke mask in run-length lines", 3,
       RstHeader(40, 20, 1, 1, RstEncodeType::kRunLength, RstColorType::gray_reverse())},
      {"stroke mask narrower", 3,
       RstHeader(39, 20, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    // Starts from four inputs that fit together and swaps one, so the refusal can only come from
    // the header under test.
    RstRead* nodes[4] = {scene.ilab_source(), scene.lightness_source(), scene.dark_source(),
                         scene.strokes_source(RstColorType::gray_reverse())};
    // The replaced source is ended first, as nothing else refers to it. The new one has a header
    // and no lines, which is enough for a refusal that rests on the header.
    nodes[c.which]->end();
    nodes[c.which] = RstTestSource::create(c.header);
    EXPECT_EQ(RstKORIBStrip::create(nodes[0], nodes[1], nodes[2], nodes[3], kDpi, false), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstKORIBStrip::create()"));
    for (RstRead* n : nodes) n->end();
  }
}

// Histograms of the three channels, each two values centre - d and
// centre + d in equal counts (variance d x d), or empty (variance not a
// number).
std::unique_ptr<RstLabelChannelHistograms> part(std::array<int, 3> spread) {
  auto channels = std::make_unique<RstLabelChannelHistograms>();
  for (int d : spread) {
    // A negative d leaves the histogram empty. With d = 0 both additions fall on value 128 and the
    // variance is 0; with d = 9 the values 119 and 137 give 81.
    auto h = std::make_unique<RstHistogramData>(8);
    if (d >= 0) {
      h->add(static_cast<unsigned>(128 - d), 10);
      h->add(static_cast<unsigned>(128 + d), 10);
    }
    channels->push_back(std::move(h));
  }
  return channels;
}

TEST(RstKORIBStrip, JudgeSolidFlagsVariedParts) {
  struct Case {
    std::string name;
    std::array<int, 3> spread;
    uint8_t flag;
  };
  // Limits 80, 100, 100 for L', a, b; each strictly.
  const Case cases[] = {
      {"flat", {0, 0, 0}, 0},
      {"all below", {8, 9, 9}, 0},
      {"L' at 81", {9, 0, 0}, 1},
      {"a at 100", {0, 10, 0}, 1},
      {"b at 100", {0, 0, 10}, 1},
      {"a wide", {0, 60, 0}, 1},
      {"an empty histogram", {0, -1, 0}, 1},
  };
  RstLabelHistogramList list;
  // Entry 0 has no histograms. It must be passed over with flag 0, although a later part without
  // its histograms would count as varied.
  list.push_back(nullptr);
  for (const Case& c : cases) list.push_back(part(c.spread));
  // Starts with stale values and a wrong length, so the call has to size the list and overwrite
  // what it held.
  std::vector<uint8_t> flags{9, 9};
  // The squares sit on both sides of the limits: 8 x 8 = 64 is below 80 and 9 x 9 = 81 is not; 81
  // is below 100 and 10 x 10 = 100 is not. As 81 passes for a and b but fails for L', a mix-up of
  // the limits would show.
  ASSERT_TRUE(RstKORIBStrip::judge_solid_clabel(list, flags, {80.0, 100.0, 100.0}));
  ASSERT_EQ(flags.size(), list.size());
  EXPECT_EQ(flags[0], 0);
  // Part i was added after the empty entry, so its flag is at i + 1.
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(flags[i + 1], cases[i].flag);
  }
}

TEST(RstKORIBStrip, JudgeSolidWithNoPartsSetsNoFlag) {
  // Size 0 has no entry at all and must give an empty flag list; size 1 has only entry 0.
  for (size_t n : {0u, 1u}) {
    SCOPED_TRACE(n);
    RstLabelHistogramList list(n);
    std::vector<uint8_t> flags;
    EXPECT_TRUE(RstKORIBStrip::judge_solid_clabel(list, flags, {80.0, 100.0, 100.0}));
    EXPECT_EQ(flags.size(), n);
    for (uint8_t f : flags) EXPECT_EQ(f, 0);
  }
}

// A 1-bit strip of `w` x `h` whose row r is all set when bits[r] is set.
RstTestSource* rows_strip(uint32_t w, const std::vector<uint8_t>& bits, RstTestLog* log = nullptr,
                          const std::string& name = "strip") {
  RstTestSource::Config config;
  config.header = RstHeader(w, static_cast<uint32_t>(bits.size()), 1, 1, RstEncodeType::kRaw,
                            RstColorType::gray_reverse());
  // A row is filled with whole bytes. The tests use a width of 16, two bytes without padding bits.
  for (uint8_t b : bits) config.lines.push_back(std::vector<uint8_t>((w + 7) / 8, b ? 0xFF : 0));
  config.log = log;
  config.name = name;
  return RstTestSource::create(std::move(config));
}

// Reduces each line to one flag from its first byte, which is enough because rows_strip() makes
// rows that are wholly set or wholly clear.
std::vector<uint8_t> rows_of(RstRead* node) {
  std::vector<uint8_t> rows;
  for (const auto& line : rst_test_read_all(node)) rows.push_back(line[0] == 0xFF ? 1 : 0);
  return rows;
}

TEST(RstMergeStrip, PastesWithoutOverlapAndOrsWithOne) {
  const RstHeader page(16, 100, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse());
  const uint8_t fill = 0;
  struct Case {
    std::string name;
    uint32_t step, overlap;
  };
  // Pasting places the strips at rows 0, 40 and 80, so the last 20 rows of strip 2 fall off the
  // page. With step 30 they start at 0, 30 and 60 and share rows 30 to 39 and 60 to 69.
  for (const Case& c : {Case{"paste", 40, 0}, Case{"or", 30, 10}}) {
    SCOPED_TRACE(c.name);
    // Strip 0 sets its even rows, strip 1 its rows from 5 on, strip 2 all.
    std::vector<uint8_t> s0(40), s1(40), s2(40, 1);
    // The patterns make the OR differ from either strip alone. Row 31 is clear in both, row 32 is
    // set by strip 0 only, and row 35 by strip 1 only, as its row 5.
    for (size_t r = 0; r < 40; ++r) {
      s0[r] = r % 2 == 0;
      s1[r] = r >= 5;
    }
    std::vector<RstRead*> strips{rows_strip(16, s0), rows_strip(16, s1), rows_strip(16, s2)};
    RstTestReportScope reports;
    std::unique_ptr<RstRead, RstEnd> merged(
        RstMergeStrip::create(strips, page, c.step, c.overlap, &fill));
    ASSERT_TRUE(merged);
    std::vector<uint8_t> want(100, 0);
    const std::vector<uint8_t>* parts[] = {&s0, &s1, &s2};
    for (size_t i = 0; i < 3; ++i)
      for (size_t r = 0; r < 40 && i * c.step + r < 100; ++r) {
        uint8_t& w = want[i * c.step + r];
        w = c.overlap ? (w | (*parts[i])[r]) : (*parts[i])[r];
      }
    EXPECT_EQ(rows_of(merged.get()), want);
    // Checks the model itself against the rule for the shared rows, so that a slip in the loop
    // above cannot hide a wrong merge.
    if (c.overlap) {
      // Rows 30 to 39: strip 0's rows 30 .. 39 ORed with strip 1's 0 .. 9.
      for (size_t r = 30; r < 40; ++r) EXPECT_EQ(want[r], (r % 2 == 0) || (r - 30 >= 5)) << r;
    }
    EXPECT_EQ(reports.last_error(), 1);
  }
}

TEST(RstMergeStrip, AStripBelowThePageIsEnded) {
  const RstHeader page(16, 50, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse());
  const uint8_t fill = 0;
  RstTestLog log;
  std::vector<RstRead*> strips{rows_strip(16, std::vector<uint8_t>(40, 1), &log, "a"),
                               rows_strip(16, std::vector<uint8_t>(40, 1), &log, "b")};
  // The second strip would begin at row 60 of a page of 50 rows, so no part of it can be used.
  RstRead* merged = RstMergeStrip::create(strips, page, 60, 0, &fill);
  ASSERT_TRUE(merged);
  // Logged before a line is read: the unused strip is ended while the merge is built, and the used
  // one stays alive.
  EXPECT_EQ(log.deleted(), std::vector<std::string>{"b"});
  std::vector<uint8_t> want(50, 0);
  // Rows 40 to 49 lie under no strip and keep the fill value.
  for (size_t r = 0; r < 40; ++r) want[r] = 1;
  EXPECT_EQ(rows_of(merged), want);
  merged->end();
  EXPECT_EQ(log.deleted().size(), 2u);
}

TEST(RstMergeStrip, RefusalsLeaveTheStripsWithTheCaller) {
  const RstHeader page(16, 100, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse());
  const uint8_t fill = 0;
  struct Case {
    std::string name;
    size_t strips;
    bool null_fill;
    uint32_t step;
    RstHeader header;
    int code;
  };
  RstHeader coded = page;
  coded.encode_type = RstEncodeType::kMMR;
  // The row limit applies to the start of a strip. With step 2^31 the second strip already starts
  // too low; with step 2^30 the second starts at 2^30 and passes, and the third at 2 x 2^30 = 2^31
  // does not.
  const Case cases[] = {
      {"no strips", 0, false, 10, page, RST_STATUS_BAD_ARGUMENT},
      {"null fill", 2, true, 10, page, RST_STATUS_BAD_ARGUMENT},
      {"the second strip beyond row 2^31 - 1", 2, false, 0x80000000u, page,
       RST_STATUS_BAD_ARGUMENT},
      {"the third strip beyond row 2^31 - 1", 3, false, 0x40000000u, page, RST_STATUS_BAD_ARGUMENT},
      {"a coded page", 2, false, 10, coded, RST_STATUS_BAD_LINK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestLog log;
    std::vector<RstRead*> strips;
    for (size_t i = 0; i < c.strips; ++i)
      strips.push_back(rows_strip(16, std::vector<uint8_t>(10, 1), &log));
    RstTestReportScope reports;
    EXPECT_EQ(RstMergeStrip::create(strips, c.header, c.step, 0, c.null_fill ? nullptr : &fill),
              nullptr);
    EXPECT_TRUE(reports.has_error(c.code, "RstMergeStrip::create()"));
    EXPECT_TRUE(log.deleted().empty());
    for (RstRead* s : strips) s->end();
    EXPECT_EQ(log.deleted().size(), c.strips);
  }
}

// The header of the second strip, not the arguments, makes this fail. Which stage reports it is
// left open, so the test asks only for some error, and that the first strip comes back as well.
TEST(RstMergeStrip, AStripThatCannotBeJoinedFailsTheMerge) {
  const RstHeader page(16, 100, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse());
  const uint8_t fill = 0;
  RstTestLog log;
  RstTestSource::Config wide;
  wide.header = RstHeader(16, 10, 8, 2, RstEncodeType::kRaw, RstColorType::gray());
  // 16 pixels of two 8-bit samples make lines of 32 bytes.
  wide.lines.assign(10, std::vector<uint8_t>(32, 1));
  wide.log = &log;
  wide.name = "two samples";
  std::vector<RstRead*> strips{rows_strip(16, std::vector<uint8_t>(10, 1), &log),
                               RstTestSource::create(wide)};
  RstTestReportScope reports;
  EXPECT_EQ(RstMergeStrip::create(strips, page, 10, 0, &fill), nullptr);
  EXPECT_NE(reports.last_error(), 1);
  EXPECT_TRUE(log.deleted().empty());
  for (RstRead* s : strips) s->end();
  EXPECT_EQ(log.deleted().size(), 2u);
}

RstTestSource* lab_line(std::vector<uint8_t> line, const RstColorType* type, unsigned line_bytes,
                        uint32_t samples = 3) {
  RstTestSource::Config config;
  // The width follows from the line: nine bytes at three samples are three pixels.
  config.header = RstHeader(static_cast<uint32_t>(line.size() / samples), 1, 8, samples,
                            RstEncodeType::kRaw, type);
  config.lines.push_back(std::move(line));
  config.line_bytes = line_bytes;
  return RstTestSource::create(std::move(config));
}

TEST(RstConvertLabToiLab, InvertsLightnessOnly) {
  for (const RstColorType* type : {RstColorType::lab(), RstColorType::itu_lab()}) {
    // The first two pixels take the ends of the range, 0 to 255 and 255 to 0, and the third checks
    // 255 - 100 = 155. Extreme values in a and b would show a carry or an inversion reaching the
    // wrong byte.
    std::unique_ptr<RstRead, RstEnd> node(
        RstConvertLabToiLab::create(lab_line({0, 128, 128, 255, 0, 255, 100, 7, 200}, type, 0)));
    ASSERT_TRUE(node);
    EXPECT_EQ(RstHeader(*node).color_type, type);
    const auto lines = rst_test_read_all(node.get());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (std::vector<uint8_t>{255, 128, 128, 0, 0, 255, 155, 7, 200}));
  }
}

// Lines of 1 to 40 pixels of random samples, the word-at-a-time part and
// the pixels after it: every L byte inverted, a and b as they were.
TEST(RstConvertLabToiLab, InvertsEveryLightnessOfRandomLines) {
  std::mt19937 rng(2480);
  // The lines run from 3 to 120 bytes in steps of 3, so the 3-byte pixels meet the word boundaries
  // at shifting places and the remainder varies in length.
  for (uint32_t width = 1; width <= 40; ++width) {
    SCOPED_TRACE(width);
    RstTestSource::Config config;
    config.header = RstHeader(width, 3, 8, 3, RstEncodeType::kRaw, RstColorType::lab());
    std::vector<std::vector<uint8_t>> want;
    for (uint32_t y = 0; y < 3; ++y) {
      std::vector<uint8_t> line(width * 3);
      for (uint8_t& v : line) v = static_cast<uint8_t>(rng());
      // Copied into the source before the next loop inverts the same vector in place to make the
      // wanted line.
      config.lines.push_back(line);
      for (uint32_t i = 0; i < line.size(); i += 3) line[i] = static_cast<uint8_t>(255 - line[i]);
      want.push_back(line);
    }
    std::unique_ptr<RstRead, RstEnd> node(
        RstConvertLabToiLab::create(RstTestSource::create(std::move(config))));
    ASSERT_TRUE(node);
    EXPECT_EQ(rst_test_read_all(node.get()), want);
  }
}

TEST(RstConvertLabToiLab, AShortReadEndsTheImage) {
  RstTestSource::Config config;
  config.header = RstHeader(2, 3, 8, 3, RstEncodeType::kRaw, RstColorType::lab());
  config.lines = {{0, 128, 128, 10, 1, 2}, {50, 128, 128}, {1, 2, 3, 4, 5, 6}};
  std::unique_ptr<RstRead, RstEnd> node(RstConvertLabToiLab::create(RstTestSource::create(config)));
  ASSERT_TRUE(node);
  const auto lines = rst_test_read_all(node.get());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], (std::vector<uint8_t>{255, 128, 128, 245, 1, 2}));
}

TEST(RstConvertLabToiLab, OtherInputsAreRefused) {
  struct Case {
    std::string name;
    RstHeader header;
    int code;
  };
  RstHeader mapped(4, 1, 8, 3, RstEncodeType::kRaw, RstColorType::lab());
  // Depth, samples and colour type are all acceptable here, which leaves the colour map as the one
  // reason to refuse.
  mapped.colormap = CountedPointer<RstColormap>(new RstColormap(8, 3, 2));
  const Case cases[] = {
      {"rgb", RstHeader(4, 1, 8, 3, RstEncodeType::kRaw, RstColorType::rgb()), RST_STATUS_BAD_LINK},
      {"gray", RstHeader(4, 1, 8, 1, RstEncodeType::kRaw, RstColorType::gray()),
       RST_STATUS_BAD_LINK},
      {"16 bits", RstHeader(4, 1, 16, 3, RstEncodeType::kRaw, RstColorType::lab()),
       RST_STATUS_BAD_LINK},
      {"coded", RstHeader(4, 1, 8, 3, RstEncodeType::kJPEG, RstColorType::lab()),
       RST_STATUS_BAD_LINK},
      {"colour-mapped", mapped, RST_STATUS_BAD_LINK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestLog log;
    RstTestReportScope reports;
    RstRead* source = RstTestSource::create(c.header, &log);
    EXPECT_EQ(RstConvertLabToiLab::create(source), nullptr);
    EXPECT_TRUE(reports.has_error(c.code, "RstConvertLabToiLab::create()"));
    // The source is still alive after the refusal, and the test ends it itself.
    EXPECT_TRUE(log.deleted().empty());
    source->end();
  }
  // A null input has no header to put in the table. It is an argument error, unlike the unsuitable
  // headers above.
  RstTestReportScope reports;
  EXPECT_EQ(RstConvertLabToiLab::create(nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstConvertLabToiLab::create()"));
}

}  // namespace
