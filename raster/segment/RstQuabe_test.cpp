// The text-stroke extractors on small generated pages: strip counts and
// sizes, refusals that leave the input with the caller, the pre-mean at 400
// dpi, the strips of the coloured-background extractor, and the merge modes
// of one strip with empty and non-empty masks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "raster/codec/RstRLELine.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstColormap.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/segment/RstQuabeCore.h"
#include "raster/segment/RstQuabeForKORIB.h"
#include "raster/segment/testing/RstLabelTesting.h"
#include "raster/segment/testing/RstQuabeTesting.h"

namespace {

using namespace rst_label_testing;

// Merge mode 2 keeps the marked parts of both masks (see the MergeModes cases), so tests that do
// not name a mode lose neither polarity.
RstQuabeParam param_for(uint32_t dpi, uint32_t merge_mode = 2) {
  return rst_quabe_param_for(dpi, merge_mode);
}

// A gray page of `ground` with painted rectangles.
struct Paint {
  // Both corners belong to the rectangle: {10, 20, 49, 20, 0} is 40 pixels wide and one pixel
  // high.
  uint32_t x0, y0, x1, y1;
  uint8_t value;
};

// Paints are applied in list order, so a later one overwrites an earlier one. Parts outside the
// page are clipped, and a rectangle whose x1 lies below its x0 paints nothing.
std::vector<std::vector<uint8_t>> paint(uint32_t w, uint32_t h, uint8_t ground,
                                        const std::vector<Paint>& paints) {
  std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(w, ground));
  for (const Paint& p : paints)
    for (uint32_t y = p.y0; y <= p.y1 && y < h; ++y)
      for (uint32_t x = p.x0; x <= p.x1 && x < w; ++x) rows[y][x] = p.value;
  return rows;
}

// Needs at least one row, because the width is taken from rows[0]. The header has to be filled in
// before the rows are moved into the config.
RstTestSource* gray_page(std::vector<std::vector<uint8_t>> rows, RstTestLog* log = nullptr) {
  RstTestSource::Config config;
  config.header =
      RstHeader(static_cast<uint32_t>(rows[0].size()), static_cast<uint32_t>(rows.size()), 8, 1,
                RstEncodeType::kRaw, RstColorType::gray());
  config.lines = std::move(rows);
  config.log = log;
  return RstTestSource::create(std::move(config));
}

// A 1-bit raw mask of colour type gray (as the thresholds make them).
RstTestSource* gray_mask(const Bitmap& b) {
  // No log is attached, so in a test that mixes masks with a logged gray page the log speaks of
  // the page alone.
  RstTestSource::Config config;
  config.header = RstHeader(b.width, b.height, 1, 1, RstEncodeType::kRaw, RstColorType::gray());
  for (uint32_t y = 0; y < b.height; ++y) config.lines.push_back(packed_row(b, y));
  return RstTestSource::create(std::move(config));
}

// Reads the node to its end but does not end it; that stays with the caller. The leftmost pixel is
// the highest bit of a byte: x = 10 comes from byte 1, shifted down by 5.
Bitmap from_raw(RstRead* node) {
  const RstHeader h(*node);
  Bitmap b = Bitmap::blank(h.width, h.height);
  const auto lines = rst_test_read_all(node);
  // A non-fatal check, as gtest's ASSERT macros cannot be used in a function that returns a value.
  // The loop is therefore also bounded by the lines really read, and missing rows stay blank.
  EXPECT_EQ(lines.size(), h.height);
  for (uint32_t y = 0; y < lines.size() && y < h.height; ++y)
    for (uint32_t x = 0; x < h.width; ++x) b.pixels[y][x] = (lines[y][x / 8] >> (7 - x % 8)) & 1;
  return b;
}

// Turns run-length lines into pixels. A line is a list of int32_t pairs, first and last column
// inclusive, ended by a negative value: 3, 5, -1 sets the pixels 3, 4 and 5. Like from_raw(), it
// leaves the node to the caller.
Bitmap from_runs(RstRead* node) {
  const RstHeader h(*node);
  Bitmap b = Bitmap::blank(h.width, h.height);
  const auto lines = rst_test_read_all(node);
  EXPECT_EQ(lines.size(), h.height);
  for (uint32_t y = 0; y < lines.size() && y < h.height; ++y) {
    std::vector<int32_t> runs(lines[y].size() / 4);
    // Copied rather than cast, since reading the byte buffer through an int32_t pointer would
    // break the aliasing rules.
    std::memcpy(runs.data(), lines[y].data(), runs.size() * 4);
    for (size_t i = 0; i + 1 < runs.size() && runs[i] >= 0; i += 2)
      for (int32_t x = runs[i]; x <= runs[i + 1]; ++x) b.pixels[y][static_cast<uint32_t>(x)] = 1;
  }
  return b;
}

// Dark bars (value 255 on 0: high values are dark) on a page of w x h.
std::vector<std::vector<uint8_t>> inverted_bars(uint32_t w, uint32_t h) {
  // Bars are three rows high and start at rows 4, 16, 28 and so on, which leaves nine rows of
  // ground between them. A width of 12 gives columns 4 to 7; at a width of 8 or less x1 is 3,
  // below x0, and the page stays empty. The row condition leaves at least one ground row under the
  // last bar.
  std::vector<Paint> bars;
  for (uint32_t y = 4; y + 3 < h; y += 12) bars.push_back({4, y, w > 8 ? w - 5 : 3, y + 2, 255});
  return paint(w, h, 0, bars);
}

// The tests look at the deletion log only after this call: the source must then be gone exactly
// once, however many strips were read from it.
void end_all(const std::vector<RstRead*>& nodes) {
  for (RstRead* n : nodes) n->end();
}

TEST(RstQuabeForKORIB, StripCountsAndSizes) {
  struct Case {
    uint32_t height, strip_height;
    std::vector<uint32_t> strips;
  };
  // A strip height of 0, or one not below the page height, gives a single strip. Otherwise the
  // last strip takes what is left: 100 rows at 40 give 40 + 40 + 20, and 5001 at 5000 leave a
  // strip of one row.
  const Case cases[] = {
      {100, 0, {100}},         {100, 100, {100}},       {100, 101, {100}},
      {100, 40, {40, 40, 20}}, {5001, 5000, {5000, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + " rows at " + std::to_string(c.strip_height));
    RstTestReportScope reports;
    RstTestLog log;
    const uint32_t width = 12;
    std::vector<RstRead*> strips = RstQuabeForKORIB::create(
        gray_page(inverted_bars(width, c.height), &log), c.strip_height, false);
    // Fatal, because the loop below indexes the expected heights by strip number.
    ASSERT_EQ(strips.size(), c.strips.size());
    for (size_t i = 0; i < strips.size(); ++i) {
      const RstHeader h(*strips[i]);
      EXPECT_EQ(h.width, width);
      EXPECT_EQ(h.height, c.strips[i]);
      EXPECT_EQ(h.bits_per_sample, 1u);
      EXPECT_EQ(h.encode_type, RstEncodeType::kRaw);
      // Strips are read from top to bottom, each to its end before the next one is started.
      EXPECT_EQ(rst_test_read_all(strips[i]).size(), c.strips[i]);
    }
    end_all(strips);
    // 1 is the value expected when no error was reported; MergeCase uses the same number for
    // success.
    EXPECT_EQ(reports.last_error(), 1);
    EXPECT_EQ(log.deleted(), std::vector<std::string>{"source"});
  }
}

TEST(RstQuabeForKORIB, FindsBarsInBothPolarities) {
  // The contrast window counts its margins as 0: the page is large enough
  // for the window around its middle to lie inside.
  RstTestReportScope reports;
  constexpr uint32_t kSide = 200;
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "low values dark" : "high values dark");
    auto rows = inverted_bars(kSide, kSide);
    // Inverting the page turns the bars to 0 and the ground to 255. With the flag set to match,
    // the same pixels must be marked in both passes.
    if (reverse)
      for (auto& row : rows)
        for (auto& p : row) p = static_cast<uint8_t>(255 - p);
    std::vector<RstRead*> strips = RstQuabeForKORIB::create(gray_page(rows), 0, reverse);
    ASSERT_EQ(strips.size(), 1u);
    const Bitmap mask = from_raw(strips[0]);
    end_all(strips);
    // The middle of every bar near the middle of the page is marked, the
    // ground between bars is not.
    for (uint32_t y = 76; y < 124; y += 12) {
      // Bars start at 4 + 12n, so 76, 88, 100 and 112 are tested. For 76 the bar covers rows 76 to
      // 78 with its middle at 77, and row 83 is the middle of the ground from 79 to 87.
      EXPECT_TRUE(mask.pixels[y + 1][kSide / 2]) << y;
      EXPECT_FALSE(mask.pixels[y + 7][kSide / 2]) << y;
    }
  }
  EXPECT_EQ(reports.last_error(), 1);
}

TEST(RstQuabeForKORIB, RefusalsLeaveTheInputWithTheCaller) {
  struct Refusal {
    const char* name;
    RstHeader header;
    int code;
  };
  RstHeader mapped(8, 8, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  // The colour map is all that sets this header apart from a plain 8-bit gray one, so the refusal
  // can only come from it.
  mapped.colormap = CountedPointer<RstColormap>(new RstColormap(8, 3, 256));
  const Refusal refusals[] = {
      {"2 bits", RstHeader(8, 8, 2, 1, RstEncodeType::kRaw, RstColorType::gray()),
       RST_STATUS_BAD_LINK},
      {"3 samples", RstHeader(8, 8, 8, 3, RstEncodeType::kRaw, RstColorType::rgb()),
       RST_STATUS_BAD_LINK},
      {"colour map", mapped, RST_STATUS_BAD_LINK},
      {"no rows", RstHeader(8, 0, 8, 1, RstEncodeType::kRaw, RstColorType::gray()),
       RST_STATUS_BAD_LINK},
      {"no columns", RstHeader(0, 8, 8, 1, RstEncodeType::kRaw, RstColorType::gray()),
       RST_STATUS_BAD_LINK},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    RstTestReportScope reports;
    RstTestLog log;
    RstTestSource* source = RstTestSource::create(r.header, &log);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(RstQuabeForKORIB::create(source, 0, false).empty());
    EXPECT_TRUE(reports.has_error(r.code, "RstQuabeForKORIB::create()"));
    // An empty log shows that the refused create did not end the source. The test then ends it
    // itself, and the single entry afterwards shows that it was still alive until then.
    EXPECT_TRUE(log.deleted().empty());
    source->end();
    EXPECT_EQ(log.deleted(), std::vector<std::string>{"source"});
  }
  RstTestReportScope reports;
  // A null input is expected as RST_STATUS_NO_MEMORY here, whereas RstQuabeCore::create() answers
  // it with RST_STATUS_BAD_ARGUMENT.
  EXPECT_TRUE(RstQuabeForKORIB::create(nullptr, 0, false).empty());
  EXPECT_TRUE(reports.has_error(RST_STATUS_NO_MEMORY, "RstQuabeForKORIB::create()"));
}

// A page whose data ends half way (a source that says nothing of it) fails
// a stage deep in the graph, after the tees are made: the create ends
// everything it built, and the input is still the caller's.
TEST(RstQuabeExtractors, DataEndingEarlyLeavesTheInputWithTheCaller) {
  const auto short_page = [](RstTestLog* log) {
    RstTestSource::Config config;
    // The header promises 60 rows but only 30 are supplied, so the header checks pass and the
    // failure shows up only once rows are read.
    config.header = RstHeader(30, 60, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
    config.lines = inverted_bars(30, 30);
    config.log = log;
    return RstTestSource::create(std::move(config));
  };
  const RstQuabeParam p = param_for(300);
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; the
    // parameters are handed in as an argument instead.
    bool (*fails)(RstRead*, const RstQuabeParam&);
  };
  const Case cases[] = {
      {"white page extractor",
       [](RstRead* in, const RstQuabeParam&) {
         // At 20 rows a strip the data runs out after row 29, inside the second of three strips.
         return RstQuabeForKORIB::create(in, 20, false).empty();
       }},
      {"coloured page extractor, one strip",
       [](RstRead* in, const RstQuabeParam& q) { return RstQuabeCore::create(in, &q, 0).empty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstTestLog log;
    RstTestSource* source = short_page(&log);
    EXPECT_TRUE(c.fails(source, p));
    EXPECT_TRUE(log.deleted().empty());
    source->end();
    EXPECT_EQ(log.deleted(), std::vector<std::string>{"source"});
  }
}

// A dark horizontal line one pixel high on white, at row 20.
std::vector<std::vector<uint8_t>> thin_line_page() {
  return paint(60, 40, 255, {{10, 20, 49, 20, 0}});
}

// Lists each row with at least one marked pixel once, in ascending order, so the result can be
// compared directly with a list of expected rows.
std::vector<uint32_t> marked_rows(const Bitmap& b) {
  std::vector<uint32_t> rows;
  for (uint32_t y = 0; y < b.height; ++y) {
    for (uint32_t x = 0; x < b.width; ++x) {
      if (b.pixels[y][x]) {
        rows.push_back(y);
        break;
      }
    }
  }
  return rows;
}

TEST(RstQuabeCore, PreMeanFrom400Dpi) {
  // The 3 x 2 pre-mean spreads a one-pixel line over its row and the row
  // above (whose window reaches down to it).
  struct Case {
    uint32_t dpi;
    std::vector<uint32_t> rows;
  };
  // 399 and 400 pin the exact resolution at which the pre-mean sets in; 300 and 600 show that it
  // holds further away on both sides.
  const Case cases[] = {{300, {20}}, {399, {20}}, {400, {19, 20}}, {600, {19, 20}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    RstTestReportScope reports;
    RstTestLog log;
    const RstQuabeParam p = param_for(c.dpi);
    std::vector<RstRead*> strips = RstQuabeCore::create(gray_page(thin_line_page(), &log), &p, 0);
    ASSERT_EQ(strips.size(), 1u);
    const RstHeader h(*strips[0]);
    // This extractor delivers run-length lines, unlike the raw strips of RstQuabeForKORIB, hence
    // from_runs() below.
    EXPECT_EQ(h.encode_type, RstEncodeType::kRunLength);
    EXPECT_EQ(h.width, 60u);
    EXPECT_EQ(h.height, 40u);
    EXPECT_EQ(marked_rows(from_runs(strips[0])), c.rows);
    end_all(strips);
    EXPECT_EQ(reports.last_error(), 1);
    EXPECT_EQ(log.deleted(), std::vector<std::string>{"source"});
  }
}

TEST(RstQuabeCore, StripsOfTheListAndTheirCount) {
  // 100 rows in strips of 40 overlapping by 10: rows 0, 30 and 60.
  struct Case {
    // The index of the last strip wanted, not a count: 1 asks for the strips 0 and 1. 0 is special
    // and gives the whole page as one strip, whatever the strip height.
    uint32_t last_strip;
    size_t strips;  // 0: refused
  };
  // Strips start 40 - 10 = 30 rows apart. Strip 2 covers rows 60 to 99 and so ends exactly with
  // the page, which makes index 3 the first one refused.
  const Case cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_strip);
    RstTestReportScope reports;
    RstTestLog log;
    RstQuabeParam p = param_for(300);
    p.strip_height = 40;
    p.overlap = 10;
    std::vector<std::vector<uint8_t>> rows = paint(50, 100, 255, {});
    // Black lines at rows 5, 20, 35, 50, 65, 80 and 95. Rows 35 and 65 lie in an overlap and must
    // turn up in both neighbouring strips.
    for (uint32_t y = 5; y < 100; y += 15) rows[y].assign(50, 0);
    // The outer columns go back to white, so the lines run from column 1 to 48 and touch neither
    // side of the page.
    for (auto& row : rows) row[0] = row[49] = 255;
    RstTestSource* source = gray_page(rows, &log);
    std::vector<RstRead*> strips = RstQuabeCore::create(source, &p, c.last_strip);
    if (c.strips == 0) {
      // Three strips are all the page has: the input stays with the caller.
      EXPECT_TRUE(strips.empty());
      EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstQuabeCore::create()"));
      EXPECT_TRUE(log.deleted().empty());
      source->end();
      continue;
    }
    ASSERT_EQ(strips.size(), c.strips);
    for (size_t i = 0; i < strips.size(); ++i) {
      SCOPED_TRACE(i);
      const uint32_t first = c.last_strip == 0 ? 0 : static_cast<uint32_t>(i) * 30;
      const uint32_t height = c.last_strip == 0 ? 100 : 40;
      EXPECT_EQ(RstHeader(*strips[i]).height, height);
      // Every line of the page is found in its strip's rows.
      const std::vector<uint32_t> found = marked_rows(from_runs(strips[i]));
      // Expected rows are counted from the top of the strip. Strip 1 covers page rows 30 to 69, so
      // the lines at 35, 50 and 65 are wanted at 5, 20 and 35.
      std::vector<uint32_t> want;
      for (uint32_t y = 5; y < 100; y += 15)
        if (y >= first && y < first + height) want.push_back(y - first);
      EXPECT_EQ(found, want);
    }
    end_all(strips);
    EXPECT_EQ(reports.last_error(), 1);
    EXPECT_EQ(log.deleted(), std::vector<std::string>{"source"});
  }
}

TEST(RstQuabeCore, Refusals) {
  RstTestReportScope reports;
  const RstQuabeParam p = param_for(300);
  EXPECT_TRUE(RstQuabeCore::create(nullptr, &p, 0).empty());
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstQuabeCore::create()"));
  const RstHeader headers[] = {
      RstHeader(8, 8, 1, 1, RstEncodeType::kRaw, RstColorType::gray()),
      RstHeader(8, 8, 8, 1, RstEncodeType::kPackBits, RstColorType::gray()),
      RstHeader(8, 0, 8, 1, RstEncodeType::kRaw, RstColorType::gray()),
  };
  for (const RstHeader& header : headers) {
    // A scope of its own, so that the check below is about this header and not about the null
    // input reported before the loop.
    RstTestReportScope inner;
    RstTestLog log;
    RstTestSource* source = RstTestSource::create(header, &log);
    EXPECT_TRUE(RstQuabeCore::create(source, &p, 0).empty());
    EXPECT_TRUE(inner.has_error(RST_STATUS_BAD_LINK, "RstQuabeCore::create()"));
    EXPECT_TRUE(log.deleted().empty());
    source->end();
  }
}

// One strip: a dark square and a light square on mid gray, with the light
// mask marking the light square and the dark mask the dark one (each mask
// may be left empty).
constexpr uint32_t kW = 40, kH = 24;

// Marks columns x0 to x0 + 7 in rows 5 to 14. These are the corners of the squares painted in
// MergeModes, with x0 = 5 for the dark one and 25 for the light one; the two places must be
// changed together.
Bitmap square(uint32_t x0) {
  Bitmap b = Bitmap::blank(kW, kH);
  b.fill(x0, 5, x0 + 7, 14);
  return b;
}

struct MergeCase {
  const char* name;
  uint32_t mode;
  bool light, dark;  // masks non-empty
  // Expected: the squares marked (the light one at 25, the dark one at 5),
  // or a refusal.
  bool light_kept, dark_kept;
  // 1 stands for success; any other value makes the test expect a null node and this error under
  // error_text.
  int error = 1;
  const char* error_text = "";
};

TEST(RstQuabeStrip, MergeModes) {
  // Mode 0 keeps the dark mask, mode 1 the light one and mode 2 both, so a mode whose own mask is
  // empty yields an empty result even when the other mask has pixels. The bad mode 5 is refused in
  // two places: by RstRemoveBackground when both masks have pixels, by RstQuabeStrip itself when
  // one is empty.
  const MergeCase cases[] = {
      {"mode 0, both masks", 0, true, true, false, true},
      {"mode 1, both masks", 1, true, true, true, false},
      {"mode 2, both masks", 2, true, true, true, true},
      {"mode 2, dark only", 2, false, true, false, true},
      {"mode 2, light only", 2, true, false, true, false},
      {"mode 2, neither", 2, false, false, false, false},
      {"mode 1, dark only", 1, false, true, false, false},
      {"mode 0, light only", 0, true, false, false, false},
      {"mode 5, both masks", 5, true, true, false, false, RST_STATUS_BAD_ARGUMENT,
       "RstRemoveBackground::create()"},
      {"mode 5, dark only", 5, false, true, false, false, RST_STATUS_BAD_ARGUMENT,
       "RstQuabeStrip::create()"},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstTestLog log;
    const RstQuabeParam p = param_for(300, c.mode);
    RstTestSource* gray =
        gray_page(paint(kW, kH, 128, {{5, 5, 12, 14, 20}, {25, 5, 32, 14, 240}}), &log);
    RstTestSource* light = gray_mask(c.light ? square(25) : Bitmap::blank(kW, kH));
    RstTestSource* dark = gray_mask(c.dark ? square(5) : Bitmap::blank(kW, kH));
    RstRead* node = RstQuabeStrip::create(gray, light, dark, &p);
    if (c.error != 1) {
      EXPECT_EQ(node, nullptr);
      EXPECT_TRUE(reports.has_error(c.error, c.error_text));
      // Only the gray page writes to the log. All three inputs are ended here because a refused
      // create leaves each of them with the caller.
      EXPECT_TRUE(log.deleted().empty());
      gray->end();
      light->end();
      dark->end();
      continue;
    }
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(RstHeader(*node).encode_type, RstEncodeType::kRunLength);
    const Bitmap mask = from_runs(node);
    node->end();
    Bitmap want = Bitmap::blank(kW, kH);
    if (c.light_kept) want.fill(25, 5, 32, 14);
    if (c.dark_kept) want.fill(5, 5, 12, 14);
    // Compares the whole page, so a stray pixel outside the squares fails the case as well as a
    // missing one inside them.
    EXPECT_EQ(mask.pixels, want.pixels);
    EXPECT_EQ(reports.last_error(), 1);
    EXPECT_EQ(log.deleted(), std::vector<std::string>{"source"});
  }
}

TEST(RstQuabeStrip, Refusals) {
  const RstQuabeParam p = param_for(300);
  struct Refusal {
    const char* name;
    // The mask header is used for the dark input only; the light input gets the good one, so a
    // mask refusal comes from the dark side.
    RstHeader gray, mask;
    int code;
  };
  const RstHeader gray(kW, kH, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  const RstHeader mask(kW, kH, 1, 1, RstEncodeType::kRaw, RstColorType::gray());
  const Refusal refusals[] = {
      {"mask of another height", gray,
       RstHeader(kW, kH + 1, 1, 1, RstEncodeType::kRaw, RstColorType::gray()), RST_STATUS_BAD_LINK},
      {"mask without a gray colour type", gray,
       RstHeader(kW, kH, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse()),
       RST_STATUS_BAD_LINK},
      {"run-length mask", gray,
       RstHeader(kW, kH, 1, 1, RstEncodeType::kRunLength, RstColorType::gray()),
       RST_STATUS_BAD_LINK},
      {"colour page", RstHeader(kW, kH, 8, 3, RstEncodeType::kRaw, RstColorType::rgb()), mask,
       RST_STATUS_BAD_LINK},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    RstTestReportScope reports;
    RstTestLog log;
    RstTestSource* g = RstTestSource::create(r.gray, &log, "gray");
    RstTestSource* l = RstTestSource::create(mask, &log, "light");
    RstTestSource* d = RstTestSource::create(r.mask, &log, "dark");
    EXPECT_EQ(RstQuabeStrip::create(g, l, d, &p), nullptr);
    EXPECT_TRUE(reports.has_error(r.code, "RstQuabeStrip::create()"));
    EXPECT_TRUE(log.deleted().empty());
    g->end();
    l->end();
    d->end();
  }
  RstTestReportScope reports;
  RstTestSource* g = RstTestSource::create(gray);
  // Missing masks are a bad argument, kept apart from the RST_STATUS_BAD_LINK of inputs that are
  // present but do not fit.
  EXPECT_EQ(RstQuabeStrip::create(g, nullptr, nullptr, &p), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstQuabeStrip::create()"));
  g->end();
}

}  // namespace
