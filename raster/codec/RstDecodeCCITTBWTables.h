// The three process-wide CCITT decode tables, built once on first use from
// the code tables of RstCCITTBWTables: white runs (12-bit look-up), black
// runs (13-bit) and the two-dimensional modes (7-bit), so that every CCITT
// code is resolved by one look-up.
#pragma once

#include "raster/codec/RstDecodeHuffmanTable.h"

class RstDecodeCCITTBWTables {
 public:
  // The value of look-up slots where no code starts.
  static constexpr int kFill = -9999;

  // Each table is built by the first call, safely when several threads make
  // it together, and lives until the process exits. The fill value counts
  // only on the first call. A failed build throws std::bad_alloc and the next
  // call tries again.
  static const RstDecodeHuffmanTable& mode_huffman_table(int fill = kFill);
  static const RstDecodeHuffmanTable& black_huffman_table(int fill = kFill);
  static const RstDecodeHuffmanTable& white_huffman_table(int fill = kFill);
};
