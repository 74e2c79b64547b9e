// Appends to every pixel of M channels one channel holding the first of its
// samples under an order: with std::greater the largest (unsigned for 8-bit
// and 16-bit integers, signed raw values for fixed point, and for 1-bit
// samples the logical OR). The M samples come first, unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>

#include "raster/color/CtSelectChannel.h"

template <typename T, typename Compare = std::greater<typename SampleTraits<T>::value_type>>
class CtAppendChannelOperation : public CtColorTransformerMToN<T, T> {
 public:
  using value_type = typename SampleTraits<T>::value_type;

  explicit CtAppendChannelOperation(std::uint32_t in_channels)
      : CtColorTransformerMToN<T, T>(in_channels, in_channels + 1) {}

  bool valid() const override {
    return this->in_channels_ > 0 && this->out_channels_ == this->in_channels_ + 1;
  }

  std::unique_ptr<ColorTransformer> clone() const override {
    return std::unique_ptr<ColorTransformer>(new (std::nothrow) CtAppendChannelOperation(*this));
  }

  // Selecting the first M channels again drops the appended one.
  ColorTransformerInverse inverse() const override {
    std::unique_ptr<ColorTransformer> back(
        new (std::nothrow) CtSelectChannel<T>(this->out_channels_, this->out_channels_ - 1, 0));
    if (!back) return {nullptr, -1};
    return {std::move(back), 0};
  }

  void transform_samples(RstSampleReader<T>& in, RstSampleWriter<T>& out,
                         unsigned pixels) const override {
    const Compare first_of{};
    const std::uint32_t m = this->in_channels_;
    for (unsigned p = 0; p < pixels; ++p) {
      value_type best = in.get();
      out.put(best);
      for (std::uint32_t c = 1; c < m; ++c) {
        const value_type v = in.get();
        out.put(v);
        if (first_of(v, best)) best = v;
      }
      out.put(best);
    }
  }
};
