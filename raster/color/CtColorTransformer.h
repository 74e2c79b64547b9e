// The typed bases of the colour transformers. CtColorTransformer<In, Out> answers
// the sample widths and formats from its sample types and runs the typed kernel
// `transform_samples` over views of the caller's runs; CtColorTransformer1To1xM
// keeps the channel count (one sample in, one out), CtColorTransformerMToN maps M
// input channels to N output channels.
#pragma once

#include <cstdint>

#include "raster/color/ColorTransformer.h"
#include "raster/color/RstSampleArray.h"

template <typename In, typename Out>
class CtColorTransformer : public ColorTransformer {
 public:
  using InType = In;
  using OutType = Out;

  int bits_per_sample() const override { return SampleTraits<Out>::kBits; }
  int sample_format() const override { return SampleTraits<Out>::kFormat; }
  int in_bits_per_sample() const override { return SampleTraits<In>::kBits; }
  int in_sample_format() const override { return SampleTraits<In>::kFormat; }
  bool valid() const override { return true; }

  void transform(const void* in, void* out, unsigned pixels) const final {
    const std::size_t in_samples = static_cast<std::size_t>(pixels) * in_channels();
    const std::size_t out_samples = static_cast<std::size_t>(pixels) * channels();
    const RstSampleArray<In> in_view(const_cast<void*>(in), in_samples);
    const RstSampleArray<Out> out_view(out, out_samples);
    RstSampleReader<In> reader = in_view.reader();
    RstSampleWriter<Out> writer = out_view.writer();
    transform_samples(reader, writer, pixels);
  }

  // The kernel: reads pixels x in_channels samples through `in` and writes
  // pixels x channels samples through `out`.
  virtual void transform_samples(RstSampleReader<In>& in, RstSampleWriter<Out>& out,
                                 unsigned pixels) const = 0;
};

template <typename In, typename Out>
class CtColorTransformer1To1xM : public CtColorTransformer<In, Out> {
 public:
  explicit CtColorTransformer1To1xM(std::uint32_t channels) : channels_(channels) {}

  int in_channels() const override { return static_cast<int>(channels_); }
  int channels() const override { return static_cast<int>(channels_); }

 protected:
  std::uint32_t channels_;
};

template <typename In, typename Out>
class CtColorTransformerMToN : public CtColorTransformer<In, Out> {
 public:
  CtColorTransformerMToN(std::uint32_t in_channels, std::uint32_t out_channels)
      : in_channels_(in_channels), out_channels_(out_channels) {}

  int in_channels() const override { return static_cast<int>(in_channels_); }
  int channels() const override { return static_cast<int>(out_channels_); }

 protected:
  std::uint32_t in_channels_;
  std::uint32_t out_channels_;
};
