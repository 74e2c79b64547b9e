// Sample types of the colour transformers and their traits: storage, bits per
// sample and sample-format code (0 unsigned integer, 2 fixed point, 3 floating point).
#pragma once

#include <cstdint>

// An unsigned integer sample of N bits (1, 8 or 16). 1-bit samples are packed
// most significant bit first; 16-bit samples are words in memory order.
template <int N>
struct UIntNBit;

template <>
struct UIntNBit<1> {
  using value_type = std::uint8_t;  // 0 or 1
};
template <>
struct UIntNBit<8> {
  using value_type = std::uint8_t;
};
template <>
struct UIntNBit<16> {
  using value_type = std::uint16_t;
};

// Signed fixed point with `Frac` fraction bits, held in 32 bits (value x 2^Frac).
// The representation type names the arithmetic; the sample is always 32 bits wide.
template <typename Rep, int Frac>
struct FixedReal {
  std::int32_t raw = 0;
  static constexpr int kFractionBits = Frac;
};

// Traits of a sample type: the value a kernel works with, its width in bits,
// its sample-format code and whether samples are packed below a byte.
template <typename V, int Bits, int Format>
struct SampleTraitsOf {
  using value_type = V;
  static constexpr int kBits = Bits;
  static constexpr int kFormat = Format;
  static constexpr bool kPacked = Bits < 8;
};

template <typename T>
struct SampleTraits;

template <int N>
struct SampleTraits<UIntNBit<N>> : SampleTraitsOf<typename UIntNBit<N>::value_type, N, 0> {};

template <typename Rep, int Frac>
struct SampleTraits<FixedReal<Rep, Frac>> : SampleTraitsOf<std::int32_t, 32, 2> {};

template <>
struct SampleTraits<float> : SampleTraitsOf<float, 32, 3> {};

template <>
struct SampleTraits<double> : SampleTraitsOf<double, 64, 3> {};

static_assert(sizeof(FixedReal<long int, 12>) == 4, "fixed-point samples are 32 bits");
