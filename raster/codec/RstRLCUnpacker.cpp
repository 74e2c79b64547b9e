#include "raster/codec/RstRLCUnpacker.h"

namespace {

// A big-endian 16-bit value, or -1 at the end of the data.
int32_t get_u16(RstCodeBuffer& code) {
  const int hi = code.get_byte();
  if (hi < 0) return -1;
  const int lo = code.get_byte();
  if (lo < 0) return -1;
  return (hi << 8) | lo;
}

}  // namespace

RstRLCUnpacker::Result RstRLCUnpacker::decode_line(RstCodeBuffer& code, int32_t* runs) const {
  int status = kOk;
  unsigned n = 0;  // int32 values written
  const int32_t count = get_u16(code);
  if (count < 0) status = kEnded;
  const int64_t width = width_;
  int64_t previous_end = -1;  // pixel after the last run written, -1 before the first
  for (int32_t i = 0; status != kEnded && i < count; ++i) {
    const int32_t start = get_u16(code);
    const int32_t end = start < 0 ? -1 : get_u16(code);
    if (end < 0) {
      status = kEnded;
      break;
    }
    int64_t stop = end;
    if (stop > width) {
      stop = width;
      status = kDamaged;
    }
    if (start >= stop || start < previous_end) {
      status = kDamaged;
      continue;
    }
    if (start == previous_end) {
      runs[n - 1] = static_cast<int32_t>(stop - 1);  // touching: extend the previous run
    } else {
      runs[n++] = start;
      runs[n++] = static_cast<int32_t>(stop - 1);
    }
    previous_end = stop;
  }
  runs[n++] = -1;
  runs[n++] = -1;
  return {status, n * 4};
}
