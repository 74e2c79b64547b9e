// Replaces the indexes of a colour-mapped image by the values of their
// colour-map entries, so that later stages see plain samples. One member of
// RstApplyColormapNBit<In, Out> per pair of index width In and value width Out
// (1, 8 or 16 bits each). An input without colour map passes through.
//
// Indexes at or beyond the map's number of entries give zeros in every channel.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/color/ColormapValueTable.h"
#include "raster/core/RstProcess.h"

class RstApplyColormap : public RstProcess {
 public:
  // Null input: -2; an input without colour map is returned itself; a
  // colour-mapped input must be one integer sample of raw lines (else -3);
  // index or value widths other than 1, 8 and 16: -50.
  static RstRead* create(RstRead* input);

  void header(RstHeader& header) override;
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return out_bytes_; }

 protected:
  explicit RstApplyColormap(RstRead* input) : RstProcess(input) {}
  ~RstApplyColormap() override = default;
  // Allocates the input line.
  bool initiate() override;
  // Builds the value table for indexes of `index_bits` and the output size.
  bool initiate_table(int index_bits);
  // Reads the next input line; false at the end or on a short line.
  bool next_line() { return link()->read(input_line_.get()) == input_line_bytes_; }

  std::unique_ptr<std::uint8_t[]> input_line_;
  unsigned input_line_bytes_ = 0;
  std::uint32_t width_ = 0;
  std::uint32_t channels_ = 0;
  std::uint32_t map_bits_ = 0;
  unsigned out_bytes_ = 0;
  ColormapValueTable table_;
};

template <int In, int Out>
class RstApplyColormapNBit : public RstApplyColormap {
 public:
  // Null input: -2; an input without colour map is returned itself; accepts()
  // false: -3.
  static RstRead* create(RstRead* input);
  // A colour map, 1 integer sample of In bits in raw lines, map values of Out bits.
  static bool accepts(RstRead* input);

  unsigned read(void* line) override {
    if (!next_line()) return 0;
    table_.apply<In, Out>(input_line_.get(), static_cast<std::uint8_t*>(line), width_);
    return out_bytes_;
  }

 protected:
  explicit RstApplyColormapNBit(RstRead* input) : RstApplyColormap(input) {}
  ~RstApplyColormapNBit() override = default;
  bool initiate() override { return RstApplyColormap::initiate() && initiate_table(In); }
};
