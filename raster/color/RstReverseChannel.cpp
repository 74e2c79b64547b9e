/*
 * Chooses how the channel order of pixels is reversed. Plain 8-bit three-sample input whose colour
 * type stays the same goes to an in-place stage; other requests go to the shared channel-stage
 * helper, which is given a rule on the channel count and make() as the source of the transformer.
 */
#include "raster/color/RstReverseChannel.h"

#include <cstdint>

#include "raster/color/CtReverseChannel.h"
#include "raster/color/RstChannelStage.h"
#include "raster/color/RstColorAttributes.h"
#include "raster/color/RstReverseChannel3UInt8.h"

namespace {

constexpr const char* kCreate = "RstReverseChannel::create()";

// The fixed reversal for 3 and 4 channels, the general one otherwise.
template <typename T>
ColorTransformer* new_reversal(std::uint32_t m) {
  // A count of 3 or 4 is fixed at compile time; other counts are handed over at run time.
  if (m == 3) return new (std::nothrow) CtReverseChannelN<T, 3>();
  if (m == 4) return new (std::nothrow) CtReverseChannelN<T, 4>();
  return new (std::nothrow) CtReverseChannel<T>(m);
}

}  // namespace

std::unique_ptr<ColorTransformer> RstReverseChannel::make(const ColorOutputAttributes& in) {
  const auto m = static_cast<std::uint32_t>(in.channels());
  const int bits = in.bits_per_sample();
  const int format = in.sample_format();
  ColorTransformer* t = nullptr;
  if (format == 0 && bits == 8) {
    t = new_reversal<UIntNBit<8>>(m);
  } else if (format == 0 && bits == 16) {
    t = new_reversal<UIntNBit<16>>(m);
  } else if (format == 2 && bits == 32) {
    // Fixed point keeps its sample format through the stage.
    t = new_reversal<FixedReal<long int, 12>>(m);
  } else if (format == 3 && bits == 32) {
    t = new_reversal<float>(m);
  } else if (format == 3 && bits == 64) {
    t = new_reversal<double>(m);
  } else {
    // Samples of 8 bits with a format other than 0 also end here, since width and format must both
    // match.
    rst_report(RST_STATUS_NOT_SUPPORTED, kCreate);
    return nullptr;
  }
  // Unsupported samples have already returned, so a null here can only mean a failed allocation.
  if (!t) rst_report(RST_STATUS_NO_MEMORY, kCreate);
  return std::unique_ptr<ColorTransformer>(t);
}

RstRead* RstReverseChannel::create(RstRead* input, const RstColorType* color_type) {
  if (input) {
    const RstHeader h(*input);
    // The in-place stage keeps the input's header, so it serves only where
    // that header is the one asked for.
    if (h.bits_per_sample == 8 && h.samples_per_pixel == 3 &&
        h.sample_format == RstSampleFormat::kUnsigned && h.encode_type == RstEncodeType::kRaw &&
        (!color_type || color_type == h.color_type)) {
      return RstReverseChannel3UInt8::create(input);
    }
  }
  // A count of 1 gives 0, as there is nothing to reverse. Counts from 2 to 65534 give 1, while 0
  // and anything from 65535 up give -2.
  const auto judge = [](std::uint64_t m) {
    if (m == 1) return 0;
    return m > 1 && m < 0xFFFF ? 1 : -2;
  };
  return rst_channel_stage_create<RstReverseChannel>(
      input, color_type, kCreate, judge, [](const ColorOutputAttributes& a) { return make(a); });
}
