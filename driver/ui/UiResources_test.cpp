// The resources the user interface names exist in the built resource file
// with their kinds: the strings of the common helpers and everything the
// control tables of the library name.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>

#include "driver/settings/base/Res.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiMsg.h"
#include "platform/text/wide_string.h"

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

}  // namespace
