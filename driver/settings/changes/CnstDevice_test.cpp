/*
 * Runs the device adjustments on a small printer model compiled for the tests, with two papers, a
 * secure-print switch and two user forms. A table case writes its settings, makes the adjustment
 * once and checks the answer, the stored values and whether a text came back. Separate tests cover
 * the undoing after an error and tiles that fit.
 */
#include "driver/settings/changes/CnstDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/testing/PrinterTestSupport.h"
#include "driver/settings/items/DdmItemIo.h"

namespace {

struct Setting {
  WORD item;
  LONG value;
};

// Two papers and the secure-print switch; pass codes are kept coded.
const char* const kModel = R"(identification "test"
version "Version:1.2.0"
data-level 6000
model-name "Device Model"
common-file "DEVCM.DDD"
field 26 u32 0x00200000
size 1 2100 2970
size 2 1050 1480
paper 9 "A4" size=1 margin=1 range=1
paper 70 "Card" size=2 margin=1 range=2
item 8 "Paper Size" type=i16 default=1
  value "A4" i16:9 link=10:9
  value "Card" i16:70 link=10:70
item 334 "Secure Print" type=u16 default=1
  value "Off" u16:0
  value "On" u16:1
  value "On, Held" u16:2
)";

// Holds header lines only, so the items come from the model file.
const char* const kCommon = R"(identification "test"
version "Version:1.2.0"
data-level 6000
model-name "common"
)";

class CnstDeviceTest : public printer_test::PrinterFixture {
 protected:
  printer_test::ResourceFile resources_;
  cddd_test::Folder folder_;
  void SetUp() override {
    ASSERT_TRUE(folder_.Compile(kModel, "DEV.DDD", kCommon, "DEVCM.DDD"));
    Install(folder_.path().string(), "DEV.DDD", "DEVCM.DDD");
    AddForm(u"Card", 105000, 148000);  // 119: named like a paper of the model
    AddForm(u"Odd", 123400, 234500);   // 120: unknown to the model
    // A layout the followers can be computed for.
    ASSERT_TRUE(DdmWriteInt(7, s(), d(), 1));
    // With a page count that has no layout, such as 3, the adjustment would answer 1 whatever the
    // case is about.
    ASSERT_TRUE(DdmWriteInt(295, s(), d(), 1));
  }
};

TEST_F(CnstDeviceTest, SettingsFollowTheDevice) {
  struct Case {
    const char* what;
    std::vector<Setting> before;
    const char16_t* firstId;
    WORD answer;
    std::vector<Setting> after;
    bool text;
  } cases[] = {
      {"nothing to change",
       {{8, 9}, {334, 1}},
       u"ID",
       kCnstDevUnchanged,
       {{8, 9}, {334, 1}},
       false},
      {"a user form named like a paper becomes that paper",
       {{8, 119}, {334, 0}},
       u"ID",
       kCnstDevUnchanged,
       {{8, 70}},
       false},
      {"an unknown user form becomes the default paper",
       {{8, 120}, {334, 0}},
       u"ID",
       kCnstDevChanged,
       {{8, 9}},
       true},
      {"secure print without IDs is switched off",
       {{8, 9}, {334, 1}},
       u"",
       kCnstDevChanged,
       {{334, 0}},
       true},
      {"secure print mode 2 stays", {{8, 9}, {334, 2}}, u"", kCnstDevUnchanged, {{334, 2}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Setting& b : c.before) ASSERT_TRUE(DdmWriteInt(b.item, s(), d(), b.value));
    // The second ID stays empty and the pass code filled, so the first ID alone decides whether
    // secure print can stay on.
    ASSERT_TRUE(DdmWriteText(435, s(), d(), c.firstId));
    ASSERT_TRUE(DdmWriteText(461, s(), d(), u""));
    ASSERT_TRUE(DdmWriteText(483, s(), d(), u"coded"));
    // The non-null start shows that the call clears the text when it has none to give.
    WCHAR* text = reinterpret_cast<WCHAR*>(1);
    EXPECT_EQ(CnstDevCheckIdAndPasscode(TRUE, nullptr, printer_, instance_, s(), d(), -3, &text),
              c.answer);
    EXPECT_EQ(text != nullptr, c.text);
    if (text != nullptr) {
      EXPECT_NE(text[0], 0);
      PSMEM_FREE(text);
    }
    // Stored values are checked apart from the answer: form 119 becomes paper 70 although the
    // answer is unchanged, because that rewrite is not listed.
    for (const Setting& a : c.after) {
      LONG v = 0;
      ASSERT_TRUE(DdmReadInt(a.item, s(), d(), &v));
      EXPECT_EQ(v, a.value) << "item " << a.item;
    }
  }
}

TEST_F(CnstDeviceTest, AnErrorLeavesTheSettingsAsTheyWere) {
  ASSERT_TRUE(DdmWriteInt(8, s(), d(), 120));
  // The paper step has already replaced form 120 when the layout step fails, so equal buffers
  // prove that earlier writes are undone.
  ASSERT_TRUE(DdmWriteInt(295, s(), d(), 3));  // no layout for 3 pages a sheet
  auto before = std::make_unique<SettingsBuffer>(*settings_);
  WCHAR* text = nullptr;
  EXPECT_EQ(CnstDevCheckIdAndPasscode(TRUE, nullptr, printer_, instance_, s(), d(), -3, &text),
            kCnstDevError);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(std::memcmp(before.get(), settings_.get(), sizeof(SettingsBuffer)), 0);
  // A null instance is turned away by the argument check, before the snapshot is taken.
  EXPECT_EQ(CnstDevCheckIdAndPasscode(TRUE, nullptr, printer_, nullptr, s(), d(), -3, &text),
            kCnstDevError);
}

// The preset pointer must come back null: the text is cleared at the start, and the answer 12
// builds none.
TEST_F(CnstDeviceTest, TilesThatFitNeedNoText) {
  WCHAR* text = reinterpret_cast<WCHAR*>(1);
  EXPECT_EQ(CnstDevCheckDeviceOptions(nullptr, printer_, instance_, s(), d(), &text),
            kCnstDevTilesFit);
  EXPECT_EQ(text, nullptr);
}

}  // namespace
