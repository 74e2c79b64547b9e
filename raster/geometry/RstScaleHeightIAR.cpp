#include "raster/geometry/RstScaleHeightIAR.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

RstRead* RstScaleHeightIAR::create(RstRead* input, uint32_t factor) {
  static const char* const kText = "RstScaleHeightIAR::create()";
  RstCreateGuard guard(input);
  if (!input || factor == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  if (factor == 1) {
    guard.commit();
    return input;
  }
  const RstHeader h(*input);
  if (factor > h.height || factor > kMaxFactor) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  if (h.colormap || h.bits_per_sample != 8 || h.encode_type != RstEncodeType::kRaw ||
      input->line_bytes() == 0 || input->line_bytes() < h.raw_line_bytes()) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstScaleHeightIAR(input, factor), guard);
}

RstScaleHeightIAR::RstScaleHeightIAR(RstRead* input, uint32_t factor)
    : RstScaleHeight(input, RstHeader(*input).height / factor), factor_(factor) {}

bool RstScaleHeightIAR::initiate() {
  sums_.reset(new (std::nothrow) uint32_t[line_bytes_]);
  if (!sums_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstScaleHeightIAR::initiate()");
    return false;
  }
  return true;
}

unsigned RstScaleHeightIAR::read(void* line) {
  if (!deliver()) return 0;
  auto* bytes = static_cast<uint8_t*>(line);
  uint32_t* sums = sums_.get();
  const uint32_t n = line_bytes_;
  if (link()->read(line) != n) return 0;
  ++lines_read_;
  for (uint32_t k = 0; k < n; ++k) sums[k] = bytes[k];
  for (uint32_t m = 1; m < factor_; ++m) {
    if (link()->read(line) != n) return 0;
    ++lines_read_;
    for (uint32_t k = 0; k < n; ++k) sums[k] += bytes[k];
  }
  const uint32_t half = factor_ >> 1;
  for (uint32_t k = 0; k < n; ++k) bytes[k] = static_cast<uint8_t>((sums[k] + half) / factor_);
  return n;
}
