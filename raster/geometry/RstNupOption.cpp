/*
 * Holds the settings of an N-up grid with two owned commands, one cloned from the caller's and one
 * created here, and checks the grid against a sheet size. A failed construction is reported
 * through rst_report and leaves both commands empty, which is what valid() tests. The layout
 * fields are set after construction, and mode() follows them only once set_mode() has run again.
 */
#include "raster/geometry/RstNupOption.h"

#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {
constexpr const char* kOptionText = "RstNupOptionCore::RstNupOptionCore()";
}  // namespace

RstNupOptionCore::RstNupOptionCore(int rows, int columns, const RstNupSpacing* spacing,
                                   const RstScale::ScaleCommand* command)
    : rows(rows), columns(columns) {
  copy_spacing(spacing);
  // Negative counts are refused with zero ones: the grid arithmetic takes
  // them as counts of cells.
  if (rows < 1 || columns < 1 || !command) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kOptionText);
    return;
  }
  scale_command_.reset(command->clone());
  if (!scale_command_) {
    rst_report(RST_STATUS_NO_MEMORY, kOptionText);
    return;
  }
  binarize_command_.reset(new (std::nothrow) RstBinarize::EDFloyd());
  if (!binarize_command_) {
    // Dropping the clone keeps the rule that the two commands are held together or not at all.
    scale_command_.reset();
    rst_report(RST_STATUS_NO_MEMORY, kOptionText);
  }
}

void RstNupOptionCore::copy_spacing(const RstNupSpacing* source) {
  spacing = source ? *source : RstNupSpacing{};
}

bool RstNupOptionCore::grid_fits(uint32_t width, uint32_t height) const {
  const RstNupSpacing& s = spacing;
  if (rows < 1 || columns < 1 || s.top < 0 || s.bottom < 0 || s.left < 0 || s.right < 0 ||
      s.horizontal_gap < 0 || s.vertical_gap < 0) {
    return false;
  }
  // Each cell counts as one pixel: 3 columns with margins 4 and 5 and gaps of 2 need 4 + 5 + 2 x 2
  // + 3 = 16. The sum is 64-bit because two gaps of 0x7FFFFFFF already overflow 32 bits.
  const int64_t across =
      int64_t{s.left} + s.right + int64_t{columns - 1} * s.horizontal_gap + columns;
  const int64_t down = int64_t{s.top} + s.bottom + int64_t{rows - 1} * s.vertical_gap + rows;
  return across <= int64_t{width} && down <= int64_t{height};
}

void RstNupOption::init_spacing(RstNupSpacing* spacing, int32_t top, int32_t bottom, int32_t left,
                                int32_t right, int32_t horizontal_gap, int32_t vertical_gap) {
  if (!spacing) return;
  *spacing = RstNupSpacing{};
  spacing->top = top;
  spacing->bottom = bottom;
  spacing->left = left;
  spacing->right = right;
  spacing->horizontal_gap = horizontal_gap;
  spacing->vertical_gap = vertical_gap;
}

void RstNupOption::set_mode() {
  // Tested first, so a row step of -1 hides both the order and the column step.
  if (row_step == -1) {
    mode_ = 4;
  } else if (order == 0) {
    mode_ = column_step == 1 ? 0 : 2;
  } else if (order == 1) {
    mode_ = column_step == 1 ? 1 : 3;
  }
}
