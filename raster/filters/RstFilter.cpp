/*
 * Ties a filter's window to its input: the constructor picks the ring buffer by margin kind,
 * initiate tells whether it is usable, and skip and reset move it in step with the output row
 * count.
 */
#include "raster/filters/RstFilter.h"

#include <new>

#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

RstRingBufferSpec spec_of(const RstFilterWindow& w) {
  return {w.width, w.height, w.origin_x, w.origin_y};
}

}  // namespace

template <uint32_t N>
RstFilter<N>::RstFilter(RstRead* input, const RstFilterWindow& window, const uint8_t* fill)
    : RstProcess(input) {
  const RstHeader h(*input);
  width_ = h.width;
  height_ = h.height;
  if (fill) {
    ring_.reset(new (std::nothrow) RstRingBufferConstantFill(input, spec_of(window), fill));
  } else {
    ring_.reset(new (std::nothrow) RstRingBufferOutlineCopy(input, spec_of(window)));
  }
  // Construction still completes here; the null ring_ makes initiate return false.
  if (!ring_) rst_report(RST_STATUS_NO_MEMORY, "RstFilter::RstFilter()");
}

template <uint32_t N>
bool RstFilter<N>::initiate() {
  return ring_ && ring_->valid();
}

template <uint32_t N>
unsigned RstFilter<N>::skip(unsigned n) {
  unsigned done = 0;
  while (done < n && advance()) ++done;
  return done;
}

template <uint32_t N>
void RstFilter<N>::reset() {
  // Row count, ring and input go back together. This needs a ring_, so it may follow only a
  // successful initiate.
  output_row_ = 0;
  ring_->restart();
  link()->reset();
}

template class RstFilter<1>;
template class RstFilter<3>;
template class RstFilter<4>;
