// Decode tables for prefix codes: a code table turned into a direct look-up
// table indexed by the next n bits of the stream, with a per-length min/max
// table as the fallback for codes longer than n (canonical JPEG-style tables
// only; the CCITT codes all fit their look-up width).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/codec/RstHuffmanTable.h"

// One look-up slot: the code whose first bits equal the slot number, with its
// true length; length 0 means no code starts with these bits and the value is
// the fill value. Four bytes, so that the 13-bit table of the black runs
// takes 32 KB of cache rather than 64: values and the fill fit 16 bits.
struct RstDecodeHuffmanEntry {
  uint16_t length;
  int16_t value;
};

class RstDecodeHuffmanTable;

class RstDecodeHuffmanLUT {
 public:
  // 2^n slots for the codes of `table`; n must be 1..16.
  RstDecodeHuffmanLUT(unsigned n, const RstHuffmanTable& table, int fill);
  virtual ~RstDecodeHuffmanLUT();

  // The width of the first-level table: at most kFirstBits.
  static constexpr unsigned kFirstBits = 9;

  unsigned lut_bits() const { return lut_bits_; }
  const std::vector<RstDecodeHuffmanEntry>& entries() const { return entries_; }

  // A small table over the first first_bits() bits that answers the common
  // short codes from a few cache lines: slot i holds the entry that every
  // slot of entries() starting with the bits i shares when that entry's code
  // is at most first_bits() long, else length 0 (look in entries()). So a
  // slot of length 1..first_bits() gives the same answer as entries().
  unsigned first_bits() const { return first_bits_; }
  const std::vector<RstDecodeHuffmanEntry>& first() const { return first_; }

 private:
  unsigned lut_bits_;
  unsigned first_bits_;
  std::vector<RstDecodeHuffmanEntry> entries_;
  std::vector<RstDecodeHuffmanEntry> first_;
};

// For each code length (index 0 = length 1): the first and last code of that
// length, {0, -1} for a length without codes. Empty for tables built code by
// code, which carry no per-length counts.
class RstHuffmanMinMaxCodeTable {
 public:
  struct Range {
    int32_t min;
    int32_t max;
  };

  explicit RstHuffmanMinMaxCodeTable(const RstHuffmanTable& table);

  const std::vector<Range>& ranges() const { return ranges_; }

 private:
  std::vector<Range> ranges_;
};

class RstDecodeHuffmanTable : public RstHuffmanTable {
 public:
  // Copies `table` (sharing its code list) and builds the look-up table of
  // `lut_bits` bits. Throws std::bad_alloc when memory runs out.
  RstDecodeHuffmanTable(const RstHuffmanTable& table, unsigned lut_bits, int fill);
  ~RstDecodeHuffmanTable() override;

  // Replaces the look-up table by one of n bits. False, with the previous
  // table kept, when n is outside 1..16 or the fill or a value of the table
  // does not fit 16 bits.
  bool create_lut(unsigned n, int fill);

  const RstDecodeHuffmanLUT& lut() const { return *lut_; }
  const RstHuffmanMinMaxCodeTable& min_max() const { return min_max_; }

 private:
  std::unique_ptr<RstDecodeHuffmanLUT> lut_;
  RstHuffmanMinMaxCodeTable min_max_;
};
