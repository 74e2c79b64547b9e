#include "raster/filters/RstConvolutionFilter.h"

#include <algorithm>
#include <new>

#include "raster/core/RstCpuClones.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

namespace {

// The row loops, built also for AVX2: bytes widen to 32-bit lanes and two
// weights go into each pass over the sums, so a 3 x 3 cross of five weights
// reads and writes the row of sums three times.

// sums[b] (set when `first`, else added to) gets p[b] x wp + q[b] x wq.
RST_AVX2_CLONES void add_two(int32_t* __restrict sums, const uint8_t* __restrict p, int32_t wp,
                             const uint8_t* __restrict q, int32_t wq, uint32_t n, bool first) {
  if (first) {
    for (uint32_t b = 0; b < n; ++b) sums[b] = p[b] * wp + q[b] * wq;
  } else {
    for (uint32_t b = 0; b < n; ++b) sums[b] += p[b] * wp + q[b] * wq;
  }
}

RST_AVX2_CLONES void add_one(int32_t* __restrict sums, const uint8_t* __restrict p, int32_t w,
                             uint32_t n, bool first) {
  if (first) {
    for (uint32_t b = 0; b < n; ++b) sums[b] = p[b] * w;
  } else {
    for (uint32_t b = 0; b < n; ++b) sums[b] += p[b] * w;
  }
}

// The sums rounded half up from 12-bit fixed point and clamped to 0 .. 255,
// or in absolute mode their magnitudes rounded away from zero, at most 255.
RST_AVX2_CLONES void round_sums(const int32_t* __restrict sums, uint8_t* __restrict out, uint32_t n,
                                bool absolute) {
  if (absolute) {
    for (uint32_t b = 0; b < n; ++b) {
      const int32_t s = sums[b];
      const int32_t v = ((s < 0 ? -s : s) + 2048) >> 12;
      out[b] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
  } else {
    for (uint32_t b = 0; b < n; ++b) {
      const int32_t v = (sums[b] + 2048) >> 12;
      out[b] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
}

}  // namespace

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
  // The non-zero weights two at a time; the first pass sets the sums.
  const int32_t* w = kernel_.weights.get();
  const uint8_t* held = nullptr;
  int32_t held_weight = 0;
  bool first = true;
  for (uint32_t r = 0; r < kernel_.height; ++r) {
    const uint8_t* in = this->row(r);
    for (uint32_t i = 0; i < kernel_.width; ++i) {
      const int32_t weight = *w++;
      if (weight == 0) continue;
      const uint8_t* p = in + size_t{i} * N;
      if (held == nullptr) {
        held = p;
        held_weight = weight;
        continue;
      }
      add_two(sums, held, held_weight, p, weight, bytes, first);
      held = nullptr;
      first = false;
    }
  }
  if (held != nullptr) {
    add_one(sums, held, held_weight, bytes, first);
  } else if (first) {
    std::fill(sums, sums + bytes, 0);  // no weight is non-zero
  }
  round_sums(sums, static_cast<uint8_t*>(line), bytes, absolute_);
  return bytes;
}

template class RstConvolutionFilterN<1>;
template class RstConvolutionFilterN<3>;
template class RstConvolutionFilterN<4>;
