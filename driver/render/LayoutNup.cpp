// The tile grid of a poster: the page placed over columns x rows sheets, and
// the placement of each tile on its own sheet.
#include <cstdint>

#include "driver/common/JobRecords.h"
#include "driver/common/RenderRecords.h"
#include "driver/common/RenderServices.h"
#include "driver/job/JobPlacement.h"

namespace {

constexpr SHORT kPointsPerInch = 72;

int Sign(float v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

bool FitsInt(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

int LayoutPlacementNormalise(LayoutTileGrid* grid) {
  if (grid == nullptr) return -1;
  const float* m = grid->placement.m;
  const int a = Sign(m[0]);
  const int b = Sign(m[1]);
  const int c = Sign(m[2]);
  const int d = Sign(m[3]);
  if ((a != 0) == (b != 0) || (c != 0) == (d != 0)) return -1;
  grid->rowMajor = 1;
  grid->xStep = 1;
  grid->yStep = -1;
  // Upright (x right, y down on the page) keeps the defaults; a page turned
  // by a quarter walks its columns first.
  if (!(a > 0 && d < 0) && b != 0 && b == c) {
    grid->yStep = 1;
    grid->rowMajor = 0;
  }
  grid->xStart = 0;
  grid->xEnd = static_cast<INT>(grid->columns) - 1;
  if (grid->yStep == -1) {
    grid->yStart = static_cast<INT>(grid->rows) - 1;
    grid->yEnd = 0;
  } else {
    grid->yStart = 0;
    grid->yEnd = static_cast<INT>(grid->rows) - 1;
  }
  return grid->columns >= 1 && grid->rows >= 1 ? 0 : -1;
}

int JobSetPageGeometry(const JobPageSetup* setup, LayoutTileGrid* grid) {
  if (setup == nullptr || grid == nullptr) return -1;
  LayoutTileGrid result = *grid;
  result.columns = setup->posterTilesAcross;
  result.rows = setup->posterTilesDown;
  const INT cellWidth = setup->paper.printableWidth;
  const INT cellHeight = setup->paper.printableHeight;
  // The whole grid as one paper with the sheet's margins around it.
  const std::int64_t width = std::int64_t{cellWidth} * result.columns;
  const std::int64_t height = std::int64_t{cellHeight} * result.rows;
  const std::int64_t paperWidth = width + 2 * std::int64_t{setup->paper.printableX};
  const std::int64_t paperHeight = height + 2 * std::int64_t{setup->paper.printableY};
  if (!FitsInt(paperWidth) || !FitsInt(paperHeight) || !FitsInt(width) || !FitsInt(height))
    return -1;
  JobPageSetup whole = *setup;
  whole.paper.printableWidth = static_cast<INT>(width);
  whole.paper.printableHeight = static_cast<INT>(height);
  whole.paper.width = static_cast<INT>(paperWidth);
  whole.paper.height = static_cast<INT>(paperHeight);
  if (LayoutPlaceForSide(&result.placement, &whole, 0, 0) != 0) return -1;
  // The cell in points.
  whole.resolutionX = kPointsPerInch;
  whole.resolutionY = kPointsPerInch;
  result.cellWidth = LayoutScaleLength(&whole, cellWidth, kLayoutAxisX);
  result.cellHeight = LayoutScaleLength(&whole, cellHeight, kLayoutAxisY);
  if (!(result.cellWidth > 0) || !(result.cellHeight > 0)) return -1;
  if (LayoutPlacementNormalise(&result) != 0) return -1;
  *grid = result;
  return 0;
}

int LayoutNupCellTransform(LayoutTransform* out, const LayoutTileGrid* grid, LONG n) {
  if (out == nullptr || grid == nullptr || grid->columns == 0 || grid->rows == 0) return -1;
  const std::int64_t columns = grid->columns;
  const std::int64_t rows = grid->rows;
  if (n < 0 || n >= columns * rows) return -1;
  const std::int64_t along = grid->rowMajor != 0 ? n % columns : n / rows;
  const std::int64_t across = grid->rowMajor != 0 ? n / columns : n % rows;
  const std::int64_t x = grid->xStart + std::int64_t{grid->xStep} * along;
  const std::int64_t y = grid->yStart + std::int64_t{grid->yStep} * across;
  if (x < 0 || y < 0) return -1;
  // Where n steps of the walk arrive: the inner coordinate runs from its
  // start to its end, then restarts while the outer one advances.
  const bool rowMajor = grid->rowMajor != 0;
  const std::int64_t innerStart = rowMajor ? grid->xStart : grid->yStart;
  const std::int64_t innerEnd = rowMajor ? grid->xEnd : grid->yEnd;
  const std::int64_t innerStep = rowMajor ? grid->xStep : grid->yStep;
  const std::int64_t outerStart = rowMajor ? grid->yStart : grid->xStart;
  const std::int64_t outerStep = rowMajor ? grid->yStep : grid->xStep;
  const std::int64_t span = innerEnd - innerStart;
  std::int64_t inner = innerStart + innerStep * n;
  std::int64_t outer = outerStart;
  if (innerStep != 0 && span % innerStep == 0 && span / innerStep >= 0) {
    const std::int64_t period = span / innerStep + 1;
    inner = innerStart + innerStep * (n % period);
    outer = outerStart + outerStep * (n / period);
  }
  const std::int64_t walkX = rowMajor ? inner : outer;
  const std::int64_t walkY = rowMajor ? outer : inner;
  if (walkX != x || walkY != y) return -1;
  *out = grid->placement;
  out->m[4] -= static_cast<float>(x) * grid->cellWidth;
  out->m[5] -= static_cast<float>(y) * grid->cellHeight;
  return 0;
}
