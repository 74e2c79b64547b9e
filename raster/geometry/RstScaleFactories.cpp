/*
 * Turns a request for a new width and height into a chain of at most a few scaler nodes on top of
 * the input, and hands back the top of that chain. NN, OR and AND go through raw_or_runs, which
 * picks per-line scalers or a run-length factory from the input's encode type. LI, CC, 2D and PP
 * go through two_way, which leaves the format to the inner creates. IAR checks its two factors
 * itself and then stacks its scalers in a fixed order. Refusals raised here carry the name of the
 * public create, passed down as `text`.
 */
#include "raster/geometry/RstScaleFactories.h"

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleHeight0D.h"
#include "raster/geometry/RstScaleHeight2D.h"
#include "raster/geometry/RstScaleHeightCC.h"
#include "raster/geometry/RstScaleHeightIAR.h"
#include "raster/geometry/RstScaleHeightLI.h"
#include "raster/geometry/RstScaleHeightOR.h"
#include "raster/geometry/RstScaleHeightPP.h"
#include "raster/geometry/RstScaleRLE.h"
#include "raster/geometry/RstScaleWidth2D.h"
#include "raster/geometry/RstScaleWidthCC.h"
#include "raster/geometry/RstScaleWidthIAR.h"
#include "raster/geometry/RstScaleWidthLI.h"
#include "raster/geometry/RstScaleWidthNN.h"
#include "raster/geometry/RstScaleWidthOR.h"
#include "raster/geometry/RstScaleWidthPP.h"

namespace {

// The raw scalers of a method for raw lines, its run-length factory for
// 1-bit run-length lines, -3 `text` for any other encode type.
template <class Width, class Height, class RunLength>
RstRead* raw_or_runs(RstRead* input, int width, uint32_t height, const char* text) {
  // Placed before the checks so that each refusal below leaves with the guard uncommitted; only a
  // finished scaling reaches the commit.
  RstCreateGuard guard(input);
  // Must stay ahead of the next statement, which dereferences the input to read its header.
  if (!input || width == 0 || height == 0) return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
  const int32_t encode = RstHeader(*input).encode_type;
  if (encode != RstEncodeType::kRaw && encode != RstEncodeType::kRunLength) {
    return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
  }
  // The height is handed over a second time beside the lambdas because the order of the two nodes
  // depends on the height change alone. The run-length factory takes both sizes at once and
  // settles its own order.
  RstRead* made = encode == RstEncodeType::kRunLength
                      ? RunLength::create(input, width, height)
                      : rst_scale_in_order(
                            input, height, [width](RstRead* n) { return Width::create(n, width); },
                            [height](RstRead* n) { return Height::create(n, height); });
  // A scaling that succeeded commits, so an input that an outer create still
  // holds is not left aborted (an aborted input is deleted, not handed back,
  // when that outer create fails later).
  if (made) guard.commit();
  return made;
}

// rst_scale_height_nn as a create of the shape the chain takes.
struct HeightNN {
  static RstRead* create(RstRead* input, uint32_t height) {
    return rst_scale_height_nn(input, height);
  }
};

template <class Width, class Height>
RstRead* two_way(RstRead* input, int width, uint32_t height, const char* text) {
  // No encode or sample check is made at this level, so a format refusal names the inner create:
  // colour-mapped grey sent from 10 x 10 to 5 x 5 through LI is reported by
  // RstScaleHeightLI::create().
  return rst_scale_two_way(
      input, width, height, text, [width](RstRead* n) { return Width::create(n, width); },
      [height](RstRead* n) { return Height::create(n, height); });
}

// two_way for a signed target height: only a width mirrors, so a negative
// height is refused like 0.
template <class Width, class Height>
RstRead* signed_two_way(RstRead* input, int width, int height, const char* text) {
  // A plain cast would turn -5 into 4,294,967,291 and ask for a huge enlargement; mapping it to 0
  // lets the null-or-zero check catch it.
  return two_way<Width, Height>(input, width, height < 0 ? 0u : static_cast<uint32_t>(height),
                                text);
}

}  // namespace

RstRead* RstScaleNN::create(RstRead* input, int width, uint32_t height) {
  return raw_or_runs<RstScaleWidthNN, HeightNN, RstScaleRLENN>(input, width, height,
                                                               "RstScaleNN::create()");
}

// Only the encode type is checked on this route. Raw 8-bit lines therefore get past it and are
// refused by the inner scaler that runs first.
RstRead* RstScaleOR::create(RstRead* input, int width, uint32_t height) {
  return raw_or_runs<RstScaleWidthOR, RstScaleHeightOR, RstScaleRLEOR>(input, width, height,
                                                                       "RstScaleOR::create()");
}

RstRead* RstScaleAND::create(RstRead* input, int width, uint32_t height) {
  return raw_or_runs<RstScaleWidthAND, RstScaleHeightAND, RstScaleRLEAND>(input, width, height,
                                                                          "RstScaleAND::create()");
}

RstRead* RstScaleLI::create(RstRead* input, int width, uint32_t height) {
  return two_way<RstScaleWidthLI, RstScaleHeightLI>(input, width, height, "RstScaleLI::create()");
}

RstRead* RstScaleCC::create(RstRead* input, int width, int height) {
  return signed_two_way<RstScaleWidthCC, RstScaleHeightCC>(input, width, height,
                                                           "RstScaleCC::create()");
}

RstRead* RstScale2D::create(RstRead* input, int width, int height) {
  return signed_two_way<RstScaleWidth2D, RstScaleHeight2D>(input, width, height,
                                                           "RstScale2D::create()");
}

RstRead* RstScalePP::create(RstRead* input, int width, uint32_t height) {
  return two_way<RstScaleWidthPP, RstScaleHeightPP>(input, width, height, "RstScalePP::create()");
}

RstRead* RstScaleIAR::create(RstRead* input, int width_factor, int height_factor) {
  // The guard exists only on the refusal path; a good request gives the input straight to
  // rst_scale_chain.
  if (!input || width_factor <= 0 || height_factor <= 0) {
    RstCreateGuard guard(input);
    return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, "RstScaleIAR::create()");
  }
  // The order needs no choice here, as both factors can only reduce or keep a size. A 12 x 10
  // input with factors 4 and 5 becomes 12 x 2 and then 3 x 2, so the width step averages 2 lines
  // instead of 10.
  return rst_scale_chain(
      input,
      [height_factor](RstRead* n) {
        // The cast keeps the value, since factors of 0 or below were refused above.
        return RstScaleHeightIAR::create(n, static_cast<uint32_t>(height_factor));
      },
      [width_factor](RstRead* n) {
        return RstScaleWidthIAR::create(n, static_cast<uint32_t>(width_factor));
      });
}
