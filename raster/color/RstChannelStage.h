// The create steps that the channel select and extend stages share.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "raster/color/ColorTransformer.h"
#include "raster/color/RstColorAttributes.h"
#include "raster/color/RstTransformColor.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

// Guard over the input; `judge` (input channels) answers 0 (pass the input
// through), 1 (build the stage) or -2 (refuse); `maker` (attributes) chooses
// the transformer.
template <class Stage, class Judge, class Maker>
RstRead* rst_channel_stage_create(RstRead* input, const RstColorType* color_type, const char* text,
                                  Judge judge, Maker maker) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  const int verdict = judge(RstHeader(*input).samples_per_pixel);
  if (verdict == 0) return rst_create_end(input, guard);
  if (verdict != 1) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  std::unique_ptr<ColorTransformer> t = maker(RstColorAttributes(*input));
  if (!t) return nullptr;  // reported by the maker
  return RstTransformColor::make_stage<Stage>(input, std::move(t), color_type, guard);
}
