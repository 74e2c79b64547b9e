/*
 * Puts a caller's table behind a colour stage. create validates the input node, then make chooses
 * one of four CtLUT instances from the input and output depths, and the result goes to make_stage.
 * make can also be called alone, with an output depth that differs from the input's.
 */
#include "raster/color/RstTransformColorLUT.h"

#include <cstdint>
#include <new>

#include "raster/color/CtLUT.h"
#include "raster/color/RstColorAttributes.h"
#include "raster/core/RstHeader.h"

namespace {

constexpr const char* kCreate = "RstTransformColorLUT::create()";

// Null stands both for a channel count whose table would not fit and for a failed allocation; make
// reports the two alike.
template <typename In, typename Out>
ColorTransformer* new_lut(std::uint32_t channels, const void* table) {
  using out_value = typename SampleTraits<Out>::value_type;
  if (!CtUpperBoundLUT<In, Out>::table_fits(channels)) return nullptr;
  return new (std::nothrow) CtLUT<In, Out>(channels, static_cast<const out_value*>(table));
}

}  // namespace

std::unique_ptr<ColorTransformer> RstTransformColorLUT::make(const void* table,
                                                             const ColorOutputAttributes& in,
                                                             int out_bits) {
  using U8 = UIntNBit<8>;
  using U16 = UIntNBit<16>;
  const int in_bits = in.bits_per_sample();
  if (in.sample_format() != 0 || (in_bits != 8 && in_bits != 16) ||
      (out_bits != 8 && out_bits != 16)) {
    rst_report(RST_STATUS_NOT_SUPPORTED, kCreate);
    return nullptr;
  }
  const auto m = static_cast<std::uint32_t>(in.channels());
  ColorTransformer* t = nullptr;
  if (in_bits == 8) {
    t = out_bits == 8 ? new_lut<U8, U8>(m, table) : new_lut<U8, U16>(m, table);
  } else {
    t = out_bits == 8 ? new_lut<U16, U8>(m, table) : new_lut<U16, U16>(m, table);
  }
  // Ownership is taken before valid() is asked, so a transformer that was allocated but is
  // unusable is deleted on the way out.
  std::unique_ptr<ColorTransformer> owned(t);
  if (!owned || !owned->valid()) {
    rst_report(RST_STATUS_NO_MEMORY, kCreate);
    return nullptr;
  }
  return owned;
}

RstRead* RstTransformColorLUT::create(RstRead* input, const void* table,
                                      const RstColorType* color_type) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  const RstHeader h(*input);
  if (!table || h.bits_per_sample == 0 || h.samples_per_pixel == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  // Tested before make, which would report the same input as unsupported instead.
  if (h.sample_format != RstSampleFormat::kUnsigned) {
    rst_report(RST_STATUS_BAD_LINK, kCreate);
    return nullptr;
  }
  const RstColorAttributes attributes(*input);
  // Passing the input depth as the output depth makes table entries as wide as the samples.
  std::unique_ptr<ColorTransformer> t = make(table, attributes, attributes.bits_per_sample());
  if (!t) return nullptr;  // reported by the maker
  return make_stage<RstTransformColorLUT>(input, std::move(t), color_type, guard);
}
