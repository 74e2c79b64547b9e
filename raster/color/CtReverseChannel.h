// Reverses the order of the channels of every pixel (BGR to RGB, ABGR to RGBA
// and back): output sample k is input sample M - 1 - k, moved as a whole value
// of its type, never converted. CtReverseChannelN fixes M at compile time so
// the per-pixel loop is unrolled. Reversal is its own inverse.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "raster/color/CtColorTransformer.h"

template <typename T>
class CtReverseChannel : public CtColorTransformerMToN<T, T> {
  static_assert(!SampleTraits<T>::kPacked, "samples of whole bytes are reversed");

 public:
  using value_type = typename SampleTraits<T>::value_type;

  explicit CtReverseChannel(std::uint32_t channels)
      : CtColorTransformerMToN<T, T>(channels, channels) {}

  bool valid() const override {
    return this->in_channels_ > 0 && this->in_channels_ == this->out_channels_;
  }

  std::unique_ptr<ColorTransformer> clone() const override {
    return std::unique_ptr<ColorTransformer>(new (std::nothrow) CtReverseChannel(*this));
  }

  // Reversing again gives the pixels back: the inverse is a copy.
  ColorTransformerInverse inverse() const override {
    std::unique_ptr<ColorTransformer> back = this->clone();
    if (!back) return {nullptr, -1};
    return {std::move(back), 0};
  }

  void transform_samples(RstSampleReader<T>& in, RstSampleWriter<T>& out,
                         unsigned pixels) const override {
    reverse(in.data(), out.data(), pixels, this->in_channels_);
  }

 protected:
  // Moves the samples of `pixels` pixels of `m` channels from `src` to `dst`
  // in reversed channel order.
  static void reverse(const std::uint8_t* src, std::uint8_t* dst, unsigned pixels,
                      std::uint32_t m) {
    constexpr std::size_t s = sizeof(value_type);
    for (unsigned p = 0; p < pixels; ++p) {
      for (std::uint32_t k = 0; k < m; ++k) std::memcpy(dst + k * s, src + (m - 1 - k) * s, s);
      src += m * s;
      dst += m * s;
    }
  }
};

template <typename T, int K>
class CtReverseChannelN : public CtReverseChannel<T> {
  static_assert(K == 3 || K == 4, "fixed reversals are of 3 or 4 channels");

 public:
  CtReverseChannelN() : CtReverseChannel<T>(K) {}

  std::unique_ptr<ColorTransformer> clone() const override {
    return std::unique_ptr<ColorTransformer>(new (std::nothrow) CtReverseChannelN(*this));
  }

  void transform_samples(RstSampleReader<T>& in, RstSampleWriter<T>& out,
                         unsigned pixels) const override {
    this->reverse(in.data(), out.data(), pixels, K);
  }
};
