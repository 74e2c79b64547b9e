// The page segmentation: the strips it cuts (counted and measured on the
// graph it builds), its refusals, and the text mask of two pages whose
// truth is known: the seeded synthetic page of the test kit (strokes on
// white, on light boxes and on dark fills, a photo block, rules) and a
// Ghostscript-rendered colour page of PostScript text.
#include "raster/segment/RstKORIB.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "raster/core/RstColorType.h"
#include "raster/core/RstColormap.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/segment/RstMRCParam.h"
#include "raster/segment/testing/RstKORIBTesting.h"

namespace {

using rst_korib_testing::Image;
using rst_korib_testing::Truth;

// An ordinary L*a*b* page, not yet inverted: white is L 255 here, where the scenes of the strip
// tests use L' 0.
RstTestSource* white_page(uint32_t w, uint32_t h, RstTestLog* log = nullptr) {
  RstTestSource::Config config;
  config.header = RstHeader(w, h, 8, 3, RstEncodeType::kRaw, RstColorType::lab());
  std::vector<uint8_t> line(uint64_t{w} * 3);
  for (uint32_t x = 0; x < w; ++x) {
    line[3 * x] = 255;
    line[3 * x + 1] = line[3 * x + 2] = 128;
  }
  config.lines.assign(h, line);
  config.log = log;
  config.name = "page";
  return RstTestSource::create(std::move(config));
}

// Sets only the strip height; the other settings keep the defaults of the record.
RstMRCParamWhiteBG white_param(uint32_t strip_height) {
  RstMRCParamWhiteBG p;
  p.strip_height = strip_height;
  return p;
}

RstMRCParamColorBG colour_param(uint32_t strip_height, uint32_t overlap, uint32_t dpi) {
  RstMRCParamColorBG p;
  p.strip_height = strip_height;
  p.overlap = overlap;
  p.dpi = dpi;
  return p;
}

// The strip masks under the merge of a page mask, top first: the second
// inputs of the chain of pixel operations; a mask that is no such chain is
// the one strip itself.
std::vector<uint32_t> strip_heights(RstRead* mask) {
  // Walks down from the last strip. Each merge node has the strip as input 1 and everything merged
  // before it as input 0, so heights are inserted at the front: 20, then 40, then 40 becomes {40,
  // 40, 20}. The node at the bottom of the chain is not counted.
  std::vector<uint32_t> heights;
  RstRoot* node = mask;
  while (node->inputs().size() == 2) {
    heights.insert(heights.begin(), RstHeader(*node->input(1)).height);
    node = node->input(0);
  }
  // Without a merge the mask itself is the strip, and its own height is the answer.
  if (heights.empty()) heights.push_back(RstHeader(*mask).height);
  return heights;
}

TEST(RstKORIB, StripGeometry) {
  struct Case {
    std::string name;
    bool colour;
    uint32_t height, strip, overlap, dpi;
    std::vector<uint32_t> strips;
    bool merged;
  };
  // Coloured strips advance by the strip height less the overlap. With 40 and 10 they start at 0,
  // 30 and 60; a page of 101 rows needs a fourth at 90 with 11 rows, one of 95 cuts the third to
  // 35. An overlap of 75 at 300 dpi is scaled to 75 x 300 / 400 = 56, so the step is 144 and the
  // third strip has 400 - 288 = 112 rows. An overlap of 74 is used as given: step 126 and 400 -
  // 252 = 148 rows.
  const Case cases[] = {
      {"white, H 100, S 40", false, 100, 40, 0, 0, {40, 40, 20}, true},
      // One stripe pasted over the whole empty page: the paste gives the
      // strip itself.
      {"white, strip height 0: one strip", false, 100, 0, 0, 0, {100}, false},
      {"white, strip height above H: one strip", false, 100, 101, 0, 0, {100}, false},
      {"coloured, H 100, S 40, O 10", true, 100, 40, 10, 400, {40, 40, 40}, true},
      {"coloured, H 101, S 40, O 10", true, 101, 40, 10, 400, {40, 40, 40, 11}, true},
      {"coloured, H 95, S 40, O 10", true, 95, 40, 10, 400, {40, 40, 35}, true},
      {"coloured, S = H, O below S / 2: one strip, no merge",
       true,
       100,
       100,
       49,
       400,
       {100},
       false},
      {"coloured, S = H, O = S / 2: two strips", true, 100, 100, 50, 400, {100, 50}, true},
      {"coloured, overlap 75 at 300 dpi becomes 56",
       true,
       400,
       200,
       75,
       300,
       {200, 200, 112},
       true},
      {"coloured, overlap 75 at 400 dpi stays", true, 400, 200, 75, 400, {200, 200, 150}, true},
      {"coloured, overlap 74 at 300 dpi stays", true, 400, 200, 74, 300, {200, 200, 148}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both records are filled for each case and the pointer chooses one, so overlap and dpi have
    // no effect on the white cases. The records must outlive the call, as only their address is
    // passed.
    const RstMRCParamWhiteBG white = white_param(c.strip);
    const RstMRCParamColorBG colour = colour_param(c.strip, c.overlap, c.dpi);
    const RstMRCParam* param = c.colour ? static_cast<const RstMRCParam*>(&colour) : &white;
    RstTestReportScope reports;
    RstTestLog log;
    RstRead* mask = RstKORIB::create(white_page(24, c.height, &log), param, false);
    ASSERT_TRUE(mask);
    // Taken from the graph before a line is read; the shape of the graph is fixed once create()
    // returns.
    EXPECT_EQ(strip_heights(mask), c.strips);
    EXPECT_EQ(mask->inputs().size() == 2, c.merged);
    const RstHeader h(*mask);
    EXPECT_EQ(h.width, 24u);
    EXPECT_EQ(h.height, c.height);
    EXPECT_EQ(h.bits_per_sample, 1u);
    EXPECT_EQ(h.samples_per_pixel, 1u);
    EXPECT_EQ(h.color_type, RstColorType::gray_reverse());
    // A white page holds no text.
    const auto lines = rst_test_read_all(mask);
    EXPECT_EQ(lines.size(), c.height);
    // 24 pixels at 1 bit are 3 bytes, and a clear bit means no text.
    for (const auto& line : lines) EXPECT_EQ(line, std::vector<uint8_t>(3, 0));
    EXPECT_EQ(reports.last_error(), 1);
    mask->end();
    // The page feeds several strips, yet it must be deleted exactly once, and only the end of the
    // mask may lead to that.
    EXPECT_EQ(log.deleted(), std::vector<std::string>{"page"});
  }
}

TEST(RstKORIB, RefusalsLeaveThePageWithTheCaller) {
  struct Case {
    std::string name;
    RstHeader header;
    bool colour;
    bool null_param;
    uint32_t strip, overlap, dpi;
    int code;
  };
  // A header that the segmentation accepts; the variants below change one property each.
  const RstHeader lab(24, 100, 8, 3, RstEncodeType::kRaw, RstColorType::lab());
  RstHeader mapped = lab;
  mapped.colormap = CountedPointer<RstColormap>(new RstColormap(8, 3, 2));
  RstHeader coded = lab;
  coded.encode_type = RstEncodeType::kJPEG;
  RstHeader empty = lab;
  empty.height = 0;
  RstHeader narrow = lab;
  narrow.width = 0;
  // An overlap as large as the strip leaves a step of 40 - 40 = 0, and the strips would not
  // advance. With strip height 0 an overlap of 100 meets a page of 100 rows, which leaves no step
  // either. Arguments of this kind give one code, unsuitable page headers another.
  const Case cases[] = {
      {"null param", lab, false, true, 40, 0, 0, RST_STATUS_BAD_ARGUMENT},
      {"overlap equal to the strip height", lab, true, false, 40, 40, 400, RST_STATUS_BAD_ARGUMENT},
      {"overlap above the page height", lab, true, false, 0, 100, 400, RST_STATUS_BAD_ARGUMENT},
      {"dpi 7", lab, true, false, 40, 10, 7, RST_STATUS_BAD_ARGUMENT},
      {"dpi 0", lab, true, false, 40, 10, 0, RST_STATUS_BAD_ARGUMENT},
      {"rgb page", RstHeader(24, 100, 8, 3, RstEncodeType::kRaw, RstColorType::rgb()), false, false,
       40, 0, 0, RST_STATUS_BAD_LINK},
      {"gray page", RstHeader(24, 100, 8, 1, RstEncodeType::kRaw, RstColorType::gray()), false,
       false, 40, 0, 0, RST_STATUS_BAD_LINK},
      {"colour-mapped page", mapped, false, false, 40, 0, 0, RST_STATUS_BAD_LINK},
      {"coded page", coded, true, false, 40, 10, 300, RST_STATUS_BAD_LINK},
      {"page of height 0, white", empty, false, false, 0, 0, 0, RST_STATUS_BAD_LINK},
      {"page of height 0, coloured", empty, true, false, 0, 0, 300, RST_STATUS_BAD_LINK},
      {"page of width 0", narrow, false, false, 0, 0, 0, RST_STATUS_BAD_LINK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RstMRCParamWhiteBG white = white_param(c.strip);
    const RstMRCParamColorBG colour = colour_param(c.strip, c.overlap, c.dpi);
    // The cast gives both branches the common base type, which the conditional operator cannot
    // find from two different derived pointers.
    const RstMRCParam* param = c.null_param ? nullptr
                               : c.colour   ? static_cast<const RstMRCParam*>(&colour)
                                            : &white;
    RstTestLog log;
    RstRead* page = RstTestSource::create(c.header, &log, "page");
    ASSERT_TRUE(page);
    RstTestReportScope reports;
    EXPECT_EQ(RstKORIB::create(page, param, false), nullptr);
    EXPECT_TRUE(reports.has_error(c.code, "RstKORIB::create()"));
    EXPECT_TRUE(log.deleted().empty());
    // Besides being alive, the page must have no consumer left attached: stages that were built
    // before a refusal have to be taken off it again.
    EXPECT_TRUE(page->outputs().empty());
    page->end();
    EXPECT_EQ(log.deleted(), std::vector<std::string>{"page"});
  }
  RstTestReportScope reports;
  const RstMRCParamWhiteBG white = white_param(0);
  EXPECT_EQ(RstKORIB::create(nullptr, &white, false), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstKORIB::create()"));
}

TEST(RstKORIB, StrokeRecordFollowsTheResolution) {
  struct Case {
    uint32_t dpi, window, min_size;
  };
  // The window follows 151 x dpi / 400 with the fraction dropped: 113.25 gives 113 and 226.5 gives
  // 226. The least size is rounded to the nearest instead: 2.25 gives 2 and 4.5 gives 5.
  for (const Case& c : {Case{400, 151, 3}, Case{300, 113, 2}, Case{600, 226, 5}}) {
    SCOPED_TRACE(c.dpi);
    const RstQuabeParam p = RstKORIB::quabe_param(512, 75, c.dpi);
    EXPECT_EQ(p.window, c.window);
    EXPECT_EQ(p.min_size, c.min_size);
    EXPECT_EQ(p.strip_height, 512u);
    // The record carries the overlap as it was passed, also at 300 dpi, where the strips
    // themselves are cut with 56.
    EXPECT_EQ(p.overlap, 75u);
    EXPECT_EQ(p.merge_mode, 2u);
  }
}

// The mask read whole, one byte a pixel.
Truth read_mask(RstRead* mask) {
  // The header is copied first to size the result. Missing lines fail the test and leave their
  // rows clear, so the caller still gets a mask of the full size to compare.
  const RstHeader h(*mask);
  Truth t(h.width, h.height);
  const auto lines = rst_test_read_all(mask);
  EXPECT_EQ(lines.size(), h.height);
  for (uint32_t y = 0; y < lines.size() && y < h.height; ++y)
    for (uint32_t x = 0; x < h.width; ++x)
      if ((lines[y][x / 8] >> (7 - x % 8)) & 1) t.set(x, y);
  return t;
}

// The page's mask from the page segmentation, on a white background in
// strips of `white_strip` rows or on a coloured one in strips of
// `colour_strip` rows overlapping by 75; nothing when it refuses the page.
std::optional<Truth> korib_mask(const Image& lab, bool colour, uint32_t white_strip,
                                uint32_t colour_strip, uint32_t dpi) {
  // The overlap is fixed at 75, the value that is scaled with the resolution, so runs at 300 dpi
  // work with 56 rows.
  const RstMRCParamWhiteBG white = white_param(white_strip);
  const RstMRCParamColorBG coloured = colour_param(colour_strip, 75, dpi);
  const RstMRCParam* param = colour ? static_cast<const RstMRCParam*>(&coloured) : &white;
  RstTestReportScope reports;
  std::unique_ptr<RstRead, RstEnd> mask(
      RstKORIB::create(rst_korib_testing::lab_source(lab), param, false));
  // An empty result lets the caller stop with an assertion of its own, since a helper that returns
  // a value cannot use the fatal ones.
  if (!mask) return std::nullopt;
  Truth got = read_mask(mask.get());
  // Looked at after the mask has been read, so an error during reading counts too.
  EXPECT_EQ(reports.last_error(), 1);
  return got;
}

// Per cent of the truth's pixels set in the mask.
double covered(const Truth& truth, const Truth& mask) {
  // Both masks must have one size, as the index runs over the truth. An empty truth gives 0, which
  // fails a lower bound but would pass an upper one; the count checks in the tests guard against
  // that.
  uint64_t all = 0, set = 0;
  for (size_t i = 0; i < truth.bits.size(); ++i) {
    all += truth.bits[i];
    set += truth.bits[i] & mask.bits[i];
  }
  return all ? 100.0 * static_cast<double>(set) / static_cast<double>(all) : 0.0;
}

class RstKORIBPage : public testing::TestWithParam<std::tuple<uint32_t, bool>> {};

// The page has the same pixels at both resolutions; only the sizes that the segmentation derives
// from the dpi change.
TEST_P(RstKORIBPage, SyntheticPageMask) {
  const auto [dpi, colour] = GetParam();
  const rst_korib_testing::SyntheticPage page =
      rst_korib_testing::synthetic_page(1000, 1100, 12345);
  // The page is generated, so its parts are counted first: a percentage over a handful of pixels
  // would prove little.
  ASSERT_GT(page.dark_on_white.count(), 10000u);
  ASSERT_GT(page.dark_on_light.count(), 2000u);
  ASSERT_GT(page.light_on_dark.count(), 2000u);
  ASSERT_GT(page.photo.count(), 50000u);
  ASSERT_GT(page.rules.count(), 1000u);
  // Both strip heights cut the 1100 rows more than once. White strips start at each multiple of
  // 256; coloured ones advance by 512 - 75 = 437 rows at 400 dpi and by 512 - 56 = 456 at 300.
  // Text at the seams has to survive.
  const std::optional<Truth> mask = korib_mask(page.lab, colour, 256, 512, dpi);
  ASSERT_TRUE(mask);
  const Truth& got = *mask;
  EXPECT_GE(covered(page.dark_on_white, got), 95.0);
  EXPECT_GE(covered(page.dark_on_light, got), 95.0);
  // Light text on dark fills is asked for only on a coloured background; in the white run nothing
  // is checked for it.
  if (colour) {
    EXPECT_GE(covered(page.light_on_dark, got), 95.0);
  }
  // The photo is the opposite test: almost none of its pixels may count as strokes.
  EXPECT_LT(covered(page.photo, got), 2.0);
  EXPECT_GE(covered(page.rules, got), 95.0);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, RstKORIBPage,
                         testing::Combine(testing::Values(300u, 400u), testing::Bool()),
                         [](const auto& info) {
                           // Gives names such as 300dpi_coloured, four in all. They hold only
                           // letters, digits and underscores, as the test framework requires.
                           return std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "dpi_coloured" : "dpi_white");
                         });

// PostScript text on white, dark text on a light box and light text on a
// dark box; `truth` draws only the text, in black, for the pbm truth.
std::string text_page(bool truth) {
  std::string ps = "%!PS\n<< /PageSize [200 150] >> setpagedevice\n";
  // The boxes are left out of the truth, where they would come out as black pixels beside the
  // glyphs.
  if (!truth) {
    ps += "1 0.92 0.7 setrgbcolor 4 44 192 34 rectfill\n";
    ps += "0.3 0.05 0.2 setrgbcolor 4 4 192 34 rectfill\n";
  }
  ps += "0 setgray\n";
  ps += "/Helvetica findfont 7 scalefont setfont 8 136 moveto (Small text 7 pt on white) show\n";
  ps += "/Times-Roman findfont 11 scalefont setfont 8 120 moveto (Serif text 11 pt) show\n";
  ps += "/Helvetica-Bold findfont 16 scalefont setfont 8 98 moveto (Bold 16 pt) show\n";
  ps += "/Helvetica-Bold findfont 14 scalefont setfont\n";
  // Only the colour differs between the two versions. Fonts, sizes and positions are shared, so
  // the glyphs of the truth fall on the same pixels as those on the page.
  ps += truth ? "0 setgray\n" : "0.05 0.05 0.35 setrgbcolor\n";
  ps += "12 54 moveto (Dark on light) show\n";
  ps += truth ? "0 setgray\n" : "1 1 0.9 setrgbcolor\n";
  ps += "12 14 moveto (Light on dark) show\nshowpage\n";
  return ps;
}

// Writes the PostScript to a file, has Ghostscript draw it with the given device and loads the
// result. A failing command is reported with its text, and a file that cannot be loaded gives an
// empty result for the caller to assert on.
std::optional<RstTestPnm> render(const RstTestTempDir& dir, const std::string& ps,
                                 const std::string& device, int dpi, const std::string& name) {
  const std::string in = dir.path(name + ".ps"), out = dir.path(name + ".pnm");
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before Ghostscript opens it.
  std::ofstream(in) << ps;
  const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=" + device + " -r" +
                              std::to_string(dpi) + " -sOutputFile='" + out + "' '" + in + "'";
  const int status = system(command.c_str());
  // The status of system() is a wait status: the exit code counts only if the process ended
  // normally.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  std::string error;
  std::optional<RstTestPnm> image = RstTestPnm::load(out, &error);
  EXPECT_TRUE(image) << error;
  return image;
}

// sRGB (D65) to 8-bit CIE L*a*b*: L x 255 / 100, a and b offset by 128.
Image lab_of(const RstTestPnm& ppm) {
  Image lab = Image::blank(ppm.width, ppm.height, 3);
  const auto linear = [](uint32_t v) {
    const double c = v / 255.0;
    // Undoes the sRGB transfer curve, which is linear near black and a power above it; the
    // matrices below need linear light.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const auto f = [](double t) {
    // The cube root is replaced by a straight line for small values. 216 / 24389 is about 0.0089,
    // where both pieces meet.
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
  };
  const auto byte = [](double v) {
    // Clamped before rounding, since a value outside 0 to 255 would wrap when cut to a byte.
    return static_cast<uint8_t>(std::lround(std::min(255.0, std::max(0.0, v))));
  };
  for (uint32_t y = 0; y < ppm.height; ++y) {
    for (uint32_t x = 0; x < ppm.width; ++x) {
      const double r = linear(ppm.sample(3 * x, y)), g = linear(ppm.sample(3 * x + 1, y)),
                   b = linear(ppm.sample(3 * x + 2, y));
      // The X and Z sums are divided by the white point and Y already has white at 1. White
      // therefore gives f = 1 for all three up to rounding, and the pixel becomes 255, 128, 128,
      // as in white_page().
      const double fx = f((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047);
      const double fy = f(0.2126 * r + 0.7152 * g + 0.0722 * b);
      const double fz = f((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
      uint8_t* p = lab.at(x, y);
      p[0] = byte((116.0 * fy - 16.0) * 255.0 / 100.0);
      p[1] = byte(500.0 * (fx - fy) + 128.0);
      p[2] = byte(200.0 * (fy - fz) + 128.0);
    }
  }
  return lab;
}

class RstKORIBRendered : public testing::TestWithParam<bool> {};

TEST_P(RstKORIBRendered, GhostscriptTextIsInTheMask) {
  const bool colour = GetParam();
  constexpr int kDpi = 300;
  RstTestTempDir dir;
  // The same text is drawn twice: in colour as the page to segment, and in black alone as the
  // truth.
  const std::optional<RstTestPnm> ppm = render(dir, text_page(false), "ppmraw", kDpi, "page");
  const std::optional<RstTestPnm> pbm = render(dir, text_page(true), "pbmraw", kDpi, "truth");
  ASSERT_TRUE(ppm && pbm);
  // The two images are compared pixel by pixel, so a difference in size would make the rest
  // meaningless.
  ASSERT_EQ(ppm->width, pbm->width);
  ASSERT_EQ(ppm->height, pbm->height);
  Truth glyphs(pbm->width, pbm->height);
  for (uint32_t y = 0; y < pbm->height; ++y)
    for (uint32_t x = 0; x < pbm->width; ++x)
      if (pbm->sample(x, y)) glyphs.set(x, y);

  // At 300 dpi the page has 150 x 300 / 72 = 625 rows, so strips of 200, or of 300 with overlap,
  // put seams through it.
  const std::optional<Truth> mask = korib_mask(lab_of(*ppm), colour, 200, 300, kDpi);
  ASSERT_TRUE(mask);
  const Truth& got = *mask;

  // The text on white, on the light box and on the dark box, each in its
  // band of rows (PostScript y up: the boxes span 4 .. 38 and 44 .. 78).
  const auto rows = [&](double top_pt, double bottom_pt) {
    // Turns points measured from the bottom into rows counted from the top. For 150 and 80 pt this
    // gives 625 - 625 = 0 and 625 - 333.3, cut to 291; the second row is the first one outside the
    // band.
    return std::pair<uint32_t, uint32_t>(
        static_cast<uint32_t>(pbm->height - top_pt * kDpi / 72.0),
        static_cast<uint32_t>(pbm->height - bottom_pt * kDpi / 72.0));
  };
  // The boxes span 4 .. 196 pt across; inside them, 2 pt in from their
  // edges (the white page margin beside a dark box is light against it, a
  // light stroke to the coloured extractor).
  const auto column = [&](double pt) { return static_cast<uint32_t>(pt * kDpi / 72.0); };
  struct Band {
    std::string name;
    std::pair<uint32_t, uint32_t> rows;
    std::pair<uint32_t, uint32_t> columns;
    bool wanted;
  };
  // Each band stops 2 pt inside its box, so the box edges are in no band. Light text on the dark
  // box is judged in the coloured run only.
  const Band bands[] = {{"on white", rows(150, 80), {0, glyphs.width}, true},
                        {"dark on light", rows(76, 46), {column(6), column(194)}, true},
                        {"light on dark", rows(36, 6), {column(6), column(194)}, colour}};
  for (const Band& b : bands) {
    if (!b.wanted) continue;
    SCOPED_TRACE(b.name);
    Truth in_band(glyphs.width, glyphs.height);
    // `clear` counts the pixels far from text and `stray` those of them that the mask sets, so the
    // second check measures false strokes against the background and not against the text.
    uint64_t stray = 0, clear = 0;
    for (uint32_t y = b.rows.first; y < b.rows.second; ++y) {
      for (uint32_t x = b.columns.first; x < b.columns.second; ++x) {
        if (glyphs.at(x, y)) in_band.set(x, y);
        // Pixels 3 or more away from every glyph pixel.
        bool near = false;
        // Looks at the 5 x 5 pixels around the point and stops at the first glyph pixel. The rim
        // of two pixels is left out of the count, which leaves room for smoothed edges and for the
        // dilation on white.
        for (int dy = -2; dy <= 2 && !near; ++dy)
          for (int dx = -2; dx <= 2 && !near; ++dx) {
            // Signed 64-bit positions, because x - 2 at the left edge would wrap in unsigned
            // arithmetic. The search uses the whole glyph image, so text just outside the band
            // also counts as near.
            const int64_t nx = int64_t{x} + dx, ny = int64_t{y} + dy;
            near = nx >= 0 && ny >= 0 && nx < glyphs.width && ny < glyphs.height &&
                   glyphs.at(static_cast<uint32_t>(nx), static_cast<uint32_t>(ny));
          }
        if (!near) {
          ++clear;
          stray += got.at(x, y);
        }
      }
    }
    // Makes sure the band really holds text before its share is judged.
    ASSERT_GT(in_band.count(), 1000u);
    EXPECT_GE(covered(in_band, got), 90.0);
    EXPECT_LT(100.0 * static_cast<double>(stray) / static_cast<double>(clear), 2.0);
  }
}

// A photo-like image of 20 x 20 cells of dark colours of about one
// lightness and far apart in hue (seeded), with black and light gray text
// over it (pure white text would be holes in the dark region, not part of
// it), under a line of black text on white; `truth` draws only that line.
std::string picture_page(bool truth) {
  std::string ps = "%!PS\n<< /PageSize [200 140] >> setpagedevice\n";
  ps += "/Helvetica-Bold findfont 12 scalefont setfont 0 setgray\n";
  ps += "10 122 moveto (Caption on white) show\n";
  // The truth ends after the caption, so the picture and the words over it count as pixels that
  // should not be in the mask.
  if (truth) return ps + "showpage\n";
  // The seed is set in the PostScript itself, so the cells get the same colours in each run of one
  // interpreter.
  ps += "/palette [ <991a1a> <1a661a> <2626b3> <731a73> ] def 7 srand\n";
  ps += "/row 60 string def\n";
  ps += "gsave 50 10 translate 100 100 scale\n";
  ps +=
      "20 20 8 [20 0 0 -20 0 20] { 0 1 19 { row exch 3 mul palette rand 4 mod get putinterval } "
      "for row } false 3 colorimage grestore\n";
  ps += "/Helvetica-Bold findfont 11 scalefont setfont\n";
  ps += "0 setgray 56 80 moveto (Dark words) show\n";
  ps += "0.8 setgray 56 40 moveto (Light words) show\nshowpage\n";
  return ps;
}

TEST_P(RstKORIBRendered, GhostscriptPictureLosesItsStrokes) {
  const bool colour = GetParam();
  constexpr int kDpi = 300;
  RstTestTempDir dir;
  const std::optional<RstTestPnm> ppm = render(dir, picture_page(false), "ppmraw", kDpi, "page");
  const std::optional<RstTestPnm> pbm = render(dir, picture_page(true), "pbmraw", kDpi, "truth");
  ASSERT_TRUE(ppm && pbm);
  // The picture covers about rows 125 to 541 of some 583, so strip borders pass through it in both
  // runs (at 256 and 512 on white). Its strokes have to go from each piece, not just from a
  // picture seen whole.
  const std::optional<Truth> mask = korib_mask(lab_of(*ppm), colour, 256, 512, kDpi);
  ASSERT_TRUE(mask);
  const Truth& got = *mask;

  Truth caption(pbm->width, pbm->height), picture(pbm->width, pbm->height);
  // Points to pixels, rounded down: 50 pt is 208 and 150 pt is 625. The same factor serves rows
  // and columns.
  const auto px = [&](double pt) { return static_cast<uint32_t>(pt * kDpi / 72.0); };
  for (uint32_t y = 0; y < pbm->height; ++y) {
    for (uint32_t x = 0; x < pbm->width; ++x) {
      if (pbm->sample(x, y)) caption.set(x, y);
      // The image spans 50 .. 150 pt across and 10 .. 110 pt up.
      if (x >= px(50) + 3 && x + 3 < px(150) && y >= pbm->height - px(110) + 3 &&
          y + 3 < pbm->height - px(10)) {
        // Three pixels are left off along each side, so the border between the picture and the
        // white page is not judged.
        picture.set(x, y);
      }
    }
  }
  ASSERT_GT(caption.count(), 1000u);
  // The caption has to stay while the picture empties, so a mask that is blank everywhere fails
  // here.
  EXPECT_GE(covered(caption, got), 90.0);
  // The dark and light words in the picture belong to it and must go along with the edges of its
  // cells.
  EXPECT_LT(covered(picture, got), 2.0);
}

// Each test of the suite runs once on a white and once on a coloured background, and the suffix of
// its name tells which.
INSTANTIATE_TEST_SUITE_P(Backgrounds, RstKORIBRendered, testing::Bool(),
                         [](const auto& info) { return info.param ? "coloured" : "white"; });

}  // namespace
