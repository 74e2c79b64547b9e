// Stripes of one source: the geometry of each form, the lines each stripe
// delivers, refusals that leave the source with the caller, and the MRC
// parameter kinds told apart by their class.
#include "raster/segment/RstStripe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/segment/RstMRCParam.h"

namespace {

// Each source row is 7 bytes: 7 pixels of one 8-bit gray sample. Only the height differs between
// cases.
RstHeader gray_header(uint32_t height) {
  return RstHeader(7, height, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
}

enum class Form { kHeights, kStarts, kOverlap };

// The table fills this by position, so a new field belongs at the end or every row must change. A
// case expects one of three outcomes: the stripes in rows_of, source_itself, or an error other
// than 1.
struct StripeCase {
  const char* name;
  Form form;
  uint32_t rows;
  std::vector<uint32_t> heights;  // kHeights, kStarts
  std::vector<uint32_t> starts;   // kStarts
  uint32_t height = 0;            // kOverlap
  uint32_t overlap = 0;           // kOverlap
  // Expected: each stripe's first row and row count; the source itself as
  // the only stripe; or a refusal code.
  std::vector<std::pair<uint32_t, uint32_t>> rows_of;
  bool source_itself = false;
  // 1 is what last_error() gives when the create reported nothing, so it marks a case that must
  // succeed.
  int error = 1;
};

// With height 40 and overlap 10 the step is 30. 100 rows give 100 / 30 = 3 stripes, as the
// remainder 10 is not above the overlap; 101 rows leave 11, which adds a fourth stripe at row 90
// with 11 rows. In the case below the image the starts are 0, 10 and 20 on 15 rows, so the third
// clip fails after two stripes were made and those must be undone.
std::vector<StripeCase> stripe_cases() {
  return {
      {"height 40 on 100 rows", Form::kOverlap, 100, {}, {}, 40, 0, {{0, 40}, {40, 40}, {80, 20}}},
      {"height 40 overlap 10", Form::kOverlap, 100, {}, {}, 40, 10, {{0, 40}, {30, 40}, {60, 40}}},
      {"a last stripe past the overlap",
       Form::kOverlap,
       101,
       {},
       {},
       40,
       10,
       {{0, 40}, {30, 40}, {60, 40}, {90, 11}}},
      {"height equal to the rows", Form::kOverlap, 40, {}, {}, 40, 0, {{0, 40}}},
      {"30 rows at height 40", Form::kOverlap, 30, {}, {}, 40, 0, {}, true},
      {"height 0", Form::kOverlap, 30, {}, {}, 0, 0, {}, true},
      {"overlap equal to the height",
       Form::kOverlap,
       100,
       {},
       {},
       40,
       40,
       {},
       false,
       RST_STATUS_BAD_ARGUMENT},
      {"overlap above the height",
       Form::kOverlap,
       100,
       {},
       {},
       40,
       41,
       {},
       false,
       RST_STATUS_BAD_ARGUMENT},
      {"heights 10 10 10 on 25 rows",
       Form::kHeights,
       25,
       {10, 10, 10},
       {},
       0,
       0,
       {{0, 10}, {10, 10}, {20, 5}}},
      {"one height over all rows", Form::kHeights, 25, {30}, {}, 0, 0, {{0, 25}}},
      {"a stripe below the image",
       Form::kHeights,
       15,
       {10, 10, 10},
       {},
       0,
       0,
       {},
       false,
       RST_STATUS_BAD_ARGUMENT},
      {"no heights", Form::kHeights, 25, {}, {}, 0, 0, {}, false, RST_STATUS_BAD_ARGUMENT},
      {"given starts", Form::kStarts, 25, {5, 5, 30}, {3, 0, 20}, 0, 0, {{3, 5}, {0, 5}, {20, 5}}},
      {"starts of another length",
       Form::kStarts,
       25,
       {5, 5},
       {3},
       0,
       0,
       {},
       false,
       RST_STATUS_BAD_ARGUMENT},
  };
}

std::vector<RstRead*> cut(const StripeCase& c, RstRead* source, int tee_type, int tee_count) {
  switch (c.form) {
    case Form::kHeights:
      return RstStripe::create(source, c.heights, tee_type, tee_count);
    case Form::kStarts:
      return RstStripe::create(source, c.heights, c.starts, tee_type, tee_count);
    case Form::kOverlap:
      return RstStripe::create(source, c.height, c.overlap, tee_type, tee_count);
  }
  // Reached only by a value outside the enumerators; it gives the function a return on that path
  // too.
  return {};
}

TEST(RstStripe, EachStripeDeliversExactlyItsRows) {
  // Every tee kind the callers use: no buffer, a ring, the whole page.
  const std::pair<int, int> tees[] = {{0, 8}, {2, 8}, {2, 3}, {4, 8}};
  for (const StripeCase& c : stripe_cases()) {
    // The overlap form with an overlap of 0 replaces the count by 8, so {2, 3} differs from {2, 8}
    // only in the other cases.
    for (const auto& [type, count] : tees) {
      SCOPED_TRACE(std::string(c.name) + ", tee " + std::to_string(type) + "/" +
                   std::to_string(count));
      RstTestReportScope reports;
      RstTestLog log;
      const RstHeader header = gray_header(c.rows);
      const auto rows = RstTestSource::pattern_lines(header);
      RstTestSource* source = RstTestSource::create(header, &log);
      ASSERT_NE(source, nullptr);
      // A non-empty list takes the source over: it is then ended through the stripes. After an
      // empty list the test still has to end it.
      std::vector<RstRead*> stripes = cut(c, source, type, count);
      if (c.error != 1) {
        EXPECT_TRUE(stripes.empty());
        EXPECT_EQ(reports.last_error(), c.error);
        // The source is still the caller's and whole.
        EXPECT_TRUE(log.deleted().empty());
        source->reset();  // a page tee may have read it
        EXPECT_EQ(rst_test_read_all(source), rows);
        source->end();
        EXPECT_EQ(log.deleted(), std::vector<std::string>{"source"});
        // The checks below index the stripes and rely on a source that is still alive; neither
        // holds after a refusal.
        continue;
      }
      EXPECT_EQ(reports.last_error(), 1);
      if (c.source_itself) {
        ASSERT_EQ(stripes.size(), 1u);
        EXPECT_EQ(stripes[0], source);
      } else {
        // Fatal on a mismatch, because the loop below indexes rows_of by stripe number.
        ASSERT_EQ(stripes.size(), c.rows_of.size());
      }
      for (size_t i = 0; i < stripes.size(); ++i) {
        SCOPED_TRACE("stripe " + std::to_string(i));
        const uint32_t first = c.source_itself ? 0 : c.rows_of[i].first;
        const uint32_t count_rows = c.source_itself ? c.rows : c.rows_of[i].second;
        EXPECT_EQ(RstHeader(*stripes[i]).height, count_rows);
        // first + count_rows must not pass the image height, or the range runs beyond the pattern.
        // {90, 11} on 101 rows takes rows 90 to 100.
        const std::vector<std::vector<uint8_t>> expected(rows.begin() + first,
                                                         rows.begin() + first + count_rows);
        // Each stripe is read to its end before the next is begun. With the starts 3, 0, 20 that
        // is not row order: rows 3 to 7 are read before rows 0 to 4.
        EXPECT_EQ(rst_test_read_all(stripes[i]), expected);
      }
      // Stripes read in order without overlap read each source row once (a
      // page buffer has read the source and let it go already).
      if (c.form != Form::kStarts && c.overlap == 0 && (type != 4 || c.source_itself)) {
        EXPECT_EQ(source->reads(), c.rows);
      }
      for (RstRead* s : stripes) s->end();
      // The last stripe ended ends the tee and the source, once.
      EXPECT_EQ(log.deleted(), std::vector<std::string>{"source"});
    }
  }
}

TEST(RstStripe, NullSourceIsRefused) {
  RstTestReportScope reports;
  EXPECT_TRUE(RstStripe::create(nullptr, 40, 0, 2, 8).empty());
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstStripe::create()"));
  EXPECT_TRUE(RstStripe::create(nullptr, {10}, 2, 8).empty());
  EXPECT_TRUE(RstStripe::create(nullptr, {10}, {0}, 2, 8).empty());
  // Each refused call reports exactly one error.
  EXPECT_EQ(reports.errors().size(), 3u);
}

// The height of 8 must stay within the 20 rows: a lower image would return the source itself
// without making a tee, and type 9 would go unnoticed.
TEST(RstStripe, UnknownTeeTypeLeavesTheSourceWithTheCaller) {
  RstTestReportScope reports;
  RstTestLog log;
  RstTestSource* source = RstTestSource::create(gray_header(20), &log);
  EXPECT_TRUE(RstStripe::create(source, 8, 0, 9, 8).empty());
  EXPECT_TRUE(reports.has_error(RST_STATUS_NO_MEMORY, "RstStripe::create()"));
  EXPECT_TRUE(log.deleted().empty());
  // All 20 rows arrive without a reset, so the failed create consumed none of them.
  EXPECT_EQ(rst_test_read_all(source).size(), 20u);
  source->end();
}

TEST(RstMRCParam, KindsAreToldApartByClass) {
  RstMRCParamWhiteBG white;
  RstMRCParamColorBG colour;
  colour.dpi = 300;
  colour.overlap = 16;
  const RstMRCParam* params[] = {&white, &colour};
  // The pointer form of dynamic_cast gives null for another class instead of throwing, which lets
  // a caller test for a kind.
  EXPECT_EQ(dynamic_cast<const RstMRCParamColorBG*>(params[0]), nullptr);
  // Fatal on null, since the next check dereferences the same cast.
  ASSERT_NE(dynamic_cast<const RstMRCParamColorBG*>(params[1]), nullptr);
  EXPECT_EQ(dynamic_cast<const RstMRCParamColorBG*>(params[1])->overlap, 16u);
}

}  // namespace
