// The base of the multi-dimensional table transformers: N input channels of
// one sample type T mapped to M output channels of the same type through a
// table of M x G^N samples on a regular grid of G points per axis, first input
// channel fastest (node (i0, i1, ...) is number i0 + i1 x G + i2 x G^2 + ...,
// its M samples together). The table is immutable and shared by clones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "raster/color/CtColorTransformer.h"
#include "raster/color/MDLUTLinearObject.h"
#include "raster/core/CountedPointer.h"

template <typename T>
class CtMDLUT : public CtColorTransformerMToN<T, T> {
 public:
  using value_type = typename SampleTraits<T>::value_type;

  // True when a table of `in` x `out` x `grid` may be made: not above
  // kMDLUTMaxTableBytes.
  static bool table_fits(std::uint64_t in, std::uint64_t out, std::uint64_t grid) {
    return in > 0 && out > 0 && grid >= 2 &&
           rst_mdlut_table_bytes(grid, in, out, SampleTraits<T>::kBits) >= 0;
  }

  std::uint32_t grid_points() const { return grid_; }
  const value_type* table() const { return table_ ? table_->samples.get() : nullptr; }
  std::size_t table_samples() const { return table_ ? table_->size : 0; }
  bool valid() const override { return table() != nullptr; }

 protected:
  // A zero-filled table into which exactly M x G^N samples of `table` (when
  // given, read as bytes in memory order) are copied. No table (valid() false)
  // when it does not fit or memory runs out.
  CtMDLUT(std::uint32_t in, std::uint32_t out, std::uint32_t grid, const void* table)
      : CtColorTransformerMToN<T, T>(in, out), grid_(grid) {
    if (!table_fits(in, out, grid)) return;
    const auto bytes =
        static_cast<std::size_t>(rst_mdlut_table_bytes(grid, in, out, SampleTraits<T>::kBits));
    const std::size_t samples = bytes / sizeof(value_type);
    CountedPointer<Table> shared = make_counted<Table>();
    if (!shared) return;
    shared->samples.reset(new (std::nothrow) value_type[samples]());
    if (!shared->samples) return;
    shared->size = samples;
    if (table) std::memcpy(shared->samples.get(), table, bytes);
    table_ = shared;
  }
  // Clones share the table.
  CtMDLUT(const CtMDLUT&) = default;
  CtMDLUT& operator=(const CtMDLUT&) = delete;

 private:
  struct Table {
    std::unique_ptr<value_type[]> samples;
    std::size_t size = 0;
  };

  std::uint32_t grid_;
  CountedPointer<Table> table_;
};
