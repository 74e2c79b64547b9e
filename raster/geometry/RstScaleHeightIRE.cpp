/*
 * Enlarges by handing out one held line `factor` times. The repeat counter drives read: at 0 it
 * fetches a source line into the held buffer, otherwise it only copies. The length of the fetched
 * line is kept with it, because coded lines can differ in size.
 */
#include "raster/geometry/RstScaleHeightIRE.h"

#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstScaleConventions.h"

RstRead* RstScaleHeightIRE::create(RstRead* input, uint32_t factor) {
  static const char* const kText = "RstScaleHeightIRE::create()";
  return rst_scale_create(
      input, factor, kText,
      [&](const RstHeader& h) { return rst_scale_line_blocks(h) && factor == 1; },
      [&](const RstHeader& h) {
        if (!rst_scale_line_blocks(h)) return rst_scale_refuse(RST_STATUS_BAD_LINK, kText);
        // The product is taken in 64 bits so that it cannot wrap: 70,000 x 70,000 is
        // 4,900,000,000, above UINT32_MAX, and is refused.
        if (h.height == 0 || uint64_t{h.height} * factor > UINT32_MAX) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, kText);
        }
        if (input->line_bytes() == 0) return rst_scale_refuse(RST_STATUS_BAD_LINK, kText);
        return rst_scale_made(new (std::nothrow) RstScaleHeightIRE(input, factor));
      });
}

RstScaleHeightIRE::RstScaleHeightIRE(RstRead* input, uint32_t factor)
    : RstScaleHeight(input, RstHeader(*input).height * factor), factor_(factor) {}

bool RstScaleHeightIRE::initiate() {
  held_.reset(new (std::nothrow) uint8_t[line_bytes_]);
  if (!held_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstScaleHeightIRE::initiate()");
    return false;
  }
  return true;
}

void RstScaleHeightIRE::prime_window() {
  repeat_ = 0;
  held_length_ = 0;
}

unsigned RstScaleHeightIRE::read(void* line) {
  if (!deliver()) return 0;
  if (repeat_ == 0) {
    const unsigned n = link()->read(held_.get());
    if (n == 0) return 0;
    held_length_ = n < line_bytes_ ? n : line_bytes_;
    ++lines_read_;
  }
  std::memcpy(line, held_.get(), held_length_);
  // With factor 3 the counter goes 1, 2, 0, and the 0 makes the next read fetch.
  if (++repeat_ == factor_) repeat_ = 0;
  return held_length_;
}
