#include "raster/codec/RstDecodeCCITTBWTables.h"

#include "raster/codec/RstCCITTBWTables.h"

// Function-local statics are built exactly once (the compiler guards their
// first construction like std::call_once), and again after a failed build.
const RstDecodeHuffmanTable& RstDecodeCCITTBWTables::mode_huffman_table(int fill) {
  static const RstDecodeHuffmanTable table(RstCCITTBWTables::mr_mode_table(), kModeBits, fill);
  return table;
}

const RstDecodeHuffmanTable& RstDecodeCCITTBWTables::black_huffman_table(int fill) {
  static const RstDecodeHuffmanTable table(RstCCITTBWTables::mh_black_table(), kBlackBits, fill);
  return table;
}

const RstDecodeHuffmanTable& RstDecodeCCITTBWTables::white_huffman_table(int fill) {
  static const RstDecodeHuffmanTable table(RstCCITTBWTables::mh_white_table(), kWhiteBits, fill);
  return table;
}

RstCCITTRunPairTable::RstCCITTRunPairTable(const RstDecodeHuffmanLUT& first,
                                           const RstDecodeHuffmanLUT& second)
    : slots(size_t{1} << kBits, 0) {
  const unsigned f1 = first.first_bits();
  const unsigned f2 = second.first_bits();
  for (uint32_t i = 0; i < slots.size(); ++i) {
    // The window's bits at the top of 32, zeros below.
    const uint32_t window = i << (32 - kBits);
    const RstDecodeHuffmanEntry a = first.first()[window >> (32 - f1)];
    if (a.length == 0 || a.length > f1 || a.value < 0 || a.value > 63) continue;
    // A first-level slot of a short code covers every continuation of its
    // bits, so the zeros below the window do not matter when the code ends
    // inside it.
    const uint32_t rest = window << a.length;
    const RstDecodeHuffmanEntry b = second.first()[rest >> (32 - f2)];
    if (b.length == 0 || b.length > f2 || b.value < 0 || b.value > 63) continue;
    const unsigned length = a.length + b.length;
    if (length > kBits) continue;
    slots[i] = static_cast<uint16_t>(a.value | b.value << 6 | length << 12);
  }
}

const RstCCITTRunPairTable& RstDecodeCCITTBWTables::white_black_pairs() {
  static const RstCCITTRunPairTable table(white_huffman_table().lut(), black_huffman_table().lut());
  return table;
}

const RstCCITTRunPairTable& RstDecodeCCITTBWTables::black_white_pairs() {
  static const RstCCITTRunPairTable table(black_huffman_table().lut(), white_huffman_table().lut());
  return table;
}
