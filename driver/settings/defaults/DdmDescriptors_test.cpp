/*
 * Pins the descriptor tables and the mappings built on them against values written out by hand,
 * then calls the descriptor routines directly. Table tests walk the ranges through
 * DdmGetRangeDescriptors and cross-check the result with DdmFindDescriptor and the item catalogue.
 * Routine tests go through two helpers: Check passes a current value in a check mode, and
 * RoutineDefault asks for a default. Both hand the routines a null driver data instance, so they
 * suit routines that need no data file. Text and font defaults come back as allocated memory that
 * the test must free.
 */
#include "driver/settings/defaults/DdmDescriptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "platform/win/win_records.h"

namespace {

// Returns the ids in list order, so comparing the result also tests the build order.
std::vector<WORD> RangeIds(DWORD range) {
  const SettingDescriptor* list = nullptr;
  WORD count = 0;
  WORD area = 9;
  EXPECT_TRUE(DdmGetRangeDescriptors(range, &list, &count, &area));
  std::vector<WORD> ids;
  for (WORD i = 0; i < count; ++i) ids.push_back(list[i].id);
  return ids;
}

// The first and last ids are the bounds of the id table, which can be wider than the list: range 5
// is given as 304 to 351 although 304 has no descriptor.
TEST(DdmDescriptorsTest, RangesHoldTheirCountsAreasAndEveryItemOnce) {
  struct Case {
    DWORD range;
    WORD count;
    WORD area;
    WORD first;
    WORD last;
  } cases[] = {
      {0, 32, 2, 4097, 4128}, {1, 67, 2, 4609, 4676}, {2, 175, 2, 5377, 5573}, {3, 23, 0, 1, 25},
      {4, 47, 0, 257, 303},   {5, 36, 0, 304, 351},   {6, 37, 0, 352, 399},    {7, 42, 0, 400, 441},
      {8, 42, 0, 442, 483},   {9, 67, 0, 1281, 1376}, {10, 36, 1, 1793, 1828},
  };
  std::set<WORD> all;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    const SettingDescriptor* list = nullptr;
    // The area starts at 9, which no range uses, so a match shows that the call wrote it.
    WORD count = 0, area = 9;
    ASSERT_TRUE(DdmGetRangeDescriptors(c.range, &list, &count, &area));
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(area, c.area);
    for (WORD i = 0; i < count; ++i) {
      EXPECT_GE(list[i].id, c.first);
      EXPECT_LE(list[i].id, c.last);
      // One set is shared by the ranges, so an id that appears twice fails here, even across two
      // ranges.
      EXPECT_TRUE(all.insert(list[i].id).second) << list[i].id;
      // Compares addresses: the lookup must return the very entry of the list and not another with
      // the same id.
      EXPECT_EQ(DdmFindDescriptor(list[i].id), &list[i]);
    }
  }
  EXPECT_EQ(all.size(), kDdmDescriptorCount);
  // An arbitrary non-null pointer that is not dereferenced; it shows that a failed call resets the
  // list to null.
  const SettingDescriptor* list = reinterpret_cast<const SettingDescriptor*>(1);
  WORD count = 5;
  EXPECT_FALSE(DdmGetRangeDescriptors(11, &list, &count, nullptr));
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(count, 0);
}

TEST(DdmDescriptorsTest, ItemsWithoutDescriptor) {
  // Takes ids from gaps inside the ranges, such as 20 and 4633, ids just outside the bounds, such
  // as 26 and 4129, and a pseudo id, which has no descriptor either.
  const std::vector<WORD> none = {20,   21,   304,  309,  310,  312,  319,  329,  362,  372,
                                  1348, 1376, 4633, 5378, 5392, 5395, 5397, 5402, 0,    26,
                                  256,  484,  1280, 1377, 4129, 4608, 4677, 5376, 5574, 0x8001};
  for (WORD id : none) {
    SCOPED_TRACE(id);
    EXPECT_EQ(DdmFindDescriptor(id), nullptr);
  }
}

TEST(DdmDescriptorsTest, DeviceRangesKeepTheirBuildOrder) {
  std::vector<WORD> expected1;
  for (WORD id = 4609; id <= 4632; ++id) expected1.push_back(id);
  for (WORD id = 4667; id <= 4676; ++id) expected1.push_back(id);
  for (WORD id = 4634; id <= 4641; ++id) expected1.push_back(id);
  // These two are swapped against their numeric order, and the comparison below is sensitive to
  // it.
  expected1.push_back(4643);
  expected1.push_back(4642);
  for (WORD id = 4644; id <= 4666; ++id) expected1.push_back(id);
  EXPECT_EQ(RangeIds(1), expected1);

  std::vector<WORD> expected2 = {5377, 5393, 5394, 5396, 5403, 5404, 5405, 5406};
  for (WORD id = 5437; id <= 5491; ++id) expected2.push_back(id);
  for (WORD id = 5407; id <= 5436; ++id) expected2.push_back(id);
  for (WORD id = 5492; id <= 5573; ++id) expected2.push_back(id);
  EXPECT_EQ(RangeIds(2), expected2);

  // The used length (5393) and the versions come before the items that the
  // block's default size values fill.
  const std::vector<WORD> ids = RangeIds(2);
  // 5491 ends the run that must precede the one starting at 5407, so this single comparison covers
  // the order of both runs.
  EXPECT_LT(std::find(ids.begin(), ids.end(), 5491), std::find(ids.begin(), ids.end(), 5407));
}

TEST(DdmDescriptorsTest, EveryDescribedItemIsACatalogueItem) {
  for (DWORD range = 0; range < kDdmRangeEnd; ++range) {
    for (WORD id : RangeIds(range)) {
      SCOPED_TRACE(id);
      // Check relies on this as well, since it uses the catalogue row without testing it for null.
      EXPECT_NE(ItemFindRow(id), nullptr);
    }
  }
}

TEST(DdmDescriptorsTest, SupportedFieldsByClassFieldSevenAndUse) {
  // The masks are sums of table rows. Class 0x101 gives 0xFF1F, without 0x10000; class 0x102 with
  // field 7 adds 0x7800000 and gives 0x780FF1F. Asking class 0x201 for use 4 succeeds with an
  // empty mask, because the rows with that bit are held back on this class.
  struct Case {
    WORD osClass;
    bool field7;
    WORD use;
    int answer;
    DWORD mask;
  } cases[] = {
      {0x202, true, 1, 1, 0x781FF13},
      {0x202, false, 1, 1, 0x1FF13},
      {0x202, true, 2, 1, 0x781FF1F},
      {0x101, false, 1, 1, 0xFF1F},
      {0x101, true, 1, 1, 0xFF1F},  // field 7 counts only on the newer systems
      {0x102, true, 1, 1, 0x780FF1F},
      {0x201, true, 4, 1, 0},
      {0x201, false, 2, 1, 0x1FF1F},
      {0x200, true, 1, 0, 0},
      {0, true, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << c.osClass << " f7 " << c.field7 << " use " << c.use);
    // Starts with bits set, so the rows that expect 0 show that the mask is cleared even when the
    // answer is 0.
    DWORD mask = 0xDEAD;
    EXPECT_EQ(DdmSupportedFieldsFor(c.osClass, c.field7, c.use, &mask), c.answer);
    EXPECT_EQ(mask, c.mask);
  }
}

TEST(DdmDescriptorsTest, ItemToDriverDataRecord) {
  const WORD nine = 9;
  // The value counts for the pseudo ids alone: 0x8001 takes key 9 from it, or 0 without it, while
  // item 8 keeps key 8 although a value is passed.
  struct Case {
    WORD item;
    const void* value;
    WORD kind;
    WORD key;
  } cases[] = {
      {1, nullptr, 1, 1},       {259, nullptr, 1, 259},   {274, nullptr, 4, 274},
      {276, nullptr, 4, 274},   {277, nullptr, 4, 274},   {278, nullptr, 4, 278},
      {281, nullptr, 4, 278},   {282, nullptr, 4, 282},   {285, nullptr, 4, 282},
      {286, nullptr, 4, 286},   {4097, nullptr, 3, 4097}, {4128, nullptr, 3, 4128},
      {4129, nullptr, 4, 4129}, {0x8001, &nine, 10, 9},   {0x8001, nullptr, 10, 0},
      {0x8002, &nine, 5, 9},    {0x8003, &nine, 6, 9},    {8, &nine, 4, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    WORD kind = 0, key = 0;
    EXPECT_EQ(DdmItemToDddRecord(c.item, c.value, &kind, &key), 1);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(key, c.key);
  }
}

TEST(DdmDescriptorsTest, DeviceFlagMask) {
  EXPECT_EQ(DdmDeviceFlagMask(4097), 1u);
  // 4103 - 4097 = 6, so bit 6 is set.
  EXPECT_EQ(DdmDeviceFlagMask(4103), 1u << 6);
  EXPECT_EQ(DdmDeviceFlagMask(4128), 0x80000000u);
  EXPECT_EQ(DdmDeviceFlagMask(4096), 0u);
  EXPECT_EQ(DdmDeviceFlagMask(4129), 0u);
}

TEST(DdmDescriptorsTest, StandardColours) {
  // With index -1 the key decides, and key 8 finds no colour. With an index the key is ignored, so
  // key 99 with index 4 gives the fifth colour. Indexes 7 and -2 lie outside the table.
  struct Case {
    DWORD key;
    int index;
    int answer;
    COLORREF colour;
  } cases[] = {
      {1, -1, 1, 0x0033FF}, {2, -1, 1, 0x3399FF}, {6, -1, 1, 0x93518D}, {7, -1, 1, 0x000000},
      {8, -1, 0, 0},        {9, -1, 0, 0},        {0, -1, 0, 0},        {99, 4, 1, 0xCC6633},
      {0, 6, 1, 0},         {0, 7, 0, 0},         {0, -2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << "/" << c.index);
    COLORREF colour = 0xABCDEF;
    EXPECT_EQ(DdmGetStandardColor(c.key, &colour, c.index), c.answer);
    // A refused call does not write the colour, so there is nothing to compare.
    if (c.answer == 1) {
      EXPECT_EQ(colour, c.colour);
    }
  }
}

// Calls an item's routine in a check mode with `value` as its current value.
int Check(WORD item, WORD mode, LONG_PTR value) {
  const SettingDescriptor* d = DdmFindDescriptor(item);
  EXPECT_NE(d, nullptr);
  // -1 equals neither of the answers the table expects, so an item without a routine cannot pass
  // as a refused value.
  if (d == nullptr || d->ops == nullptr || d->ops->routine == nullptr) return -1;
  const SettingItemDef* row = ItemFindRow(item);
  // A presented type of 0 means that the item has none of its own, and the stored type applies.
  const WORD type = row->presentedType ? row->presentedType : row->type;
  ULONGLONG slot = 0;
  DdmIntToValue(type, &slot, value);
  // Neither settings nor device block is given, so the routines tested here must decide from the
  // value slot alone.
  SettingCheckRecord record{&slot, nullptr, nullptr};
  return d->ops->routine(nullptr, item, mode, &record);
}

TEST(DdmDescriptorsTest, RoutineChecksAcceptTheirValues) {
  // The mode can turn the answer round. Item 4 accepts 220 in mode 2 but answers 0 in mode 16,
  // which its routine does not serve; item 13 refuses 7 in mode 2 and accepts it in mode 16. Items
  // 24 and 25 take arbitrary values in mode 16, even negative ones.
  struct Case {
    WORD item;
    WORD mode;
    LONG_PTR value;
    int answer;
  } cases[] = {
      {4, 2, 220, 1},     {4, 2, 2884, 1},    {4, 2, 221, 0},      {4, 16, 220, 0},
      {2, 2, 0x401, 1},   {2, 2, 0x400, 0},   {3, 2, 6152, 1},     {3, 2, 6151, 0},
      {258, 2, 6152, 1},  {5394, 2, 6152, 1}, {5, 2, 2664, 1},     {5, 2, 2884, 0},
      {257, 2, 27024, 1}, {257, 2, 26976, 0}, {5403, 2, 27024, 1}, {1793, 2, 27024, 1},
      {7, 2, 1, 1},       {7, 16, 2, 1},      {7, 2, 3, 0},        {7, 2, 0, 0},
      {11, 2, 1, 1},      {11, 16, 100, 1},   {11, 2, 0, 0},       {11, 2, -1, 0},
      {13, 16, 7, 1},     {13, 16, 0, 0},     {13, 2, 7, 0},       {16, 16, 3, 1},
      {16, 16, 4, 0},     {16, 16, 0, 0},     {17, 2, 4, 1},       {17, 16, 1, 1},
      {17, 2, 5, 0},      {18, 2, 0, 1},      {18, 16, 1, 1},      {18, 2, 2, 0},
      {24, 16, 12345, 1}, {25, 16, -7, 1},    {24, 2, 1, 0},       {1, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "item " << c.item << " mode " << c.mode << " value " << c.value);
    EXPECT_EQ(Check(c.item, c.mode, c.value), c.answer);
  }
}

struct Default {
  int answer = 0;
  SettingDefaultRecord record{};
};

Default RoutineDefault(WORD item, const WCHAR* name) {
  Default d;
  d.record.name = name;
  const SettingDescriptor* desc = DdmFindDescriptor(item);
  EXPECT_NE(desc, nullptr);
  // A missing routine leaves the answer at 0, the same as a routine that does not serve the mode.
  if (desc && desc->ops && desc->ops->routine)
    d.answer = desc->ops->routine(nullptr, item, kDdmModeDefault, &d.record);
  return d;
}

// Reads the pointer that a text or font default stores in its 64-bit value slot.
void* Pointer(const SettingDefaultRecord& r) {
  void* p = nullptr;
  std::memcpy(&p, &r.value, sizeof p);
  return p;
}

TEST(DdmDescriptorsTest, DeviceNameDefaultIsCutToThirtyOneCharacters) {
  const std::u16string forty(40, u'n');
  struct Case {
    const WCHAR* name;
    std::u16string expected;
  } cases[] = {{u"DummyName", u"DummyName"}, {forty.c_str(), std::u16string(31, u'n')}};
  for (const Case& c : cases) {
    const LONG live = PsMemLiveCount();
    Default d = RoutineDefault(1, c.name);
    ASSERT_EQ(d.answer, 1);
    EXPECT_EQ(d.record.type, 6);
    // The size is that of the whole field, 32 characters of 2 bytes, and stays 64 for a name as
    // short as "DummyName".
    EXPECT_EQ(d.record.size, 64u);
    auto* text = static_cast<WCHAR*>(Pointer(d.record));
    EXPECT_EQ(std::u16string(text), c.expected);
    // The caller owns the text made by the routine. Without this free the count below would be one
    // too high.
    PSMEM_FREE(text);
    EXPECT_EQ(PsMemLiveCount(), live);
  }
  EXPECT_EQ(RoutineDefault(1, nullptr).answer, 0);
}

TEST(DdmDescriptorsTest, TextAndFontDefaults) {
  struct Case {
    WORD item;
    DWORD size;
    std::u16string text;
  } cases[] = {
      {298, 66, u""}, {305, 64, u""}, {358, 64, u"\u201Al\u201Ar \u0192S\u0192V\u0192b\u0192N"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // These defaults do not depend on the name, so the one passed here must not show up in the
    // text.
    Default d = RoutineDefault(c.item, u"ignored");
    ASSERT_EQ(d.answer, 1);
    EXPECT_EQ(d.record.type, 6);
    EXPECT_EQ(d.record.size, c.size);
    auto* text = static_cast<WCHAR*>(Pointer(d.record));
    EXPECT_EQ(std::u16string(text), c.text);
    PSMEM_FREE(text);
  }
  Default font = RoutineDefault(357, nullptr);
  ASSERT_EQ(font.answer, 1);
  EXPECT_EQ(font.record.type, 9);
  // The size of a LOGFONTW: five 4-byte numbers, eight single bytes and 32 characters of 2 bytes,
  // so 20 + 8 + 64 = 92.
  EXPECT_EQ(font.record.size, 92u);
  auto* lf = static_cast<LOGFONTW*>(Pointer(font.record));
  EXPECT_EQ(lf->lfHeight, 9);
  EXPECT_EQ(lf->lfWeight, 400);
  EXPECT_EQ(lf->lfCharSet, 128);
  EXPECT_EQ(lf->lfQuality, 2);
  EXPECT_EQ(lf->lfFaceName[0], 0x201A);
  EXPECT_EQ(lf->lfFaceName[12], 0x004E);
  // The face name has 13 characters, so its terminator is at index 13.
  EXPECT_EQ(lf->lfFaceName[13], 0);
  PSMEM_FREE(lf);
}

TEST(DdmDescriptorsTest, ConstantDefaults) {
  struct Case {
    WORD item;
    WORD type;
    ULONGLONG value;
  } cases[] = {{2, 3, 0x401}, {3, 3, 6152},    {258, 3, 6152},   {5394, 3, 6152},  {4, 3, 220},
               {5, 3, 2664},  {257, 3, 27024}, {5403, 3, 27024}, {1793, 3, 27024}, {5393, 3, 3504}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const SettingDescriptor* d = DdmFindDescriptor(c.item);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->ops, nullptr);
    ASSERT_NE(d->ops->constant, nullptr);
    // Two flags have to agree: the operations must say that the default comes from the descriptor,
    // and the constant that it is that default.
    EXPECT_TRUE(d->ops->flags & kDdmOpsDefault);
    EXPECT_TRUE(d->ops->constant->flags & kDdmConstantIsDefault);
    EXPECT_EQ(d->ops->constant->type, c.type);
    EXPECT_EQ(d->ops->constant->value, c.value);
  }
  const SettingDescriptor* blank = DdmFindDescriptor(5396);
  ASSERT_NE(blank, nullptr);
  // With the default bit alone, the validity check of this item is left to the driver data file.
  EXPECT_EQ(blank->ops->flags, kDdmOpsDefault);
  EXPECT_EQ(blank->ops->constant->type, 6);
  // For type 6 the size counts characters, not bytes, and leaves out the terminator.
  EXPECT_EQ(blank->ops->constant->size, 32);
}

}  // namespace
