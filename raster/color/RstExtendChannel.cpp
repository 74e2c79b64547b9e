/*
 * Widens pixels by placing the input's samples among more channels. create hands the shared
 * channel-stage builder two callbacks: one judges whether the input's channel count fits at the
 * position, the other picks, through make, the transformer for the sample format. Both capture the
 * position and the output channel count by value.
 */
#include "raster/color/RstExtendChannel.h"

#include <cstdint>

#include "raster/color/CtExtendChannel.h"
#include "raster/color/RstChannelStage.h"
#include "raster/color/RstColorAttributes.h"

namespace {
constexpr const char* kCreate = "RstExtendChannel::create()";
}

std::unique_ptr<ColorTransformer> RstExtendChannel::make(const ColorOutputAttributes& in,
                                                         unsigned position, unsigned channels) {
  const auto m = static_cast<std::uint32_t>(in.channels());
  const int bits = in.bits_per_sample();
  const int format = in.sample_format();
  ColorTransformer* t = nullptr;
  bool supported = true;
  if (format == 0 && bits == 1) {
    t = new (std::nothrow) CtExtendChannel<UIntNBit<1>>(m, channels, position);
  } else if (format == 0 && bits == 8) {
    t = new (std::nothrow) CtExtendChannel<UIntNBit<8>>(m, channels, position);
  } else if (format == 0 && bits == 16) {
    t = new (std::nothrow) CtExtendChannel<UIntNBit<16>>(m, channels, position);
  } else if (format == 2 && bits == 32) {
    t = new (std::nothrow) CtExtendChannel<FixedReal<long int, 12>>(m, channels, position);
  } else if (format == 3 && bits == 32) {
    t = new (std::nothrow) CtExtendChannel<float>(m, channels, position);
  } else if (format == 3 && bits == 64) {
    t = new (std::nothrow) CtExtendChannel<double>(m, channels, position);
  } else {
    supported = false;
  }
  if (!supported) {
    rst_report(RST_STATUS_NOT_SUPPORTED, kCreate);
    return nullptr;
  }
  // With a supported format, t is null only when the non-throwing new failed; both failures return
  // null and differ just in the status reported.
  if (!t) rst_report(RST_STATUS_NO_MEMORY, kCreate);
  return std::unique_ptr<ColorTransformer>(t);
}

RstRead* RstExtendChannel::create(RstRead* input, unsigned position, unsigned channels,
                                  const RstColorType* color_type) {
  // Answers 0 for an identical pixel, 1 for a real widening and -2 for a misfit. For 4 output
  // channels, 3 input channels fit at position 1 (1 + 3 <= 4) but not at 2.
  const auto judge = [position, channels](std::uint64_t m) {
    if (channels == m && position == 0) return 0;
    // The sum is taken in 64 bits so that a position near the 32-bit maximum cannot wrap round and
    // pass.
    if (m > 0 && m < channels && std::uint64_t{position} + m <= channels) return 1;
    return -2;
  };
  const auto maker = [position, channels](const ColorOutputAttributes& a) {
    return make(a, position, channels);
  };
  return rst_channel_stage_create<RstExtendChannel>(input, color_type, kCreate, judge, maker);
}
