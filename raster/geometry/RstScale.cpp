/*
 * Turns a scaling method, an input node and a target size into a chain of read nodes.
 * RstScale::create screens out a null node and zero sizes, then hands over to the command's
 * virtual make. A make either calls one scaler's create through guarded, or goes through
 * on_samples, which brings the input to 8-bit samples first; Rescon chooses its route from the
 * input's header. Commands hold no state, so a clone is simply a newly constructed object.
 */
#include "raster/geometry/RstScale.h"

#include <new>

#include "raster/color/RstApplyColormap.h"
#include "raster/color/RstConvertBits1To8.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleFactories.h"
#include "raster/geometry/RstScaleLightness.h"
#include "raster/geometry/RstScaleRescon.h"

namespace {

// A height as the scalers take it: a negative one becomes a size beyond the
// fixed point, which they refuse.
uint32_t unsigned_height(int height) { return static_cast<uint32_t>(height); }

// One create under the make's own guard.
template <class Create>
RstRead* guarded(RstRead* input, Create create) {
  RstCreateGuard guard(input);
  return rst_create_end_inner(create(), guard);
}

// The 8-bit form of any input (1 bit widened to 0/255, a colour map
// applied), then `scale` on it.
template <class Scale>
RstRead* on_samples(RstRead* input, int width, int height, Scale scale) {
  RstCreateGuard guard(input);
  RstScaleStages stages(input);
  // Each stage reads from the one added before it, so the order matters. The || stops at the first
  // failed add, and no later create runs on an incomplete chain.
  if (!stages.add(RstConvertBits1To8::create(input, 0, 255)) ||
      !stages.add(RstApplyColormap::create(stages.top())) ||
      !stages.add(scale(stages.top(), width, unsigned_height(height)))) {
    return nullptr;
  }
  return stages.end(guard);
}

// T needs a default constructor and must derive from ScaleCommand. The caller owns the result.
template <class T>
RstScale::ScaleCommand* copy_of() {
  return new (std::nothrow) T();
}

}  // namespace

RstRead* RstScale::NearestNeighbor::make(RstRead* input, int width, int height) {
  // Capturing by reference is fine because guarded runs the lambda before it returns.
  return guarded(input, [&] { return RstScaleNN::create(input, width, unsigned_height(height)); });
}

RstScale::ScaleCommand* RstScale::NearestNeighbor::clone() const {
  return copy_of<NearestNeighbor>();
}

RstRead* RstScale::Linear::make(RstRead* input, int width, int height) {
  return on_samples(input, width, height, RstScaleLI::create);
}

RstScale::ScaleCommand* RstScale::Linear::clone() const { return copy_of<Linear>(); }

RstRead* RstScale::Projection::make(RstRead* input, int width, int height) {
  return on_samples(input, width, height, RstScalePP::create);
}

RstScale::ScaleCommand* RstScale::Projection::clone() const { return copy_of<Projection>(); }

RstRead* RstScale::MinLightness::make(RstRead* input, int width, int height) {
  return guarded(input, [&] {
    return RstScaleLightness::create(input, width, unsigned_height(height), true);
  });
}

RstScale::ScaleCommand* RstScale::MinLightness::clone() const { return copy_of<MinLightness>(); }

RstRead* RstScale::Rescon::make(RstRead* input, int width, int height) {
  RstCreateGuard guard(input);
  // A null input has no header to read, so it goes straight to the create below.
  if (input) {
    const RstHeader h(*input);
    // 8-bit RGB and colour-mapped 8-bit grey give false; 1 bit x 1 sample gives true even with a
    // colour map.
    const bool takes = h.samples_per_pixel == 1 &&
                       (h.bits_per_sample == 1 || (h.bits_per_sample == 8 && !h.colormap));
    // The temporary command may die after this statement, since the chain keeps no reference to
    // it.
    if (!takes) return rst_create_end_inner(Projection().make(input, width, height), guard);
  }
  return rst_create_end_inner(RstScaleRescon::create(input, width, unsigned_height(height)), guard);
}

RstScale::ScaleCommand* RstScale::Rescon::clone() const { return copy_of<Rescon>(); }

RstRead* RstScale::BinaryOr::make(RstRead* input, int width, int height) {
  return guarded(input, [&] { return RstScaleOR::create(input, width, unsigned_height(height)); });
}

RstScale::ScaleCommand* RstScale::BinaryOr::clone() const { return copy_of<BinaryOr>(); }

RstRead* RstScale::create(RstRead* node, int width, int height, ScaleCommand& command) {
  // Negative sizes pass: width -6 asks for a mirror, while height -4 reaches the scaler as
  // 4294967292.
  if (!node || width == 0 || height == 0) {
    return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, "RstScale::create()");
  }
  return command.make(node, width, height);
}
