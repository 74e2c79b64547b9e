// The four layout tables of the fax cover page, in two variants each
// (variant 1 for a non-zero item 1804): where each text of the page goes,
// in which size and font, and how a long text is cut into lines. Lengths are
// tenths of a millimetre, sizes tenths of a point.
#pragma once

#include <array>
#include <cstddef>

#include "platform/win/win_types.h"

// One row of a layout table, eleven 16-bit words.
struct FaxLayoutRow {
  WORD kind;    // what the row shows; kFaxRowEnd ends a table
  WORD label;   // string id of a label row (kind 1)
  WORD font;    // font selector, 1 or 2
  WORD align;   // kFaxAlignRight: x is the right edge
  WORD anchor;  // kFaxAnchorBaseline: y is reduced by 0.86 em
  WORD size;
  WORD x;
  WORD y;
  WORD bytesPerLine;  // in the OEM code page
  WORD maxLines;
  WORD lineStep;
};
static_assert(sizeof(FaxLayoutRow) == 22);

inline constexpr WORD kFaxRowLabel = 1;
inline constexpr WORD kFaxRowEnd = 11;
inline constexpr WORD kFaxAlignRight = 1;
inline constexpr WORD kFaxAnchorBaseline = 2;

inline constexpr int kFaxLayoutTables = 4;
inline constexpr int kFaxLayoutVariants = 2;
inline constexpr std::size_t kFaxLayoutRowsMax = 8;  // with the end row

using FaxLayoutTable = std::array<FaxLayoutRow, kFaxLayoutRowsMax>;

namespace fax_layout {

constexpr FaxLayoutRow kEnd{kFaxRowEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Table 1, the page head: the page count, right-aligned before its label.
constexpr FaxLayoutTable kHead0{{
    {1, 1774, 1, 1, 0, 100, 1750, 518, 0, 1, 0},
    {0, 0, 1, 1, 0, 100, 1397, 518, 0, 1, 0},
    kEnd,
}};
constexpr FaxLayoutTable kHead1{{
    {1, 1775, 1, 1, 0, 100, 1750, 518, 0, 1, 0},
    {0, 0, 1, 1, 0, 100, 1715, 518, 0, 1, 0},
    kEnd,
}};

// Table 2, the destination: name, marks, company, fax number.
constexpr FaxLayoutTable kDestination0{{
    {1, 1776, 1, 0, 0, 110, 350, 680, 0, 1, 0},
    {2, 0, 1, 0, 0, 145, 680, 669, 40, 1, 0},
    {3, 0, 1, 0, 0, 120, 1708, 676, 0, 1, 0},
    {4, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40},
    {5, 0, 1, 1, 0, 90, 1750, 762, 0, 1, 0},
    {7, 1778, 1, 0, 0, 90, 350, 870, 0, 1, 0},
    {8, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0},
    kEnd,
}};
constexpr FaxLayoutTable kDestination1{{
    {1, 1777, 1, 0, 0, 110, 350, 680, 0, 1, 0},
    {2, 0, 1, 0, 0, 145, 680, 669, 40, 1, 0},
    {4, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40},
    {7, 1779, 1, 0, 0, 90, 350, 870, 0, 1, 0},
    {8, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0},
    kEnd,
}};

// Table 3, the sender: name, address, telephone and fax number.
constexpr FaxLayoutTable kSender0{{
    {1, 1780, 1, 0, 0, 110, 350, 1021, 0, 1, 0},
    {2, 0, 1, 0, 0, 145, 680, 1010, 40, 1, 0},
    {4, 0, 1, 0, 0, 90, 680, 1101, 40, 5, 40},
    {1, 1782, 1, 0, 0, 90, 350, 1335, 0, 1, 0},
    {6, 0, 1, 0, 0, 140, 680, 1323, 30, 1, 0},
    {1, 1784, 1, 0, 0, 90, 350, 1418, 0, 1, 0},
    {8, 0, 1, 0, 0, 140, 680, 1406, 30, 1, 0},
    kEnd,
}};
constexpr FaxLayoutTable kSender1{{
    {1, 1781, 1, 0, 0, 110, 350, 1021, 0, 1, 0},
    {2, 0, 1, 0, 0, 145, 680, 1010, 40, 1, 0},
    {4, 0, 1, 0, 0, 90, 680, 1101, 40, 5, 40},
    {1, 1783, 1, 0, 0, 90, 350, 1335, 0, 1, 0},
    {6, 0, 1, 0, 0, 140, 680, 1323, 30, 1, 0},
    {1, 1785, 1, 0, 0, 90, 350, 1418, 0, 1, 0},
    {8, 0, 1, 0, 0, 140, 680, 1406, 30, 1, 0},
    kEnd,
}};

// Table 4, the message: subject and up to 16 lines of text.
constexpr FaxLayoutTable kMessage0{{
    {1, 1786, 1, 0, 0, 100, 350, 1650, 0, 1, 0},
    {9, 0, 1, 0, 0, 130, 680, 1640, 40, 1, 0},
    {1, 1788, 1, 0, 0, 90, 350, 1744, 0, 1, 0},
    {10, 0, 1, 0, 0, 110, 680, 1744, 40, 16, 49},
    kEnd,
}};
constexpr FaxLayoutTable kMessage1{{
    {1, 1787, 1, 0, 0, 100, 350, 1650, 0, 1, 0},
    {9, 0, 1, 0, 0, 130, 680, 1640, 40, 1, 0},
    {1, 1789, 1, 0, 0, 90, 350, 1744, 0, 1, 0},
    {10, 0, 1, 0, 0, 110, 680, 1744, 40, 16, 49},
    kEnd,
}};

}  // namespace fax_layout

// The tables in walking order, by variant.
inline constexpr const FaxLayoutTable* kFaxLayoutTable[kFaxLayoutVariants][kFaxLayoutTables] = {
    {&fax_layout::kHead0, &fax_layout::kDestination0, &fax_layout::kSender0,
     &fax_layout::kMessage0},
    {&fax_layout::kHead1, &fax_layout::kDestination1, &fax_layout::kSender1,
     &fax_layout::kMessage1},
};

// Each table ends within its rows, and the rows can give at most the 40
// lines of the line buffer.
constexpr bool FaxLayoutEndsAndFits() {
  for (const auto& variant : kFaxLayoutTable) {
    int lines = 0;
    for (const FaxLayoutTable* table : variant) {
      bool ended = false;
      for (const FaxLayoutRow& row : *table) {
        if (row.kind == kFaxRowEnd) {
          ended = true;
          break;
        }
        lines += row.maxLines;
      }
      if (!ended) return false;
    }
    if (lines > 40) return false;
  }
  return true;
}
static_assert(FaxLayoutEndsAndFits());
