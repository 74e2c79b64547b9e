/*
 * Builds a lightness table in either direction: the depth helper selects the sample type, then the
 * formula for the wanted direction goes to the shared table builder.
 */
#include "raster/color/RstTransformColorLightness.h"

#include "raster/color/ColorFormulaTable.h"
#include "raster/color/CtBrightnessToLightness.h"
#include "raster/color/CtLightnessToBrightness.h"

namespace {

constexpr const char* kCreate = "RstTransformColorLightness::create()";

template <typename T>
std::unique_ptr<ColorTransformer> lightness_table(std::uint32_t m, bool inverse) {
  // The two formula classes are different types, so one branch is cast to the base for the
  // conditional to have a common type.
  ColorTransformer* formula =
      inverse ? static_cast<ColorTransformer*>(new (std::nothrow) CtLightnessToBrightness<T, T>(m))
              : new (std::nothrow) CtBrightnessToLightness<T, T>(m);
  return rst_formula_table<T, T>(formula, kCreate);
}

}  // namespace

std::unique_ptr<ColorTransformer> RstTransformColorLightness::create(
    const ColorOutputAttributes& in, bool inverse) {
  const int bits = rst_formula_table_depth(in, kCreate);
  const auto m = static_cast<std::uint32_t>(in.channels());
  if (bits == 8) return lightness_table<UIntNBit<8>>(m, inverse);
  if (bits == 16) return lightness_table<UIntNBit<16>>(m, inverse);
  return nullptr;
}
