/*
 * Builds the stage chains for enlarging bilevel images; no pixels are computed here.
 * RstLCAI::create links one 2x doubling of 8-bit grey, and RstScaleRIELCAI::create wraps one or
 * more of these between a conversion to 8 bits and a linear resize with a threshold back to 1 bit.
 * In both, each stage takes the current top of the stage list as its input, a stage that cannot be
 * added ends the build with null, and the finished chain is handed over through the guard set on
 * the input.
 */
#include "raster/geometry/RstLCAI.h"

#include <cmath>

#include "raster/color/RstConvertBits1To8.h"
#include "raster/color/RstConvertBits8To1Threshold.h"
#include "raster/color/RstPixelNot.h"
#include "raster/color/RstReduceTone256To2Threshold.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstAppendMargin.h"
#include "raster/geometry/RstClip.h"
#include "raster/geometry/RstLCAI_LCCA.h"
#include "raster/geometry/RstLCAI_Repair.h"
#include "raster/geometry/RstLCAI_Repair0.h"
#include "raster/geometry/RstMirrorX.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleFactories.h"

// The option is read only during this call, with its values passed on as numbers, so callers may
// pass one from their stack.
RstRead* RstLCAI::create(RstRead* input, const RstLCAIOption* option) {
  static const char* const kText = "RstLCAI::create()";
  RstCreateGuard guard(input);
  if (!input || !option || option->pass_count < 0 || option->pass_count > kMaxPasses) {
    return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, kText);
  }
  const RstHeader h(*input);
  if (h.bits_per_sample != 8 || h.samples_per_pixel != 1 ||
      h.sample_format != RstSampleFormat::kUnsigned || h.encode_type != RstEncodeType::kRaw ||
      h.colormap) {
    return rst_scale_refuse(RST_STATUS_BAD_LINK, kText);
  }
  RstScaleStages stages(input);
  if (option->repair0_level != 0 &&
      !stages.add(RstLCAI_Repair0::create(input, option->repair0_level))) {
    return nullptr;
  }
  if (h.width >= 32 && h.height >= 32) {
    if (!stages.add(RstLCAI_Repair::create(stages.top()))) return nullptr;
  } else {
    // The doubling wants 32 x 32 at least: white margins around the image,
    // cut away again (doubled) after it.
    const uint32_t mx = h.width < 32 ? ((32 - h.width) >> 1) + 1 : 0;
    // The margin goes on both sides, and the + 1 covers an odd shortfall: height 31 gives (1 >> 1)
    // + 1 = 1 and 33 rows, height 20 gives 7 and 34. A side of 32 or more gets none.
    const uint32_t my = h.height < 32 ? ((32 - h.height) >> 1) + 1 : 0;
    if (!stages.add(rst_append_margins(stages.top(), my, my, mx, mx, 255)) ||
        !stages.add(RstLCAI_Repair::create(stages.top())) ||
        !stages.add(RstClip::create(stages.top(), 2 * mx, 2 * my, 2 * h.width, 2 * h.height))) {
      return nullptr;
    }
  }
  // A first strength of 0.25 runs the passes at about 0.25, 0.15, 0.05 and then 0.
  float strength = option->strength;
  for (int k = 0; k < option->pass_count; ++k) {
    if (!stages.add(RstLCAI_LCCA::create(stages.top(), strength))) return nullptr;
    strength = strength - 0.1f > 0.0f ? strength - 0.1f : 0.0f;
  }
  return stages.end(guard);
}

RstRead* RstScaleRIELCAI::create(RstRead* input, int width, uint32_t height,
                                 const RstLCAIOption* option) {
  static const char* const kText = "RstScaleRIELCAI::create()";
  RstCreateGuard guard(input);
  if (!input || !option) return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, kText);
  const RstHeader h(*input);
  if (h.bits_per_sample != 1 || h.samples_per_pixel != 1 ||
      h.sample_format != RstSampleFormat::kUnsigned || h.encode_type != RstEncodeType::kRaw ||
      !h.color_type) {
    return rst_scale_refuse(RST_STATUS_BAD_LINK, kText);
  }
  // A negative width never equals the source width, so a mirror at the same size still goes
  // through the whole chain.
  if (int64_t{width} == int64_t{h.width} && height == h.height) {
    guard.commit();
    return input;
  }
  const int64_t n = rst_scale_abs(width);
  if (!rst_scale_size_ok(h.width) || !rst_scale_size_ok(h.height) || n > kRstScaleMaxSize ||
      height > kRstScaleMaxSize) {
    return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, kText);
  }
  // The scale factor of the dominant direction, as a power of two.
  const float ly =
      std::log(static_cast<float>(height) / static_cast<float>(h.height)) / std::log(2.0f);
  const float lx = std::log(static_cast<float>(n) / static_cast<float>(h.width)) / std::log(2.0f);
  const float m = ly > lx ? ly : lx;
  // The power is cut to a whole number: factor 5 gives 2.32, so two doublings reach 4x and the
  // linear resize does the rest. Factor 1.5 still gets one doubling, which the resize then
  // shrinks.
  const int doublings = m <= 0 ? 1 : (m < 1 ? 1 : static_cast<int>(m));
  // Every doubling doubles both directions; none may leave the fixed point
  // the linear resize works in.
  if (doublings > 19 || (uint64_t{h.width} << doublings) > kRstScaleMaxSize ||
      (uint64_t{h.height} << doublings) > kRstScaleMaxSize) {
    return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, kText);
  }
  const bool invert = option->pass_count != 0 && h.color_type->is_gray();
  RstScaleStages stages(input);
  if (invert && !stages.add(RstPixelNot::create(input))) return nullptr;
  // Mirroring comes before the enlargement, while the image is smallest; the resize below gets the
  // positive size n, so it does not mirror again.
  if (width < 0 && !stages.add(RstMirrorX::create(stages.top()))) return nullptr;
  if (!stages.add(RstConvertBits1To8::create(stages.top(), 0, 255))) return nullptr;
  const RstLCAIOption plain = {0, 0, 0.5f};
  const RstLCAIOption later = {0, 1, 0.5f};
  if (!stages.add(RstLCAI::create(stages.top(), m <= 0 ? &plain : option))) return nullptr;
  // Starts at 1 because the first doubling is already linked. The threshold brings the grey result
  // back to 0 and 255 before it is doubled again.
  for (int k = 1; k < doublings; ++k) {
    if (!stages.add(RstReduceTone256To2Threshold::create(stages.top(), 127, 0, 255)) ||
        !stages.add(RstLCAI::create(stages.top(), &later))) {
      return nullptr;
    }
  }
  if (!stages.add(RstScaleLI::create(stages.top(), static_cast<int>(n), height)) ||
      !stages.add(RstConvertBits8To1Threshold::create(stages.top(), 127))) {
    return nullptr;
  }
  // Undoes the inversion made at the start, so the output keeps the input's meaning of 0 and 1.
  if (invert && !stages.add(RstPixelNot::create(stages.top()))) return nullptr;
  return stages.end(guard);
}
