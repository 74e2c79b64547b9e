// Smooth shadings of a PDF page (function-based, axial and radial) coloured
// onto a grid of kShadingCell x kShadingCell blocks of device pixels: each
// block's centre is taken back through the state's transform into the
// shading's space and given the colour the shading has there, as B, G, R
// bytes. Blocks the shading leaves unpainted (outside a function's domain,
// before or past an axial or radial shading that does not extend) are left
// out of the runs of painted blocks, so that they can be cut from the clip.
// A block is finer than the halftone cell of a 1-bit device, so its one
// colour loses nothing of the print's tone.
//
// Axial and radial shadings read their colours from a table of the function
// at kShadingSteps + 1 points of its parameter; a function-based shading is
// evaluated once for each kFunctionCell x kFunctionCell cell of the device's
// pixels, at the cell's centre held within the domain.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/gdi/ddi_types.h"

class GfxState;
class GfxFunctionShading;
class GfxAxialShading;
class GfxRadialShading;

namespace platform::gdi {

inline constexpr int kShadingSteps = 1024;
inline constexpr LONG kShadingCell = 2;
inline constexpr LONG kFunctionCell = 4;

class ShadingPainter {
 public:
  // Runs [first, end) of painted blocks of a row of blocks.
  using Runs = std::vector<std::pair<LONG, LONG>>;

  virtual ~ShadingPainter() = default;
  // A painter of the shading under the state's transform; null for a
  // transform that squeezes the shading to nothing, a degenerate shading or
  // short memory.
  static std::unique_ptr<ShadingPainter> create(GfxState* state, GfxFunctionShading* shading);
  static std::unique_ptr<ShadingPainter> create(GfxState* state, GfxAxialShading* shading);
  static std::unique_ptr<ShadingPainter> create(GfxState* state, GfxRadialShading* shading);

  // Colours blocks [0, count) of row `row` of the grid whose block (0, 0)
  // has its top-left pixel at `origin` into `bgr` (3 bytes a block; white
  // where nothing is painted) and sets `painted` to the runs of painted
  // blocks. False when memory is short.
  virtual bool blocks(POINTL origin, LONG row, LONG count, BYTE* bgr, Runs* painted) = 0;
};

}  // namespace platform::gdi
