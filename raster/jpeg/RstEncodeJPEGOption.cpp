/*
 * Copies the encoder's JPEG options and unpacks their sub-sampling codes. An option starts without
 * tables; the copying paths then attach the source's set through assign_tables. clone allocates
 * without throwing, so that lack of memory ends in a report and a null result.
 */
#include "raster/jpeg/RstEncodeJPEGOption.h"

#include <new>

#include "raster/core/RstStatusCenter.h"

RstEncodeJPEGOption::RstEncodeJPEGOption(int q, uint32_t code)
    : RstJPEGOption(nullptr, nullptr, 0, 0), quality(q), sampling_code(code) {}

RstEncodeJPEGOption::RstEncodeJPEGOption(const RstEncodeJPEGOption& other)
    : RstJPEGOption(nullptr, nullptr, other.reserved_int(), other.rows_per_strip()),
      quality(other.quality),
      sampling_code(other.sampling_code),
      mode(other.mode) {
  assign_tables(other);
}

RstEncodeJPEGOption& RstEncodeJPEGOption::operator=(const RstEncodeJPEGOption& other) {
  assign_tables(other);
  quality = other.quality;
  sampling_code = other.sampling_code;
  mode = other.mode;
  return *this;
}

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

bool RstEncodeJPEGOption::subsampling_of(uint32_t code, uint16_t& horizontal, uint16_t& vertical) {
  struct Known {
    uint32_t code;
    uint16_t horizontal, vertical;
  };
  static constexpr Known kKnown[] = {
      {kSampling11, 1, 1}, {kSampling21, 2, 1}, {kSampling22, 2, 2}, {kSampling41, 4, 1}};
  // On an unknown code both outputs keep the values they came with.
  for (const Known& k : kKnown) {
    if (k.code == code) {
      horizontal = k.horizontal;
      vertical = k.vertical;
      return true;
    }
  }
  return false;
}

void RstEncodeJPEGOption::divisors_of(uint32_t code, uint8_t horizontal[3], uint8_t vertical[3]) {
  // For 0x12201110 the shifts 28, 24 and 20 give the horizontal divisors 1, 2, 2, and the shifts
  // 12, 8 and 4 give the vertical ones 1, 1, 1.
  for (int k = 0; k < 3; ++k) {
    horizontal[k] = static_cast<uint8_t>((code >> (28 - 4 * k)) & 0xF);
    vertical[k] = static_cast<uint8_t>((code >> (12 - 4 * k)) & 0xF);
  }
}
