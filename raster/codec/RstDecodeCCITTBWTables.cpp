#include "raster/codec/RstDecodeCCITTBWTables.h"

#include "raster/codec/RstCCITTBWTables.h"

// Function-local statics are built exactly once (the compiler guards their
// first construction like std::call_once), and again after a failed build.
const RstDecodeHuffmanTable& RstDecodeCCITTBWTables::mode_huffman_table(int fill) {
  static const RstDecodeHuffmanTable table(RstCCITTBWTables::mr_mode_table(), 7, fill);
  return table;
}

const RstDecodeHuffmanTable& RstDecodeCCITTBWTables::black_huffman_table(int fill) {
  static const RstDecodeHuffmanTable table(RstCCITTBWTables::mh_black_table(), 13, fill);
  return table;
}

const RstDecodeHuffmanTable& RstDecodeCCITTBWTables::white_huffman_table(int fill) {
  static const RstDecodeHuffmanTable table(RstCCITTBWTables::mh_white_table(), 12, fill);
  return table;
}
