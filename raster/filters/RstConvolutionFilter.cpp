#include "raster/filters/RstConvolutionFilter.h"

#include <algorithm>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

RstRead* RstConvolutionFilter::create(RstRead* input, const RstKernel& kernel, bool absolute) {
  return rst_create_filter_by_channels<RstConvolutionFilterN>(
      input, kernel.usable(), "RstConvolutionFilter::create()", kernel, absolute);
}

template <uint32_t N>
RstRead* RstConvolutionFilterN<N>::create(RstRead* input, const RstKernel& kernel, bool absolute) {
  constexpr const char* kText = "RstConvolutionFilterN::create()";
  RstCreateGuard guard(input);
  if (!input || !kernel.usable()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  if (kernel.width == 1 && kernel.height == 1 && kernel.weights[0] == 4096) {
    return rst_create_end(input, guard);
  }
  const RstHeader h(*input);
  if (h.colormap || h.encode_type != RstEncodeType::kRaw || h.bits_per_sample != 8 ||
      h.samples_per_pixel != N || !h.line_fits()) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  auto* node = new (std::nothrow) RstConvolutionFilterN<N>(input, kernel, absolute);
  // A kernel that cannot be copied fails initiate: the guard unlinks and
  // deletes the node.
  if (node) node->kernel_.set(kernel);
  return rst_create_end(node, guard);
}

template <uint32_t N>
bool RstConvolutionFilterN<N>::initiate() {
  if (!RstFilter<N>::initiate() || !kernel_.weights) return false;
  sums_.reset(new (std::nothrow) int32_t[std::max<uint64_t>(uint64_t{this->width_} * N, 1)]);
  if (!sums_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstConvolutionFilterN::initiate()");
    return false;
  }
  return true;
}

template <uint32_t N>
unsigned RstConvolutionFilterN<N>::read(void* line) {
  if (!this->advance()) return 0;
  const uint32_t bytes = this->width_ * N;
  int32_t* sums = sums_.get();
  std::fill(sums, sums + bytes, 0);
  // One pass over the line per weight: the inner loop is a plain
  // multiply-add over contiguous bytes.
  const int32_t* w = kernel_.weights.get();
  for (uint32_t r = 0; r < kernel_.height; ++r) {
    const uint8_t* in = this->row(r);
    for (uint32_t i = 0; i < kernel_.width; ++i) {
      const int32_t weight = *w++;
      if (weight == 0) continue;
      const uint8_t* p = in + size_t{i} * N;
      for (uint32_t b = 0; b < bytes; ++b) sums[b] += p[b] * weight;
    }
  }
  uint8_t* out = static_cast<uint8_t*>(line);
  if (absolute_) {
    for (uint32_t b = 0; b < bytes; ++b) {
      const int32_t s = sums[b];
      const int32_t v = ((s < 0 ? -s : s) + 2048) >> 12;
      out[b] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
  } else {
    for (uint32_t b = 0; b < bytes; ++b) {
      const int32_t v = (sums[b] + 2048) >> 12;
      out[b] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
  return bytes;
}

template class RstConvolutionFilterN<1>;
template class RstConvolutionFilterN<3>;
template class RstConvolutionFilterN<4>;
