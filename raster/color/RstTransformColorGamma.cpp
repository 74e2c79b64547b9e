/*
 * Picks the integer type from the input's depth and hands a new gamma formula to the shared table
 * builder, which turns it into the returned transformer.
 */
#include "raster/color/RstTransformColorGamma.h"

#include "raster/color/ColorFormulaTable.h"
#include "raster/color/CtGamma.h"

namespace {
constexpr const char* kCreate = "RstTransformColorGamma::create()";
}

std::unique_ptr<ColorTransformer> RstTransformColorGamma::create(const ColorOutputAttributes& in,
                                                                 double exponent) {
  using U8 = UIntNBit<8>;
  using U16 = UIntNBit<16>;
  const int bits = rst_formula_table_depth(in, kCreate);
  const auto m = static_cast<std::uint32_t>(in.channels());
  if (bits == 8)
    return rst_formula_table<U8, U16>(new (std::nothrow) CtGamma<U8, U16>(m, exponent), kCreate);
  if (bits == 16)
    return rst_formula_table<U16, U16>(new (std::nothrow) CtGamma<U16, U16>(m, exponent), kCreate);
  // Any other depth value means no table; rst_formula_table_depth was given the report text, so
  // nothing is reported here.
  return nullptr;
}
