/*
 * Checks the raw labelling and the run-length labelling against an independent flood fill of the
 * same bitmaps. One helper builds a source in any of five input forms, labels it and brings the
 * outcome to a common shape of count, label image and rectangles, so one set of expectations
 * serves both stages. Other tests cover small drawn examples, rewinding and skipping, refused and
 * truncated inputs, output headers and null destinations. Successful nodes are held by pointers
 * that end them, while the failure tests end the input by hand, because a failed create leaves it
 * with the caller.
 */
#include "raster/segment/RstLabeling.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/segment/RstLabelingRLE.h"
#include "raster/segment/testing/RstLabelTesting.h"

namespace {

using namespace rst_label_testing;

// The input forms a bitmap can be labelled from, and the two stages.
enum class Form { kEightBit, kOneBitRaw, kOneBitRuns, kRunLabelsRaw, kRunLabelsRuns };
// Indexed by the numeric value of Form, so the names must stay in the order of the enumerators.
const char* const kFormNames[] = {"8-bit", "1-bit raw", "1-bit run-length",
                                  "run-length labels of raw", "run-length labels of runs"};
// The tests loop over this list, so a new form is exercised only once it is added here as well.
constexpr Form kForms[] = {Form::kEightBit, Form::kOneBitRaw, Form::kOneBitRuns,
                           Form::kRunLabelsRaw, Form::kRunLabelsRuns};

// The two run-label forms differ only in their source, so they share cases with the plain 1-bit
// forms; the default serves both run-length sources.
RstRead* source_for(const Bitmap& b, Form form, RstTestLog* log = nullptr) {
  switch (form) {
    case Form::kEightBit:
      return source8(b, 255, log);
    case Form::kOneBitRaw:
    case Form::kRunLabelsRaw:
      return source1(b, log);
    default:
      return source_runs(b, log);
  }
}

bool run_form(Form form) { return form == Form::kRunLabelsRaw || form == Form::kRunLabelsRuns; }

// A failed create returns this with made still false, so callers assert made before they compare
// the rest.
struct Result {
  bool made = false;
  uint32_t count = 0;
  std::vector<uint32_t> image;
  std::vector<RunLine> runs;  // run-length forms only
  std::vector<RstLabelRect> rects;
};

// Labels `b` in `form` and reads the whole label image.
Result label(const Bitmap& b, Form form) {
  Result r;
  // Starting from three filled entries shows that create replaces the table: any left over would
  // break the comparison with the expected rectangles. The count likewise starts at a value that
  // create has to overwrite.
  std::vector<RstLabelRect> rects(3, RstLabelRect{1, 2, 3, 4, 5});  // replaced
  if (run_form(form)) {
    uint32_t count = 12345;
    std::unique_ptr<RstLabelingRLE, RstEnd> node(
        RstGetLabelRectInfoRLE::create(source_for(b, form), &count, &rects));
    if (!node) return r;
    r.count = count;
    r.runs = read_run_lines(node.get());
    // Run lines carry no background, so the image starts at 0 and only the pixels under runs are
    // written.
    r.image.assign(uint64_t{b.width} * b.height, 0);
    for (size_t y = 0; y < r.runs.size(); ++y) {
      for (const RstRLERunN& run : r.runs[y]) {
        // The last column is inclusive. In an image 5 wide, a run with label 2 from column 1 to 3
        // in row 1 writes 2 at indices 6, 7 and 8.
        for (int32_t x = run.first; x <= run.last; ++x) {
          r.image[y * b.width + static_cast<uint32_t>(x)] = run.get<uint32_t>();
        }
      }
    }
  } else {
    int32_t count = 12345;
    std::unique_ptr<RstLabeling, RstEnd> node(
        RstGetLabelRectInfo::create(source_for(b, form), 255, &count, &rects));
    if (!node) return r;
    r.count = static_cast<uint32_t>(count);
    r.image = read_label_image(node.get(), b.width);
  }
  r.made = true;
  r.rects = rects;
  return r;
}

void expect_matches_flood_fill(const Bitmap& b, Form form) {
  SCOPED_TRACE(kFormNames[static_cast<int>(form)]);
  const Labels want = flood_fill(b);
  const Result got = label(b, form);
  ASSERT_TRUE(got.made);
  EXPECT_EQ(got.count, want.count);
  EXPECT_EQ(got.image, want.image);
  EXPECT_EQ(got.rects, want.rects);
  // The expanded image would look the same if one run had been stored as two adjoining ones, so
  // the lines themselves are compared with the run coding of the expected image.
  if (run_form(form)) {
    EXPECT_TRUE(same_runs(got.runs, run_coding(want.image, b.width)));
  }
}

TEST(RstLabeling, RandomBitmapsMatchAFloodFillInEveryForm) {
  // The seed goes up with each bitmap: 5 widths, 3 heights and 4 densities use seeds 1 to 60. A
  // failure can be repeated from the traced size and density, as long as the loops keep their
  // order.
  uint32_t seed = 1;
  for (uint32_t width : {1u, 2u, 7u, 64u, 1000u}) {
    for (uint32_t height : {1u, 9u, 40u}) {
      for (int percent : {5, 20, 40, 60}) {
        SCOPED_TRACE("width " + std::to_string(width) + " height " + std::to_string(height) +
                     " density " + std::to_string(percent));
        const Bitmap b = Bitmap::random(width, height, percent, seed++);
        for (Form form : kForms) expect_matches_flood_fill(b, form);
      }
    }
  }
}

// A small page of text-like glyphs: stems, bowls, bars, dots and accents
// that touch their letters only at a corner.
Bitmap text_page() {
  Bitmap b = Bitmap::blank(300, 90);
  std::mt19937 rng(7);
  // Three text lines fit, at top = 4, 32 and 60; the next, 88, fails 88 + 20 < 90.
  for (uint32_t top = 4; top + 20 < b.height; top += 28) {
    for (uint32_t x = 3; x + 12 < b.width;) {
      // Widths run from 6 to 10. With x at most 287, the accent column x + w is at most 297 and
      // stays inside the 300 columns.
      const uint32_t w = 6 + rng() % 5;
      const uint32_t shape = rng();
      // Each low bit of shape switches one stroke on or off independently, so glyphs may be in
      // several pieces, or blank when all six bits are clear.
      if (shape & 1) b.fill(x, top + 4, x + 1, top + 19);              // stem
      if (shape & 2) b.fill(x + w - 2, top + 8, x + w - 1, top + 19);  // second stem
      if (shape & 4) b.fill(x, top + 8, x + w - 1, top + 9);           // bar
      if (shape & 8) b.fill(x, top + 18, x + w - 1, top + 19);         // foot
      if (shape & 16) b.fill(x + w / 2, top + 1, x + w / 2, top + 2);  // dot
      if (shape & 32) b.fill(x + w, top + 3, x + w, top + 3);          // corner accent
      // The step leaves two columns after the glyph, and six more when the draw is a multiple of
      // 5, like a gap between words.
      x += w + 2 + (rng() % 5 == 0 ? 6 : 0);
    }
  }
  return b;
}

TEST(RstLabeling, TextPageMatchesAFloodFillInEveryForm) {
  const Bitmap b = text_page();
  // Guards the test itself: a page with hardly any components would match without proving much.
  ASSERT_GT(flood_fill(b).count, 20u);
  for (Form form : kForms) expect_matches_flood_fill(b, form);
}

TEST(RstLabeling, ExamplesGiveTheirLabels) {
  // Labels follow the first run of a component in scan order, not its leftmost pixel. In
  // "numbering by first pixel" the right-hand blob starts in row 0 and is 1, while the left one
  // starts in row 1 and is 2. In the U example the arms are apart in row 0 and meet only in row 2,
  // yet the numbers close up, so the separate blob is 2 and not 3.
  const struct {
    const char* name;
    std::vector<const char*> rows;
    std::vector<const char*> labels;  // '.' for 0, digits for labels
  } cases[] = {
      {"empty image", {"....", "...."}, {"....", "...."}},
      {"blobs touching at a corner are one",
       {"##....", "##....", "..##..", "..##.."},
       {"11....", "11....", "..11..", "..11.."}},
      {"the arms of a U end as one label, the next blob is 2",
       {"#...#..", "#...#.#", "#####.#"},
       {"1...1..", "1...1.2", "11111.2"}},
      {"numbering by first pixel", {".........#", "#........#"}, {".........1", "2........1"}},
      {"runs [0, 3] over [4, 6] are one", {"####...", "....###"}, {"1111...", "....111"}},
      {"a run merging two labelled runs", {"#.#.#", "#####"}, {"1.1.1", "11111"}},
      {"a single pixel", {"....", "..#.", "...."}, {"....", "..1.", "...."}},
      {"one pixel wide", {"#", "#", ".", "#"}, {"1", "1", ".", "2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bitmap b = Bitmap::from_text(c.rows);
    std::vector<uint32_t> want;
    uint32_t count = 0;
    for (const char* row : c.labels) {
      for (const char* p = row; *p; ++p) {
        // One digit stands for one label, so an example can have at most 9 components. The
        // expected count is simply the largest digit drawn, which holds because labels are
        // numbered without gaps.
        const uint32_t v = *p == '.' ? 0 : static_cast<uint32_t>(*p - '0');
        want.push_back(v);
        if (v > count) count = v;
      }
    }
    for (Form form : kForms) {
      SCOPED_TRACE(kFormNames[static_cast<int>(form)]);
      const Result got = label(b, form);
      ASSERT_TRUE(got.made);
      EXPECT_EQ(got.image, want);
      EXPECT_EQ(got.count, count);
      // Asserted rather than expected, because the next line reads entry 0.
      ASSERT_EQ(got.rects.size(), count + 1);
      EXPECT_EQ(got.rects[0], RstLabelRect::initial(b.width, b.height));
    }
  }
}

TEST(RstLabeling, SinglePixelRectangle) {
  Bitmap b = Bitmap::blank(9, 6);
  b.pixels[4][7] = 1;
  for (Form form : kForms) {
    SCOPED_TRACE(kFormNames[static_cast<int>(form)]);
    const Result got = label(b, form);
    ASSERT_TRUE(got.made);
    ASSERT_EQ(got.rects.size(), 2u);
    // The fields are first and last column, first and last row, then the pixel count. The pixel at
    // row 4, column 7 therefore gives 7, 7, 4, 4 and 1.
    EXPECT_EQ(got.rects[1], (RstLabelRect{7, 7, 4, 4, 1}));
  }
}

TEST(RstLabeling, EightBitForegroundIsTheValueOnly) {
  // Foreground 255: neighbouring 254 (and any other value) is background.
  RstTestSource::Config config;
  config.header = RstHeader(5, 1, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  // The three 255 pixels stand at columns 0, 2 and 4 with one other value between them, so none
  // are neighbours and they become labels 1, 2 and 3. If 254 counted as foreground, the first
  // three pixels would merge.
  config.lines = {{255, 254, 255, 1, 255}};
  int32_t count = 0;
  std::vector<RstLabelRect> rects;
  std::unique_ptr<RstLabeling, RstEnd> node(
      RstGetLabelRectInfo::create(RstTestSource::create(config), 255, &count, &rects));
  ASSERT_TRUE(node);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(read_label_image(node.get(), 5), (std::vector<uint32_t>{1, 0, 2, 0, 3}));
  // Another foreground value.
  const Bitmap b = Bitmap::random(50, 20, 30, 99);
  std::unique_ptr<RstLabeling, RstEnd> seven(
      RstGetLabelRectInfo::create(source8(b, 7), 7, &count, &rects));
  ASSERT_TRUE(seven);
  EXPECT_EQ(read_label_image(seven.get(), b.width), flood_fill(b).image);
}

TEST(RstLabeling, ARowOfManyRunsKeepsThemAll) {
  // 300 separate pixels in one row and 300 runs under them joining pairs:
  // the row lines outgrow 128 runs twice.
  Bitmap b = Bitmap::blank(600, 3);
  for (uint32_t x = 0; x < 600; x += 2) b.pixels[0][x] = 1;
  // Each fill covers three columns and leaves one free: 0 to 2, 4 to 6 and so on, which makes 150
  // runs. Row 1 stays blank, so rows 0 and 2 share no component.
  for (uint32_t x = 0; x < 600; x += 4) b.fill(x, 2, x + 2, 2);
  for (Form form : kForms) expect_matches_flood_fill(b, form);
  const Result got = label(b, Form::kRunLabelsRuns);
  ASSERT_EQ(got.runs.size(), 3u);
  // 300 runs do not fit in 128 or in 256, so this row needs a line of 384 and its earlier runs
  // must survive both enlargements.
  EXPECT_EQ(got.runs[0].size(), 300u);
  EXPECT_EQ(got.runs[2].size(), 150u);
}

// Reading twice and skipping, for both stages.
TEST(RstLabeling, ResetReadsTheSameLinesAndSkipLandsOnTheRow) {
  const Bitmap b = Bitmap::random(37, 12, 35, 5);
  for (bool runs : {false, true}) {
    SCOPED_TRACE(runs ? "run-length" : "raw");
    // Held through the base class, so the same reading, rewinding and skipping steps run on both
    // stages.
    std::unique_ptr<RstRead, RstEnd> node;
    std::vector<RstLabelRect> rects;
    if (runs) {
      uint32_t count = 0;
      node.reset(RstLabelingRLE::create(source1(b), &count));
    } else {
      int32_t count = 0;
      node.reset(RstGetLabelRectInfo::create(source1(b), 255, &count, &rects));
    }
    ASSERT_TRUE(node);
    const auto first = rst_test_read_all(node.get());
    ASSERT_EQ(first.size(), 12u);
    // Reading past the last row gives 0 bytes, and the reset that follows must make the rows
    // available again.
    EXPECT_EQ(node->read(std::vector<uint8_t>(node->line_bytes()).data()), 0u);
    node->reset();
    EXPECT_EQ(rst_test_read_all(node.get()), first);
    node->reset();
    EXPECT_EQ(node->skip(0), 0u);
    EXPECT_EQ(node->skip(5), 5u);
    std::vector<uint8_t> line(node->line_bytes());
    const unsigned n = node->read(line.data());
    ASSERT_EQ(n, first[5].size());
    // Only the bytes returned are compared: a run-length line is usually shorter than line_bytes,
    // and the rest of the buffer is not part of the row.
    EXPECT_TRUE(std::equal(first[5].begin(), first[5].end(), line.begin()));
    // Rows 0 to 4 were skipped and row 5 was read, so rows 6 to 11 remain and a request for 100
    // moves by 6.
    EXPECT_EQ(node->skip(100), 6u);  // clamped to the rows left
    EXPECT_EQ(node->read(line.data()), 0u);
  }
}

TEST(RstLabeling, SkippedRowsAreTranslatedWhenReadLater) {
  // A plain labelling (no rectangle pass) translates rows only when read:
  // skip first, then read the rows skipped.
  const Bitmap b = Bitmap::random(40, 20, 45, 11);
  const Labels want = flood_fill(b);
  uint32_t count = 0;
  std::unique_ptr<RstLabelingRLE, RstEnd> node(RstLabelingRLE::create(source_runs(b), &count));
  ASSERT_TRUE(node);
  EXPECT_EQ(count, want.count);
  EXPECT_EQ(node->skip(15), 15u);
  // For a width of 40 line_bytes is 12 x 40 + 12 = 492, which makes room for 41 entries of 12
  // bytes, the terminator included.
  std::vector<RstRLERunN> line(node->line_bytes() / 12);
  // Reading row 15 first translates rows 0 to 15 together. After the reset, rows 0 to 14 must come
  // out with final labels although they were skipped, and rows 16 to 19 are translated as they are
  // reached.
  ASSERT_GT(node->read(line.data()), 0u);
  node->reset();
  std::vector<uint32_t> image(uint64_t{b.width} * b.height, 0);
  const auto lines = read_run_lines(node.get());
  EXPECT_TRUE(same_runs(lines, run_coding(want.image, b.width)));
}

TEST(RstLabeling, PointerFormHandsOutCopiesAndFreesTheOldOnes) {
  const Bitmap b = Bitmap::random(64, 30, 30, 3);
  const Labels want = flood_fill(b);
  // Old entries of the caller's table are freed by the create (leak check).
  std::vector<RstLabelRect*> rects = {new RstLabelRect{}, nullptr, new RstLabelRect{}};
  int32_t count = 0;
  std::unique_ptr<RstLabeling, RstEnd> node(
      RstGetLabelRectInfo::create(source1(b), 255, &count, &rects));
  ASSERT_TRUE(node);
  EXPECT_EQ(static_cast<uint32_t>(count), want.count);
  ASSERT_EQ(rects.size(), want.rects.size());
  for (size_t i = 0; i < rects.size(); ++i) {
    ASSERT_NE(rects[i], nullptr);
    EXPECT_EQ(*rects[i], want.rects[i]);
  }
  EXPECT_EQ(read_label_image(node.get(), b.width), want.image);
  // The entries belong to the caller, who frees them through this function; it also empties the
  // table.
  rst_free_label_rects(rects);
  EXPECT_TRUE(rects.empty());

  // A failed create leaves the table empty.
  RstTestReportScope reports;
  rects = {new RstLabelRect{}};
  EXPECT_EQ(RstGetLabelRectInfo::create(nullptr, 255, &count, &rects), nullptr);
  EXPECT_TRUE(rects.empty());
}

TEST(RstLabeling, CreateRefusesUnsuitableInputs) {
  // The two stages refuse with different codes. The raw stage gives the same code for a bad format
  // and a bad size, while the run-length stage tells the two apart, so each case carries both.
  const struct {
    const char* name;
    RstHeader header;
    int code;      // of RstGetLabelRectInfo
    int rle_code;  // of RstLabelingRLE
  } cases[] = {
      {"8-bit two samples", RstHeader(4, 4, 8, 2), RST_STATUS_BAD_LINK, RST_STATUS_BAD_ARGUMENT},
      {"4-bit", RstHeader(4, 4, 4, 1), RST_STATUS_BAD_LINK, RST_STATUS_BAD_ARGUMENT},
      {"8-bit coded", RstHeader(4, 4, 8, 1, RstEncodeType::kPackBits), RST_STATUS_BAD_LINK,
       RST_STATUS_BAD_ARGUMENT},
      {"1-bit MMR", RstHeader(4, 4, 1, 1, RstEncodeType::kMMR), RST_STATUS_BAD_LINK,
       RST_STATUS_BAD_ARGUMENT},
      {"zero width", RstHeader(0, 4, 1, 1, RstEncodeType::kRunLength), RST_STATUS_BAD_LINK,
       RST_STATUS_BAD_LINK},
      {"zero height", RstHeader(4, 0, 1, 1, RstEncodeType::kRunLength), RST_STATUS_BAD_LINK,
       RST_STATUS_BAD_LINK},
      {"2^32 pixels", RstHeader(65536, 65536, 1, 1, RstEncodeType::kRunLength), RST_STATUS_BAD_LINK,
       RST_STATUS_BAD_LINK},
      {"a width whose label line does not fit",
       RstHeader(0x10000000, 1, 1, 1, RstEncodeType::kRunLength), RST_STATUS_BAD_LINK,
       RST_STATUS_BAD_LINK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stage 0 is the raw labelling, 1 the run-length labelling and 2 its rectangle form. Each gets
    // its own source, log and report scope, so an earlier report cannot satisfy a later check.
    for (int stage = 0; stage < 3; ++stage) {
      RstTestReportScope reports;
      RstTestLog log;
      RstTestSource::Config config;
      config.header = c.header;
      config.log = &log;
      RstRead* input = RstTestSource::create(config);
      ASSERT_NE(input, nullptr);
      int32_t count = 0;
      uint32_t ucount = 0;
      std::vector<RstLabelRect> rects;
      RstRead* node = nullptr;
      if (stage == 0) {
        node = RstGetLabelRectInfo::create(input, 255, &count, &rects);
        EXPECT_TRUE(reports.has_error(c.code, "RstGetLabelRectInfo::create()"));
      } else if (stage == 1) {
        node = RstLabelingRLE::create(input, &ucount);
        EXPECT_TRUE(reports.has_error(c.rle_code, "RstLabelingRLE::create()"));
      } else {
        node = RstGetLabelRectInfoRLE::create(input, &ucount, &rects);
        EXPECT_TRUE(reports.has_error(c.rle_code, "RstGetLabelRectInfoRLE::create()"));
      }
      EXPECT_EQ(node, nullptr);
      EXPECT_TRUE(log.deleted().empty());  // the input is still the caller's
      input->end();
      EXPECT_EQ(log.deleted(), std::vector<std::string>{"source"});
    }
  }
  // A null input is refused before any header is read. The three calls can share one scope because
  // each reports its own text.
  RstTestReportScope reports;
  int32_t count = 0;
  uint32_t ucount = 0;
  std::vector<RstLabelRect> rects;
  EXPECT_EQ(RstGetLabelRectInfo::create(nullptr, 255, &count, &rects), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstGetLabelRectInfo::create()"));
  EXPECT_EQ(RstLabelingRLE::create(nullptr, &ucount), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstLabelingRLE::create()"));
  EXPECT_EQ(RstGetLabelRectInfoRLE::create(nullptr, &ucount, &rects), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstGetLabelRectInfoRLE::create()"));
}

TEST(RstLabeling, AnInputThatEndsEarlyFailsAndStaysWithTheCaller) {
  const Bitmap b = Bitmap::random(30, 10, 40, 8);
  for (Form form : kForms) {
    SCOPED_TRACE(kFormNames[static_cast<int>(form)]);
    RstTestReportScope reports;
    RstTestLog log;
    RstTestSource* input = static_cast<RstTestSource*>(source_for(b, form, &log));
    ASSERT_NE(input, nullptr);
    // Three lines short of the header's height.
    RstTestSource::Config config;
    // The header and lines of a complete source are recorded and replayed with 7 of the 10 lines,
    // while the header still promises 10. The lines that remain are therefore valid in each form,
    // and only the early end can make the create fail.
    input->header(config.header);
    config.line_bytes = input->line_bytes();
    config.lines = rst_test_read_all(input);
    config.lines.resize(7);
    config.log = &log;
    input->end();
    // Ending the complete source was logged too, so the log is cleared before ownership of the
    // short one is checked.
    log.clear();
    RstRead* short_input = RstTestSource::create(config);
    RstRead* node = nullptr;
    int32_t count = -7;
    uint32_t ucount = 0;
    std::vector<RstLabelRect> rects;
    if (run_form(form)) {
      node = RstGetLabelRectInfoRLE::create(short_input, &ucount, &rects);
    } else {
      node = RstGetLabelRectInfo::create(short_input, 255, &count, &rects);
    }
    EXPECT_EQ(node, nullptr);
    // The report text is checked for the 8-bit form only; the other forms are checked for a null
    // result and for ownership of the input.
    if (form == Form::kEightBit) {
      EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstLabeling::labeling()"));
    }
    EXPECT_TRUE(log.deleted().empty());
    EXPECT_EQ(short_input->outputs().size(), 0u);  // no coder left hanging on it
    short_input->end();
    EXPECT_EQ(log.deleted(), std::vector<std::string>{"source"});
  }
}

TEST(RstLabeling, OutputHeadersDescribeTheLabelLines) {
  const Bitmap b = Bitmap::random(21, 4, 30, 2);
  int32_t count = 0;
  uint32_t ucount = 0;
  std::vector<RstLabelRect> rects;
  std::unique_ptr<RstLabeling, RstEnd> raw(
      RstGetLabelRectInfo::create(source1(b), 255, &count, &rects));
  std::unique_ptr<RstLabelingRLE, RstEnd> runs(RstLabelingRLE::create(source1(b), &ucount));
  ASSERT_TRUE(raw);
  ASSERT_TRUE(runs);
  const RstHeader h(*raw);
  EXPECT_EQ(h.width, 21u);
  EXPECT_EQ(h.height, 4u);
  EXPECT_EQ(h.bits_per_sample, 32u);
  EXPECT_EQ(h.samples_per_pixel, 1u);
  EXPECT_EQ(h.encode_type, RstEncodeType::kRaw);
  EXPECT_EQ(h.color_type, RstColorType::unknown());
  EXPECT_FALSE(h.colormap);
  // Raw label lines hold one 32-bit label for each pixel: 21 x 4 = 84 bytes.
  EXPECT_EQ(raw->line_bytes(), 84u);
  const RstHeader r(*runs);
  EXPECT_EQ(r.bits_per_sample, 32u);
  EXPECT_EQ(r.encode_type, RstEncodeType::kRunLengthN);
  EXPECT_EQ(r.color_type, RstColorType::unknown());
  // Room for 21 runs and a terminator at 12 bytes each, 264 in all, whatever the rows really hold.
  EXPECT_EQ(runs->line_bytes(), 21u * 12 + 12);
  // The count comes from the raw stage, so this also checks that both stages find the same number
  // of components.
  EXPECT_EQ(runs->label_count(), static_cast<uint32_t>(count));
  // The inputs have been ended: the stages stand alone.
  EXPECT_TRUE(raw->inputs().empty());
  EXPECT_TRUE(runs->inputs().empty());
}

TEST(RstLabeling, AllWhiteInputGivesNoLabels) {
  const Bitmap b = Bitmap::blank(16, 5);
  uint32_t count = 9;
  std::vector<RstLabelRect> rects;
  std::unique_ptr<RstLabelingRLE, RstEnd> node(
      RstGetLabelRectInfoRLE::create(source_runs(b), &count, &rects));
  ASSERT_TRUE(node);
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(rects.size(), 1u);
  // No run is ever added to entry 0, so it keeps its starting value: width 16 and height 5 as the
  // minima, 0 as the maxima and as the pixel count.
  EXPECT_EQ(rects[0], (RstLabelRect{16, 0, 5, 0, 0}));
  std::vector<RstRLERunN> line(node->line_bytes() / 12);
  // A blank row still returns its terminator, 12 bytes. That keeps it apart from the 0 that marks
  // the end of the image.
  for (int y = 0; y < 5; ++y) EXPECT_EQ(node->read(line.data()), 12u);
  EXPECT_EQ(node->read(line.data()), 0u);
}

TEST(RstLabeling, NullDestinationsAreLeftOut) {
  const Bitmap b = Bitmap::random(20, 6, 40, 12);
  const std::vector<uint32_t> want = flood_fill(b).image;
  // The casts choose between the overloads for a table of rectangles and a table of pointers; a
  // bare nullptr would fit both. The run-length create has a single form and needs no cast.
  std::unique_ptr<RstLabeling, RstEnd> raw(RstGetLabelRectInfo::create(
      source1(b), 255, nullptr, static_cast<std::vector<RstLabelRect>*>(nullptr)));
  ASSERT_TRUE(raw);
  EXPECT_EQ(read_label_image(raw.get(), b.width), want);
  std::unique_ptr<RstLabeling, RstEnd> pointers(RstGetLabelRectInfo::create(
      source1(b), 255, nullptr, static_cast<std::vector<RstLabelRect*>*>(nullptr)));
  ASSERT_TRUE(pointers);
  std::unique_ptr<RstLabelingRLE, RstEnd> runs(
      RstGetLabelRectInfoRLE::create(source1(b), nullptr, nullptr));
  ASSERT_TRUE(runs);
  EXPECT_TRUE(same_runs(read_run_lines(runs.get()), run_coding(want, b.width)));
}

}  // namespace
