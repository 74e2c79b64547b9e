// The common steps of the formula-table makers (gamma, lightness): the
// attributes they accept and the tabulation of a formula transformer, with
// the maker's reports.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "raster/color/ColorOutputAttributes.h"
#include "raster/color/CtTablizedLUT.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

// The input depth the makers take (8 or 16), or 0 after -50 for any other
// samples and -2 for no channels, reported with `text`.
inline int rst_formula_table_depth(const ColorOutputAttributes& in, const char* text) {
  const int bits = in.bits_per_sample();
  if (in.sample_format() != 0 || (bits != 8 && bits != 16)) {
    rst_report(RST_STATUS_NOT_SUPPORTED, text);
    return 0;
  }
  if (in.channels() <= 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return 0;
  }
  return bits;
}

// The table of `formula` (a new formula transformer, or null when it could
// not be had), or null after -1 with `text`.
template <typename In, typename Out>
std::unique_ptr<ColorTransformer> rst_formula_table(ColorTransformer* formula, const char* text) {
  std::unique_ptr<ColorTransformer> table =
      CtTablizedLUT<In, Out>::make(std::unique_ptr<ColorTransformer>(formula));
  if (!table) rst_report(RST_STATUS_NO_MEMORY, text);
  return table;
}
