// The N-up cells of the page layout: for each count of pages per sheet, the
// cell's scale, the grid of cells, and for each arrangement and page order
// the cell of every page position on the sheet. A cell is upright (its
// content extends right and down from the anchor) or turned 90 degrees
// anticlockwise (extending right and up); the anchor is given as fractions
// of the sheet's printable area, (0, 0) its bottom-left corner.
#pragma once

#include <array>
#include <cstddef>

namespace layout_cells {

struct Cell {
  bool turned;
  float ax;
  float ay;
};

inline constexpr Cell U(float ax, float ay) { return {false, ax, ay}; }
inline constexpr Cell R(float ax, float ay) { return {true, ax, ay}; }

// One count of pages per sheet: scale, grid, and the positions of its four
// page orders in arrangements A (index 0) and B (index 1).
struct Layout {
  int pages;
  float scale;
  int columns;
  int rows;
  std::array<std::array<std::array<Cell, 8>, 4>, 2> cells;  // [arrangement][order][position]
};

inline constexpr float kHalf = 0.5f;
inline constexpr float kQuarter = 0.25f;
inline constexpr float kThreeQuarters = 0.75f;

// 1-up and 2-up have one order (2-up: a reversed second); they repeat it so
// that every order indexes a row.
inline constexpr Layout kLayouts[] = {
    {1,
     1.0f,
     1,
     1,
     {{{{{U(0, 1)}, {U(0, 1)}, {U(0, 1)}, {U(0, 1)}}},
       {{{R(0, 0)}, {R(0, 0)}, {R(0, 0)}, {R(0, 0)}}}}}},
    {2,
     0.70710677f,
     1,
     2,
     {{{{{R(0, 0), R(0, kHalf)},
         {R(0, 0), R(0, kHalf)},
         {R(0, kHalf), R(0, 0)},
         {R(0, 0), R(0, kHalf)}}},
       {{{U(0, 1), U(0, kHalf)},
         {U(0, 1), U(0, kHalf)},
         {U(0, kHalf), U(0, 1)},
         {U(0, 1), U(0, kHalf)}}}}}},
    {4,
     0.5f,
     2,
     2,
     {{{{{U(0, 1), U(kHalf, 1), U(0, kHalf), U(kHalf, kHalf)},
         {U(0, 1), U(0, kHalf), U(kHalf, 1), U(kHalf, kHalf)},
         {U(kHalf, 1), U(0, 1), U(kHalf, kHalf), U(0, kHalf)},
         {U(kHalf, 1), U(kHalf, kHalf), U(0, 1), U(0, kHalf)}}},
       {{{R(0, 0), R(0, kHalf), R(kHalf, 0), R(kHalf, kHalf)},
         {R(0, 0), R(kHalf, 0), R(0, kHalf), R(kHalf, kHalf)},
         {R(0, kHalf), R(0, 0), R(kHalf, kHalf), R(kHalf, 0)},
         {R(0, kHalf), R(kHalf, kHalf), R(0, 0), R(kHalf, 0)}}}}}},
    {8,
     0.35355338f,
     2,
     4,
     {{{{{R(0, 0), R(0, kQuarter), R(0, kHalf), R(0, kThreeQuarters), R(kHalf, 0),
          R(kHalf, kQuarter), R(kHalf, kHalf), R(kHalf, kThreeQuarters)},
         {R(0, 0), R(kHalf, 0), R(0, kQuarter), R(kHalf, kQuarter), R(0, kHalf), R(kHalf, kHalf),
          R(0, kThreeQuarters), R(kHalf, kThreeQuarters)},
         {R(0, kThreeQuarters), R(0, kHalf), R(0, kQuarter), R(0, 0), R(kHalf, kThreeQuarters),
          R(kHalf, kHalf), R(kHalf, kQuarter), R(kHalf, 0)},
         {R(0, kThreeQuarters), R(kHalf, kThreeQuarters), R(0, kHalf), R(kHalf, kHalf),
          R(0, kQuarter), R(kHalf, kQuarter), R(0, 0), R(kHalf, 0)}}},
       {{{U(0, 1), U(kHalf, 1), U(0, kThreeQuarters), U(kHalf, kThreeQuarters), U(0, kHalf),
          U(kHalf, kHalf), U(0, kQuarter), U(kHalf, kQuarter)},
         {U(0, 1), U(0, kThreeQuarters), U(0, kHalf), U(0, kQuarter), U(kHalf, 1),
          U(kHalf, kThreeQuarters), U(kHalf, kHalf), U(kHalf, kQuarter)},
         {U(kHalf, 1), U(0, 1), U(kHalf, kThreeQuarters), U(0, kThreeQuarters), U(kHalf, kHalf),
          U(0, kHalf), U(kHalf, kQuarter), U(0, kQuarter)},
         {U(kHalf, 1), U(kHalf, kThreeQuarters), U(kHalf, kHalf), U(kHalf, kQuarter), U(0, 1),
          U(0, kThreeQuarters), U(0, kHalf), U(0, kQuarter)}}}}}},
};

// The layout of a count of pages per sheet; any other count uses 1-up.
inline constexpr const Layout& LayoutFor(int pages) {
  for (const Layout& l : kLayouts)
    if (l.pages == pages) return l;
  return kLayouts[0];
}

}  // namespace layout_cells
