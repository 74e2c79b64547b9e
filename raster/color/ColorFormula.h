// Shared parts of the formula transformers (gamma, lightness, L*): the largest
// code of an integer sample type, the way a formula result lands on the
// output scale, and the base that runs a formula over every sample.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "raster/color/CtColorTransformer.h"

// 255 for 8-bit samples, 65535 for 16-bit samples.
template <typename T>
constexpr double rst_sample_max() {
  static_assert(SampleTraits<T>::kFormat == 0 && !SampleTraits<T>::kPacked,
                "formulas work on 8-bit and 16-bit integer samples");
  return static_cast<double>((std::uint32_t{1} << SampleTraits<T>::kBits) - 1);
}

// A result r on the scale 0 .. max: below 0 or not a number gives 0, above max
// gives max, anything else r + 0.5 truncated.
inline std::uint32_t rst_clip_round(double r, double max) {
  if (!(r >= 0.0)) return 0;
  if (r > max) r = max;
  return static_cast<std::uint32_t>(r + 0.5);
}

// A transformer that applies one formula to every sample, whatever its
// channel: out = Derived::value(v / in_max) x out_max, clipped and rounded as
// above. Each formula instantiates this base in its own source file, which is
// built without contracted multiply-adds, and declares it extern in its
// header, so that the formula's numbers come from that one place.
template <class Derived, typename In, typename Out>
class CtFormulaTransformer : public CtColorTransformer1To1xM<In, Out> {
 public:
  using CtColorTransformer1To1xM<In, Out>::CtColorTransformer1To1xM;

  std::unique_ptr<ColorTransformer> clone() const override;
  void transform_samples(RstSampleReader<In>& in, RstSampleWriter<Out>& out,
                         unsigned pixels) const override;

 protected:
  // {a new Inverse(args...), 0}, or {null, -1} when memory runs out.
  template <class Inverse, class... Args>
  static ColorTransformerInverse make_inverse(Args... args) {
    std::unique_ptr<ColorTransformer> back(new (std::nothrow) Inverse(args...));
    if (!back) return {nullptr, -1};
    return {std::move(back), 0};
  }
};

template <class Derived, typename In, typename Out>
std::unique_ptr<ColorTransformer> CtFormulaTransformer<Derived, In, Out>::clone() const {
  return std::unique_ptr<ColorTransformer>(new (std::nothrow)
                                               Derived(static_cast<const Derived&>(*this)));
}

template <class Derived, typename In, typename Out>
void CtFormulaTransformer<Derived, In, Out>::transform_samples(RstSampleReader<In>& in,
                                                               RstSampleWriter<Out>& out,
                                                               unsigned pixels) const {
  constexpr double in_max = rst_sample_max<In>();
  constexpr double out_max = rst_sample_max<Out>();
  using out_value = typename SampleTraits<Out>::value_type;
  const Derived& formula = static_cast<const Derived&>(*this);
  const std::uint64_t samples = std::uint64_t{pixels} * this->channels_;
  for (std::uint64_t i = 0; i < samples; ++i) {
    const double y = formula.value(in.get() / in_max);
    out.put(static_cast<out_value>(rst_clip_round(y * out_max, out_max)));
  }
}
