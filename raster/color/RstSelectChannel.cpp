/*
 * Creates the stage that keeps a run of adjacent channels. The public create supplies two
 * callbacks to the shared channel stage helper: one judges the requested run against the channel
 * count, the other builds the transformer for the input's sample format. No pixel work happens
 * here; it is left to the transformer that make() picks by bit depth.
 */
#include "raster/color/RstSelectChannel.h"

#include <cstdint>

#include "raster/color/CtSelectChannel.h"
#include "raster/color/RstChannelStage.h"
#include "raster/color/RstColorAttributes.h"

namespace {
constexpr const char* kCreate = "RstSelectChannel::create()";
}

std::unique_ptr<ColorTransformer> RstSelectChannel::make(const ColorOutputAttributes& in,
                                                         unsigned first, unsigned count) {
  const auto m = static_cast<std::uint32_t>(in.channels());
  ColorTransformer* t = nullptr;
  bool supported = in.sample_format() == 0;
  if (supported) {
    switch (in.bits_per_sample()) {
      case 1:
        // The constructor takes the count before the first channel, the reverse of the order in
        // make().
        t = new (std::nothrow) CtSelectChannel<UIntNBit<1>>(m, count, first);
        break;
      case 8:
        t = new (std::nothrow) CtSelectChannel<UIntNBit<8>>(m, count, first);
        break;
      case 16:
        t = new (std::nothrow) CtSelectChannel<UIntNBit<16>>(m, count, first);
        break;
      default:
        supported = false;
        break;
    }
  }
  if (!supported) {
    rst_report(RST_STATUS_NOT_SUPPORTED, kCreate);
    return nullptr;
  }
  // A null t at this point can only be a failed allocation, since unsupported formats have already
  // returned.
  if (!t) rst_report(RST_STATUS_NO_MEMORY, kCreate);
  return std::unique_ptr<ColorTransformer>(t);
}

RstRead* RstSelectChannel::create(RstRead* input, unsigned first, unsigned count,
                                  const RstColorType* color_type) {
  // The judgement: 0 nothing to do, 1 accepted, -2 refused.
  const auto judge = [first, count](std::uint64_t m) {
    if (count == m && first == 0) return 0;
    // With m = 4, first 2 and count 2 reach 4 and pass; first 3 and count 2 reach 5 and are
    // refused. The sum is taken in 64 bits, so a huge first cannot wrap round to a small value.
    if (count > 0 && count < m && std::uint64_t{first} + count <= m) return 1;
    return -2;
  };
  const auto maker = [first, count](const ColorOutputAttributes& a) {
    return make(a, first, count);
  };
  return rst_channel_stage_create<RstSelectChannel>(input, color_type, kCreate, judge, maker);
}

RstRead* RstSelectChannel::create(RstRead* input, unsigned channel,
                                  const RstColorType* color_type) {
  return create(input, channel, 1, color_type);
}
