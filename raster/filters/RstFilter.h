// Base of the neighbourhood filters on 8-bit images of N channels (1, 3 or
// 4): each output row is computed from a window of input rows held in a ring
// buffer with margins (a constant fill pixel, or the repeated edge pixels),
// so only the window's rows are in memory. The output has the input's
// header; one row per read.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstProcess.h"
#include "raster/core/RstRingBuffer.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/pixelops/RstFilterWindow.h"

template <uint32_t N>
class RstFilter : public RstProcess {
 public:
  void header(RstHeader& header) override { link()->header(header); }
  // Moves the window down without computing rows; the rows skipped.
  unsigned skip(unsigned n) override;
  // Starts over: the next read reloads the window from the input's first row.
  void reset() override;
  unsigned line_bytes() override { return width_ * N; }

 protected:
  // Links the input and makes the ring buffer over `window`: with `fill`
  // (N bytes of one pixel) the margins hold that pixel, without it they
  // repeat the edge pixels. The ring buffer reports its own refusals; an
  // object that cannot be allocated: -1 "RstFilter::RstFilter()".
  RstFilter(RstRead* input, const RstFilterWindow& window, const uint8_t* fill);
  ~RstFilter() override = default;
  // True when the ring buffer holds its lines.
  bool initiate() override;

  // Moves the window to the next output row: false at the end of the image
  // or when an input read fails.
  bool advance() {
    if (output_row_ >= height_ || !ring_->advance()) return false;
    ++output_row_;
    return true;
  }
  const uint8_t* row(uint32_t k) const { return ring_->line(k); }

  uint32_t width_;
  uint32_t height_;
  uint32_t output_row_ = 0;
  std::unique_ptr<RstRingBuffer> ring_;
};

extern template class RstFilter<1>;
extern template class RstFilter<3>;
extern template class RstFilter<4>;

// The 1-, 3- or 4-channel form of an 8-bit filter, made after the checks the
// forms share, each reported as `text`: -2 for a null input or when `usable`
// is false, -3 for colour-mapped or non-8-bit input, -50 for another channel
// count.
template <template <uint32_t> class Form, class... Args>
RstRead* rst_create_filter_by_channels(RstRead* input, bool usable, const char* text,
                                       const Args&... args) {
  RstCreateGuard guard(input);
  if (!input || !usable) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.colormap || h.bits_per_sample != 8) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  RstRead* node = nullptr;
  switch (h.samples_per_pixel) {
    case 1:
      node = Form<1>::create(input, args...);
      break;
    case 3:
      node = Form<3>::create(input, args...);
      break;
    case 4:
      node = Form<4>::create(input, args...);
      break;
    default:
      rst_report(RST_STATUS_NOT_SUPPORTED, text);
      return nullptr;
  }
  return rst_create_end_inner(node, guard);
}
