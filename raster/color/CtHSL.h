// RGB to HSL and back in integer arithmetic, for 8 and 16-bit samples (B bits,
// Q = 2^B, F = Q - 1). Hue is a fraction of a turn of Q units (red 0, green
// Q / 3, blue 2Q / 3); saturation and lightness use the full scale 0 .. F.
// Intermediate values of the 16-bit forms exceed 32 bits and are computed in
// 64 bits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "raster/color/CtColorTransformer.h"

// Declared ahead because CtRGBToHSL::inverse() names it before its definition.
template <typename In, typename Out>
class CtHSLToRGB;

template <typename In, typename Out>
class CtRGBToHSL : public CtColorTransformerMToN<In, Out> {
  // convert() takes its scale from the depth of In alone, so a different Out would receive values
  // on the wrong scale.
  static_assert(std::is_same_v<In, Out>, "HSL keeps the sample depth");

 public:
  CtRGBToHSL() : CtColorTransformerMToN<In, Out>(3, 3) {}

  std::unique_ptr<ColorTransformer> clone() const override {
    return std::unique_ptr<ColorTransformer>(new (std::nothrow) CtRGBToHSL);
  }
  ColorTransformerInverse inverse() const override {
    std::unique_ptr<ColorTransformer> t(new (std::nothrow) CtHSLToRGB<Out, In>);
    if (!t) return {nullptr, -1};
    return {std::move(t), 0};
  }

  // One pixel: (r, g, b) to (h, s, l).
  static void convert(std::int64_t r, std::int64_t g, std::int64_t b, std::int64_t out[3]) {
    constexpr std::int64_t kQ = std::int64_t{1} << SampleTraits<In>::kBits;
    constexpr std::int64_t kF = kQ - 1;
    const std::int64_t max = std::max({r, g, b});
    const std::int64_t min = std::min({r, g, b});
    const std::int64_t delta = max - min;
    const std::int64_t sum = max + min;
    // Halves round up: pure 8-bit red has the sum 255 and gets lightness 128.
    out[2] = (sum + 1) / 2;
    // Greys must leave here, because the hue divides by delta and, for black or white, den would
    // be 0 as well.
    if (delta == 0) {
      out[0] = 0;
      out[1] = 0;
      out[2] = r;
      return;
    }
    // den is never smaller than delta: it is max + min in the lower half and (kF - max) + (kF -
    // min) in the upper. So it is above 0 here and the saturation cannot exceed kF.
    const std::int64_t den = sum < kQ ? sum : 2 * kF - sum;
    out[1] = (kF * delta + den / 2) / den;
    std::int64_t h;
    // The largest channel picks the base hue, 0, 2 or 4 sixths of a turn, and the difference of
    // the other two shifts it by up to one sixth. The 3 * delta term is half the divisor and
    // rounds to nearest. Red with g < b would go negative, so a full turn (6 * kQ) is added: 8-bit
    // magenta gives 1283 / 6 = 213.
    if (r >= g && r >= b) {
      h = g >= b ? (kQ * (g - b) + 3 * delta) / (6 * delta)
                 : (kQ * (g - b) + (6 * kQ + 3) * delta) / (6 * delta);
    } else if (g >= b) {
      h = (kQ * (b - r) + (2 * kQ + 3) * delta) / (6 * delta);
    } else {
      h = (kQ * (r - g) + (4 * kQ + 3) * delta) / (6 * delta);
    }
    // Reds with slightly more blue than green can round up to a full turn, which does not fit the
    // sample: (255, 0, 1) gives 256 and is stored as 0.
    out[0] = h == kQ ? 0 : h;
  }

  void transform_samples(RstSampleReader<In>& in, RstSampleWriter<Out>& out,
                         unsigned pixels) const override {
    using V = typename SampleTraits<Out>::value_type;
    for (unsigned p = 0; p < pixels; ++p) {
      const std::int64_t r = in.get();
      const std::int64_t g = in.get();
      const std::int64_t b = in.get();
      std::int64_t hsl[3];
      convert(r, g, b, hsl);
      for (std::int64_t v : hsl) out.put(static_cast<V>(v));
    }
  }
};

template <typename In, typename Out>
class CtHSLToRGB : public CtColorTransformerMToN<In, Out> {
  static_assert(std::is_same_v<In, Out>, "HSL keeps the sample depth");

 public:
  CtHSLToRGB() : CtColorTransformerMToN<In, Out>(3, 3) {}

  std::unique_ptr<ColorTransformer> clone() const override {
    return std::unique_ptr<ColorTransformer>(new (std::nothrow) CtHSLToRGB);
  }
  ColorTransformerInverse inverse() const override {
    std::unique_ptr<ColorTransformer> t(new (std::nothrow) CtRGBToHSL<Out, In>);
    if (!t) return {nullptr, -1};
    return {std::move(t), 0};
  }

  // One pixel: (h, s, l) to (r, g, b).
  static void convert(std::int64_t h, std::int64_t s, std::int64_t l, std::int64_t out[3]) {
    constexpr std::int64_t kQ = std::int64_t{1} << SampleTraits<In>::kBits;
    constexpr std::int64_t kF = kQ - 1;
    constexpr std::int64_t kQ4 = kQ / 4;
    if (s == 0) {
      out[0] = out[1] = out[2] = l;
      return;
    }
    std::int64_t m2;
    std::int64_t m1;
    // m2 becomes the largest channel and m1 the smallest, about equally far from l; kF / 2 rounds
    // the divisions. For s = 255 and l = 128 they are 255 and 1, for l = 127 they are 254 and 0.
    if (l < kQ / 2) {
      m2 = (l * (kF + s) + kF / 2) / kF;
      m1 = ((kF - s) * l + kF / 2) / kF;
    } else {
      m2 = ((kF - s) * l + kF * s + kF / 2) / kF;
      m1 = (kF * l - s * (kF - l) + kF / 2) / kF;
    }
    const std::int64_t d = l - m1;
    const std::int64_t e = 3 * h;
    std::int64_t r = m1;
    std::int64_t g = m1;
    std::int64_t b = m1;
    // The sixth of the turn decides which channel is m2, which stays m1 and which ramps between
    // them over a height of 2 * d. Dividing 3 * h by kQ4 equals 12 * h / kQ. In 8 bits, h = 64, s
    // = 255, l = 128 falls in case 1 with d = 127: r = 1 + (32 + 127 * 64) / 64 = 128, so the
    // pixel is (128, 255, 1).
    switch ((6 * h) / kQ) {
      case 0:
        r = m2;
        g = m1 + (12 * h * d + kQ / 2) / kQ;
        break;
      case 1:
        r = m1 + (kQ4 / 2 - d * (e - kQ)) / kQ4;
        g = m2;
        break;
      case 2:
        g = m2;
        b = m1 + (d * (e - kQ) + kQ4 / 2) / kQ4;
        break;
      case 3:
        g = m1 + (kQ4 / 2 - d * (e - 2 * kQ)) / kQ4;
        b = m2;
        break;
      case 4:
        r = m1 + (d * (e - 2 * kQ) + kQ4 / 2) / kQ4;
        b = m2;
        break;
      // A hue sample is below kQ, so this is the last sixth, where blue falls back to m1 as h
      // nears the full turn.
      default:
        r = m2;
        b = m1 + (12 * (kQ - h) * d + kQ / 2) / kQ;
        break;
    }
    out[0] = std::clamp<std::int64_t>(r, 0, kF);
    out[1] = std::clamp<std::int64_t>(g, 0, kF);
    out[2] = std::clamp<std::int64_t>(b, 0, kF);
  }

  void transform_samples(RstSampleReader<In>& in, RstSampleWriter<Out>& out,
                         unsigned pixels) const override {
    using V = typename SampleTraits<Out>::value_type;
    for (unsigned p = 0; p < pixels; ++p) {
      const std::int64_t h = in.get();
      const std::int64_t s = in.get();
      const std::int64_t l = in.get();
      std::int64_t rgb[3];
      convert(h, s, l, rgb);
      for (std::int64_t v : rgb) out.put(static_cast<V>(v));
    }
  }
};
