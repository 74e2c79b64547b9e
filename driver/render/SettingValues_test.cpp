/*
 * Checks the conversions, lookups and print decisions behind the page set-up against worked
 * values. The arithmetic helpers run on bare numbers from case tables, while the item getters and
 * the fax copy run on sample PDEVs. The source, tray and media tests build their own driver data:
 * SideRecords writes it as text, SidePdev compiles and opens it, and the opened files are hung on
 * a PDEV that the lookups read. A case there depends on both the records in that text and the
 * setting items stored just before the call.
 */
#include "driver/render/SettingValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "driver/common/RenderServices.h"
#include "driver/common/testing/PdevTestSupport.h"
#include "driver/render/Pdev.h"
#include "driver/settings/defaults/testing/CdddTestModels.h"

namespace {

TEST(SettingValues, UnitConversionsTruncateTowardZero) {
  // The function pointer lets both micrometre conversions share one table; UnitsToPixels also
  // takes a resolution, so it is checked on its own below.
  struct Case {
    const char* what;
    LONG (*convert)(LONG);
    LONG in;
    LONG out;
  };
  // The A4 width gives 210000 * 18432 / 25400 = 152390.55, cut to 152390. One unit is 1.378
  // micrometres, so both signs lose the fraction and give 1 and -1.
  const Case cases[] = {
      {"inch to micrometres", UnitsToMicrons, 18432, 25400},
      {"inch from micrometres", MicronsToUnits, 25400, 18432},
      {"A4 width from micrometres", MicronsToUnits, 210000, 152390},
      {"one unit is below a micrometre and a half", UnitsToMicrons, 1, 1},
      {"negative truncates toward zero", UnitsToMicrons, -1, -1},
      {"zero", MicronsToUnits, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.convert(c.in), c.out);
  }
  EXPECT_EQ(UnitsToPixels(18432, 600), 600);
  // 18431 * 600 / 18432 is about 599.97. Rounding to nearest would give 600 here, and rounding
  // down would give -600 for the negative length below.
  EXPECT_EQ(UnitsToPixels(18431, 600), 599);
  EXPECT_EQ(UnitsToPixels(-18431, 600), -599);
  EXPECT_EQ(UnitsToPixels(152390, 300), 2480);
}

TEST(SettingValues, HalftonePatternSizeFollowsTheSmallerResolution) {
  struct Case {
    LONG x, y;
    BOOL eightBit;
    LONG code;
  };
  // The rows sit on the thresholds, which are inclusive: 180 takes code 5 while 179 drops to 3.
  // For 600 x 300 the smaller value 300 misses the 400 step and takes 5. Eight-bit halftone
  // subtracts 2 afterwards, so 2400 gives 15 - 2 = 13 and 180 gives 5 - 2 = 3.
  const Case cases[] = {{600, 300, FALSE, 5},    {2400, 2400, TRUE, 13},  {100, 100, FALSE, 3},
                        {2400, 2400, FALSE, 15}, {1800, 2400, FALSE, 13}, {1200, 1200, FALSE, 11},
                        {900, 1000, FALSE, 9},   {400, 600, FALSE, 7},    {179, 600, FALSE, 3},
                        {180, 180, TRUE, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " x " << c.y << " eight bit " << c.eightBit);
    EXPECT_EQ(HtPatternSizeForResolution(c.x, c.y, c.eightBit), c.code);
  }
}

TEST(SettingValues, IntHypotIsTheCeilingOfTheLength) {
  struct Case {
    LONG a, b, r;
  };
  // Inexact lengths go up: (1, 1) is 1.41 and gives 2, (2, 3) is 3.61 and gives 4. The last row
  // has a length beyond the LONG range and saturates at INT32_MAX.
  const Case cases[] = {{3, 4, 5},           {1, 1, 2},
                        {0, -7, 7},          {-7, 0, 7},
                        {0, 0, 0},           {5, 12, 13},
                        {-5, -12, 13},       {2, 3, 4},
                        {100000, 1, 100001}, {INT32_MAX, INT32_MAX, INT32_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
    EXPECT_EQ(IntHypot(c.a, c.b), c.r);
  }
  // Against the definition over a grid.
  for (LONG a = -40; a <= 40; ++a) {
    for (LONG b = -40; b <= 40; ++b) {
      // Two bounds pin the result to one value: r squared must reach the sum, and (r - 1) squared
      // must stay below it.
      const LONG r = IntHypot(a, b);
      const LONGLONG sum = LONGLONG{a} * a + LONGLONG{b} * b;
      ASSERT_GE(LONGLONG{r} * r, sum) << a << ", " << b;
      // At (0, 0) the result is 0 and the lower bound has no meaning: (0 - 1) squared is 1, which
      // is not below 0.
      if (r > 0) {
        ASSERT_LT(LONGLONG{r - 1} * (r - 1), sum) << a << ", " << b;
      }
    }
  }
}

TEST(SettingValues, IsAtLeastComparesUnsigned) {
  EXPECT_TRUE(IsAtLeast(5, 5));
  EXPECT_FALSE(IsAtLeast(4, 5));
  // As a signed value 0x80000000 would be negative and so below 5; only an unsigned comparison
  // passes.
  EXPECT_TRUE(IsAtLeast(0x80000000u, 5));
}

TEST(PdevGetItem, ReadsWordDwordAndTextAndAnswersZeroForUnknownItems) {
  auto t = pdev_test::MakeSamplePdev(pdev_test::kSampleModelFiles[0]);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->set(20, 600), kItemOk);
  EXPECT_EQ(PdevGetItemWord(&t->pdev, 20), 600);
  EXPECT_EQ(PdevGetItemDword(&t->pdev, 20), 600u);
  ASSERT_EQ(t->setText(1795, u"0312345678"), kItemOk);
  const auto* text = static_cast<const WCHAR*>(PdevGetItemPointer(&t->pdev, 1795));
  ASSERT_NE(text, nullptr);
  // Building a string compares the characters; comparing the pointers would only compare
  // addresses.
  EXPECT_EQ(std::u16string(text), u"0312345678");
  // An id outside every range: the lookup fails and the getters answer 0.
  EXPECT_EQ(PdevGetItemWord(&t->pdev, 0xFFF0), 0);
  EXPECT_EQ(PdevGetItemDword(&t->pdev, 0xFFF0), 0u);
  EXPECT_EQ(PdevGetItemPointer(&t->pdev, 0xFFF0), nullptr);
  EXPECT_EQ(PdevGetItemWord(nullptr, 20), 0);
}

TEST(SettingsCopyFaxItems, CopiesNumbersAndTexts) {
  auto from = pdev_test::MakeSamplePdev(pdev_test::kSampleModelFiles[1]);
  auto to = pdev_test::MakeSamplePdev(pdev_test::kSampleModelFiles[1]);
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  // The picks include the first and last entries of the copy's number list, 1794 and 381, so a
  // loop that stops early is noticed. The texts below do the same with 1795 and 375.
  const WORD words[] = {1794, 376, 1815, 381};
  for (WORD id : words) {
    ASSERT_EQ(from->set(id, 1), kItemOk) << id;
    // The destination starts with a different value from the source, so a copy that does nothing
    // cannot pass.
    ASSERT_EQ(to->set(id, 0), kItemOk) << id;
  }
  const WORD texts[] = {1795, 378, 1823, 375};
  for (WORD id : texts) {
    ASSERT_EQ(from->setText(id, u"0123"), kItemOk) << id;
    ASSERT_EQ(to->setText(id, u""), kItemOk) << id;
  }
  SettingsCopyFaxItems(to->s(), from->s());
  for (WORD id : words) EXPECT_EQ(to->engine(id), 1u) << id;
  for (WORD id : texts) {
    const auto* text = static_cast<const WCHAR*>(PdevGetItemPointer(&to->pdev, id));
    ASSERT_NE(text, nullptr) << id;
    EXPECT_EQ(std::u16string(text), u"0123") << id;
  }
}

// Driver data with paper sources, output trays and media types whose bytes
// allow or refuse a printed side.
std::string SideRecords(int dataLevel) {
  // Gaps are deliberate: source 3, trays 4 and 5 and media value 9 are not listed, and media value
  // 3 links to record 19:9, which does not exist. Tests use them for the "no record" answers, so
  // adding such records would change what those cases prove.
  return "identification \"sides\"\nversion \"Version:1.2.0\"\ndata-level " +
         std::to_string(dataLevel) +
         "\nmodel-name \"Sides\"\n"
         "size 1 2100 2970\n"
         "source 1 \"Tray 1\" size=1 byte=1\n"
         "source 2 \"Tray 2\" size=1 byte=0\n"
         "source 4 \"Bypass Tray\" size=1 byte=1\n"
         "source2 1 \"Face-down Tray\" size=1 byte=1\n"
         "source2 2 \"Face-up Tray\" size=1 byte=0\n"
         "kind19 1 \"Plain paper\" byte=1\n"
         "kind19 2 \"Heavy paper\" byte=0\n"
         "item 388 \"Media Type\" type=u16 default=1\n"
         "  value \"Plain\" u16:1 link=19:1\n"
         "  value \"Heavy\" u16:2 link=19:2\n"
         "  value \"Unknown\" u16:3 link=19:9\n";
}

// A PDEV over compiled driver data, with the files open for its life.
struct SidePdev {
  cddd_test::Folder folder;
  DddInstance* instance = nullptr;
  pdev_test::TestPdev t;
  explicit SidePdev(int dataLevel) {
    // Failures here are non-fatal because a fatal assertion returns from the function, which a
    // constructor does not allow. Each test therefore asserts that `instance` is not null before
    // using the PDEV.
    EXPECT_TRUE(folder.Compile(SideRecords(dataLevel), "SIDES.DDD", "", ""));
    instance = CdddOpenPath(folder.wide("SIDES.DDD").c_str());
    EXPECT_NE(instance, nullptr);
    if (instance != nullptr) {
      // The PDEV only borrows these files from the instance, so it must not be used for lookups
      // once the instance is closed.
      t.pdev.modelFile = instance->model;
      t.pdev.commonFile = instance->common;
    }
  }
  // The destructor body runs before the members are destroyed, so the files are closed while the
  // folder object still exists.
  ~SidePdev() { CdddClose(instance); }
  RmPdev* pdev() { return &t.pdev; }
};

TEST(DddKindByte, ZeroOnlyForARecordWhoseByteIsReadableAndZero) {
  SidePdev sides(6000);
  ASSERT_NE(sides.instance, nullptr);
  struct Case {
    const char* what;
    WORD key, pseudoItem;
    int byte;
  };
  const Case cases[] = {
      {"source with byte 1", 1, kDddPseudoItemSource, 1},
      {"source with byte 0", 2, kDddPseudoItemSource, 0},
      {"no such source", 3, kDddPseudoItemSource, 1},
      {"output tray with byte 1", 1, kDddPseudoItemOutput, 1},
      {"output tray with byte 0", 2, kDddPseudoItemOutput, 0},
      {"the output tray 2 is not the source 2", 2, kDddPseudoItemSource, 0},
      {"no such output tray", 4, kDddPseudoItemOutput, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DddKindByte(sides.pdev(), c.key, c.pseudoItem), c.byte);
  }
  EXPECT_EQ(DddKindByte(nullptr, 2, kDddPseudoItemSource), 1);
}

TEST(DddKindByte, DriverDataBelowLevel512HasNoByte) {
  SidePdev sides(256);
  ASSERT_NE(sides.instance, nullptr);
  // Source 2 and tray 2 both carry byte 0, which level 6000 reports as 0. The answer 1 here thus
  // comes from the byte being unreadable, not from its value.
  EXPECT_EQ(DddKindByte(sides.pdev(), 2, kDddPseudoItemSource), 1);
  EXPECT_EQ(DddKindByte(sides.pdev(), 2, kDddPseudoItemOutput), 1);
}

TEST(DddKindAllowsOutput, SourceTrayMediaAndSideFlag) {
  SidePdev sides(6000);
  ASSERT_NE(sides.instance, nullptr);
  JobPaperGeometry fits{};
  fits.sizeFits = 1;
  // Value initialisation leaves sizeFits at 0, which is what marks the side as refused.
  JobPaperGeometry refused{};
  struct Case {
    const char* what;
    int kind;
    const JobPaperGeometry* side;
    // These are the values stored in items 266 and 388. A tray of 0 skips the output record
    // lookup.
    WORD tray, media;
    int allowed;
  };
  // The side flag counts only for kinds 7 and 4, so source 1 prints even with a refused side, and
  // a null side refuses nothing. The media type counts only for kind 4: media 2 links to 19:2 with
  // byte 0 and gives 0, yet the first row has media 2 and still prints. The tray is checked last
  // for whichever kind got that far, so tray 2 stops kind 7 as well.
  const Case cases[] = {
      {"source 0 is never looked up", 0, &refused, 0, 2, 1},
      {"a source whose byte is 1", 1, &refused, 0, 1, 1},
      {"a source whose byte is 0", 2, &fits, 0, 1, 0},
      {"a source the driver data does not list", 3, nullptr, 0, 1, 1},
      {"automatic selection with a side that fits", 7, &fits, 0, 1, 1},
      {"automatic selection with a side that does not fit", 7, &refused, 0, 1, 0},
      {"automatic selection without a side record", 7, nullptr, 0, 1, 1},
      {"bypass tray, plain paper", 4, &fits, 0, 1, 1},
      {"bypass tray, a side that does not fit", 4, &refused, 0, 1, 0},
      {"bypass tray, heavy paper", 4, nullptr, 0, 2, 0},
      {"bypass tray, a media type linked to no record", 4, &fits, 0, 3, 1},
      {"bypass tray, a media type the driver data does not list", 4, &fits, 0, 9, 1},
      {"a source with byte 0 wins over a fitting side", 2, &fits, 1, 1, 0},
      {"an output tray whose byte is 1", 1, nullptr, 1, 1, 1},
      {"an output tray whose byte is 0", 1, nullptr, 2, 1, 0},
      {"an output tray whose byte is 0 refuses automatic selection too", 7, &fits, 2, 1, 0},
      {"an output tray the driver data does not list", 0, nullptr, 5, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All rows share one PDEV, so both items are set each time; otherwise a row would inherit the
    // tray or media of the row before.
    ASSERT_EQ(sides.t.set(266, c.tray), kItemOk);
    ASSERT_EQ(sides.t.set(388, c.media), kItemOk);
    EXPECT_EQ(DddKindAllowsOutput(sides.pdev(), c.side, c.kind), c.allowed);
  }
  // Without a PDEV this refuses the side, whereas DddKindByte answers 1 in the same situation.
  EXPECT_EQ(DddKindAllowsOutput(nullptr, &fits, 0), 0);
}

}  // namespace
