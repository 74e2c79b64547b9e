// The three process-wide CCITT decode tables, built once on first use from
// the code tables of RstCCITTBWTables: white runs (12-bit look-up), black
// runs (13-bit) and the two-dimensional modes (7-bit), so that every CCITT
// code is resolved by one look-up.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/codec/RstDecodeHuffmanTable.h"

// Two terminating run codes read with one look-up: slot i of the next
// kBits bits holds the first run (bits 0..5), the second run (bits 6..11)
// and the length of both codes together (bits 12..15) when the bits start
// with two terminating codes (runs 0..63) of the two colours that end within
// them, else 0. Short runs, the common case in dithered pages, then cost one
// look-up per pair.
struct RstCCITTRunPairTable {
  static constexpr unsigned kBits = 12;
  std::vector<uint16_t> slots;

  // `first` codes, then `second` codes (first-level tables, see
  // RstDecodeHuffmanLUT::first).
  RstCCITTRunPairTable(const RstDecodeHuffmanLUT& first, const RstDecodeHuffmanLUT& second);
};

class RstDecodeCCITTBWTables {
 public:
  // The value of look-up slots where no code starts.
  static constexpr int kFill = -9999;

  // Look-up widths of the three tables (the longest code of each), and of
  // their first levels; the line decoders are compiled for these.
  static constexpr unsigned kModeBits = 7;
  static constexpr unsigned kWhiteBits = 12;
  static constexpr unsigned kBlackBits = 13;
  static constexpr unsigned kModeFirstBits = kModeBits;
  static constexpr unsigned kRunFirstBits = RstDecodeHuffmanLUT::kFirstBits;

  // Each table is built by the first call, safely when several threads make
  // it together, and lives until the process exits. The fill value counts
  // only on the first call. A failed build throws std::bad_alloc and the next
  // call tries again.
  static const RstDecodeHuffmanTable& mode_huffman_table(int fill = kFill);
  static const RstDecodeHuffmanTable& black_huffman_table(int fill = kFill);
  static const RstDecodeHuffmanTable& white_huffman_table(int fill = kFill);

  // A white run then a black run, and a black run then a white run.
  static const RstCCITTRunPairTable& white_black_pairs();
  static const RstCCITTRunPairTable& black_white_pairs();
};
