// Cell order and rotation of an N-up layout: which cell each source fills and
// by how many quarter turns it is turned, from the option's order, steps,
// layout mode, rotation policy and rotation code. With the defaults the
// sources fill the cells row by row, left to right, top to bottom, unturned.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/geometry/RstNupOption.h"
#include "raster/geometry/RstNupSource.h"

class RstNupLayoutSources {
 public:
  // `cells` holds source i in record i on entry; on return it holds
  // rows x columns records in cell order (row i, column j is record
  // j + i x columns) with their rotation codes set. Nothing happens to a table
  // without a present record. A grid that does not fit the sheet: -2
  // "RstNupLayoutSources::layout()" and the table stays as it was.
  static void layout(uint32_t sheet_width, uint32_t sheet_height, std::vector<RstNupSource>& cells,
                     const RstNupOptionCore& option);

  RstNupLayoutSources() = delete;
};
