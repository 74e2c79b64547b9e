/*
 * Changes the size of an image one direction at a time by stacking stages on the input. Each
 * direction reduces its source and target sizes to a small ratio, whose kind selects repetition
 * alone, projection alone, or repetition and averaging with a final projection. Width is finished
 * before height begins, each stage reads from the top of the stack, and a bilevel input is brought
 * back to 1 bit last.
 */
#include "raster/geometry/RstScaleRescon.h"

#include <numeric>

#include "raster/color/RstConvertBits1To8.h"
#include "raster/color/RstConvertBits8To1ED.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstMirrorX.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleHeightIAR.h"
#include "raster/geometry/RstScaleHeightIRE.h"
#include "raster/geometry/RstScaleHeightPP.h"
#include "raster/geometry/RstScaleWidthIAR.h"
#include "raster/geometry/RstScaleWidthIRE.h"
#include "raster/geometry/RstScaleWidthPP.h"

int rst_rescon_ratio(uint32_t source, uint32_t target, uint32_t* q, uint32_t* p) {
  // p : q is source : target.
  uint32_t sp = source;
  uint32_t tq = target;
  if (source != target && source != 0 && target != 0) {
    const uint32_t d = std::gcd(source, target);
    sp /= d;
    tq /= d;
  }
  const bool exact = sp <= 11 && tq <= 11;
  const double x = static_cast<double>(target) / source;
  if (!exact && x < 1) {
    // The limits are tested from the top down and the first hit wins: 600 to 411 is 200:137, x is
    // 0.685, and 3:2 is taken.
    if (x > 0.84) {
      sp = 8, tq = 7;
    } else if (x > 0.775) {
      sp = 5, tq = 4;
    } else if (x > 0.7) {
      sp = 4, tq = 3;
    } else if (x > 0.58) {
      sp = 3, tq = 2;
    } else if (x > 0.42) {
      sp = 2, tq = 1;
    } else {
      sp = 4, tq = 1;
    }
  }
  *p = sp;
  *q = tq;
  if (x <= 1) return 3;
  // A whole enlargement past 11 counts as 2: 100 to 1300 gives 1:13, which is not exact.
  return exact && sp == 1 ? 1 : 2;
}

namespace {

// The stages of one direction: `Ire`, `Iar` and `Pp` are that direction's
// repetition, averaging and projection creates.
template <class Ire, class Iar, class Pp>
bool convert(RstScaleStages& stages, uint32_t source, uint32_t target) {
  if (source == target) return true;
  uint32_t q = 0;
  uint32_t p = 0;
  const int kind = rst_rescon_ratio(source, target, &q, &p);
  // Returning before the conversion to 8 bits is what keeps a bilevel image bilevel.
  if (kind == 1) return stages.add(Ire::create(stages.top(), q));
  if (kind == 3 && !stages.add(Ire::create(stages.top(), q))) return false;
  if (!stages.add(RstConvertBits1To8::create(stages.top(), 0, 255))) return false;
  if (kind == 3 && !stages.add(Iar::create(stages.top(), p))) return false;
  // Makes up what the ratio left over: 1000 to 411 averages by 4 to 250 and is then enlarged to
  // 411, while 600 to 400 repeats to 1200, averages by 3 to 400 and needs no projection.
  return stages.add(Pp::create(stages.top(), target));
}

struct WidthPP {
  static RstRead* create(RstRead* node, uint32_t width) {
    return RstScaleWidthPP::create(node, static_cast<int>(width));
  }
};

}  // namespace

RstRead* RstScaleRescon::create(RstRead* input, int width, uint32_t height) {
  static const char* const kText = "RstScaleRescon::create()";
  RstCreateGuard guard(input);
  if (!input || width == 0 || height == 0) return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, kText);
  const RstHeader h(*input);
  if (h.colormap || (h.bits_per_sample != 1 && h.bits_per_sample != 8) ||
      h.samples_per_pixel != 1 || h.encode_type != RstEncodeType::kRaw) {
    return rst_scale_refuse(RST_STATUS_BAD_LINK, kText);
  }
  const int64_t n = rst_scale_abs(width);
  if (!rst_scale_size_ok(n) || !rst_scale_size_ok(height) || !rst_scale_size_ok(h.width) ||
      !rst_scale_size_ok(h.height)) {
    return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, kText);
  }
  RstScaleStages stages(input);
  // Mirroring first lets the width stages work with the magnitude n alone.
  if (width < 0 && !stages.add(RstMirrorX::create(input))) return nullptr;
  if (!convert<RstScaleWidthIRE, RstScaleWidthIAR8, WidthPP>(stages, h.width,
                                                             static_cast<uint32_t>(n)) ||
      !convert<RstScaleHeightIRE, RstScaleHeightIAR, RstScaleHeightPP>(stages, h.height, height)) {
    return nullptr;
  }
  // h describes the input, not the top stage, which may be 8-bit by now.
  if (h.bits_per_sample == 1 && !stages.add(RstConvertBits8To1EDType1::create(stages.top()))) {
    return nullptr;
  }
  return stages.end(guard);
}
