// Sink that writes one link as a baseline JPEG stream into an OutputStorage:
// the link, optionally colour-converted and chroma-filtered, feeds an
// RstPushWriteJPEG through a push-pull bridge.
//
//   input -> [RstTransformColorTo] -> [chroma low-pass] -> bridge(RstPushWriteJPEG)
//
// Colour conversion, when the option names a target colour type other than
// the input's: RGB to YCbCr is left to the encoder when the option permits it
// and the sub-sampling is not 4x1 (and no chroma low-pass is due);
// everything else goes through RstTransformColorTo.
//
// Chroma low-pass (mode 2 with a sub-sampling code that has a kernel, three
// channels): the image is split by a tee, channels 1 and 2 are convolved
// (2x1 and 4x1: 3 x 1 weights 1/4 1/2 1/4; 2x2: the 3 x 3 cross 1/6 around
// 1/3) and the channels are merged again. It runs after the conversion, so
// that it always filters the channels the stream codes as chroma. A mode-2
// option whose code has no kernel codes as mode 1 (averaging, no filter).
#pragma once

#include "raster/core/OutputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstWrite.h"
#include "raster/jpeg/RstWriteJPEGOption.h"
#include "raster/pixelops/RstKernel.h"

class RstWriteJPEG {
 public:
  // The bridge, or null. A null input or a null or failed storage: -2; a
  // coded-data reader as input: -5; both "RstWriteJPEG::create()". The
  // stages and the push writer report their own refusals. Without option the
  // standard preset; an RstWriteJPEGOptionEx gives its own fields too. A
  // failed create leaves the input with the caller.
  static RstWrite* create(RstRead* input, OutputStorage* storage, const RstWriteJPEGOption* option);

  // The low-pass kernel of a sub-sampling code; false for a code without one
  // (nothing reported), or when its weights cannot be allocated (-1
  // "RstKernel::set()").
  static bool chroma_kernel(uint32_t sampling_code, RstKernel& kernel);

  RstWriteJPEG() = delete;
};
