#include "tiffops/galtie/ColorToMono.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "raster/codec/RstReadRawFromByteArray.h"
#include "raster/codec/RstWriteMemory.h"
#include "raster/color/RstConvertBits8To1Dither.h"
#include "raster/color/RstConvertBits8To1ED.h"
#include "raster/color/RstConvertBits8To1Threshold.h"
#include "raster/color/RstReverseChannel.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstRoot.h"

namespace {

using Chain = std::unique_ptr<RstRead, RstEnd>;

// Puts `next` (made over the chain's head) at the head; a failed create left
// the head with the chain, which ends it.
bool extend(Chain& chain, RstRead* next) {
  if (!next) return false;
  if (next != chain.get()) {
    chain.release();
    chain.reset(next);
  }
  return true;
}

RstRead* make_converter(RstRead* grey, int type, unsigned threshold, int x, int y) {
  switch (type) {
    case kColorToMonoErrorDiffusion:
      return RstConvertBits8To1EDType2::create(grey);
    case kColorToMonoThreshold: {
      const int t = std::clamp(static_cast<int>(threshold), 0, 254);
      return RstConvertBits8To1Threshold::create(grey, static_cast<std::uint8_t>(t));
    }
    default: {
      // Negative positions keep the phase: bits 3 to 6 of x and the low four
      // bits of y are the same modulo the screen's period.
      RstKernel kernel;
      if (!rst_make_screen_kernel(kernel, static_cast<std::uint32_t>(x),
                                  static_cast<std::uint32_t>(y)))
        return nullptr;
      return RstConvertBits8To1Dither::create(grey, kernel);
    }
  }
}

}  // namespace

bool change_color_to_mono(const void* bgr, int width, int height, void* out, int x, int y, int type,
                          unsigned threshold) {
  if (!bgr || !out || width <= 0 || height <= 0) return false;
  constexpr std::uint64_t kMax = std::numeric_limits<unsigned>::max();
  const std::uint64_t stride = 3 * std::uint64_t(width);
  const std::uint64_t row_bytes = (std::uint64_t(width) + 7) / 8;
  const std::uint64_t out_bytes = row_bytes * std::uint64_t(height);
  if (stride * std::uint64_t(height) > kMax || out_bytes > kMax) return false;

  const RstHeader header(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 8,
                         3, RstEncodeType::kRaw, RstColorType::rgb());
  Chain chain(
      RstReadRawFromByteArray::create(bgr, header, static_cast<unsigned>(stride), false, false));
  if (!chain) return false;
  if (!extend(chain, RstReverseChannel::create(chain.get(), RstColorType::rgb()))) return false;
  if (!extend(chain, RstTransformColorTo::create(chain.get(), RstColorType::gray_reverse())))
    return false;
  if (!extend(chain, make_converter(chain.get(), type, threshold, x, y))) return false;
  // The sink gets the output buffer's real length, so no line lands past it.
  std::unique_ptr<RstWrite, RstEnd> sink(
      RstWriteMemory::create(chain.get(), static_cast<char*>(out), static_cast<int>(row_bytes),
                             static_cast<unsigned>(out_bytes)));
  if (!sink) return false;
  chain.release();
  while (sink->write() != 0) {
  }
  const bool done = sink->status() == 1;
  sink.reset();
  return done;
}
