// The three process-wide CCITT decode tables, built once on first use from
// the code tables of RstCCITTBWTables: white runs (12-bit look-up), black
// runs (13-bit) and the two-dimensional modes (7-bit), so that every CCITT
// code is resolved by one look-up.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/codec/RstDecodeHuffmanTable.h"

// Two terminating run codes read with one look-up: slot i of the next
// kBits bits holds the length of both codes together, the first run and the
// second run (see length(), first() and second()) when the bits start with
// two terminating codes (runs 0..63) of the two colours that end within
// them, else 0. Short runs, the common case in dithered pages, then cost one
// look-up per pair. The length stands in the low bits, so that a slot shifts
// the bit accumulator as it is: the next look-up waits for the load alone. A
// white-black pair never has a black run of 0 (that code is too long), which
// the one-dimensional decoder relies on.
struct RstCCITTRunPairTable {
  static constexpr unsigned kBits = 12;
  static constexpr unsigned length(uint32_t slot) { return slot & 63; }
  static constexpr uint32_t first(uint32_t slot) { return (slot >> 8) & 63; }
  static constexpr uint32_t second(uint32_t slot) { return slot >> 16; }
  static constexpr uint32_t slot(uint32_t first, uint32_t second, uint32_t length) {
    return length | first << 8 | second << 16;
  }

  std::vector<uint32_t> slots;

  // `first` codes, then `second` codes (first-level tables, see
  // RstDecodeHuffmanLUT::first).
  RstCCITTRunPairTable(const RstDecodeHuffmanLUT& first, const RstDecodeHuffmanLUT& second);
};

// The white-black pair table (RstCCITTRunPairTable) for a decoder that
// reads pair after pair: each slot also tells where the look-up after it
// starts, so that finding it waits on the slot's load and one bit-field
// extract. A slot holds, in bits 0..7, the position of the twelve bits after
// the pair's codes counted from the bottom of a 64-bit accumulator that holds
// the pair at its top (52 - length), and in bits 8..15 the width of the
// look-up (12), as the BMI1 bit-field extract takes them; the white run in
// bits 16..21, the black run in bits 22..27 and the length of both codes in
// bits 28..31. A slot is 0 where the pair table's is and where the white run
// is 0 (such a pair joins the black run before it, which a decoder of pair
// after pair is spared).
struct RstCCITTChainedPairTable {
  static constexpr unsigned kBits = RstCCITTRunPairTable::kBits;
  static constexpr uint32_t kSize = uint32_t{1} << kBits;
  static constexpr unsigned start(uint32_t slot) { return slot & 63; }
  static constexpr uint32_t first(uint32_t slot) { return (slot >> 16) & 63; }
  static constexpr uint32_t second(uint32_t slot) { return (slot >> 22) & 63; }
  static constexpr unsigned length(uint32_t slot) { return slot >> 28; }

  std::vector<uint32_t> slots;

  explicit RstCCITTChainedPairTable(const RstCCITTRunPairTable& pairs);
};

// One run of a colour with one look-up of the next kBits bits of the run
// table's width (RstDecodeCCITTBWTables::kWhiteBits, kBlackBits): a make-up
// code and the terminating code after it together when both end within the
// bits, so that a long run costs one look-up as a short one does. A slot
// holds the length of its codes in bits 0..5 (it shifts the accumulator as
// it is), the run in bits 8..19 and, in bit 6, whether it is a make-up code
// alone whose terminating code lies beyond the bits (read it with a second
// look-up); 0 when the bits start with no such code (EOL, codes longer than
// the bits, no code).
struct RstCCITTRunTable {
  static constexpr uint32_t kMakeUpOnly = 1u << 6;
  static constexpr unsigned length(uint32_t slot) { return slot & 63; }
  static constexpr uint32_t run(uint32_t slot) { return slot >> 8; }

  unsigned bits;
  std::vector<uint32_t> slots;

  // From the full look-up table of a colour's run codes.
  explicit RstCCITTRunTable(const RstDecodeHuffmanLUT& lut);
};

// The next step of a two-dimensional line with one look-up of the next
// kBits bits, for a line decoder standing at a0 with one colour. A slot is
// 0 when the bits start with nothing below (the codes are then read one by
// one), else bits 0..5 tell the kind and bits 12..15 hold a length:
// - 0..60: a horizontal code with both its runs, terminating codes of the
//   colour at a0 and then of the other, ending within the bits: the first run
//   in bits 0..5, the second in bits 6..11, the length of all three codes in
//   bits 12..15. (A first run of 61 to 63 never fits: those codes are too
//   long.)
// - kPasses: a pass code (length 4 in bits 12..15); the line decoder counts
//   how many follow it, as pages with long stretches of pass codes have.
// - kOneMode: one vertical code, its mode number + 3 in bits 6..9, its
//   length in bits 12..15.
// - kTwoVerticals: two vertical codes, their mode numbers + 3 in bits 6..8
//   and 9..11, the length of both in bits 12..15 (vertical_length() gives
//   the first's, for a line that ends after it).
// Dithered pages are mostly such steps: pairs of short vertical codes, and
// horizontal codes of two short runs, each then one look-up.
struct RstCCITTModeStepTable {
  static constexpr unsigned kBits = 12;
  static constexpr uint32_t kPasses = 61;
  static constexpr uint32_t kOneMode = 62;
  static constexpr uint32_t kTwoVerticals = 63;
  // Lengths of the vertical codes VL3..VR3 by mode number + 3, four bits each.
  static constexpr uint32_t kVerticalLengths = 0x7631367;
  static constexpr unsigned vertical_length(uint32_t i) {
    return (kVerticalLengths >> (i * 4)) & 15;
  }

  std::vector<uint16_t> slots;

  // `modes`: the mode table's look-up (one level); `first`, `second`: the
  // run tables of the colour at a0 and of the other (first levels used).
  RstCCITTModeStepTable(const RstDecodeHuffmanLUT& modes, const RstDecodeHuffmanLUT& first,
                        const RstDecodeHuffmanLUT& second);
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

  // A white run then a black run, and a black run then a white run. These
  // and the run tables are defined here, so that a line decoder that asks
  // for them per code pays only the built-once test, not a call.
  static const RstCCITTRunPairTable& white_black_pairs() {
    static const RstCCITTRunPairTable table(white_huffman_table().lut(),
                                            black_huffman_table().lut());
    return table;
  }
  static const RstCCITTRunPairTable& black_white_pairs() {
    static const RstCCITTRunPairTable table(black_huffman_table().lut(),
                                            white_huffman_table().lut());
    return table;
  }

  // The white-black pairs for reading pair after pair.
  static const RstCCITTChainedPairTable& white_black_chained() {
    static const RstCCITTChainedPairTable table(white_black_pairs());
    return table;
  }

  // White and black runs, make-up and terminating codes together.
  static const RstCCITTRunTable& white_runs() {
    static const RstCCITTRunTable table(white_huffman_table().lut());
    return table;
  }
  static const RstCCITTRunTable& black_runs() {
    static const RstCCITTRunTable table(black_huffman_table().lut());
    return table;
  }

  // Two-dimensional steps from white and from black.
  static const RstCCITTModeStepTable& white_steps();
  static const RstCCITTModeStepTable& black_steps();
};
