/*
 * Checks the item catalogue against hand-written facts about the records. The parameterised test
 * turns each item of one area into byte spans, notes which ids touch which byte, and compares the
 * result with that area's reserved list and the permitted overlaps. So a row with a wrong offset
 * or size tends to show up as a gap, a covered reserved byte or an unexpected overlap. Two further
 * tests pin what coverage cannot see: the order and end of the range table, and single offsets in
 * interleaved runs.
 */
#include "driver/settings/items/SettingItemCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "driver/settings/items/testing/ItemTestSupport.h"

namespace {

using item_test::AllItems;
using item_test::AreaSize;
using item_test::FieldSpans;
using item_test::Item;

struct Reserved {
  std::size_t first;
  std::size_t last;  // inclusive
};

// Bytes of each record that no item covers, as the record layouts list them.
const std::vector<Reserved> kReservedDevmode = {
    {166, 187},   {204, 219},   {301, 301},   {309, 309},   {317, 317},   {322, 323},
    {353, 355},   {375, 375},   {897, 897},   {1097, 1099}, {1105, 1105}, {1207, 1207},
    {1265, 1265}, {1271, 1271}, {1547, 1547}, {1569, 1569}, {1630, 1631}, {1751, 1751},
    {1763, 1763}, {2583, 2583}, {2589, 2589}, {2638, 2639}, {2709, 2709}, {2765, 2765},
    {2773, 2773}, {2777, 2777}, {2809, 2809}, {2880, 2883},
};
// Item 1824 fills 2048 and 2049 while 1825 starts at 2052, leaving 2050 to 2051; item 1828 ends at
// 2067 of a 2072-byte block, leaving 2068 to 2071.
const std::vector<Reserved> kReservedNonDevice = {{2050, 2051}, {2068, 2071}};
const std::vector<Reserved> kReservedDevice = {
    {6, 7},       {84, 485},    {552, 879},   {1066, 1071}, {1076, 1097},
    {1114, 1119}, {1128, 1131}, {1184, 1187}, {1190, 1195}, {1197, 1203},
    {1238, 1243}, {1535, 1535}, {1603, 1607}, {2584, 2587}, {2828, 2831},
    {2836, 2839}, {2844, 2847}, {2852, 2855}, {3310, 3311}, {3502, 3503},
};

bool IsReserved(const std::vector<Reserved>& list, std::size_t offset) {
  return std::any_of(list.begin(), list.end(),
                     [&](const Reserved& r) { return offset >= r.first && offset <= r.last; });
}

// Items that share one stored field: the bytes of a packed word, the bits of
// a flag word with the word's own item.
WORD SharedField(WORD id) {
  // Integer division maps each group of three to its first id: 399 gives 392 + 7 / 3 * 3 = 398,
  // the same key as 398 and 400.
  if (id >= 392 && id <= 403) return static_cast<WORD>(392 + (id - 392) / 3 * 3);
  if (id == 260 || (id >= 1281 && id <= 1312)) return 260;
  if (id == 261 || (id >= 1313 && id <= 1344)) return 261;
  if (id == 462 || (id >= 1345 && id <= 1376)) return 462;
  // No item holds this whole word, so the first bit's id serves as the key.
  if (id >= 4097 && id <= 4128) return 4097;
  if (id >= 4667 && id <= 4676) return 4667;
  return 0;
}

// The overlaps the layouts document: the resolution pair over its two
// fields, one text field with two ids, a font structure over its members,
// the two escapement items of each font, and the shared fields above.
bool OverlapAllowed(WORD a, WORD b) {
  // The pairs and ranges below are written with the smaller id first, so the arguments are ordered
  // before matching.
  if (a > b) std::swap(a, b);
  const std::pair<WORD, WORD> pairs[] = {{14, 20}, {14, 21}, {297, 298}, {309, 311}, {362, 364}};
  for (const auto& p : pairs) {
    if (p.first == a && p.second == b) return true;
  }
  if (a == 304 && b >= 305 && b <= 319) return true;
  if (a == 357 && b >= 358 && b <= 372) return true;
  // Two unshared ids both give 0, so without the non-zero test any such overlap would pass.
  return SharedField(a) != 0 && SharedField(a) == SharedField(b);
}

struct AreaCase {
  WORD area;
  const char* name;
  const std::vector<Reserved>* reserved;
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

class ItemLayoutCoverage : public testing::TestWithParam<AreaCase> {};

TEST_P(ItemLayoutCoverage, FieldsCoverEveryByteButTheReservedOnesAndOverlapOnlyAsDocumented) {
  const AreaCase& c = GetParam();
  const std::size_t size = AreaSize(c.area);
  std::vector<std::vector<WORD>> covering(size);
  for (const Item& item : AllItems()) {
    if (item.area != c.area) continue;
    for (const item_test::Span& s : FieldSpans(item)) {
      // Must come before the loop, which would otherwise write past the end of the vector.
      ASSERT_LE(s.end, size) << "item " << item.row.id;
      for (std::size_t o = s.begin; o < s.end; ++o) covering[o].push_back(item.row.id);
    }
  }
  // Offsets are gathered as text so that one run reports every bad byte, not just the first.
  std::string gaps;
  std::string covered;
  std::string overlaps;
  for (std::size_t o = 0; o < size; ++o) {
    const bool reserved = IsReserved(*c.reserved, o);
    if (!reserved && covering[o].empty()) gaps += " " + std::to_string(o);
    // The reserved list has to be exact in both directions: once an item takes a listed byte, the
    // list must shrink too.
    if (reserved && !covering[o].empty()) covered += " " + std::to_string(o);
    for (std::size_t i = 0; i < covering[o].size(); ++i) {
      // Starting at i + 1 visits each pair once; an entry reads offset:id/id.
      for (std::size_t j = i + 1; j < covering[o].size(); ++j) {
        if (!OverlapAllowed(covering[o][i], covering[o][j])) {
          overlaps += " " + std::to_string(o) + ":" + std::to_string(covering[o][i]) + "/" +
                      std::to_string(covering[o][j]);
        }
      }
    }
  }
  EXPECT_EQ(gaps, "") << "bytes of " << c.name << " that no item covers";
  EXPECT_EQ(covered, "") << "reserved bytes of " << c.name << " that an item covers";
  EXPECT_EQ(overlaps, "") << "undocumented overlaps in " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Records, ItemLayoutCoverage,
    testing::Values(AreaCase{kItemAreaDevmode, "DriverDevmode", &kReservedDevmode},
                    AreaCase{kItemAreaNonDevice, "NonDeviceBlock", &kReservedNonDevice},
                    AreaCase{kItemAreaDevice, "DeviceSettingsBlock", &kReservedDevice}),
    [](const testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

TEST(ItemCatalogue, RangesAreSearchedInTheirFixedOrderAndEndWithANullRow) {
  const struct {
    WORD area, first, last;
  } expected[] = {{0, 257, 303},   {0, 304, 351},   {0, 352, 399},   {0, 400, 441},
                  {0, 442, 483},   {0, 1281, 1376}, {1, 1793, 1828}, {2, 4097, 4128},
                  {2, 4609, 4676}, {2, 5377, 5573}, {0, 1, 25}};
  std::size_t i = 0;
  for (; kSettingItemRanges[i].items != nullptr; ++i) {
    SCOPED_TRACE(i);
    // Stops before `expected` is read out of bounds when the table has extra rows or lacks its
    // null end; a table that is too short fails the count after the loop.
    ASSERT_LT(i, std::size(expected));
    EXPECT_EQ(kSettingItemRanges[i].area, expected[i].area);
    EXPECT_EQ(kSettingItemRanges[i].firstId, expected[i].first);
    EXPECT_EQ(kSettingItemRanges[i].lastId, expected[i].last);
  }
  EXPECT_EQ(i, std::size(expected));
  EXPECT_EQ(AllItems().size(), kSettingItemCount);
}

// Strides are what is tested here: 5451 is the fifteenth entry, 1608 + 14 * 6 = 1692, and 5426 the
// tenth slot, 1700 + 9 * 34 = 2006.
TEST(ItemCatalogue, InterleavedEntriesAndSlotsTakeTheirDocumentedPlaces) {
  // The first of the 15 three-value entries holds 5437, 5452 and 5467; the
  // first custom paper slot 5407, 5417 and the name 5427.
  const struct {
    WORD id;
    ULONGLONG offset;
  } cases[] = {{5437, 1608}, {5452, 1610}, {5467, 1612}, {5438, 1614}, {5451, 1692},
               {5407, 1698}, {5417, 1700}, {5427, 1702}, {5408, 1732}, {5426, 2006},
               {4640, 2824}, {4641, 2832}, {5514, 2784}, {5520, 2748}, {1818, 1300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const SettingItemDef* row = ItemFindRow(c.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->offset, c.offset);
  }
}

}  // namespace
