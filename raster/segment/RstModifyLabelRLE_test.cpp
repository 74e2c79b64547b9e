// Removal and extraction of labels on run-length label lines: the worked
// lines, random labellings against the run coding of the mapped label
// image, runs read checked, labels beyond the count, refusals.
#include "raster/segment/RstModifyLabelRLE.h"

#include <gtest/gtest.h>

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

// An all-zero entry marks its label for removal; entries() below gives live ones, which differ in
// the last field.
constexpr RstLabelRect kZero{0, 0, 0, 0, 0};

// Entry i belongs to label i, and entry 0 to the background, so n entries cover the labels 1 to n
// - 1.
std::vector<RstLabelRect> entries(size_t n) {
  return std::vector<RstLabelRect>(n, RstLabelRect{0, 0, 0, 0, 1});
}

TEST(RstModifyLabelRLE, WorkedLines) {
  const struct {
    const char* name;
    RunLine in;
    bool extract;  // else remove
    // Renumbering closes the gaps: with entry 5 zeroed, 1 to 4 stay, 6 becomes 5 and 7 becomes 6.
    // An extracted label gets its place in the list of kept labels, so 7, alone in the list,
    // becomes 1.
    bool renumber;
    RunLine out;
  } cases[] = {
      {"{5, 0, 9} {7, 20, 30} with entry 5 zeroed",
       {run(5, 0, 9), run(7, 20, 30)},
       false,
       false,
       {run(7, 20, 30)}},
      {"the same renumbered: 7 becomes 6",
       {run(5, 0, 9), run(7, 20, 30)},
       false,
       true,
       {run(6, 20, 30)}},
      {"label 7 extracted and renumbered",
       {run(5, 0, 9), run(7, 20, 30), run(3, 33, 34)},
       true,
       true,
       {run(1, 20, 30)}},
      {"label 7 extracted",
       {run(7, 0, 1), run(2, 3, 4), run(7, 6, 6)},
       true,
       false,
       {run(7, 0, 1), run(7, 6, 6)}},
      {"the terminator-only line", {}, false, false, {}},
      {"a run that ends before it starts is left out, one past the width cut",
       {run(7, 5, 3), run(7, 35, 99), run(7, 40, 41)},
       true,
       false,
       {run(7, 35, 39)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RstLabelRect> rects = entries(8);
    rects[5] = kZero;
    RstRead* labels = runs_source(40, {c.in});
    std::unique_ptr<RstRead, RstEnd> node(
        c.extract ? RstExtractLabelRLE::create(labels, {7}, 7, c.renumber)
                  : RstRemoveLabelRLE::create(labels, &rects, c.renumber));
    ASSERT_TRUE(node);
    // A run takes 12 bytes, and the line has room for 40 single-pixel runs and the terminator, 492
    // bytes in all.
    EXPECT_EQ(node->line_bytes(), 40u * 12 + 12);
    std::vector<RstRLERunN> line(41);
    const unsigned n = node->read(line.data());
    // The byte count includes the terminator, so one surviving run reads as 24 bytes and an empty
    // line as 12.
    EXPECT_EQ(n, (c.out.size() + 1) * 12);
    // The runs before the terminator, which is entry n / 12 - 1 and is checked on its own below.
    const std::vector<RunLine> got = {RunLine(line.begin(), line.begin() + n / 12 - 1)};
    EXPECT_TRUE(same_runs(got, {c.out}));
    EXPECT_EQ(line[n / 12 - 1].first, -1);
    // The source has a single line, so the second read meets the end of the image.
    EXPECT_EQ(node->read(line.data()), 0u);
  }
  // Renumbering moves the surviving entries down and cuts the list.
  std::vector<RstLabelRect> rects = entries(8);
  // x0 holds the old index, so that it shows below which entry moved where.
  for (uint32_t i = 0; i < 8; ++i) rects[i].x0 = i;
  // Entry 0 is the background and stays even with area 0; only the entries 2 and 5 go.
  rects[0].area = 0;
  rects[2] = rects[5] = kZero;
  std::unique_ptr<RstRead, RstEnd> node(
      RstRemoveLabelRLE::create(runs_source(40, {{}}), &rects, true));
  ASSERT_TRUE(node);
  ASSERT_EQ(rects.size(), 6u);
  // Old indices in their new order: label 3 is now 2, and label 7 is now 5.
  const uint32_t kept[] = {0, 1, 3, 4, 6, 7};
  for (size_t i = 0; i < rects.size(); ++i) EXPECT_EQ(rects[i].x0, kept[i]);
}

TEST(RstModifyLabelRLE, RandomLabellingsEqualTheMappedImage) {
  const uint32_t width = 53, height = 31;
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    const Bitmap b = Bitmap::random(width, height, 35, seed);
    const Labels ref = flood_fill(b);
    // With more than ten labels at least three are multiples of 3, so that both the dropped and
    // the kept set have several members.
    ASSERT_GT(ref.count, 10u);
    // Modes 0 and 1 remove, 2 and 3 extract; the odd ones renumber.
    for (int mode = 0; mode < 4; ++mode) {
      const bool extract = mode >= 2;
      const bool renumber = mode % 2 == 1;
      SCOPED_TRACE("seed " + std::to_string(seed) + " mode " + std::to_string(mode));
      uint32_t count = 0;
      std::vector<RstLabelRect> rects;
      // The count and the entries are complete when the create returns, so the removal below can
      // zero entries before a line is read.
      RstRead* labels = RstGetLabelRectInfoRLE::create(source1(b), &count, &rects);
      ASSERT_NE(labels, nullptr);
      ASSERT_EQ(count, ref.count);
      // Every third label goes (removal), or is kept (extraction, listed
      // from the highest down, so that renumbering follows the list).
      std::vector<uint32_t> table(count + 1, 0);
      std::vector<uint32_t> keep;
      uint32_t next = 0;
      if (extract) {
        // With 11 labels the list is 9, 6, 3, renumbered to 1, 2, 3: the order of the list
        // decides, not the size of the label.
        for (uint32_t v = count; v >= 1; --v) {
          if (v % 3 == 0) {
            keep.push_back(v);
            table[v] = renumber ? ++next : v;
          }
        }
      } else {
        for (uint32_t v = 1; v <= count; ++v) {
          if (v % 3 == 0) {
            // table[v] stays 0, so the reference below turns the pixels of v into background.
            rects[v] = kZero;
          } else {
            table[v] = renumber ? ++next : v;
          }
        }
      }
      std::unique_ptr<RstRead, RstEnd> node(
          extract ? RstExtractLabelRLE::create(labels, keep, count, renumber)
                  : RstRemoveLabelRLE::create(labels, &rects, renumber));
      ASSERT_TRUE(node);
      std::vector<uint32_t> want = ref.image;
      // The background maps to itself, as table[0] is 0.
      for (uint32_t& v : want) v = table[v];
      EXPECT_TRUE(same_runs(read_run_lines(node.get()), run_coding(want, width)));
      if (!extract && renumber) {
        // The survivors and entry 0 remain.
        EXPECT_EQ(rects.size(), next + 1u);
      }
      // Skip and reset go to the input.
      node->reset();
      // The node has been read to its end, so this also shows that reset() brings back the first
      // line. After skipping 4 of the 31 lines, 27 must follow.
      EXPECT_EQ(node->skip(4), 4u);
      const auto rest = read_run_lines(node.get());
      const auto all = run_coding(want, width);
      EXPECT_TRUE(same_runs(rest, std::vector<RunLine>(all.begin() + 4, all.end())));
    }
  }
}

TEST(RstModifyLabelRLE, ALabelBeyondTheCountIsABadLink) {
  for (bool extract : {false, true}) {
    SCOPED_TRACE(extract ? "extract" : "remove");
    RstTestReportScope reports;
    // Four entries cover the labels 0 to 3, the same limit as the count of 3 given to the
    // extraction.
    std::vector<RstLabelRect> rects = entries(4);
    // Label 4 is the first one beyond the limit. It follows a valid run, so the whole line is
    // refused, not just its tail.
    RstRead* labels = runs_source(10, {{run(1, 0, 1)}, {run(2, 0, 0), run(4, 3, 5)}, {}});
    std::unique_ptr<RstRead, RstEnd> node(extract
                                              ? RstExtractLabelRLE::create(labels, {1, 2}, 3, false)
                                              : RstRemoveLabelRLE::create(labels, &rects, false));
    ASSERT_TRUE(node);
    std::vector<RstRLERunN> line(11);
    // The first line holds one run and the terminator.
    EXPECT_EQ(node->read(line.data()), 24u);
    EXPECT_EQ(node->read(line.data()), 0u);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstModifyLabelRLE::read()"));
    // The failure lasts: the third line is empty and would read as 12 bytes if the node went on.
    // No second report is made either.
    EXPECT_EQ(node->read(line.data()), 0u);
    EXPECT_EQ(reports.errors().size(), 1u);
  }
}

TEST(RstModifyLabelRLE, AFullLineWithoutTerminatorStaysInTheLine) {
  // Width 4, a line of four single-pixel runs and no room for the
  // terminator: at most line size / 12 - 1 runs are taken.
  RstTestSource::Config config;
  config.header = RstHeader(4, 1, 32, 1, RstEncodeType::kRunLengthN, RstColorType::unknown());
  // Room for exactly four entries; a full line of width 4 with its terminator would need 60 bytes.
  config.line_bytes = 48;
  config.lines = {bytes_of(RunLine{run(1, 0, 0), run(2, 1, 1), run(3, 2, 2), run(4, 3, 3)})};
  std::unique_ptr<RstRead, RstEnd> node(
      RstExtractLabelRLE::create(RstTestSource::create(config), {1, 2, 3, 4}, 4, false));
  ASSERT_TRUE(node);
  // The node keeps the line size of its input rather than working it out from the width.
  ASSERT_EQ(node->line_bytes(), 48u);
  std::vector<RstRLERunN> line(5);
  // A marker just behind the 48 bytes, which a fifth entry would overwrite.
  line[4] = run(99, 99, 99);
  EXPECT_EQ(node->read(line.data()), 48u);
  // The terminator takes the fourth entry, so the run of label 4 is dropped although it is listed.
  EXPECT_EQ(line[3].first, -1);
  EXPECT_EQ(line[4].get<uint32_t>(), 99u);
}

TEST(RstModifyLabelRLE, CreatesRefuseUnsuitableArguments) {
  RstTestReportScope reports;
  const char* remove = "RstRemoveLabelRLE::create()";
  const char* extract = "RstExtractLabelRLE::create()";
  // A single entry is the background alone and describes no label.
  std::vector<RstLabelRect> one = entries(1);
  std::vector<RstLabelRect> two = entries(2);
  const struct {
    const char* name;
    bool use_extract;
    std::vector<RstLabelRect>* rects;
    std::vector<uint32_t> keep;
    uint32_t count;
    int code;
  } cases[] = {
      {"one entry", false, &one, {}, 0, RST_STATUS_BAD_ARGUMENT},
      {"no list", false, nullptr, {}, 0, RST_STATUS_BAD_ARGUMENT},
      {"an empty label list", true, nullptr, {}, 3, RST_STATUS_BAD_ARGUMENT},
      {"count 0", true, nullptr, {1}, 0, RST_STATUS_BAD_ARGUMENT},
      {"a listed label above the count", true, nullptr, {1, 4}, 3, RST_STATUS_BAD_ARGUMENT},
      {"a listed label 0", true, nullptr, {0}, 3, RST_STATUS_BAD_ARGUMENT},
      {"a count beyond the pixels", true, nullptr, {1}, 41, RST_STATUS_BAD_ARGUMENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestLog log;
    // 10 by 4 pixels can hold at most 40 labels, so the count of 41 in the last case cannot be
    // right.
    RstRead* labels = runs_source(10, {{}, {}, {}, {}}, &log);
    RstRead* node = c.use_extract ? RstExtractLabelRLE::create(labels, c.keep, c.count, false)
                                  : RstRemoveLabelRLE::create(labels, c.rects, false);
    EXPECT_EQ(node, nullptr);
    EXPECT_TRUE(reports.has_error(c.code, c.use_extract ? extract : remove));
    // A refused create does not end its input; it still belongs to the caller, who ends it here.
    EXPECT_TRUE(log.deleted().empty());
    labels->end();
  }
  // Raw label lines and other samples.
  for (const RstHeader& h :
       {RstHeader(4, 2, 32, 1, RstEncodeType::kRaw, RstColorType::unknown()),
        RstHeader(4, 2, 16, 1, RstEncodeType::kRunLengthN, RstColorType::unknown()),
        RstHeader(4, 2, 32, 1, RstEncodeType::kRunLengthN, RstColorType::gray())}) {
    // One source is offered to both creates, which works because the first refusal leaves it with
    // the caller.
    RstRead* labels = bare_source(h);
    EXPECT_EQ(RstRemoveLabelRLE::create(labels, &two, false), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, remove));
    EXPECT_EQ(RstExtractLabelRLE::create(labels, {1}, 1, false), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, extract));
    labels->end();
  }
  // The other arguments are valid, so the null input alone causes the refusal.
  EXPECT_EQ(RstRemoveLabelRLE::create(nullptr, &two, false), nullptr);
  EXPECT_EQ(RstExtractLabelRLE::create(nullptr, {1}, 1, false), nullptr);
}

}  // namespace
