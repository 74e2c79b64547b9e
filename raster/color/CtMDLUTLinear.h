// Simplex interpolation in a multi-dimensional table, in double precision:
// the table transformer for N = 1, 3 or 4 input channels of 8 or 16 bits (the
// same type in and out). Node i of an axis sits at input value i x S with
// S = (2^B - 1) / (G - 1). For each pixel the walk starts at the origin node
// of the pixel's cell and steps along one axis at a time, the axis of the
// largest fraction first (equal fractions in channel order), adding the
// difference of the two nodes times that fraction; the result is rounded half
// up. An input on a node, or the largest value, contributes no step on its
// axis, so nodes come out unchanged and the table is never read past its last
// node.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "raster/color/CtMDLUT.h"

template <typename In, typename Out, int N>
class CtMDLUTLinear : public CtMDLUT<In> {
  static_assert(std::is_same_v<In, Out>, "the table maps samples of one type");
  static_assert(N == 1 || N == 3 || N == 4, "1, 3 or 4 input channels");
  static_assert(SampleTraits<In>::kBits == 8 || SampleTraits<In>::kBits == 16,
                "8- or 16-bit samples");

 public:
  using value_type = typename CtMDLUT<In>::value_type;

  // `out` output channels on `grid` points per axis; `table` (first channel
  // fastest) is copied, and may be null for a zero table.
  CtMDLUTLinear(std::uint32_t out, std::uint32_t grid, const void* table)
      : CtMDLUT<In>(N, out, grid, table), acc_(new (std::nothrow) double[out]) {}

  bool valid() const override { return CtMDLUT<In>::valid() && acc_ != nullptr; }

  // An interpolated table has no inverse.
  ColorTransformerInverse inverse() const override { return {nullptr, 2}; }

  std::unique_ptr<ColorTransformer> clone() const override {
    std::unique_ptr<CtMDLUTLinear> copy(new (std::nothrow) CtMDLUTLinear(*this));
    if (!copy || !copy->valid()) return nullptr;
    return copy;
  }

  void transform_samples(RstSampleReader<In>& in, RstSampleWriter<Out>& out,
                         unsigned pixels) const override {
    const value_type* table = this->table();
    double* acc = acc_.get();
    if (!table || !acc) return;
    constexpr double kMax = (1u << SampleTraits<In>::kBits) - 1;
    const std::size_t m_count = this->out_channels_;
    const std::size_t grid = this->grid_points();
    const double scale = kMax / static_cast<double>(grid - 1);
    const double rate = 1.0 / scale;
    for (unsigned p = 0; p < pixels; ++p) {
      double f[N];
      std::size_t step[N];
      std::size_t base = 0;
      std::size_t axis_nodes = 1;  // G^a
      for (int a = 0; a < N; ++a) {
        const auto v = static_cast<double>(in.get());
        std::size_t cell;
        if (v == kMax) {
          cell = grid - 1;
          f[a] = 0;
          step[a] = 0;
        } else {
          const double t = v * rate;
          cell = std::min(static_cast<std::size_t>(t), grid - 2);
          f[a] = std::min(t - static_cast<double>(cell), 1.0);
          step[a] = m_count * axis_nodes;
          if (v == static_cast<double>(cell) * scale) {
            f[a] = 0;
            step[a] = 0;
          }
        }
        base += cell * axis_nodes;
        axis_nodes *= grid;
      }
      base *= m_count;
      int order[N];
      for (int a = 0; a < N; ++a) order[a] = a;
      for (int i = 1; i < N; ++i) {
        for (int j = i; j > 0 && f[order[j]] > f[order[j - 1]]; --j)
          std::swap(order[j], order[j - 1]);
      }
      for (std::size_t m = 0; m < m_count; ++m) acc[m] = table[base + m];
      std::size_t from = base;
      for (int i = 0; i < N; ++i) {
        const int a = order[i];
        const std::size_t to = from + step[a];
        for (std::size_t m = 0; m < m_count; ++m) {
          acc[m] += (static_cast<double>(table[to + m]) - table[from + m]) * f[a];
        }
        from = to;
      }
      for (std::size_t m = 0; m < m_count; ++m) {
        const double v = std::clamp(acc[m] + 0.5, 0.0, kMax);
        out.put(static_cast<value_type>(v));
      }
    }
  }

 private:
  CtMDLUTLinear(const CtMDLUTLinear& other)
      : CtMDLUT<In>(other), acc_(new (std::nothrow) double[other.out_channels_]) {}

  std::unique_ptr<double[]> acc_;
};
