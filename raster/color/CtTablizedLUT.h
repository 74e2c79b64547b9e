// A table computed once from a per-sample formula transformer (gamma,
// lightness, L*), so that the formula runs E times per channel instead of once
// per sample. The source transformer is kept for inverse and clone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "raster/color/CtLUT.h"

template <typename In, typename Out>
class CtTablizedLUT : public CtLUT<In, Out> {
 public:
  using in_value = typename CtUpperBoundLUT<In, Out>::in_value;
  static constexpr std::uint32_t kEntries = CtUpperBoundLUT<In, Out>::kEntries;

  // True when `source` applies to samples of In and gives samples of Out,
  // one to one per channel: the only transformers a table can stand for.
  static bool fits(const ColorTransformer& source) {
    return source.valid() && source.in_bits_per_sample() == SampleTraits<In>::kBits &&
           source.in_sample_format() == SampleTraits<In>::kFormat &&
           source.bits_per_sample() == SampleTraits<Out>::kBits &&
           source.sample_format() == SampleTraits<Out>::kFormat &&
           source.in_channels() == source.channels() &&
           CtUpperBoundLUT<In, Out>::table_fits(static_cast<std::uint64_t>(source.in_channels()));
  }

  // The table of `source` (its in_channels channels), or null when the source
  // does not fit or memory runs out. Takes ownership of the source.
  static std::unique_ptr<CtTablizedLUT> make(std::unique_ptr<ColorTransformer> source) {
    if (!source || !fits(*source)) return nullptr;
    std::unique_ptr<CtTablizedLUT> t(new (std::nothrow) CtTablizedLUT(std::move(source)));
    if (!t || !t->tabulate()) return nullptr;
    return t;
  }
  // The same from a clone of `source`.
  static std::unique_ptr<CtTablizedLUT> make(const ColorTransformer& source) {
    return fits(source) ? make(source.clone()) : nullptr;
  }

  const ColorTransformer& source() const { return *source_; }

  bool valid() const override { return source_ && CtLUT<In, Out>::valid(); }

  // The table of the source's inverse, of the swapped sample types: the
  // inverse of an 8-to-16-bit gamma table is a 16-to-8-bit table of 65536
  // entries per channel. A source without an inverse gives its status.
  ColorTransformerInverse inverse() const override {
    ColorTransformerInverse back = source_->inverse();
    if (back.status != 0) return {nullptr, back.status};
    if (!back.transformer) return {nullptr, kNoMemory};
    std::unique_ptr<ColorTransformer> table =
        CtTablizedLUT<Out, In>::make(std::move(back.transformer));
    if (!table) return {nullptr, kNoMemory};
    return {std::move(table), 0};
  }

  std::unique_ptr<ColorTransformer> clone() const override {
    std::unique_ptr<ColorTransformer> source = source_->clone();
    if (!source) return nullptr;
    std::unique_ptr<CtTablizedLUT> copy(new (std::nothrow) CtTablizedLUT(*this, std::move(source)));
    if (!copy || !copy->valid()) return nullptr;
    return copy;
  }

  // Runs the source over every code of every channel: an input run of M
  // blocks, block c holding the codes 0 .. E-1, read as E pixels of M
  // channels, gives entry (c, v) = the source's output for code v at sample
  // c x E + v. False when the scratch run cannot be had.
  bool tabulate() {
    if (!this->mutable_table()) return false;
    const std::size_t size = this->table_size();
    std::unique_ptr<in_value[]> codes(new (std::nothrow) in_value[size]);
    if (!codes) return false;
    for (std::size_t i = 0; i < size; ++i) codes[i] = static_cast<in_value>(i % kEntries);
    source_->transform(codes.get(), this->mutable_table(), kEntries);
    return true;
  }

 private:
  // Status of an inverse that could not be made for want of memory.
  static constexpr int kNoMemory = -1;

  explicit CtTablizedLUT(std::unique_ptr<ColorTransformer> source)
      : CtLUT<In, Out>(static_cast<std::uint32_t>(source->in_channels())),
        source_(std::move(source)) {}
  CtTablizedLUT(const CtTablizedLUT& other, std::unique_ptr<ColorTransformer> source)
      : CtLUT<In, Out>(other), source_(std::move(source)) {}

  std::unique_ptr<ColorTransformer> source_;
};
