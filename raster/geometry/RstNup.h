// N-up composition: up to 256 source images laid on one sheet image. The
// sheet is cut into rows x columns cells inside its margins and gaps; each
// source is given a cell (RstNupLayoutSources), turned by quarter turns and
// scaled to fit it (RstNupScaleSources, reducing before turning and
// enlarging after), brought to common pixel attributes (RstConformAttribute)
// and pasted onto the sheet. The result delivers the composed sheet line by
// line; only the scalers, rotators and pastes buffer anything.
#pragma once

#include <vector>

#include "raster/core/RstRead.h"
#include "raster/geometry/RstNupOption.h"
#include "raster/geometry/RstNupSource.h"
#include "raster/geometry/RstScale.h"

class RstNup {
 public:
  // Most cells a grid may have.
  static constexpr unsigned kMaxCells = 256;

  // The form the page operations use: every option but the grid, the spacing
  // and the scale command keeps its default. A null sheet, a null or empty
  // source list, rows or columns 0: -2 "RstNup::create()". The caller keeps
  // `command` and `spacing`.
  static RstRead* create(RstRead* sheet, const std::vector<RstRead*>* sources, int rows,
                         int columns, const RstNupSpacing* spacing,
                         RstScale::ScaleCommand* command);

  // The composed sheet, or null after a report. A null sheet, a null or empty
  // source list, or a null or unconstructed option: -2 "RstNup::create()";
  // a check that fails is reported with the same text. A null source leaves
  // its cell blank. On success the result owns the sheet and every source,
  // and sources beyond the cell count are ended; a failure leaves them all
  // with the caller.
  static RstRead* create(RstRead* sheet, const std::vector<RstRead*>* sources,
                         RstNupOption* option);

  // 1 when the composition can be made; -2 for more than kMaxCells cells or
  // a grid that leaves a cell without a pixel; -3 (RST_STATUS_BAD_LINK) for a
  // sheet or source that is not raw 1 bit x 1 sample or 8 bits x 1, 3 or 4
  // samples, or that has no pixels. Null sources are skipped. Nothing is
  // reported.
  static int check(RstRead* sheet, const std::vector<RstRead*>* sources,
                   const RstNupOptionCore* option);

  // Fills `cells` (rows x columns records): source i into record i while both
  // last, then the cell order and rotation, then the rectangles and scaled
  // sizes.
  static void layout_and_scale(RstRead* sheet, const std::vector<RstRead*>* sources,
                               const RstNupOptionCore* option, std::vector<RstNupSource>& cells);

  RstNup() = delete;
};
