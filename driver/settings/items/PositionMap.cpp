/*
 * Translates between position values and position codes through fixed tables. The mappings that
 * depend on the page layout first turn orientation and pages per sheet into a group, which picks
 * one of two rows; that row is then indexed by the input or, in MapPositionCodeToValue, searched
 * for it. An output is written only on the path that returns kDone, so the caller's variable keeps
 * its old content when there is no answer.
 */
#include "driver/settings/items/PositionMap.h"

#include <cstddef>
#include <iterator>

namespace {

constexpr WORD kDone = 0;
constexpr WORD kNoAnswer = 1;

constexpr WORD kItemPosition320 = 320;
constexpr WORD kItemPosition341 = 341;

// Item 267 value -> item 325 code; the index is the value.
constexpr WORD kCode325Of267[] = {0, 3, 4, 3, 2, 1, 1, 4, 2};
// Item 325 code -> item 267 value, per group; the index is the code.
constexpr WORD kValue267OfCodeA[] = {0, 6, 8, 1, 2};
// Item 267 values share codes, so the way back needs the group: 5 and 6 both give code 1, which
// returns 6 in group A and 5 in group B.
constexpr WORD kValue267OfCodeB[] = {0, 5, 4, 3, 7};

// Item 320 value -> item 326 code, per group; the index is the value.
constexpr WORD kCode326A[] = {0,      0x0303, 0x0103, 0x0101, 0x0104,
                              0x0404, 0x0204, 0x0202, 0x0203, 0x0606};
constexpr WORD kCode326B[] = {0,      0x0202, 0x0203, 0x0303, 0x0103,
                              0x0101, 0x0104, 0x0404, 0x0204, 0x0606};
// Item 341 value -> item 344 code, per group.
constexpr WORD kCode344A[] = {0, 0x0303, 0x0101, 0x0404, 0x0202, 0x0606};
constexpr WORD kCode344B[] = {0, 0x0202, 0x0303, 0x0101, 0x0404, 0x0606};

struct CodeRow {
  const WORD* codes;
  std::size_t count;
};

// The code row of a value item for a group; count 0 when there is none.
CodeRow CodesOf(WORD id, PositionGroup group) {
  const bool a = group == PositionGroup::kA;
  if (group == PositionGroup::kNone) return {nullptr, 0};
  // The count is taken from the A row whichever row is returned, so the two rows of an item must
  // stay equally long.
  if (id == kItemPosition320) return {a ? kCode326A : kCode326B, std::size(kCode326A)};
  if (id == kItemPosition341) return {a ? kCode344A : kCode344B, std::size(kCode344A)};
  return {nullptr, 0};
}

}  // namespace

PositionGroup PositionRuleLookup(WORD orientation, WORD pagesPerSheet) {
  const bool oneOrFour = pagesPerSheet == 1 || pagesPerSheet == 4;
  const bool twoOrEight = pagesPerSheet == 2 || pagesPerSheet == 8;
  if (orientation == 1) {
    if (oneOrFour) return PositionGroup::kA;
    if (twoOrEight) return PositionGroup::kB;
  } else if (orientation == 2) {
    if (twoOrEight) return PositionGroup::kA;
    if (oneOrFour) return PositionGroup::kB;
  }
  return PositionGroup::kNone;
}

WORD MapItem267ToItem325(WORD value, WORD* code) {
  if (code == nullptr || value >= std::size(kCode325Of267)) return kNoAnswer;
  *code = kCode325Of267[value];
  return kDone;
}

WORD MapItem325ToItem267(const PositionQuery* query, WORD* value) {
  if (query == nullptr || value == nullptr) return kNoAnswer;
  const PositionGroup group = PositionRuleLookup(query->orientation, query->pagesPerSheet);
  // The size of the A table bounds the B table as well; both have 5 entries, so code 5 is the
  // first one refused.
  if (group == PositionGroup::kNone || query->code >= std::size(kValue267OfCodeA)) {
    return kNoAnswer;
  }
  *value =
      group == PositionGroup::kA ? kValue267OfCodeA[query->code] : kValue267OfCodeB[query->code];
  return kDone;
}

WORD MapPositionByOrientation(WORD id, const PositionQuery* query, WORD* code) {
  if (query == nullptr || code == nullptr) return kNoAnswer;
  const CodeRow row = CodesOf(id, PositionRuleLookup(query->orientation, query->pagesPerSheet));
  // A count of 0 refuses every value here, which keeps the null row of an unknown item or group
  // from being read.
  if (query->value >= row.count) return kNoAnswer;
  *code = row.codes[query->value];
  return kDone;
}

WORD MapPositionCodeToValue(WORD id, const PositionQuery* query, WORD* value) {
  if (query == nullptr || value == nullptr) return kNoAnswer;
  const CodeRow row = CodesOf(id, PositionRuleLookup(query->orientation, query->pagesPerSheet));
  // The codes within a row are distinct, so the first match is the only one. For item 320, code
  // 0x0103 gives 2 in group A and 4 in group B.
  for (std::size_t v = 0; v < row.count; ++v) {
    if (row.codes[v] == query->code) {
      *value = static_cast<WORD>(v);
      return kDone;
    }
  }
  return kNoAnswer;
}
