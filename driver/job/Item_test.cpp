#include "driver/job/Item.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "driver/settings/items/Item.h"
#include "driver/settings/items/testing/ItemTestSupport.h"
#include "platform/win/win_records.h"

namespace {

// The first plain item of a stored type in the devmode or non-device areas
// (not a flag bit, not one written with a companion or in two halves).
std::optional<SettingItemDef> FirstOfType(WORD type) {
  for (const item_test::Item& item : item_test::AllItems()) {
    const WORD id = item.row.id;
    DWORD mask = 0;
    if (item.area == kItemAreaDevice || item.row.type != type || item.row.presentedType != 0 ||
        ItemGetFlagMask(id, &mask) || id == 14 || id == 267 || id == 320 || id == 341)
      continue;
    return item.row;
  }
  return std::nullopt;
}

TEST(ItemSetVarArg, TakesTheValueOfTheTypesWidth) {
  struct Case {
    WORD type;
    ULONGLONG value;  // passed as int
    ULONGLONG stored;
  };
  const Case cases[] = {
      {kItemTypeI16, 0x12345, 0x2345},  // 16 bits of the argument
      {kItemTypeU16, 0xFFFF, 0xFFFF},  {kItemTypeI32, 0x89ABCDEF, 0x89ABCDEF}, {kItemTypeU32, 7, 7},
      {kItemTypeByte, 0x1FF, 0xFF},
  };
  int checked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::optional<SettingItemDef> row = FirstOfType(c.type);
    if (!row) continue;  // no item of this type in the areas
    ++checked;
    item_test::Buffers buffers;
    EXPECT_EQ(ItemSetVarArg(buffers.s(), buffers.d(), row->id, c.type, static_cast<int>(c.value)),
              kItemOk);
    WORD type = 0;
    DWORD size = 0;
    ULONGLONG read = 0;
    ASSERT_EQ(ItemGetValue(row->id, buffers.s(), buffers.d(), &type, &size, &read), kItemOk);
    EXPECT_EQ(read, c.stored);
  }
  EXPECT_GE(checked, 3);
}

TEST(ItemSetVarArg, TextsAndStructuresTravelAsPointers) {
  item_test::Buffers buffers;
  const std::optional<SettingItemDef> text = FirstOfType(kItemTypeText);
  ASSERT_TRUE(text);
  EXPECT_EQ(ItemSetVarArg(buffers.s(), buffers.d(), text->id, kItemTypeText, u"Hello"), kItemOk);
  WORD type = 0;
  DWORD size = 0;
  const WCHAR* read = nullptr;
  ULONGLONG slot = 0;
  ASSERT_EQ(ItemGetValue(text->id, buffers.s(), buffers.d(), &type, &size, &slot), kItemOk);
  std::memcpy(&read, &slot, sizeof read);
  EXPECT_EQ(std::u16string(read), u"Hello");
  if (const std::optional<SettingItemDef> structure = FirstOfType(kItemTypeStruct)) {
    LOGFONTW font{};
    font.lfHeight = -13;
    EXPECT_EQ(ItemSetVarArg(buffers.s(), buffers.d(), structure->id, kItemTypeStruct, &font),
              kItemOk);
  }
  // A type without a value width writes nothing of the argument list.
  EXPECT_NE(ItemSetVarArg(buffers.s(), buffers.d(), 7, 77), kItemOk);
}

}  // namespace
