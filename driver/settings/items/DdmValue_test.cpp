/*
 * Pins down how the value helpers treat each type code: size, signedness, order, conversion and
 * formatting. Slot and TextSlot build the input slots, and most tests then walk a table of cases.
 * The last test goes further and stores through DdmStoreValue into real item buffers, looking at
 * the devmode fields themselves.
 */
#include "driver/settings/items/DdmValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/settings/items/testing/ItemTestSupport.h"

namespace {

// The slot starts with all bits set, and DdmIntToValue clears just the low half. The upper four
// bytes therefore stay 0xFF, and a helper that wrongly read them would give a wrong result.
ULONGLONG Slot(WORD type, LONG_PTR v) {
  ULONGLONG s = ~0ull;
  EXPECT_EQ(DdmIntToValue(type, &s, v), 1);
  return s;
}

// Builds the slot by hand instead of through DdmIntToValue, so it can serve as the independent
// expected value for that function.
ULONGLONG TextSlot(const WCHAR* text) {
  ULONGLONG s = 0;
  std::memcpy(&s, &text, sizeof text);
  return s;
}

// Text "abc" measures (3 + 1) x 2 = 8 bytes, while a given size of 66 is taken without looking at
// the text. Types 0, 7 and 11 have no size.
TEST(DdmValueTest, SizesByType) {
  const WCHAR text[] = u"abc";
  const ULONGLONG t = TextSlot(text);
  // Read as type 6, this zero slot is a null text pointer.
  const ULONGLONG none = 0;
  struct Case {
    WORD type;
    const void* slot;
    int given;
    DWORD size;
  } cases[] = {
      {1, &none, -1, 4}, {4, &none, -1, 4},  {5, &none, -1, 4}, {10, &none, -1, 4},
      {2, &none, -1, 2}, {3, &none, -1, 2},  {8, &none, -1, 1}, {9, &none, -1, 92},
      {6, &t, -1, 8},    {6, &t, 66, 66},    {6, &none, -1, 0}, {6, nullptr, -1, 0},
      {7, &none, -1, 0}, {11, &none, -1, 0}, {0, &none, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " given " << c.given);
    EXPECT_EQ(DdmValueSize(c.slot, c.type, c.given), c.size);
  }
}

// The same bits order differently by type: 0xFFFF is 65535 and above 1 as type 3, but -1 and below
// 1 as type 2.
TEST(DdmValueTest, CompareFollowsTheTypeSignedness) {
  struct Case {
    WORD type;
    LONG_PTR first;
    LONG_PTR second;
    SHORT answer;
  } cases[] = {
      {3, 0xFFFF, 1, kDdmSecondSmaller},  // unsigned 16-bit
      {2, -1, 1, kDdmSecondLarger},       // signed 16-bit
      {2, 5, 5, kDdmEqual},
      {5, 0xFFFFFFFF, 1, kDdmSecondSmaller},  // unsigned 32-bit
      {4, -1, 1, kDdmSecondLarger},           // signed 32-bit
      {1, -1, 0, kDdmSecondLarger},
      {10, 7, 3, kDdmSecondSmaller},
      {8, 0xFF, 1, kDdmSecondSmaller},  // unsigned byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ": " << c.first << " vs " << c.second);
    const ULONGLONG a = Slot(c.type, c.first);
    const ULONGLONG b = Slot(c.type, c.second);
    EXPECT_EQ(DdmCompareValues(c.type, &a, &b), c.answer);
  }
}

TEST(DdmValueTest, CompareTextsAndWhatCannotBeCompared) {
  const WCHAR abc[] = u"abc";
  const WCHAR abd[] = u"abd";
  const WCHAR ab[] = u"ab";
  const WCHAR upper[] = u"ABC";
  const ULONGLONG sAbc = TextSlot(abc), sAbd = TextSlot(abd), sAb = TextSlot(ab),
                  sUpper = TextSlot(upper), sNone = 0;
  EXPECT_EQ(DdmCompareValues(6, &sAbc, &sAbc), kDdmEqual);
  EXPECT_EQ(DdmCompareValues(6, &sAbc, &sAbd), kDdmSecondLarger);
  EXPECT_EQ(DdmCompareValues(6, &sAbc, &sAb), kDdmSecondSmaller);
  // Only inequality is checked, as the direction does not matter here.
  EXPECT_NE(DdmCompareValues(6, &sAbc, &sUpper), kDdmEqual);  // case counts
  EXPECT_EQ(DdmCompareValues(6, &sNone, &sNone), kDdmNotComparable);
  EXPECT_EQ(DdmCompareValues(6, &sAbc, &sNone), kDdmNotComparable);
  const ULONGLONG one = 1;
  // Read as a pointer the value 1 would be invalid; these types must be turned down before the
  // slot is looked at.
  for (WORD type : {7, 9, 0, 11}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(DdmCompareValues(type, &one, &one), kDdmNotComparable);
  }
  EXPECT_EQ(DdmCompareValues(4, nullptr, &one), kDdmNotComparable);
  EXPECT_EQ(DdmCompareValues(4, &one, nullptr), kDdmNotComparable);
}

// Stored values wider than their type are cut on the way in, so 0x1FF as type 8 reads back as
// 0xFF. Type 2 is sign-extended in both readings, which makes -2 come out as 0xFFFFFFFE unsigned.
TEST(DdmValueTest, IntConversionsExtendByType) {
  struct Case {
    WORD type;
    LONG_PTR stored;
    int asInt;
    UINT asUInt;
  } cases[] = {
      {2, -2, -2, 0xFFFFFFFEu},
      {3, 0xFFFE, 0xFFFE, 0xFFFE},
      {8, 0x1FF, 0xFF, 0xFF},
      {4, -5, -5, 0xFFFFFFFBu},
      {5, 0x80000000, INT32_MIN, 0x80000000u},
      {1, 1, 1, 1},
      {10, 42, 42, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const ULONGLONG s = Slot(c.type, c.stored);
    EXPECT_EQ(DdmValueToInt(c.type, &s), c.asInt);
    EXPECT_EQ(DdmValueToUInt(c.type, &s), c.asUInt);
  }
  const ULONGLONG s = 7;
  // Pointer types give 0 even though the slot holds 7, so an address cannot pass for a number.
  EXPECT_EQ(DdmValueToInt(6, &s), 0);
  EXPECT_EQ(DdmValueToInt(9, &s), 0);
  EXPECT_EQ(DdmValueToInt(2, nullptr), 0);
}

// The 0xAA pattern shows which bytes were touched: storing 0x1234 as 16 bits must also zero the
// next two bytes and leave the upper four alone.
TEST(DdmValueTest, IntToValueClearsOnlyTheLowWordAndRefusesOtherTypes) {
  ULONGLONG s = 0xAAAAAAAAAAAAAAAAull;
  ASSERT_EQ(DdmIntToValue(3, &s, 0x1234), 1);
  EXPECT_EQ(s, 0xAAAAAAAA00001234ull);
  s = 0xAAAAAAAAAAAAAAAAull;
  ASSERT_EQ(DdmIntToValue(8, &s, 0x7F), 1);
  EXPECT_EQ(s, 0xAAAAAAAA0000007Full);
  const WCHAR text[] = u"x";
  ASSERT_EQ(DdmIntToValue(6, &s, reinterpret_cast<LONG_PTR>(text)), 1);
  // With 8-byte pointers the store covers the whole slot, so nothing of the old pattern may
  // remain.
  EXPECT_EQ(s, TextSlot(text));
  for (WORD type : {0, 7, 9, 11}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(DdmIntToValue(type, &s, 1), 0);
  }
  EXPECT_EQ(DdmIntToValue(4, nullptr, 1), 0);
}

// Type 5 is formatted through the signed reading, which is why 0xFFFFFFFF is expected as "-1".
// Texts that are too long are shortened, whereas numbers that do not fit give null.
TEST(DdmValueTest, FormatsNumbersAndCopiesTexts) {
  struct Case {
    WORD type;
    LONG_PTR value;
    std::u16string text;
  } cases[] = {
      {2, -3, u"-3"},         {3, 0xFFFF, u"65535"}, {8, 200, u"200"}, {4, -70000, u"-70000"},
      {5, 0xFFFFFFFF, u"-1"}, {1, 1, u"1"},          {10, 12, u"12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const ULONGLONG s = Slot(c.type, c.value);
    WCHAR out[16];
    ASSERT_EQ(DdmFormatValue(c.type, &s, out, 16), out);
    EXPECT_EQ(std::u16string(out), c.text);
  }
  const WCHAR text[] = u"Letter";
  const ULONGLONG t = TextSlot(text);
  WCHAR out[4];
  ASSERT_EQ(DdmFormatValue(6, &t, out, 4), out);
  EXPECT_EQ(std::u16string(out), u"Let");  // cut to the room given
  const ULONGLONG big = Slot(4, -70000);
  // The buffer has 4 places, but "-70000" needs 7 with its terminator.
  EXPECT_EQ(DdmFormatValue(4, &big, out, 4), nullptr);  // digits do not fit
  EXPECT_EQ(DdmFormatValue(9, &t, out, 4), nullptr);
  EXPECT_EQ(DdmFormatValue(4, nullptr, out, 4), nullptr);
}

// Items 7 and 1 are checked through dmOrientation and dmDeviceName directly, so an error shared by
// the engine's read and write cannot hide.
TEST(DdmValueTest, StoreWritesThroughTheItemEngine) {
  item_test::Buffers b;
  const ULONGLONG orientation = Slot(2, 2);
  EXPECT_EQ(DdmStoreValue(7, b.s(), b.d(), -1, 2, &orientation), 1);
  EXPECT_EQ(b.settings.devmode.dmPublic.dmOrientation, 2);
  const WCHAR name[] = u"Office";
  const ULONGLONG t = TextSlot(name);
  EXPECT_EQ(DdmStoreValue(1, b.s(), b.d(), -1, 6, &t), 1);
  EXPECT_EQ(std::u16string(b.settings.devmode.dmPublic.dmDeviceName), u"Office");
  // Declaring 4 bytes for a 2-byte type makes ItemSetValue refuse the write.
  EXPECT_EQ(DdmStoreValue(7, b.s(), b.d(), 4, 2, &orientation), 0);  // wrong size
  EXPECT_EQ(DdmStoreValue(7, b.s(), b.d(), -1, 2, nullptr), 0);
  // An item number without a catalogue row fails in the lookup.
  EXPECT_EQ(DdmStoreValue(999, b.s(), b.d(), -1, 2, &orientation), 0);
}

}  // namespace
