/*
 * Lays out the descriptor tables at compile time and answers lookups in them. Short runs of item
 * ids are expanded into one descriptor list per range, with the operations of each id taken from
 * DdmOpsFor. DdmFindDescriptor first picks a range by its id bounds in kDdmRangeIds, then fetches
 * that range's list through DdmGetRangeDescriptors and searches it. The remaining functions map
 * system classes to field masks, items to data records, flag items to bits and keys to colours.
 * The tables are constant, so returned descriptor pointers stay valid and are not freed.
 */
#include "driver/settings/defaults/DdmDescriptors.h"

#include <array>
#include <cstring>

#include "driver/settings/defaults/DdmRoutines.h"
#include "driver/settings/items/SettingItemCatalogue.h"

namespace {

// A run of consecutive item ids that carry descriptors.
struct IdRun {
  WORD first;
  // Inclusive, so {1, 19} stands for 19 ids.
  WORD last;
};

template <std::size_t R>
constexpr std::size_t CountIds(const IdRun (&runs)[R]) {
  std::size_t n = 0;
  for (const IdRun& r : runs) n += static_cast<std::size_t>(r.last - r.first + 1);
  return n;
}

// The descriptors of a range in the order of its runs.
template <std::size_t N, std::size_t R>
constexpr std::array<SettingDescriptor, N> Expand(const IdRun (&runs)[R]) {
  // N has to equal CountIds of the same runs: a smaller N fails to compile, and a larger one would
  // leave trailing entries with id 0.
  std::array<SettingDescriptor, N> out{};
  std::size_t i = 0;
  for (const IdRun& r : runs) {
    // The counter is wider than WORD, so a run ending at 65535 would still terminate.
    for (unsigned id = r.first; id <= r.last; ++id, ++i) {
      out[i] = {static_cast<WORD>(id), DdmOpsFor(static_cast<WORD>(id))};
    }
  }
  return out;
}

// Items of each range that carry descriptors, in the order defaults are
// built and checked. The gaps are items without descriptor.
constexpr IdRun kRuns0[] = {{4097, 4128}};
// The order is deliberate and not numeric: 4667 to 4676 come before 4634, and 4643 before 4642.
// Sorting the runs would change the order in which defaults are built.
constexpr IdRun kRuns1[] = {{4609, 4632}, {4667, 4676}, {4634, 4641},
                            {4643, 4643}, {4642, 4642}, {4644, 4666}};
// The run 5437 to 5491 stands before 5407 to 5436, so the custom paper slots are built after it.
constexpr IdRun kRuns2[] = {{5377, 5377}, {5393, 5394}, {5396, 5396}, {5403, 5406},
                            {5437, 5491}, {5407, 5436}, {5492, 5573}};
constexpr IdRun kRuns3[] = {{1, 19}, {22, 25}};
constexpr IdRun kRuns4[] = {{257, 303}};
constexpr IdRun kRuns5[] = {{305, 308}, {311, 311}, {320, 328}, {330, 351}};
constexpr IdRun kRuns6[] = {{352, 361}, {373, 399}};
constexpr IdRun kRuns7[] = {{400, 441}};
constexpr IdRun kRuns8[] = {{442, 483}};
constexpr IdRun kRuns9[] = {{1281, 1347}};
constexpr IdRun kRuns10[] = {{1793, 1828}};

// The array size must be a template argument, so the runs are named twice: once to count them and
// once to expand them.
#define DDM_RANGE(name, runs) constexpr auto name = Expand<CountIds(runs)>(runs)
DDM_RANGE(kList0, kRuns0);
DDM_RANGE(kList1, kRuns1);
DDM_RANGE(kList2, kRuns2);
DDM_RANGE(kList3, kRuns3);
DDM_RANGE(kList4, kRuns4);
DDM_RANGE(kList5, kRuns5);
DDM_RANGE(kList6, kRuns6);
DDM_RANGE(kList7, kRuns7);
DDM_RANGE(kList8, kRuns8);
DDM_RANGE(kList9, kRuns9);
DDM_RANGE(kList10, kRuns10);
#undef DDM_RANGE

// An id added to or dropped from a run stops the build here until the counts and
// kDdmDescriptorCount are changed with it. For range 3, {1, 19} and {22, 25} give 19 + 4 = 23.
static_assert(kList0.size() == 32 && kList1.size() == 67 && kList2.size() == 175);
static_assert(kList3.size() == 23 && kList4.size() == 47 && kList5.size() == 36);
static_assert(kList6.size() == 37 && kList7.size() == 42 && kList8.size() == 42);
static_assert(kList9.size() == 67 && kList10.size() == 36);
static_assert(kList0.size() + kList1.size() + kList2.size() + kList3.size() + kList4.size() +
                  kList5.size() + kList6.size() + kList7.size() + kList8.size() + kList9.size() +
                  kList10.size() ==
              kDdmDescriptorCount);

template <std::size_t N>
constexpr WORD Count(const std::array<SettingDescriptor, N>&) {
  return static_cast<WORD>(N);
}

// Paper length is 0x4 and paper width 0x8; the rows of items 9 and 10 both carry the pair.
constexpr DWORD kPaperLengthWidth = 0x4 | 0x8;

}  // namespace

// The bounds are wider than the lists where ids lack a descriptor: range 5 begins at 304 though
// its list starts with 305, and range 9 ends at 1376 though its list stops at 1347. The bounds do
// not overlap, so an id matches one row at most.
const DdmRangeIds kDdmRangeIds[12] = {
    {4, 257, 303},   {5, 304, 351},   {6, 352, 399},    {7, 400, 441},
    {8, 442, 483},   {9, 1281, 1376}, {10, 1793, 1828}, {0, 4097, 4128},
    {1, 4609, 4676}, {2, 5377, 5573}, {3, 1, 25},       {kDdmRangeEnd, 0, 0},
};

const DdmRangeList kDdmRangeLists[12] = {
    {0, kList0.data(), Count(kList0), kItemAreaDevice},
    {1, kList1.data(), Count(kList1), kItemAreaDevice},
    {2, kList2.data(), Count(kList2), kItemAreaDevice},
    {3, kList3.data(), Count(kList3), kItemAreaDevmode},
    {4, kList4.data(), Count(kList4), kItemAreaDevmode},
    {5, kList5.data(), Count(kList5), kItemAreaDevmode},
    {6, kList6.data(), Count(kList6), kItemAreaDevmode},
    {7, kList7.data(), Count(kList7), kItemAreaDevmode},
    {8, kList8.data(), Count(kList8), kItemAreaDevmode},
    {9, kList9.data(), Count(kList9), kItemAreaDevmode},
    {10, kList10.data(), Count(kList10), kItemAreaNonDevice},
    {kDdmRangeEnd, nullptr, 0, 0},
};

bool DdmGetRangeDescriptors(DWORD range, const SettingDescriptor** list, WORD* count, WORD* area) {
  for (const DdmRangeList* row = kDdmRangeLists; row->range != kDdmRangeEnd; ++row) {
    if (row->range != range) continue;
    if (list) *list = row->descriptors;
    if (count) *count = row->count;
    if (area) *area = row->area;
    return true;
  }
  // The area is left as it was when the range is unknown, unlike the list and the count.
  if (list) *list = nullptr;
  if (count) *count = 0;
  return false;
}

const SettingDescriptor* DdmFindDescriptor(WORD id) {
  for (const DdmRangeIds* row = kDdmRangeIds; row->range != kDdmRangeEnd; ++row) {
    if (id < row->firstId || id > row->lastId) continue;
    const SettingDescriptor* list = nullptr;
    WORD count = 0;
    if (!DdmGetRangeDescriptors(row->range, &list, &count, nullptr)) continue;
    // A linear search, because lists 1 and 2 are not sorted by id. An id such as 20 lies within
    // the bounds of range 3 but not in its list, and ends in null.
    for (WORD i = 0; i < count; ++i) {
      if (list[i].id == id) return &list[i];
    }
  }
  return nullptr;
}

// The four use columns follow the classes 0x101, 0x102, 0x201 and 0x202. A 3 means default and
// accepted, a 2 accepted only, and a 7 both but bound to field 7. Items 9 and 10 thus drop out of
// the default mask on the last two classes, giving 0x1FF13 instead of 0x1FF1F.
const DdmSupportedField kDdmSupportedFields[kDdmSupportedFieldCount] = {
    {0x1, 7, {3, 3, 3, 3}},
    {0x2, 8, {3, 3, 3, 3}},
    {kPaperLengthWidth, 9, {3, 3, 2, 2}},
    {kPaperLengthWidth, 10, {3, 3, 2, 2}},
    {0x10, 11, {3, 3, 3, 3}},
    {0x100, 12, {3, 3, 3, 3}},
    {0x200, 13, {3, 3, 3, 3}},
    {0x400, 20, {3, 3, 3, 3}},
    {0x800, 15, {3, 3, 3, 3}},
    {0x1000, 16, {3, 3, 3, 3}},
    {0x2000, 21, {3, 3, 3, 3}},
    {0x4000, 17, {3, 3, 3, 3}},
    {0x8000, 18, {3, 3, 3, 3}},
    {0x10000, 19, {0, 0, 3, 3}},
    {0x800000, 22, {7, 7, 7, 7}},
    {0x1000000, 23, {7, 7, 7, 7}},
    {0x2000000, 24, {7, 7, 7, 7}},
    {0x4000000, 25, {7, 7, 7, 7}},
};

int DdmSupportedFieldsFor(WORD osClass, bool field7Set, WORD use, DWORD* mask) {
  if (mask == nullptr) return 0;
  *mask = 0;
  int column = 0;
  switch (osClass) {
    case kOsClassWin95:
      column = 0;
      break;
    case kOsClassWin98:
      column = 1;
      break;
    case kOsClassNt4:
      column = 2;
      break;
    case kOsClassNt5:
      column = 3;
      break;
    default:
      // The mask has already been cleared, so an unknown class yields 0 in both the answer and the
      // mask.
      return 0;
  }
  const bool modern = osClass == kOsClassWin98 || osClass == kOsClassNt5;
  for (const DdmSupportedField& row : kDdmSupportedFields) {
    const WORD rowUse = row.use[column];
    if ((rowUse & use) == 0) continue;
    // A row that matches the asked use is still dropped unless field 7 is set and the class is
    // 0x102 or 0x202. With field 7 set, class 0x201 therefore gets none of the four upper fields.
    if ((rowUse & kDdmFieldNeedsField7) != 0 && !(field7Set && modern)) continue;
    *mask |= row.fields;
  }
  return 1;
}

int DdmItemToDddRecord(WORD item, const void* value, WORD* kind, WORD* key) {
  WORD k = 4;
  WORD id = item;
  if (item == 1 || item == 259) {
    k = 1;
  } else if (item >= 274 && item <= 277) {
    // Four neighbouring items share one record, so 274 to 277 all lead to key 274.
    id = 274;
  } else if (item >= 278 && item <= 281) {
    id = 278;
  } else if (item >= 282 && item <= 285) {
    id = 282;
  } else if (item >= 4097 && item <= 4128) {
    k = 3;
  } else if (item == kDdmPseudoPaper || item == kDdmPseudoSource || item == kDdmPseudoOutput) {
    k = item == kDdmPseudoPaper ? 10 : item == kDdmPseudoSource ? 5 : 6;
    id = 0;
    // Copied bytewise, so the value needs no alignment. The key is the first two bytes, or 0
    // without a value.
    if (value != nullptr) std::memcpy(&id, value, sizeof id);
  }
  if (kind) *kind = k;
  if (key) *key = id;
  return 1;
}

DWORD DdmDeviceFlagMask(WORD id) {
  if (id < 4097 || id > 4128) return 0;
  // The shift is done in an unsigned 32-bit type because id 4128 reaches bit 31; id 4103 gives bit
  // 6, or 0x40.
  return DWORD{1} << (id - 4097);
}

int DdmGetStandardColor(DWORD key, COLORREF* colour, int index) {
  static constexpr DWORD kKeys[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // There are eight keys but seven colours, so key 8 resolves to index 7 and is refused by the
  // range test below.
  static constexpr COLORREF kColours[] = {0x0033FF, 0x3399FF, 0x00CCFF, 0x658963,
                                          0xCC6633, 0x93518D, 0x000000};
  if (colour == nullptr) return 0;
  // The key matters only with index -1; any other index is used directly and the key is ignored.
  if (index == -1) {
    for (int i = 0; i < static_cast<int>(sizeof kKeys / sizeof kKeys[0]); ++i) {
      if (kKeys[i] == key) index = i;
    }
    if (index == -1) return 0;
  }
  if (index < 0 || index > 6) return 0;
  *colour = kColours[index];
  return 1;
}
