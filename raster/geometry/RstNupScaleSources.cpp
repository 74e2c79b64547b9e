#include "raster/geometry/RstNupScaleSources.h"

#include <algorithm>
#include <cmath>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

// One axis of the grid: `count` cells over `length` pixels less the margins
// and gaps; the first `length mod count` cells are one pixel longer.
struct Axis {
  int64_t first;  // leading margin
  int64_t gap;
  int64_t cell;  // integer cell length
  int64_t rest;  // cells that take one more pixel

  Axis(uint32_t length, int32_t lead, int32_t trail, int32_t gap_length, int32_t count)
      : first(lead), gap(gap_length) {
    const int64_t available = int64_t{length} - lead - trail - int64_t{count - 1} * gap_length;
    cell = available / count;
    rest = available % count;
  }
  int64_t start(int64_t k) const { return first + k * (cell + gap) + std::min(k, rest); }
  int64_t length(int64_t k) const { return k < rest ? cell + 1 : cell; }
};

uint32_t side(double length) {
  const double rounded = std::trunc(length + 0.5);
  return rounded < 1.0 ? 1u : static_cast<uint32_t>(rounded);
}

bool has_size(const RstNupSource& cell) {
  return cell.present && cell.source_width != 0 && cell.source_height != 0;
}

// The factor every source is scaled by: the largest that fits every source in
// its cell, lowered to the largest listed percentage not above it when the
// option snaps.
double common_factor(const std::vector<RstNupSource>& cells, size_t count,
                     const RstNupOptionCore& option) {
  double factor = 2147483647.0;
  for (size_t n = 0; n < count; ++n) {
    const RstNupSource& cell = cells[n];
    if (!has_size(cell)) continue;
    const double width = static_cast<double>(int64_t{cell.x1} - cell.x0 + 1);
    const double height = static_cast<double>(int64_t{cell.y1} - cell.y0 + 1);
    factor = std::min({factor, width / cell.placed_width(), height / cell.placed_height()});
  }
  if (option.snap && !option.scale_percentages.empty()) {
    double snapped = 0.0;
    for (double percent : option.scale_percentages) {
      const double candidate = percent / 100.0;
      if (candidate <= factor && candidate > snapped) snapped = candidate;
    }
    if (snapped != 0.0) factor = snapped;
  }
  return factor;
}

}  // namespace

void RstNupScaleSources::scale(uint32_t sheet_width, uint32_t sheet_height,
                               std::vector<RstNupSource>& cells, const RstNupOptionCore& option) {
  if (std::none_of(cells.begin(), cells.end(), [](const RstNupSource& c) { return c.present; })) {
    return;
  }
  if (!option.grid_fits(sheet_width, sheet_height)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstNupScaleSources::scale()");
    return;
  }
  const RstNupSpacing& sp = option.spacing;
  const Axis across(sheet_width, sp.left, sp.right, sp.horizontal_gap, option.columns);
  const Axis down(sheet_height, sp.top, sp.bottom, sp.vertical_gap, option.rows);
  const size_t count = std::min(
      cells.size(), static_cast<size_t>(option.rows) * static_cast<size_t>(option.columns));
  for (size_t n = 0; n < count; ++n) {
    const int64_t row = static_cast<int64_t>(n) / option.columns;
    const int64_t column = static_cast<int64_t>(n) % option.columns;
    RstNupSource& cell = cells[n];
    cell.x0 = static_cast<int32_t>(across.start(column));
    cell.x1 = static_cast<int32_t>(across.start(column) + across.length(column) - 1);
    cell.y0 = static_cast<int32_t>(down.start(row));
    cell.y1 = static_cast<int32_t>(down.start(row) + down.length(row) - 1);
  }

  const bool common = option.uniform || option.snap;
  const double factor = common ? common_factor(cells, count, option) : 0.0;
  for (size_t n = 0; n < count; ++n) {
    RstNupSource& cell = cells[n];
    // A source without pixels has no aspect to keep; the composition refuses
    // it before scaling.
    if (!has_size(cell)) continue;
    const int64_t cell_width = int64_t{cell.x1} - cell.x0 + 1;
    const int64_t cell_height = int64_t{cell.y1} - cell.y0 + 1;
    const double pw = cell.placed_width(), ph = cell.placed_height();
    const double cw = static_cast<double>(cell_width), ch = static_cast<double>(cell_height);
    uint32_t width, height;
    if (common) {
      width = side(pw * factor);
      height = side(ph * factor);
    } else if (pw / ph * ch > cw) {
      width = side(cw);
      height = side(cw / pw * ph);
    } else {
      width = side(ch / ph * pw);
      height = side(ch);
    }
    // Rounding never takes a side past its cell; the clamp keeps the placed
    // rectangle inside it whatever the doubles did.
    width = static_cast<uint32_t>(std::min<int64_t>(width, cell_width));
    height = static_cast<uint32_t>(std::min<int64_t>(height, cell_height));
    cell.x0 = static_cast<int32_t>(cell.x0 + (cell_width - width) / 2);
    cell.y0 = static_cast<int32_t>(cell.y0 + (cell_height - height) / 2);
    cell.x1 = static_cast<int32_t>(cell.x0 + int64_t{width} - 1);
    cell.y1 = static_cast<int32_t>(cell.y0 + int64_t{height} - 1);
    cell.set_placed_size(width, height);
  }
}
