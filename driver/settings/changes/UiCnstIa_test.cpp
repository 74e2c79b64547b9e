#include "driver/settings/changes/UiCnstIa.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/testing/PrinterTestSupport.h"
#include "driver/settings/items/DdmItemIo.h"
#include "driver/settings/store/PpMgnReg.h"
#include "driver/settings/store/UsrReg.h"

namespace {

// A fixed paper and custom paper 262, whose size range makes its two size
// pairs differ.
const char* const kModel = R"(identification "test"
version "Version:1.2.0"
data-level 6000
model-name "Margin Model"
common-file "MGNCM.DDD"
field 31 text "SOFTWARE\\Tessik Calvoro\\ZN KRT Printer Driver\\Margin Model"
field 34 text "Software\\Tessik Calvoro\\ZN KRT Printer Driver\\Margin Model"
size 1 2100 2970
size 2 900 1480 2970 4318
paper 9 "A4" size=1 margin=1 range=1
paper 262 "Custom Size 1" size=2 margin=1 range=2
item 8 "Paper Size" type=i16 default=1
  value "A4" i16:9 link=10:9
  value "Custom" i16:262 link=10:262
)";

const char* const kCommon = R"(identification "test"
version "Version:1.2.0"
data-level 6000
model-name "common"
)";

constexpr char16_t kMachine[] = u"SOFTWARE\\Tessik Calvoro\\ZN KRT Printer Driver\\Margin Model";

class UiCnstIaTest : public printer_test::PrinterFixture {
 protected:
  printer_test::ResourceFile resources_;
  cddd_test::Folder folder_;
  void SetUp() override {
    ASSERT_TRUE(folder_.Compile(kModel, "MGN.DDD", kCommon, "MGNCM.DDD"));
    Install(folder_.path().string(), "MGN.DDD", "MGNCM.DDD");
    platform::set_administrator(true);
    if (WithIdentity()) {
      const BYTE id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
      ASSERT_EQ(UsrRegWritePrnId(printer_, id), 1);
    }
    ASSERT_TRUE(DdmWriteInt(7, s(), d(), 1));
    ASSERT_TRUE(DdmWriteText(5427, s(), d(), u"Card"));
    ASSERT_TRUE(DdmWriteInt(5407, s(), d(), 1000));
    ASSERT_TRUE(DdmWriteInt(5417, s(), d(), 2000));
  }
  CnstContext Ctx() { return CnstContext{instance_, s(), d()}; }
  virtual bool WithIdentity() const { return true; }
};

// A printer never initialised has no PRNID, so no margin store.
class UiCnstIaWithoutIdentityTest : public UiCnstIaTest {
 protected:
  bool WithIdentity() const override { return false; }
};

TEST_F(UiCnstIaTest, MarginsOfAPaper) {
  const CnstContext ctx = Ctx();
  struct Case {
    const char* what;
    LONG orientation;
    int dimension;
    LONG margins[4];
    int answer;
  } cases[] = {
      {"landscape: the height's margins", 2, 0, {50, 60, 50, 60}, 1},
      {"portrait width: no room", 1, 0, {500, 0, 500, 0}, -1},
      {"portrait side 3: height", 1, 3, {0, 1000, 0, 999}, 1},
      {"side 4 is no dimension", 1, 4, {0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(DdmWriteInt(7, s(), d(), c.orientation));
    EXPECT_EQ(UiCnstIaCheckMargins(printer_, &ctx, 262, c.dimension, c.margins, nullptr, false),
              c.answer);
  }
  ASSERT_TRUE(DdmWriteInt(7, s(), d(), 1));
  const LONG margins[4] = {400, 400, 400, 400};
  // All four sides at 600: the width (1000) has no room.
  EXPECT_EQ(UiCnstIaApplyMargins(printer_, &ctx, margins, 262, 4, 600, false), -1);
  EXPECT_EQ(UiCnstIaApplyMargins(printer_, &ctx, margins, 262, 4, 100, false), 1);
  EXPECT_EQ(UiCnstIaApplyMargins(printer_, &ctx, margins, 262, 5, 100, false), 0);
}

TEST_F(UiCnstIaTest, PapersWhoseStoredMarginsNoLongerFitAreResetAndListed) {
  const CnstContext ctx = Ctx();
  const LONG tight[4] = {600, 600, 600, 600};
  ASSERT_EQ(PpMgnRegSetMargins(printer_, 262, tight, kMachine, 1), kPpMgnOk);
  WORD papers[kUiChangedPaperSlots] = {};
  EXPECT_EQ(UiCnstIaListChangedPapers(printer_, s(), d(), instance_, papers), -1);
  EXPECT_EQ(papers[0], 262);
  WCHAR* text = nullptr;
  EXPECT_EQ(UiCnstIaFormatPaperList(nullptr, &ctx, -3, papers, &text, false), 1);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"Card (100x200mm) margins reset to: 4.6 mm\n");
  PSMEM_FREE(text);
  EXPECT_EQ(UiCnstIaResetPaperMargins(printer_, &ctx, papers), 1);
  WORD again[kUiChangedPaperSlots] = {};
  EXPECT_EQ(UiCnstIaListChangedPapers(printer_, s(), d(), instance_, again), 1);
  EXPECT_EQ(again[0], 0);
  // Nothing listed: nothing to say.
  text = nullptr;
  EXPECT_EQ(UiCnstIaFormatPaperList(nullptr, &ctx, -3, again, &text, false), 1);
  EXPECT_EQ(text, nullptr);
}

TEST_F(UiCnstIaWithoutIdentityTest, EveryPaperHasTheDefaultMargins) {
  const CnstContext ctx = Ctx();
  LONG margins[4] = {};
  ASSERT_EQ(PpMgnRegGetMargins(printer_, 262, margins, kMachine, 1), kPpMgnNoPath);
  // The custom paper is 1000 x 2000: 4.6 mm each side leaves room, 2 x 500
  // does not.
  const WORD fits[2] = {1000, 2000};
  const WORD narrow[2] = {92, 2000};
  for (int dimension : {0, 1}) {
    EXPECT_EQ(UiCnstIaCheckMargins(printer_, &ctx, 262, dimension, nullptr, fits, true), 1);
  }
  EXPECT_EQ(UiCnstIaCheckMargins(printer_, &ctx, 262, 0, nullptr, narrow, true), -1);
  EXPECT_EQ(UiCnstIaApplyMargins(printer_, &ctx, nullptr, 262, 0, 93, true), 1);
  // No margins are stored, so none can have stopped fitting: nothing is
  // listed (there would be nothing to reset) and nothing fails, even for a
  // custom size narrower than the default margins.
  for (LONG width : {1000, 80}) {
    SCOPED_TRACE(width);
    ASSERT_TRUE(DdmWriteInt(5407, s(), d(), width));
    WORD papers[kUiChangedPaperSlots] = {};
    EXPECT_EQ(UiCnstIaListChangedPapers(printer_, s(), d(), instance_, papers), 1);
    EXPECT_EQ(papers[0], 0);
  }
}

TEST_F(UiCnstIaTest, AStoreThatCannotBeReadStillFails) {
  // With an identity the store is there; an orientation it cannot turn
  // margins for is an error, not the default margins.
  const CnstContext ctx = Ctx();
  ASSERT_TRUE(DdmWriteInt(7, s(), d(), 3));
  const WORD size[2] = {1000, 2000};
  EXPECT_EQ(UiCnstIaCheckMargins(printer_, &ctx, 262, 0, nullptr, size, true), 0);
  WORD papers[kUiChangedPaperSlots] = {};
  EXPECT_EQ(UiCnstIaListChangedPapers(printer_, s(), d(), instance_, papers), 0);
}

}  // namespace
