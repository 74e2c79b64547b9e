// The resources the user interface names exist in the built resource file
// with their kinds: the strings of the common helpers and everything the
// control tables of the library name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <utility>

#include "driver/settings/base/Res.h"
#include "driver/ui/UiBmp.h"
#include "driver/ui/UiBmpControl.h"
#include "driver/ui/UiBmpGrp.h"
#include "driver/ui/UiBmpLay.h"
#include "driver/ui/UiBmpLcc.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiMsg.h"
#include "platform/text/wide_string.h"
#include "platform/ui/dialog_template.h"

namespace {

struct Needed {
  std::uint16_t kind;
  std::uint32_t id;
  const char* user;
};

// Resources named by the landed code, with the code that names them.
constexpr Needed kNeeded[] = {
    {kResString, kUiStringWarningCaption, "message box caption"},
    {kResString, kUiStringDefaultFace, "default screen face"},
    {kResString, kUiStringMillimetres, "millimetre unit"},
    {kResString, kUiStringInches, "inch unit"},
    {kResString, 706, "paper list line"},
    {kResString, kUiStringConflictList, "settings changed at opening"},
    {kResString, kUiStringRangeFormat, "range format"},
    {kResString, kUiStringSecondScreenFace, "screen face of the second device font"},
    {kResString, kUiStringFirstDeviceFont, "first device font"},
    {kResString, kUiStringSecondDeviceFont, "second device font"},
    {kResString, kUiStringLabelEnd, "end of a setting label"},
};

class UiResourcesTest : public testing::Test {
 protected:
  void SetUp() override {
    module_ = ResLoadModule(platform::utf8_to_utf16(KRT_IVREL).c_str());
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override { ResFreeModule(module_); }
  bool Has(std::uint16_t kind, std::uint32_t id) const {
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    return ResFind(module_, kind, id, &bytes, &size) && size > 0;
  }
  ResModule* module_ = nullptr;
};

TEST_F(UiResourcesTest, NamedResourcesExistWithTheirKinds) {
  for (const Needed& n : kNeeded) {
    SCOPED_TRACE(testing::Message() << n.user << " " << n.id);
    EXPECT_TRUE(Has(n.kind, n.id));
  }
}

// Picture rows name their bitmap by the i32 in their extra record; rows
// with a label string name a string.
TEST_F(UiResourcesTest, ResourcesOfTheControlTables) {
  std::set<std::pair<std::uint16_t, std::uint32_t>> named;
  for (int slot = 0; slot <= kUiLastSlot; ++slot) {
    const UiCtrlTable* table = UiCtrTblStaticTable(slot);
    if (table == nullptr) continue;
    for (int r = 0; r < table->rowCount; ++r) {
      const UiCtrlRow& row = table->rows[r];
      if (row.type == UICT_PICTURE && row.extra != nullptr)
        named.insert(
            {kResBitmap, static_cast<std::uint32_t>(*static_cast<const LONG*>(row.extra))});
      if (row.labelStringId != kUiNoControl) named.insert({kResString, row.labelStringId});
    }
  }
  for (const auto& [kind, id] : named) {
    SCOPED_TRACE(testing::Message() << "kind " << kind << " id " << id);
    EXPECT_TRUE(Has(kind, id));
  }
}

// Every bitmap the setting pictures can ask for is drawn into the resource
// file: the layout pieces of a wide sweep of settings, the colour-settings
// and second-colour pictures of every value, the colour sample, the fixed
// pictures and the setting icons of every value.
TEST_F(UiResourcesTest, EveryPictureOfTheSettingsIsInTheResourceFile) {
  std::set<std::uint32_t> bitmaps = {
      kUiBmpPatternBitmap, kUiBmpColorSampleBitmap, 226, 5359, 5360, 1013, 1016, 1012, 5237, 5238};
  std::mt19937 random(1);
  auto pick = [&](std::initializer_list<int> values) {
    return values.begin()[random() % values.size()];
  };
  for (int n = 0; n < 20000; ++n) {
    LayoutPictureSettings s;
    s.orientation = static_cast<SHORT>(pick({1, 2}));
    s.pagesPerSheet = static_cast<WORD>(pick({1, 2, 4, 8}));
    s.sheetOrientation =
        (s.orientation == 2) == (s.pagesPerSheet == 1 || s.pagesPerSheet == 4) ? 2 : 1;
    s.collate = static_cast<DWORD>(pick({0, 1}));
    s.item388 = static_cast<WORD>(pick({0, 3}));
    s.duplex = static_cast<SHORT>(pick({1, 2, 3}));
    s.colorMode = static_cast<BYTE>(pick({0, 1, 2}));
    s.nupOrder = static_cast<WORD>(pick({0, 2, 4, 5, 6}));
    s.layoutKind = static_cast<WORD>(pick({0, 0, 1, 2}));
    s.tilingGrid = static_cast<WORD>(pick({514, 771, 1028, 0}));
    s.flag1285 = static_cast<DWORD>(pick({0, 1}));
    s.headerFooterName = pick({0, 1}) != 0 ? u"Stamp" : nullptr;
    s.position = static_cast<WORD>(pick({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    s.edge = static_cast<WORD>(pick({0, 1, 2, 3, 4, 5}));
    s.paperSize = static_cast<SHORT>(pick({8, 9, 12, 13}));
    s.item322 = static_cast<WORD>(pick({0, 1}));
    s.flag1290 = static_cast<DWORD>(pick({0, 1}));
    s.item437 = static_cast<BYTE>(pick({0, 1, 2, 3}));
    s.item294 = static_cast<WORD>(pick({0, 1, 2}));
    UiBmpLayPlacement placed[kUiBmpLayMaxPlaced];
    int count = 0;
    ASSERT_EQ(UiBmpLayPlan(&s, placed, &count), kUiBmpOk);
    for (int i = 0; i < count; ++i) bitmaps.insert(placed[i].id);
  }
  std::set<std::uint32_t> table;  // pictures that need a colour table
  for (LONG mode = 0; mode <= 3; ++mode)
    for (LONG method = 1; method <= 4; ++method)
      for (LONG item271 : {1, 2, 8, 257, 264, 513, 769, 776, 1032})
        for (LONG item390 : {0, 1, 2, 4, 6, 8}) {
          const LONG id = UiBmpGrpColorBitmapId(mode, item271, item390, method);
          if (id > 0) table.insert(static_cast<std::uint32_t>(id));
        }
  bitmaps.insert(table.begin(), table.end());
  for (BOOL flag : {FALSE, TRUE})
    for (LONG item458 : {0, 1})
      for (LONG item442 : {0, 1})
        for (LONG level = 0; level <= 255; ++level)
          bitmaps.insert(
              static_cast<std::uint32_t>(UiBmpGrpLevelBitmapId(flag, item458, item442, level)));
  EXPECT_GT(bitmaps.size(), 200u);
  for (std::uint32_t id : bitmaps) {
    SCOPED_TRACE(id);
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(ResFind(module_, kResBitmap, id, &bytes, &size));
    ASSERT_GE(size, sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER header{};
    std::memcpy(&header, bytes, sizeof(header));
    if (table.count(id) != 0 || id == kUiBmpColorSampleBitmap) {
      EXPECT_EQ(header.biBitCount, 8);
    }
  }
  std::set<std::uint32_t> icons;
  for (DWORD control : {1199, 1205, 1508, 1531})
    for (LONG item437 = 0; item437 <= 3; ++item437)
      for (LONG item267 = 0; item267 <= 8; ++item267)
        for (BOOL flag : {FALSE, TRUE})
          for (LONG item322 : {0, 1})
            icons.insert(
                static_cast<std::uint32_t>(UiBmpIconId(control, item437, item267, flag, item322)));
  EXPECT_EQ(icons.size(), 28u);
  for (std::uint32_t id : icons) EXPECT_TRUE(Has(kResIcon, id)) << id;
}

// The Sharpness bar of the Graphics page (template 505) has a word at each
// end, left of the bar for its low end and right of it for its high end,
// two different words.
TEST_F(UiResourcesTest, TheSharpnessBarNamesItsEnds) {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  ASSERT_TRUE(ResFind(module_, kResDialog, 505, &bytes, &size));
  platform::DialogTemplate page;
  ASSERT_TRUE(platform::parse_dialog_template(bytes, size, &page));
  const auto control = [&](int id) {
    for (const platform::DialogItem& item : page.items)
      if (item.id == id) return item;
    ADD_FAILURE() << "no control " << id;
    return platform::DialogItem{};
  };
  const platform::DialogItem low = control(1150);
  const platform::DialogItem bar = control(1104);
  const platform::DialogItem high = control(1151);
  EXPECT_FALSE(low.text.empty());
  EXPECT_FALSE(high.text.empty());
  EXPECT_NE(low.text, high.text);
  EXPECT_LE(low.x + low.cx, bar.x);
  EXPECT_GE(high.x, bar.x + bar.cx);
}

}  // namespace
