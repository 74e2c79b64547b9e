// Smooth shadings of a PDF page (function-based, axial and radial) coloured
// onto device pixels: each pixel's centre is taken back through the state's
// transform into the shading's space and given the colour the shading has
// there, as B, G, R bytes. Pixels the shading leaves unpainted (outside a
// function's domain, before or past an axial or radial shading that does not
// extend) are reported as such, so that they can be cut from the clip.
//
// Axial and radial shadings read their colours from a table of the function
// at kShadingSteps + 1 points of its parameter, and take the colour (or
// none) at the centre of each kShadingCell x kShadingCell block of pixels; a
// function-based shading is evaluated at the centre of each kFunctionCell x
// kFunctionCell block (its domain is tested pixel by pixel). Both are finer
// than a halftone cell of a 1-bit device.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/ddi_types.h"
#include "platform/gdi/eng_region.h"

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
  virtual ~ShadingPainter() = default;
  // A painter of the shading under the state's transform; null for a
  // transform that squeezes the shading to nothing, a degenerate shading or
  // short memory.
  static std::unique_ptr<ShadingPainter> create(GfxState* state, GfxFunctionShading* shading);
  static std::unique_ptr<ShadingPainter> create(GfxState* state, GfxAxialShading* shading);
  static std::unique_ptr<ShadingPainter> create(GfxState* state, GfxRadialShading* shading);

  // Colours the pixels [left, right) of row y into `bgr` (3 bytes a pixel,
  // pixel `left` first) and adds the runs it paints to `painted`. False
  // when memory is short.
  virtual bool row(LONG y, LONG left, LONG right, BYTE* bgr, std::vector<RowSpan>* painted) = 0;
};

}  // namespace platform::gdi
