/*
 * Holds the settings of a JPEG encode for TIFF, copies them together with the base option's
 * tables, and maps a sub-sampling code to its horizontal and vertical factors.
 */
#include "raster/tiff/RstEncodeJPEGOption.h"

#include <new>

#include "raster/core/RstStatusCenter.h"

RstEncodeJPEGOption::RstEncodeJPEGOption(int q, uint32_t code)
    : RstJPEGOption(nullptr, nullptr, 0, 0), quality(q), sampling_code(code) {}

RstCodingOption* RstEncodeJPEGOption::clone() const {
  auto* copy = new (std::nothrow) RstEncodeJPEGOption(quality, sampling_code);
  if (copy == nullptr) {
    rst_report(-1, "RstEncodeJPEGOption::clone()");
    return nullptr;
  }
  // The constructor gives the base null tables and takes no mode, so both are carried over here;
  // otherwise the copy would lose them.
  copy->assign_tables(*this);
  copy->mode = mode;
  return copy;
}

bool RstEncodeJPEGOption::subsampling_of(uint32_t code, uint16_t& horizontal, uint16_t& vertical) {
  struct Known {
    uint32_t code;
    uint16_t horizontal, vertical;
  };
  static constexpr Known kKnown[] = {
      {kSampling11, 1, 1}, {kSampling21, 2, 1}, {kSampling22, 2, 2}, {kSampling41, 4, 1}};
  for (const Known& k : kKnown) {
    if (k.code == code) {
      horizontal = k.horizontal;
      vertical = k.vertical;
      return true;
    }
  }
  // For an unknown code both outputs keep what the caller had in them.
  return false;
}
