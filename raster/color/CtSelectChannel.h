// Keeps N adjacent channels, from channel F, of pixels of M channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "raster/color/CtColorTransformer.h"
#include "raster/color/SelectChannelKernels8.h"

template <typename T>
class CtSelectChannel : public CtColorTransformerMToN<T, T> {
 public:
  CtSelectChannel(std::uint32_t in_channels, std::uint32_t count, std::uint32_t first)
      : CtColorTransformerMToN<T, T>(in_channels, count), first_(first) {}

  std::uint32_t first() const { return first_; }

  // The kept run must lie inside the input pixel and hold at least one channel.
  bool valid() const override {
    return this->out_channels_ > 0 &&
           std::uint64_t{first_} + this->out_channels_ <= this->in_channels_;
  }

  std::unique_ptr<ColorTransformer> clone() const override {
    return std::unique_ptr<ColorTransformer>(new (std::nothrow) CtSelectChannel(*this));
  }

  ColorTransformerInverse inverse() const override { return {nullptr, 2}; }

  void transform_samples(RstSampleReader<T>& in, RstSampleWriter<T>& out,
                         unsigned pixels) const override {
    const std::uint32_t m = this->in_channels_;
    const std::uint32_t n = this->out_channels_;
    const std::uint32_t tail = m - first_ - n;
    if constexpr (!SampleTraits<T>::kPacked) {
      if (n == 1) {
        // One channel of whole-byte samples (the lightness of a page, a plane
        // of the chroma low-pass): one sample every m, copied straight
        // between the runs; 8-bit runs apart from each other go through the
        // vectorised kernel.
        using V = typename SampleTraits<T>::value_type;
        const std::uint8_t* from = in.data() + std::size_t{first_} * sizeof(V);
        std::uint8_t* to = out.data();
        const std::size_t stride = std::size_t{m} * sizeof(V);
        const bool apart = to + std::size_t{pixels} * sizeof(V) <= from ||
                           from + std::size_t{pixels} * stride <= to;
        if (sizeof(V) == 1 && apart) {
          SelectChannelKernels8::take(from, to, pixels, m);
        } else {
          for (unsigned p = 0; p < pixels; ++p) {
            std::memcpy(to + std::size_t{p} * sizeof(V), from + p * stride, sizeof(V));
          }
        }
        // Both runs end where the pixel loop below leaves them.
        in.skip(std::size_t{pixels} * m);
        out = RstSampleWriter<T>(to + std::size_t{pixels} * sizeof(V));
        return;
      }
    }
    for (unsigned p = 0; p < pixels; ++p) {
      in.skip(first_);
      for (std::uint32_t c = 0; c < n; ++c) out.put(in.get());
      in.skip(tail);
    }
  }

 private:
  std::uint32_t first_;
};
