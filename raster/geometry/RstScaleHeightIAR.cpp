/*
 * Shrinks an image by averaging groups of `factor` lines, one group per read. Each source line
 * lands in the caller's line and is added to the 32-bit sums from there, and the rounded means
 * finally overwrite that same line. initiate has to allocate the sums before the first read.
 */
#include "raster/geometry/RstScaleHeightIAR.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstScaleConventions.h"

RstRead* RstScaleHeightIAR::create(RstRead* input, uint32_t factor) {
  static const char* const kText = "RstScaleHeightIAR::create()";
  return rst_scale_create(
      input, factor, kText, [&](const RstHeader&) { return factor == 1; },
      [&](const RstHeader& h) {
        // A factor above the source height would leave a target height of 0.
        if (factor > h.height || factor > kMaxFactor) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, kText);
        }
        if (h.colormap || h.bits_per_sample != 8 || h.encode_type != RstEncodeType::kRaw ||
            !rst_scale_rows_fit(input, h)) {
          return rst_scale_refuse(RST_STATUS_BAD_LINK, kText);
        }
        return rst_scale_made(new (std::nothrow) RstScaleHeightIAR(input, factor));
      });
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
  // The first line of a group overwrites the sums, so they need no clearing and a group cut short
  // leaves nothing behind.
  for (uint32_t k = 0; k < n; ++k) sums[k] = bytes[k];
  for (uint32_t m = 1; m < factor_; ++m) {
    if (link()->read(line) != n) return 0;
    ++lines_read_;
    for (uint32_t k = 0; k < n; ++k) sums[k] += bytes[k];
  }
  // Adding half the factor rounds to nearest: bytes 10, 11 and 11 with factor 3 give (32 + 1) / 3
  // = 11.
  const uint32_t half = factor_ >> 1;
  if ((factor_ & (factor_ - 1)) == 0) {
    // A power-of-two factor divides by a shift, which keeps the loop in
    // vector lanes.
    const int shift = __builtin_ctz(factor_);
    for (uint32_t k = 0; k < n; ++k) bytes[k] = static_cast<uint8_t>((sums[k] + half) >> shift);
  } else {
    for (uint32_t k = 0; k < n; ++k) bytes[k] = static_cast<uint8_t>((sums[k] + half) / factor_);
  }
  return n;
}
