/*
 * Picks a transformer by sample format and width and hands it to the shared channel stage code.
 * create() gives that code a check on the channel count and make() as the maker, so make() runs
 * only once the count has passed.
 */
#include "raster/color/RstAppendChannelMaxValue.h"

#include <cstdint>

#include "raster/color/CtAppendChannelOperation.h"
#include "raster/color/RstChannelStage.h"
#include "raster/color/RstColorAttributes.h"

namespace {
constexpr const char* kCreate = "RstAppendChannelMaxValue::create()";
}

std::unique_ptr<ColorTransformer> RstAppendChannelMaxValue::make(const ColorOutputAttributes& in) {
  const auto m = static_cast<std::uint32_t>(in.channels());
  const int bits = in.bits_per_sample();
  const int format = in.sample_format();
  ColorTransformer* t = nullptr;
  if (format == 0 && bits == 1) {
    t = new (std::nothrow) CtAppendChannelOperation<UIntNBit<1>>(m);
  } else if (format == 0 && bits == 8) {
    t = new (std::nothrow) CtAppendChannelOperation<UIntNBit<8>>(m);
  } else if (format == 0 && bits == 16) {
    t = new (std::nothrow) CtAppendChannelOperation<UIntNBit<16>>(m);
  } else if (format == 2 && bits == 32) {
    t = new (std::nothrow) CtAppendChannelOperation<FixedReal<long int, 12>>(m);
  } else {
    rst_report(RST_STATUS_NOT_SUPPORTED, kCreate);
    return nullptr;
  }
  // A failed nothrow allocation leaves t null; it is reported here because the stage code returns
  // null without a report of its own.
  if (!t) rst_report(RST_STATUS_NO_MEMORY, kCreate);
  return std::unique_ptr<ColorTransformer>(t);
}

// The largest count accepted is 65534, which becomes 65535 with the added channel; 0 and anything
// from 65535 up end as a bad argument.
RstRead* RstAppendChannelMaxValue::create(RstRead* input, const RstColorType* color_type) {
  // Every input of at least one channel gets the stage.
  const auto judge = [](std::uint64_t m) { return m > 0 && m < 0xFFFF ? 1 : -2; };
  return rst_channel_stage_create<RstAppendChannelMaxValue>(
      input, color_type, kCreate, judge, [](const ColorOutputAttributes& a) { return make(a); });
}
