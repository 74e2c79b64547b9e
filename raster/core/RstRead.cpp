#include "raster/core/RstRead.h"

#include <new>

#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

// Sizes lines and skips them for readers that do not override either, using only their header()
// and read().
unsigned RstRead::line_bytes() {
  RstHeader h;
  header(h);
  if (h.encode_type != RstEncodeType::kRaw) return kCodedLineBytes;
  const uint64_t bytes = h.raw_line_bytes();
  return bytes <= RstHeader::kMaxLineBytes ? static_cast<unsigned>(bytes) : 0;
}

unsigned RstRead::skip(unsigned n) {
  const unsigned bytes = line_bytes();
  // The scratch line is kept between calls and replaced only when the line size has grown.
  if (!skip_buffer_ || skip_buffer_bytes_ < bytes) {
    skip_buffer_.reset();
    skip_buffer_bytes_ = 0;
    // A line size of 0 means the line does not fit; there is nothing safe to
    // read into.
    if (bytes > 0) skip_buffer_.reset(new (std::nothrow) uint8_t[bytes]);
    if (!skip_buffer_) {
      rst_report(RST_STATUS_NO_MEMORY, "RstRead::skip()");
      return 0;
    }
    skip_buffer_bytes_ = bytes;
  }
  // The count is tested before read(), so no line beyond `n` is consumed.
  unsigned passed = 0;
  while (passed < n && read(skip_buffer_.get()) != 0) ++passed;
  return passed;
}
