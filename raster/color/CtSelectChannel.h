// Keeps N adjacent channels, from channel F, of pixels of M channels.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "raster/color/CtColorTransformer.h"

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
    for (unsigned p = 0; p < pixels; ++p) {
      in.skip(first_);
      for (std::uint32_t c = 0; c < n; ++c) out.put(in.get());
      in.skip(tail);
    }
  }

 private:
  std::uint32_t first_;
};
