// The item table, expanded from the catalogue's runs, and compile-time checks
// of the catalogue: the row counts, ids and fields the record layouts fix. A
// slip in the runs stops the build here.
#include "driver/settings/items/SettingItemCatalogue.h"

#include <cstddef>

#include "driver/settings/items/SettingItemRuns.h"
#include "platform/win/win_records.h"

namespace {

using item_catalogue::CountRows;
using item_catalogue::ExpandRange;
using item_catalogue::FindRunRow;
using item_catalogue::ItemRun;
using item_catalogue::kItemRuns;
using item_catalogue::kRangeBounds;

// The range table below keeps plain pointers into these arrays, so they need static storage. Each
// array has to end with a row of id 0, because ItemFindRow has no length to stop at.
constexpr auto kRows0 = ExpandRange<0>();
constexpr auto kRows1 = ExpandRange<1>();
constexpr auto kRows2 = ExpandRange<2>();
constexpr auto kRows3 = ExpandRange<3>();
constexpr auto kRows4 = ExpandRange<4>();
constexpr auto kRows5 = ExpandRange<5>();
constexpr auto kRows6 = ExpandRange<6>();
constexpr auto kRows7 = ExpandRange<7>();
constexpr auto kRows8 = ExpandRange<8>();
constexpr auto kRows9 = ExpandRange<9>();
constexpr auto kRows10 = ExpandRange<10>();

// Bounds come from kRangeBounds, the same source the compile-time checks use, so the table and the
// checks cannot disagree about them. The index must be the one the rows were expanded with.
constexpr SettingItemRange MakeRange(std::size_t range, const SettingItemDef* rows) {
  return {kRangeBounds[range].area, kRangeBounds[range].first, kRangeBounds[range].last, rows};
}

// An unknown area has size 0, so a run that names one fails the bounds check in
// RunsInsideTheirRangesAndRecords.
constexpr std::size_t AreaSize(WORD area) {
  switch (area) {
    case kItemAreaDevmode:
      return kDriverDevmodeSize;
    case kItemAreaNonDevice:
      return kNonDeviceBlockSize;
    case kItemAreaDevice:
      return kDeviceSettingsBlockSize;
    default:
      return 0;
  }
}

// The range index of an id in its area's ranges; -1 when none holds it.
constexpr int RangeOf(WORD area, unsigned id) {
  for (std::size_t i = 0; i < kSettingItemRangeCount; ++i) {
    // The area must match too: an id that lies only in another area's range counts as not found.
    if (kRangeBounds[i].area == area && id >= kRangeBounds[i].first && id <= kRangeBounds[i].last) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

constexpr std::size_t RowCount() {
  std::size_t n = 0;
  for (std::size_t i = 0; i < kSettingItemRangeCount; ++i) n += CountRows(i);
  return n;
}

// Checks each run's shape, then its bytes, then its ids. The first run that breaks a rule makes
// the result false, which fails the static_assert below and stops the build.
constexpr bool RunsInsideTheirRangesAndRecords() {
  for (const ItemRun& run : kItemRuns) {
    // The count is tested first because run.count - 1u further down would wrap round for an empty
    // run.
    if (run.count == 0 || ItemTypeValueSize(run.type) == 0) return false;
    if (run.presented != 0 && ItemTypeValueSize(run.presented) == 0) return false;
    const bool sized = run.type == kItemTypeText || run.type == kItemTypeStruct;
    // Text and struct runs must state a capacity and all others must not, so both a missing and a
    // surplus capacity are refused.
    if (sized != (run.capacity != 0)) return false;
    const std::size_t bytes = sized ? run.capacity : ItemTypeValueSize(run.type);
    // Start of the run's last value. Two 2-byte values from offset 220 with stride 2 give 220 + 2
    // * 1 = 222 and end at byte 224. Offsets only grow along a run, so checking its last value
    // covers the earlier ones.
    const std::size_t last = run.offset + std::size_t{run.stride} * (run.count - 1u);
    if (last + bytes > AreaSize(run.area)) return false;
    // Each id is looked up by itself, so a run may cross from one range into another of the same
    // area but may not touch an id between them.
    for (unsigned id = run.first; id < run.first + run.count; ++id) {
      if (RangeOf(run.area, id) < 0) return false;
    }
  }
  return true;
}

// Ids must be unique over all areas, not just within one, because the lookups by id alone take no
// area.
constexpr bool IdsUnique() {
  bool seen[6000] = {};
  for (const ItemRun& run : kItemRuns) {
    for (unsigned id = run.first; id < run.first + run.count; ++id) {
      // The limit is tested before the array is read and must equal the array's size; for an id of
      // 6000 or more, both have to be raised.
      if (id >= 6000 || seen[id]) return false;
      seen[id] = true;
    }
  }
  return true;
}

// Counts items rather than runs: a run of three ids adds 3.
constexpr std::size_t CountPresented(WORD type, WORD presented) {
  std::size_t n = 0;
  for (const ItemRun& run : kItemRuns) {
    if (run.type == type && run.presented == presented) n += run.count;
  }
  return n;
}

// Inside the ranges, exactly these ids have no row.
constexpr bool OnlyKnownGaps() {
  for (const auto& b : kRangeBounds) {
    // The counter is wider than a WORD, so a range ending at 65535 would still let the loop
    // finish.
    for (unsigned id = b.first; id <= b.last; ++id) {
      const bool gap = id == 4633 || id == 5395 || (id >= 5397 && id <= 5402);
      const auto found = FindRunRow(static_cast<WORD>(id));
      // Fails in both directions: when a listed gap does have a row, and when another id has none.
      // A row in a different area counts as none.
      if ((found.found && found.area == b.area) == gap) return false;
    }
  }
  return true;
}

// The size is compared even when left out, so a check without one also demands that the row's size
// is 0. The area is not compared, and offsets count from the start of an item's own area.
constexpr bool Is(WORD id, WORD type, WORD presented, ULONGLONG offset, DWORD size = 0) {
  const auto r = FindRunRow(id);
  return r.found && r.row.type == type && r.row.presentedType == presented &&
         r.row.offset == offset && r.row.size == size;
}

}  // namespace

// The entry with null items ends the walk in ItemFindRange and must stay last.
const SettingItemRange kSettingItemRanges[kSettingItemRangeCount + 1] = {
    MakeRange(0, kRows0.data()), MakeRange(1, kRows1.data()),   MakeRange(2, kRows2.data()),
    MakeRange(3, kRows3.data()), MakeRange(4, kRows4.data()),   MakeRange(5, kRows5.data()),
    MakeRange(6, kRows6.data()), MakeRange(7, kRows7.data()),   MakeRange(8, kRows8.data()),
    MakeRange(9, kRows9.data()), MakeRange(10, kRows10.data()), {0, 0, 0, nullptr},
};

// Both bounds are inclusive. A range being found does not mean the id has a row, since ranges
// contain gaps.
const SettingItemRange* ItemFindRange(WORD id) {
  for (const SettingItemRange* r = kSettingItemRanges; r->items != nullptr; ++r) {
    if (id >= r->firstId && id <= r->lastId) return r;
  }
  return nullptr;
}

// Searches by id instead of computing an index, because after a gap a row's position is no longer
// the id minus firstId. Id 0 marks the end of the rows and so gives null.
const SettingItemDef* ItemFindRow(const SettingItemRange* range, WORD id) {
  if (range == nullptr || range->items == nullptr) return nullptr;
  for (const SettingItemDef* row = range->items; row->id != 0; ++row) {
    if (row->id == id) return row;
  }
  return nullptr;
}

// An id outside all ranges passes null on to the two-argument form, which answers null.
const SettingItemDef* ItemFindRow(WORD id) { return ItemFindRow(ItemFindRange(id), id); }

// The counts per range below add up to 673, so kSettingItemCount has to be that as well.
static_assert(RowCount() == kSettingItemCount);
// Counted per range because a row that slips from one range into another would leave the total
// unchanged.
static_assert(CountRows(0) == 47 && CountRows(1) == 48 && CountRows(2) == 48);
static_assert(CountRows(3) == 42 && CountRows(4) == 42 && CountRows(5) == 96);
static_assert(CountRows(6) == 36 && CountRows(7) == 32 && CountRows(8) == 67);
static_assert(CountRows(9) == 190 && CountRows(10) == 25);
static_assert(RunsInsideTheirRangesAndRecords());
static_assert(IdsUnique());
static_assert(OnlyKnownGaps());

// Presented types: 51 bytes handed out as u16, flag 1284 as u32, 1296-1298 as bytes.
static_assert(CountPresented(kItemTypeByte, kItemTypeU16) == 51);
static_assert(CountPresented(kItemTypeFlag, kItemTypeU32) == 1 && Is(1284, 1, 5, 288));
static_assert(CountPresented(kItemTypeFlag, kItemTypeByte) == 3);
// These flags share offset 288 with 1284. Overlapping items are allowed: the run checks look at
// bounds and ids, not at overlap.
static_assert(Is(1296, 1, 8, 288) && Is(1298, 1, 8, 288));

// The public part follows DEVMODEW.
static_assert(Is(1, kItemTypeText, 0, offsetof(DEVMODEW, dmDeviceName), 64));
static_assert(Is(2, kItemTypeU16, 0, offsetof(DEVMODEW, dmSpecVersion)));
static_assert(Is(3, kItemTypeU16, 0, offsetof(DEVMODEW, dmDriverVersion)));
static_assert(Is(4, kItemTypeU16, 0, offsetof(DEVMODEW, dmSize)));
static_assert(Is(5, kItemTypeU16, 0, offsetof(DEVMODEW, dmDriverExtra)));
static_assert(Is(6, kItemTypeU32, 0, offsetof(DEVMODEW, dmFields)));
static_assert(Is(7, kItemTypeI16, 0, offsetof(DEVMODEW, dmOrientation)));
static_assert(Is(8, kItemTypeI16, 0, offsetof(DEVMODEW, dmPaperSize)));
static_assert(Is(9, kItemTypeI16, 0, offsetof(DEVMODEW, dmPaperLength)));
static_assert(Is(10, kItemTypeI16, 0, offsetof(DEVMODEW, dmPaperWidth)));
static_assert(Is(11, kItemTypeI16, 0, offsetof(DEVMODEW, dmScale)));
static_assert(Is(12, kItemTypeI16, 0, offsetof(DEVMODEW, dmCopies)));
static_assert(Is(13, kItemTypeI16, 0, offsetof(DEVMODEW, dmDefaultSource)));
static_assert(Is(14, kItemTypeU32, 0, offsetof(DEVMODEW, dmPrintQuality)));
static_assert(Is(15, kItemTypeI16, 0, offsetof(DEVMODEW, dmColor)));
static_assert(Is(16, kItemTypeI16, 0, offsetof(DEVMODEW, dmDuplex)));
static_assert(Is(17, kItemTypeI16, 0, offsetof(DEVMODEW, dmTTOption)));
static_assert(Is(18, kItemTypeI16, 0, offsetof(DEVMODEW, dmCollate)));
static_assert(Is(19, kItemTypeText, 0, offsetof(DEVMODEW, dmFormName), 64));
// Same offset as item 14, which takes it as a u32 where this one takes an i16, so the width
// belongs to the item and not to the offset.
static_assert(Is(20, kItemTypeI16, 0, offsetof(DEVMODEW, dmPrintQuality)));
static_assert(Is(21, kItemTypeI16, 0, offsetof(DEVMODEW, dmYResolution)));
static_assert(Is(22, kItemTypeU32, 0, offsetof(DEVMODEW, dmICMMethod)));
static_assert(Is(23, kItemTypeU32, 0, offsetof(DEVMODEW, dmICMIntent)));
static_assert(Is(24, kItemTypeU32, 0, offsetof(DEVMODEW, dmMediaType)));
static_assert(Is(25, kItemTypeU32, 0, offsetof(DEVMODEW, dmDitherType)));

// The members of the two fonts follow LOGFONTW.
constexpr bool FontMembers(WORD font, ULONGLONG base, WORD height, WORD width, WORD escapement,
                           WORD orientation, WORD weight, WORD italic, WORD firstByte, WORD face) {
  // Of the seven single-byte members from lfUnderline to lfPitchAndFamily only the first and last
  // are checked. They lie 6 bytes apart, so their ids must too: with base 1108, item 312 is at
  // 1129 and 318 at 1135.
  return Is(font, kItemTypeStruct, 0, base, sizeof(LOGFONTW)) &&
         Is(height, kItemTypeMember, 0, base + offsetof(LOGFONTW, lfHeight)) &&
         Is(width, kItemTypeMember, 0, base + offsetof(LOGFONTW, lfWidth)) &&
         Is(escapement, kItemTypeMember, 0, base + offsetof(LOGFONTW, lfEscapement)) &&
         Is(orientation, kItemTypeMember, 0, base + offsetof(LOGFONTW, lfOrientation)) &&
         Is(weight, kItemTypeMember, 0, base + offsetof(LOGFONTW, lfWeight)) &&
         Is(italic, kItemTypeByte, 0, base + offsetof(LOGFONTW, lfItalic)) &&
         Is(firstByte, kItemTypeByte, 0, base + offsetof(LOGFONTW, lfUnderline)) &&
         Is(static_cast<WORD>(firstByte + 6), kItemTypeByte, 0,
            base + offsetof(LOGFONTW, lfPitchAndFamily)) &&
         Is(face, kItemTypeText, 0, base + offsetof(LOGFONTW, lfFaceName),
            sizeof(WCHAR) * LF_FACESIZE);
}
// The ids do not follow the order of the LOGFONTW members, width being 319 and height 306, so each
// one is passed by itself.
static_assert(FontMembers(304, 1108, 306, 319, 309, 310, 307, 308, 312, 305));
// A second id for the escapement: 1108 + 8 = 1116, the same place as item 309.
static_assert(Is(311, kItemTypeMember, 0, 1108 + offsetof(LOGFONTW, lfEscapement)));
// The second font repeats the first with each id raised by 53, so 304 becomes 357 and 319 becomes
// 372.
static_assert(FontMembers(357, 1652, 359, 372, 362, 363, 360, 361, 365, 358));
static_assert(Is(364, kItemTypeMember, 0, 1652 + offsetof(LOGFONTW, lfEscapement)));

// Fields with a fixed role elsewhere in the driver.
static_assert(Is(257, kItemTypeU16, 0, 220) && Is(258, kItemTypeU16, 0, 222));
// Item 295 is the pages per sheet that PositionMap works with: one byte in the record, presented
// as u16, the width of the field in PositionQuery.
static_assert(Is(293, kItemTypeByte, kItemTypeU16, 894) &&
              Is(295, kItemTypeByte, kItemTypeU16, 896));
// Two ids name the same 66 bytes, so a change to this field's place or size must be made for both.
static_assert(Is(297, kItemTypeText, 0, 900, 66) && Is(298, kItemTypeText, 0, 900, 66));
// Sizes are in bytes. This text ends at 1213 + 49 = 1262, exactly where item 330 starts.
static_assert(Is(329, kItemTypeText, 0, 1213, 49));
static_assert(Is(330, kItemTypeByte, kItemTypeU16, 1262) &&
              Is(345, kItemTypeByte, kItemTypeU16, 1572));
static_assert(Is(373, kItemTypeU32, 0, 1744) && Is(387, kItemTypeByte, kItemTypeU16, 2595));
// The two texts adjoin: 1806 + 258 = 2064.
static_assert(Is(374, kItemTypeText, 0, 1806, 258) && Is(375, kItemTypeText, 0, 2064, 258));
static_assert(Is(393, kItemTypeU32, 0, 356) && Is(403, kItemTypeU32, 0, 368));
static_assert(Is(479, kItemTypeI16, 0, 2840) && Is(483, kItemTypeText, 0, 2846, 34));
static_assert(Is(1799, kItemTypeText, 0, 512, 522) && Is(1828, kItemTypeI32, 0, 2064));
static_assert(Is(5393, kItemTypeU16, 0, 0) && Is(5403, kItemTypeU16, 0, 2));
static_assert(Is(5394, kItemTypeU16, 0, 4) && Is(5404, kItemTypeU32, 0, 1124));
static_assert(Is(4625, kItemTypeU16, 0, 1188) && Is(4652, kItemTypeText, 0, 3108, 34));
// Ids 15 apart sit 2 bytes apart here, so the next offset does not belong to the next id.
static_assert(Is(5437, kItemTypeU16, 0, 1608) && Is(5452, kItemTypeU16, 0, 1610));
static_assert(Is(5467, kItemTypeU16, 0, 1612) && Is(5481, kItemTypeU16, 0, 1696));
static_assert(Is(5436, kItemTypeText, 0, 2008, 30) && Is(5491, kItemTypeText, 0, 2534, 50));
static_assert(Is(4643, kItemTypeFlag, 0, 2848) && Is(5573, kItemTypeFlag, 0, 2936));
static_assert(Is(4666, kItemTypeText, 0, 3436, 66));
