// Places the M channels of each pixel at position P of a wider pixel of N
// channels and fills the other channels with one constant sample.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "raster/color/CtSelectChannel.h"

template <typename T>
class CtExtendChannel : public CtColorTransformerMToN<T, T> {
 public:
  using value_type = typename SampleTraits<T>::value_type;

  CtExtendChannel(std::uint32_t in_channels, std::uint32_t out_channels, std::uint32_t position,
                  value_type fill = value_type{})
      : CtColorTransformerMToN<T, T>(in_channels, out_channels), position_(position), fill_(fill) {}

  std::uint32_t position() const { return position_; }
  value_type fill() const { return fill_; }

  // The input pixel must fit inside the output pixel at its position.
  bool valid() const override {
    return this->in_channels_ > 0 &&
           std::uint64_t{position_} + this->in_channels_ <= this->out_channels_;
  }

  std::unique_ptr<ColorTransformer> clone() const override {
    return std::unique_ptr<ColorTransformer>(new (std::nothrow) CtExtendChannel(*this));
  }

  // Selecting the same channels back undoes the extension.
  ColorTransformerInverse inverse() const override {
    std::unique_ptr<ColorTransformer> back(
        new (std::nothrow) CtSelectChannel<T>(this->out_channels_, this->in_channels_, position_));
    if (!back) return {nullptr, -1};
    return {std::move(back), 0};
  }

  void transform_samples(RstSampleReader<T>& in, RstSampleWriter<T>& out,
                         unsigned pixels) const override {
    const std::uint32_t m = this->in_channels_;
    const std::uint32_t tail = this->out_channels_ - position_ - m;
    for (unsigned p = 0; p < pixels; ++p) {
      for (std::uint32_t c = 0; c < position_; ++c) out.put(fill_);
      for (std::uint32_t c = 0; c < m; ++c) out.put(in.get());
      for (std::uint32_t c = 0; c < tail; ++c) out.put(fill_);
    }
  }

 private:
  std::uint32_t position_;
  value_type fill_;
};
