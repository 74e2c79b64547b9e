// Per-channel look-up tables: one table entry for every input code of every
// channel, so that a sample costs one look-up. CtUpperBoundLUT holds the table
// and runs it; CtLUT takes a table from its caller.
//
// The table is channel-major: the entries of channel 0 for the codes 0 .. E-1,
// then those of channel 1, and so on, E being 256 for 8-bit input and 65536
// for 16-bit input. Because E covers every code the input type can hold, the
// look-up needs no bound test and never reads outside the M x E entries.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "raster/color/CtColorTransformer.h"

template <typename In, typename Out>
class CtUpperBoundLUT : public CtColorTransformer1To1xM<In, Out> {
  static_assert(!SampleTraits<In>::kPacked && SampleTraits<In>::kFormat == 0 &&
                    SampleTraits<In>::kBits <= 16,
                "tables are indexed by 8-bit or 16-bit codes");

 public:
  using in_value = typename SampleTraits<In>::value_type;
  using out_value = typename SampleTraits<Out>::value_type;

  // Entries per channel: one for every input code.
  static constexpr std::uint32_t kEntries = std::uint32_t{1} << SampleTraits<In>::kBits;
  // The largest table a transformer makes; more channels than fit are refused.
  static constexpr std::uint64_t kMaxTableBytes = std::uint64_t{1} << 28;

  // True when a table of `channels` channels may be made.
  static bool table_fits(std::uint64_t channels) {
    return channels > 0 && channels * kEntries * sizeof(out_value) <= kMaxTableBytes;
  }

  std::uint32_t entries() const { return kEntries; }
  std::size_t table_size() const { return std::size_t{this->channels_} * kEntries; }
  const out_value* table() const { return table_.get(); }

  bool valid() const override { return table_ != nullptr; }

  // A table in general has no inverse.
  ColorTransformerInverse inverse() const override { return {nullptr, 3}; }

  void transform_samples(RstSampleReader<In>& in, RstSampleWriter<Out>& out,
                         unsigned pixels) const override {
    const out_value* table = table_.get();
    const std::uint32_t m = this->channels_;
    for (unsigned p = 0; p < pixels; ++p) {
      for (std::uint32_t c = 0; c < m; ++c) out.put(table[std::size_t{c} * kEntries + in.get()]);
    }
  }

 protected:
  // Makes a zero-filled table of `channels` channels; none (valid() false)
  // when it is too large or memory runs out.
  explicit CtUpperBoundLUT(std::uint32_t channels) : CtColorTransformer1To1xM<In, Out>(channels) {
    if (table_fits(channels)) table_.reset(new (std::nothrow) out_value[table_size()]());
  }
  CtUpperBoundLUT(const CtUpperBoundLUT& other) : CtColorTransformer1To1xM<In, Out>(other) {
    if (other.table_) {
      table_.reset(new (std::nothrow) out_value[table_size()]);
      if (table_) std::copy_n(other.table_.get(), table_size(), table_.get());
    }
  }
  CtUpperBoundLUT& operator=(const CtUpperBoundLUT&) = delete;

  out_value* mutable_table() { return table_.get(); }

  // A copy of the most-derived transformer, or null when it or its table
  // cannot be had.
  template <class Derived>
  static std::unique_ptr<ColorTransformer> copy_of(const Derived& t) {
    std::unique_ptr<Derived> copy(new (std::nothrow) Derived(t));
    if (!copy || !copy->valid()) return nullptr;
    return copy;
  }

 private:
  std::unique_ptr<out_value[]> table_;
};

// A table given by a caller: `table` holds channels x E entries of Out,
// channel-major; exactly that many are copied. Without a table every entry is 0.
template <typename In, typename Out>
class CtLUT : public CtUpperBoundLUT<In, Out> {
 public:
  using out_value = typename CtUpperBoundLUT<In, Out>::out_value;

  CtLUT(std::uint32_t channels, const out_value* table) : CtUpperBoundLUT<In, Out>(channels) {
    if (table && this->mutable_table())
      std::copy_n(table, this->table_size(), this->mutable_table());
  }

  std::unique_ptr<ColorTransformer> clone() const override { return this->copy_of(*this); }

 protected:
  explicit CtLUT(std::uint32_t channels) : CtUpperBoundLUT<In, Out>(channels) {}
};
