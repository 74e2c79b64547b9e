/*
 * Checks the paper-size rules of the constraint engine against the small compiled test model. The
 * fixture stores a custom paper that fits; the tests then change the paper, the tray or the custom
 * size, and the checks read those items back through ctx_. Size classes answer 1 for a conflict,
 * size operators answer 9, and both report the settings involved as bits. The last two tests go
 * through CnstEvalCondition and CnstCheckItem instead of calling a size check directly.
 */
#include "driver/settings/constraints/CnstSize.h"

#include <gtest/gtest.h>

#include "driver/settings/constraints/CnstRules.h"
#include "driver/settings/constraints/CnstValue.h"
#include "driver/settings/constraints/testing/CnstTestSupport.h"

namespace {

using cnst_test::FakePrinter;
using cnst_test::Model;
using cnst_test::Result;
using cnst_test::Settings;

// Sources of the test model: 1 Tray 1 and 4 Bypass take custom paper of 90 x
// 148 to 297 x 432 mm, 2 Tray 2 of 148 x 100 to 432 x 297 mm, 3 Cassette none;
// output 1 Top Bin 90 x 148 to 297 x 432 mm.
class CnstSizeTest : public testing::Test {
 protected:
  // Starts without a conflict: custom paper 262 at 100 x 150 mm in Tray 1, with A4 and Tray 1 in
  // items 8 and 13. Sizes count tenths of a millimetre, so 1000 is 100 mm.
  void SetUp() override {
    st_.Set(262, 262);
    st_.Set(265, 1);
    st_.Set(266, 1);
    st_.Set(8, 9);
    st_.Set(13, 1);
    Custom(1000, 1500);
  }
  void Custom(WORD width, WORD height) {
    st_.Set(5407, width);
    st_.Set(5417, height);
  }
  // Puts the class in the mode from bit 10 up: class 1 gives 1 << 10 | 2 = 0x402, the mode of the
  // model's fit-tray rule.
  WORD SizeClass(WORD sizeClass, WORD* bits, WORD checkKind = 0, WORD extraMode = 0) {
    DddRuleRecord rule{};
    rule.mode = static_cast<WORD>(sizeClass << 10 | 2 | extraMode);
    return CnstCheckSizeClass(checkKind, &ctx_, nullptr, &rule, bits);
  }
  // Runs one size operator on the stored settings. Answer 9 means the condition holds because the
  // size does not fit, 10 that there is no conflict.
  WORD Operator(BYTE op, WORD* bits) {
    DddCondition condition{};
    condition.op = op;
    condition.item = 262;
    return CnstCheckCustomSizeInSource(&ctx_, nullptr, &condition, bits);
  }
  Model model_;
  Settings st_;
  // Initialized from model_ and st_, so it must stay declared after them.
  CnstContext ctx_ = st_.ctx(model_.ddd());
};

TEST_F(CnstSizeTest, PaperContextTakesPublicItemsWhereThePrivateOnesPointThere) {
  struct Case {
    WORD paper, source;
    WORD wantPaper, wantSource, have;
  };
  // Bit 0x10 of the model features is clear: source 258 stands for item 13.
  const Case cases[] = {
      {262, 1, 262, 1, 0xFA},
      {267, 1, 9, 1, 0xFB},
      {305, 258, 9, 1, 0xFF},
      {262, 258, 262, 1, 0xFE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.paper << "/" << c.source);
    st_.Set(262, c.paper);
    st_.Set(265, c.source);
    CnstPaperContext context{};
    WORD have = 0;
    ASSERT_EQ(CnstGetPaperContext(&ctx_, nullptr, &context, &have), 0);
    EXPECT_EQ(context.paper, c.wantPaper);
    EXPECT_EQ(context.source, c.wantSource);
    // Against 0xFA, bit 0x1 is added when the paper came from item 8 and bit 0x4 when the source
    // came from item 13; both together give 0xFF.
    EXPECT_EQ(have & 0xFF, c.have);
    EXPECT_EQ(have & 0x800, 0x800);
  }
  // A proposed value of an item stands in for the stored one.
  const WORD proposed = 2;
  // Item 265 still stores 258 from the last case, which leads to source 1 through item 13, so an
  // answer of 2 can come only from the proposed value.
  const CnstItemValue item{265, 3, &proposed};
  CnstPaperContext context{};
  WORD have = 0;
  ASSERT_EQ(CnstGetPaperContext(&ctx_, &item, &context, &have), 0);
  EXPECT_EQ(context.source, 2);
}

TEST_F(CnstSizeTest, ClassOneComparesThePaperWithTheTraysCustomRange) {
  struct Case {
    const char* what;
    WORD paper, source, width, height;
    WORD answer, bits;
  };
  // Both ends of the range count as fitting: Tray 1 ends at 4320, so 4320 passes and 4330 does
  // not. The Cassette has the same size record as Tray 1 but does not list paper 262, so even 100
  // x 150 mm is refused there.
  const Case cases[] = {
      {"100 x 150 mm fits", 262, 1, 1000, 1500, 0, 0},
      {"80 x 150 mm is too narrow", 262, 1, 800, 1500, 1, 0x8 | 0x2},
      {"paper and tray from items 8 and 13", 267, 258, 800, 1500, 1, 0xF},
      {"the largest size fits", 262, 1, 2970, 4320, 0, 0},
      {"a millimetre too long", 262, 1, 2970, 4330, 1, 0xA},
      {"a tray without custom range takes no custom paper", 262, 3, 1000, 1500, 1, 0xA},
      {"a tray without custom range limits no other paper", 9, 3, 1000, 1500, 0, 0},
      {"a standard paper against the range", 9, 2, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    st_.Set(262, c.paper);
    st_.Set(8, 262);
    st_.Set(265, c.source);
    Custom(c.width, c.height);
    WORD bits = 0;
    EXPECT_EQ(SizeClass(1, &bits), c.answer);
    EXPECT_EQ(bits, c.bits);
  }
}

TEST_F(CnstSizeTest, ClassWithoutConflictClearsTheBitsGatheredBefore) {
  struct Case {
    const char* what;
    WORD sizeClass;
    WORD width;
    bool switchOn;
  };
  // The rows with a width of 800 hold a paper too narrow for Tray 1, so their answer 0 shows that
  // the check was left out, not that the paper fitted.
  const Case cases[] = {
      {"class 1 without conflict", 1, 1000, true},
      {"class 2 with item 1313 off", 2, 800, false},
      {"class 9 with item 332 at 0", 9, 800, false},
      {"class 0 is no check", 0, 800, true},
      {"classes above 9 are not checked", 12, 800, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Custom(c.width, 1500);
    st_.Set(1313, c.switchOn ? 1 : 0);
    st_.Set(332, c.switchOn ? 1 : 0);
    st_.Set(389, 1);
    st_.Set(333, 1);
    WORD bits = 0x35;
    EXPECT_EQ(SizeClass(c.sizeClass, &bits), 0);
    EXPECT_EQ(bits, 0);
  }
  // Skipped classes answer 0 and leave the bits alone.
  WORD bits = 0x35;
  Custom(800, 1500);
  // Mode bit 0x200 skips the class for check kind 1; with kind 0 the same rule runs and finds the
  // conflict.
  EXPECT_EQ(SizeClass(1, &bits, 1, 0x200), 0);
  EXPECT_EQ(bits, 0x35);
  EXPECT_EQ(SizeClass(1, &bits, 0, 0x200), 1);
}

TEST_F(CnstSizeTest, ClassesOfOtherItemsAndRecords) {
  struct Case {
    const char* what;
    WORD sizeClass;
    WORD answer, bits;
  };
  // The custom paper is 80 x 150 mm and paper 411 is A6 (105 x 148 mm): both
  // too narrow for the ranges checked; items 407 and 409 name source 4, 408
  // another. Output 2 takes 148 x 100 to 432 x 297 mm.
  st_.Set(407, 4);
  st_.Set(408, 7);
  st_.Set(409, 4);
  st_.Set(410, 262);
  st_.Set(411, 70);
  // A6 at 1050 x 1480 just fits output 1, which starts at 900 x 1480. Output 2 starts at a width
  // of 1480, so class 7 has a conflict to find.
  st_.Set(266, 2);
  st_.Set(389, 1);
  st_.Set(333, 4);
  st_.Set(1313, 1);
  st_.Set(332, 1);
  Custom(800, 1500);
  // The bits add up from the settings compared: 0x20 goes with the output, 0x40 with item 410 and
  // 0x80 with item 411, so paper 411 in the output gives 0x80 | 0x20 = 0xA0.
  const Case cases[] = {
      {"class 2: the tray of item 389", 2, 1, 0x12},
      {"class 3: the output of item 266", 3, 1, 0x22},
      {"class 5: paper 410 in source 4", 5, 1, 0x40 | 0x100 | 0x400},
      {"class 6: paper 411 in source 264", 6, 1, 0x80},
      {"class 7: paper 411 in the output", 7, 1, 0xA0},
      {"class 8: paper 410 in the output", 8, 1, 0x60},
      {"class 9: the tray of item 333", 9, 1, 0x802},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WORD bits = 0;
    EXPECT_EQ(SizeClass(c.sizeClass, &bits), c.answer);
    EXPECT_EQ(bits, c.bits);
  }
  // Conflicts add to the bits of the rules before.
  WORD bits = 0x1000;
  EXPECT_EQ(SizeClass(3, &bits), 1);
  EXPECT_EQ(bits, 0x1022);
}

TEST_F(CnstSizeTest, ClassFourChecksTheCustomPaperAgainstItsPaperRecord) {
  struct Case {
    WORD paper, width, height, answer;
  };
  // Paper 262's size pairs are 90 x 148 and 297 x 432 mm.
  const Case cases[] = {{262, 1000, 1500, 0},
                        {262, 800, 1500, 1},
                        {262, 3000, 1500, 1},
                        {9, 800, 1500, 0},
                        {267, 800, 1500, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.paper << " " << c.width);
    st_.Set(262, c.paper);
    Custom(c.width, c.height);
    DddRuleRecord rule{};
    // Class 4 has a function of its own that reports no bits, so the SizeClass helper does not
    // serve here.
    rule.mode = 4 << 10 | 2;
    EXPECT_EQ(CnstCheckCustomPaperRange(0, &ctx_, nullptr, &rule), c.answer);
  }
}

TEST_F(CnstSizeTest, SizeOperatorsOfConditions) {
  struct Case {
    const char* what;
    BYTE op;
    WORD source, width, height;
    WORD answer, bits;
  };
  // Tray 2 takes 1480 x 1000 to 4320 x 2970. Upright, 1000 x 2000 is too narrow; turned to 2000 x
  // 1000 it fits. 800 x 800 misses both minimums either way.
  const Case cases[] = {
      {"operator 11: the turned size fits Tray 2", 11, 2, 1000, 2000, 10, 0},
      {"operator 7: the upright size does not", 7, 2, 1000, 2000, 9, 0xA},
      {"operator 10 as operator 7", 10, 2, 1000, 2000, 9, 0xA},
      {"operator 12: either way fits", 12, 2, 1000, 2000, 10, 0},
      {"operator 12: neither way fits", 12, 2, 800, 800, 9, 0xA},
      {"operator 7 on a tray without custom range", 7, 3, 1000, 1500, 9, 0xA},
      {"operator 7 when it fits", 7, 1, 1000, 1500, 10, 0},
      {"operator 8: the tray of item 389", 8, 1, 1000, 2000, 9, 0x12},
      {"operator 8 when it fits", 8, 1, 2000, 1000, 10, 0},
  };
  // Item 265 stays at Tray 1 in the operator 8 rows, where the answers would be the other way
  // round: 2000 x 1000 is too short for Tray 1 but fits Tray 2.
  st_.Set(389, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    st_.Set(265, c.source);
    Custom(c.width, c.height);
    WORD bits = 0;
    EXPECT_EQ(Operator(c.op, &bits), c.answer);
    EXPECT_EQ(bits, c.bits);
  }
  st_.Set(262, 9);
  WORD bits = 0;
  EXPECT_EQ(Operator(7, &bits), 10);  // only custom papers
}

TEST_F(CnstSizeTest, OperatorNineComparesWithTheSizeRecordOfTheValueEntry) {
  struct Case {
    WORD paper, width, height;
    WORD holds, bits;
  };
  // The entry of custom paper 262 names size record 50: 100 x 100 to 300 x 300 mm.
  const Case cases[] = {{262, 2000, 2000, 0, 0},
                        {262, 3100, 1500, 1, 0x2},
                        {262, 2000, 900, 1, 0x2},
                        {9, 3100, 1500, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.paper << " " << c.width << "x" << c.height);
    st_.Set(262, c.paper);
    Custom(c.width, c.height);
    WORD value = 262;
    DddCondition condition{};
    condition.op = 9;
    condition.item = 262;
    condition.value = DddValue{3, 2, &value, 1};
    WORD bits = 0;
    // The answer here is 1 or 0, not the 9 or 10 of the Operator helper. A width of 3100 passes
    // the maximum of 3000, and a height of 900 falls below the minimum of 1000.
    EXPECT_EQ(CnstEvalCondition(&ctx_, nullptr, &condition, nullptr, &bits), c.holds);
    EXPECT_EQ(bits, c.bits);
  }
}

TEST_F(CnstSizeTest, ClassRuleOfAValueEntryFiresOnlyWhenThePaperDoesNotFit) {
  struct Case {
    WORD width;
    WORD mode, bits;
  };
  // The fit-tray rule has mode 0x402. At 100 mm it is dropped and the result stays empty; at 80 mm
  // it is reported with mode 2, without the class bits.
  const Case cases[] = {{1000, 0, 0}, {800, 2, 0xA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Custom(c.width, 1500);
    Result r;
    const WORD value = 262;
    ASSERT_EQ(CnstCheckItem(0, FakePrinter(), model_.ddd(), st_.s(), st_.d(), nullptr, 262, 3,
                            &value, r.get(), nullptr),
              0);
    EXPECT_EQ(r->mode, c.mode);
    EXPECT_EQ(r->bits, c.bits);
    EXPECT_EQ(r.first().size(), c.mode != 0 ? 1u : 0u);
  }
}

}  // namespace
