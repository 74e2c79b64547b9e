// The nearest entry of an 8-bit three-channel colour map for every cell of a
// coarse grid of colours: each channel is cut into 2^b cells of 2^(8-b)
// codes, and the cell (i, j, k) holds the index of the entry nearest to the
// cell's centre (squared distance in codes; of equal distances the lowest
// index). Reducing a pixel then costs three shifts and one table read.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/CountedPointer.h"
#include "raster/core/RstColormap.h"

class RstColormapIndexTable {
 public:
  // Largest map whose indices fit the table's bytes.
  static constexpr std::uint32_t kMaxEntries = 256;

  // Fills the table for `map` with b index bits per channel. A b outside 2
  // to 7 (b = 8 would put the cell centre between two codes), a map that is
  // missing, not 8 bits and 3 channels, or of more than kMaxEntries
  // entries: -2 "RstColormapIndexTable::RstColormapIndexTable()", and the
  // table is not valid. No memory for the table: -1, the same text.
  RstColormapIndexTable(CountedPointer<RstColormap> map, int b);
  // Copies the table and shares the map.
  RstColormapIndexTable(const RstColormapIndexTable& other);
  RstColormapIndexTable& operator=(const RstColormapIndexTable&) = delete;

  // The table is filled (and the map fits).
  bool valid() const { return filled_; }
  int bits() const { return b_; }
  const CountedPointer<RstColormap>& colormap() const { return map_; }
  // Bytes of the table: (2^b)^3.
  std::uint32_t cells() const { return std::uint32_t{1} << (3 * b_); }

  // The index for a pixel; the table must be valid.
  std::uint8_t index(std::uint8_t c0, std::uint8_t c1, std::uint8_t c2) const {
    return table_[((c0 >> shift_) << shift0_) | ((c1 >> shift_) << shift1_) | (c2 >> shift_)];
  }
  const std::uint8_t* table() const { return table_.get(); }

 private:
  // Fills the table from the map; false after a report.
  bool create_by_cmap();

  int b_;
  int shift_ = 0;   // 8 - b
  int shift0_ = 0;  // 2b: channel 0
  int shift1_ = 0;  // b: channel 1
  CountedPointer<RstColormap> map_;
  std::unique_ptr<std::uint8_t[]> table_;
  bool filled_ = false;
};
