/*
 * Puts single marks halfway back into the gaps before the runs of a mask line, reading the input
 * into a line of its own so that the output can be cleared first.
 */
#include "raster/segment/RstMoveMid.h"

#include <cstring>
#include <new>

#include "raster/segment/RstLayerStages.h"

RstRead* RstMoveMid::create(RstRead* input) {
  return rst_create_mask_stage<RstMoveMid>(input, "RstMoveMid::create()");
}

bool RstMoveMid::initiate() {
  input_line_.reset(new (std::nothrow) uint8_t[line_bytes_ == 0 ? 1 : line_bytes_]);
  if (!input_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstMoveMid::initiate()");
    return false;
  }
  return true;
}

unsigned RstMoveMid::read(void* line) {
  uint8_t* out = static_cast<uint8_t*>(line);
  std::memset(out, 0, line_bytes_);
  const uint8_t* in = input_line_.get();
  if (link()->read(input_line_.get()) != line_bytes_) return 0;
  uint32_t n = 0;  // pixels of the gap so far, pixel 0 left out
  for (uint32_t x = 1; x < line_bytes_; ++x) {
    if (in[x] != 255) {
      ++n;
    } else if (in[x - 1] == 0) {
      // With pixels 0 and 5 set and 1 to 4 clear, n is 4 and pixel 3 is marked.
      out[x - n / 2] = 255;
      n = 0;
    }
  }
  return line_bytes_;
}
