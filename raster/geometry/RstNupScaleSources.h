// Cell rectangles and scaled sizes of an N-up layout: the grid is cut into
// cells (the first columns and rows take the pixels left over), each present
// source is fitted to its cell with its aspect ratio kept (alone, or by one
// factor common to all, optionally snapped to a listed percentage) and
// centred in it.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/geometry/RstNupOption.h"
#include "raster/geometry/RstNupSource.h"

class RstNupScaleSources {
 public:
  // Record j + i x columns is the cell in row i and column j. Each record
  // gets its cell rectangle; a present one then its scaled size (in its own
  // orientation) and, in x0..x1 and y0..y1, the rectangle it is placed in.
  // Nothing happens to a table without a present record. A grid that does
  // not fit the sheet: -2 "RstNupScaleSources::scale()" and nothing changes.
  static void scale(uint32_t sheet_width, uint32_t sheet_height, std::vector<RstNupSource>& cells,
                    const RstNupOptionCore& option);

  RstNupScaleSources() = delete;
};
