// Position values and position codes of the N-up page arrangement.
//
// Items 267, 320 and 341 hold a position value chosen by the user; items 325,
// 326 and 344 hold the position code that follows from it. Which code belongs
// to a value depends on the orientation (item 7) and on the pages per sheet
// (item 295): group A is portrait with 1 or 4 pages or landscape with 2 or 8,
// group B portrait with 2 or 8 or landscape with 1 or 4. Every mapping
// answers 0 when done and 1 when its input has no answer.
#pragma once

#include "platform/win/win_types.h"

// The input of the mappings: orientation, pages per sheet, the new value
// (read only by MapPositionByOrientation) and a code (read only by the two
// reverse mappings).
struct PositionQuery {
  WORD orientation;
  WORD pagesPerSheet;
  WORD value;
  WORD code;
};

enum class PositionGroup { kNone, kA, kB };

// The group of an orientation and pages-per-sheet pair.
PositionGroup PositionRuleLookup(WORD orientation, WORD pagesPerSheet);

// Item 267 value to item 325 code (orientation does not matter).
WORD MapItem267ToItem325(WORD value, WORD* code);
// Item 325 code back to an item 267 value, by group.
WORD MapItem325ToItem267(const PositionQuery* query, WORD* value);
// Item 320 or 341 value to the item 326 or 344 code, by group.
WORD MapPositionByOrientation(WORD id, const PositionQuery* query, WORD* code);
// Item 326 or 344 code (named by the value item 320 or 341) back to a value.
WORD MapPositionCodeToValue(WORD id, const PositionQuery* query, WORD* value);
