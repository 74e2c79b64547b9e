/*
 * Makes the error diffusion stage for a node and copies the command; the copy is null without
 * memory.
 */
#include "raster/color/RstBinarize.h"

#include <new>

#include "raster/color/RstConvertBits8To1ED.h"

RstRead* RstBinarize::EDFloyd::make(RstRead* node) const {
  return RstConvertBits8To1EDType1::create(node);
}

std::unique_ptr<RstBinarize::BinarizeCommand> RstBinarize::EDFloyd::clone() const {
  return std::unique_ptr<BinarizeCommand>(new (std::nothrow) EDFloyd(*this));
}
