// The text-stroke extractors on pages whose truth is known: PostScript text
// rendered by Ghostscript as a colour page (ppmraw) and, alone, as the truth
// (pbmraw). Black text of 6 to 24 points on white, through the white-page
// extractor on the inverted gray page, must be found almost whole with few
// marks away from the glyphs; dark text on a light colour box and light
// text on a dark colour box must both be found by the coloured-background
// extractor, within the bounds of their glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ToolRun.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/segment/RstQuabeCore.h"
#include "raster/segment/RstQuabeForKORIB.h"
#include "raster/segment/testing/RstQuabeTesting.h"

namespace {

// pixels[y][x], 1 where set.
using Bits = std::vector<std::vector<uint8_t>>;

// Black Helvetica of 6 to 24 points on a small white page.
constexpr const char* kTextPage = R"(%!PS
<< /PageSize [110 100] >> setpagedevice
/Helvetica findfont 6 scalefont setfont 6 88 moveto (Stroke mask 6 pt) show
/Helvetica findfont 9 scalefont setfont 6 76 moveto (Text 9 pt) show
/Times-Roman findfont 12 scalefont setfont 6 60 moveto (Glyphs 12) show
/Helvetica-Bold findfont 18 scalefont setfont 6 38 moveto (Ink 18) show
/Helvetica findfont 24 scalefont setfont 6 10 moveto (Wg 24) show
showpage
)";

// A light box with dark text and a dark box with light text; `boxes` false
// leaves the boxes out and draws both texts in black, as the truth.
std::string colour_page(bool boxes) {
  std::string ps = "%!PS\n<< /PageSize [150 80] >> setpagedevice\n";
  if (boxes) {
    ps += "1 0.9 0.6 setrgbcolor 4 42 142 34 rectfill\n";
    ps += "0.35 0.05 0.15 setrgbcolor 4 4 142 34 rectfill\n";
  }
  ps += "/Helvetica-Bold findfont 16 scalefont setfont\n";
  ps += boxes ? "0.05 0.05 0.4 setrgbcolor\n" : "0 setgray\n";
  ps += "14 52 moveto (Dark text) show\n";
  ps += boxes ? "1 1 0.85 setrgbcolor\n" : "0 setgray\n";
  ps += "14 14 moveto (Light text) show\nshowpage\n";
  return ps;
}

std::optional<RstTestPnm> render(const TempDir& dir, const std::string& ps,
                                 const std::string& device, int dpi, const std::string& name) {
  const std::string in = (dir.path() / (name + ".ps")).string();
  const std::string out = (dir.path() / (name + ".pnm")).string();
  std::ofstream(in) << ps;
  const ToolRun gs = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=" + device + " -r" +
                             std::to_string(dpi) + " -sOutputFile='" + out + "' '" + in + "'",
                         dir.path());
  EXPECT_EQ(gs.exit_code, 0) << gs.err;
  if (gs.exit_code != 0) return std::nullopt;
  std::string error;
  std::optional<RstTestPnm> image = RstTestPnm::load(out, &error);
  EXPECT_TRUE(image) << error;
  return image;
}

Bits glyphs_of(const RstTestPnm& pbm) {
  Bits b(pbm.height, std::vector<uint8_t>(pbm.width));
  for (uint32_t y = 0; y < pbm.height; ++y)
    for (uint32_t x = 0; x < pbm.width; ++x) b[y][x] = static_cast<uint8_t>(pbm.sample(x, y));
  return b;
}

// The inverted gray page of an RGB page: 255 - the mean of the channels.
RstTestSource* inverted_gray(const RstTestPnm& ppm) {
  RstTestSource::Config config;
  config.header = RstHeader(ppm.width, ppm.height, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  for (uint32_t y = 0; y < ppm.height; ++y) {
    std::vector<uint8_t> line(ppm.width);
    for (uint32_t x = 0; x < ppm.width; ++x) {
      const uint32_t sum =
          ppm.sample(3 * x, y) + ppm.sample(3 * x + 1, y) + ppm.sample(3 * x + 2, y);
      line[x] = static_cast<uint8_t>(255 - sum / 3);
    }
    config.lines.push_back(std::move(line));
  }
  return RstTestSource::create(std::move(config));
}

// Appends the lines of a strip mask (raw 1-bit, or run-length lines).
void append_mask(RstRead* strip, Bits& out) {
  const RstHeader h(*strip);
  for (const auto& line : rst_test_read_all(strip)) {
    std::vector<uint8_t> row(h.width);
    if (h.encode_type == RstEncodeType::kRunLength) {
      std::vector<int32_t> runs(line.size() / 4);
      std::memcpy(runs.data(), line.data(), runs.size() * 4);
      for (size_t i = 0; i + 1 < runs.size() && runs[i] >= 0; i += 2)
        for (int32_t x = runs[i]; x <= runs[i + 1]; ++x) row[static_cast<uint32_t>(x)] = 1;
    } else {
      for (uint32_t x = 0; x < h.width; ++x) row[x] = (line[x / 8] >> (7 - x % 8)) & 1;
    }
    out.push_back(std::move(row));
  }
}

// Set where some glyph pixel lies within `d` pixels (a square of 2d + 1).
Bits near(const Bits& glyphs, int d) {
  const int h = static_cast<int>(glyphs.size()), w = static_cast<int>(glyphs[0].size());
  Bits out(glyphs.size(), std::vector<uint8_t>(glyphs[0].size()));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (glyphs[y][x])
        for (int j = std::max(0, y - d); j <= std::min(h - 1, y + d); ++j)
          for (int i = std::max(0, x - d); i <= std::min(w - 1, x + d); ++i) out[j][i] = 1;
  return out;
}

class SegmentStrokeInterop : public testing::TestWithParam<int> {};

TEST_P(SegmentStrokeInterop, BlackTextOnWhiteIsFoundWithFewMarksAway) {
  const int dpi = GetParam();
  TempDir dir;
  const std::optional<RstTestPnm> page = render(dir, kTextPage, "ppmraw", dpi, "page");
  const std::optional<RstTestPnm> truth = render(dir, kTextPage, "pbmraw", dpi, "truth");
  ASSERT_TRUE(page && truth);
  ASSERT_EQ(page->width, truth->width);
  ASSERT_EQ(page->height, truth->height);
  const Bits glyphs = glyphs_of(*truth);

  RstTestReportScope reports;
  // Strips of a quarter page, as the segmentation cuts them.
  std::vector<RstRead*> strips =
      RstQuabeForKORIB::create(inverted_gray(*page), page->height / 4, false);
  ASSERT_EQ(strips.size(), 4u + (page->height % (page->height / 4) != 0 ? 1 : 0));
  Bits mask;
  for (RstRead* s : strips) append_mask(s, mask);
  for (RstRead* s : strips) s->end();
  ASSERT_EQ(mask.size(), glyphs.size());
  EXPECT_EQ(reports.last_error(), 1);

  const Bits close = near(glyphs, 2);
  uint64_t glyph = 0, found = 0, far = 0, stray = 0;
  for (size_t y = 0; y < glyphs.size(); ++y) {
    for (size_t x = 0; x < glyphs[y].size(); ++x) {
      if (glyphs[y][x]) {
        ++glyph;
        found += mask[y][x];
      }
      if (!close[y][x]) {
        ++far;
        stray += mask[y][x];
      }
    }
  }
  ASSERT_GT(glyph, 1000u);
  EXPECT_GE(found * 100, glyph * 95) << found << " of " << glyph << " glyph pixels";
  EXPECT_LT(stray * 100, far * 2) << stray << " of " << far << " pixels away from glyphs";
}

struct Bounds {
  uint32_t x0 = UINT32_MAX, y0 = UINT32_MAX, x1 = 0, y1 = 0;
  void add(uint32_t x, uint32_t y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
};

TEST_P(SegmentStrokeInterop, TextOnLightAndDarkColourBoxesIsFound) {
  const int dpi = GetParam();
  TempDir dir;
  const std::optional<RstTestPnm> page = render(dir, colour_page(true), "ppmraw", dpi, "page");
  const std::optional<RstTestPnm> truth = render(dir, colour_page(false), "pbmraw", dpi, "truth");
  ASSERT_TRUE(page && truth);
  const Bits glyphs = glyphs_of(*truth);

  const RstQuabeParam p = rst_quabe_param_for(static_cast<uint32_t>(dpi));
  RstTestReportScope reports;
  std::vector<RstRead*> strips = RstQuabeCore::create(page->source(), &p, 0);
  ASSERT_EQ(strips.size(), 1u);
  Bits mask;
  append_mask(strips[0], mask);
  strips[0]->end();
  ASSERT_EQ(mask.size(), glyphs.size());
  EXPECT_EQ(reports.last_error(), 1);

  // The upper box (dark text) and the lower box (light text), in rows.
  const uint32_t h = page->height;
  const uint32_t middle = h / 2;
  for (bool upper : {true, false}) {
    SCOPED_TRACE(upper ? "dark text on a light box" : "light text on a dark box");
    Bounds want, got;
    uint64_t glyph = 0, found = 0;
    for (uint32_t y = upper ? 0 : middle; y < (upper ? middle : h); ++y) {
      for (uint32_t x = 0; x < page->width; ++x) {
        if (glyphs[y][x]) {
          want.add(x, y);
          ++glyph;
          found += mask[y][x];
        }
        if (mask[y][x]) got.add(x, y);
      }
    }
    ASSERT_GT(glyph, 500u);
    EXPECT_GE(found * 100, glyph * 90) << found << " of " << glyph;
    const auto close = [](uint32_t a, uint32_t b) { return a + 2 >= b && b + 2 >= a; };
    EXPECT_TRUE(close(got.x0, want.x0) && close(got.x1, want.x1) && close(got.y0, want.y0) &&
                close(got.y1, want.y1))
        << "mask " << got.x0 << "," << got.y0 << " - " << got.x1 << "," << got.y1 << ", glyphs "
        << want.x0 << "," << want.y0 << " - " << want.x1 << "," << want.y1;
  }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, SegmentStrokeInterop, testing::Values(300, 400));

}  // namespace
