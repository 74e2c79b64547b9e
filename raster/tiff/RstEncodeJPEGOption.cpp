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
  copy->assign_tables(*this);
  copy->mode = mode;
  return copy;
}

bool RstEncodeJPEGOption::subsampling_of(uint32_t code, uint16_t& horizontal,
                                         uint16_t& vertical) {
  switch (code) {
    case kSampling11:
      horizontal = 1, vertical = 1;
      return true;
    case kSampling21:
      horizontal = 2, vertical = 1;
      return true;
    case kSampling22:
      horizontal = 2, vertical = 2;
      return true;
    case kSampling41:
      horizontal = 4, vertical = 1;
      return true;
    default:
      return false;
  }
}
