#include "raster/codec/RstDecodeCCITTBWTables.h"

#include "raster/codec/RstCCITTBWTables.h"
#include "raster/codec/RstCCITTCodes.h"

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
    slots[i] = slot(static_cast<uint32_t>(a.value), static_cast<uint32_t>(b.value), length);
  }
}

RstCCITTChainedPairTable::RstCCITTChainedPairTable(const RstCCITTRunPairTable& pairs)
    : slots(kSize, 0) {
  static_assert(RstCCITTRunPairTable::kBits < 16, "a pair's length fits four bits");
  for (uint32_t i = 0; i < kSize; ++i) {
    const uint32_t p = pairs.slots[i];
    const uint32_t first = RstCCITTRunPairTable::first(p);
    if (p == 0 || first == 0) continue;
    const uint32_t length = RstCCITTRunPairTable::length(p);
    slots[i] = (64 - kBits - length) | kBits << 8 | first << 16 |
               RstCCITTRunPairTable::second(p) << 22 | length << 28;
  }
}

RstCCITTRunTable::RstCCITTRunTable(const RstDecodeHuffmanLUT& lut)
    : bits(lut.lut_bits()), slots(size_t{1} << bits, 0) {
  const std::vector<RstDecodeHuffmanEntry>& full = lut.entries();
  for (uint32_t i = 0; i < slots.size(); ++i) {
    const RstDecodeHuffmanEntry a = full[i];
    if (a.length == 0 || a.length > bits || a.value < 0) continue;  // EOL, fill, long codes
    const uint32_t run_a = static_cast<uint32_t>(a.value);
    if (run_a <= 63) {
      slots[i] = run_a << 8 | a.length;
      continue;
    }
    // A make-up code: the terminating code after it counts when it ends
    // within the bits; the full table spreads every code over the slots
    // that start with it, so the zeros shifted in below do not matter then.
    const RstDecodeHuffmanEntry b = full[(i << a.length) & (slots.size() - 1)];
    if (b.length != 0 && a.length + b.length <= bits && b.value >= 0 && b.value <= 63) {
      slots[i] = (run_a + static_cast<uint32_t>(b.value)) << 8 | (a.length + b.length);
    } else {
      slots[i] = run_a << 8 | kMakeUpOnly | a.length;
    }
  }
}

namespace {

// The entry of a short terminating run code at the top of `window` in the
// first level of `lut`, or nullptr.
const RstDecodeHuffmanEntry* short_run(const RstDecodeHuffmanLUT& lut, uint32_t window) {
  const unsigned f = lut.first_bits();
  const RstDecodeHuffmanEntry& e = lut.first()[window >> (32 - f)];
  if (e.length == 0 || e.length > f || e.value < 0 || e.value > 63) return nullptr;
  return &e;
}

bool is_vertical(int32_t value) { return value >= -3 && value <= 3; }

}  // namespace

RstCCITTModeStepTable::RstCCITTModeStepTable(const RstDecodeHuffmanLUT& modes,
                                             const RstDecodeHuffmanLUT& first,
                                             const RstDecodeHuffmanLUT& second)
    : slots(size_t{1} << kBits, 0) {
  const unsigned fm = modes.first_bits();
  for (uint32_t i = 0; i < slots.size(); ++i) {
    // The window's bits at the top of 32, zeros below; as in the pair table,
    // only codes that end inside the window are taken.
    const uint32_t window = i << (32 - kBits);
    const RstDecodeHuffmanEntry a = modes.first()[window >> (32 - fm)];
    if (a.length == 0 || a.length > fm) continue;
    if (a.value == rst_ccitt::kModeHorizontal) {
      const RstDecodeHuffmanEntry* r1 = short_run(first, window << a.length);
      if (r1 == nullptr) continue;
      const RstDecodeHuffmanEntry* r2 = short_run(second, window << (a.length + r1->length));
      if (r2 == nullptr) continue;
      const unsigned length = a.length + r1->length + r2->length;
      if (length > kBits || r1->value >= static_cast<int>(kPasses)) continue;
      slots[i] = static_cast<uint16_t>(r1->value | r2->value << 6 | length << 12);
      continue;
    }
    if (a.value == rst_ccitt::kModePass) {
      slots[i] = static_cast<uint16_t>(kPasses | uint32_t{a.length} << 12);
      continue;
    }
    if (!is_vertical(a.value)) continue;
    const uint32_t m1 = static_cast<uint32_t>(a.value + 3);
    uint32_t slot = kOneMode | m1 << 6 | uint32_t{a.length} << 12;
    if (a.length < kBits) {
      const RstDecodeHuffmanEntry b = modes.first()[(window << a.length) >> (32 - fm)];
      if (b.length != 0 && b.length <= fm && is_vertical(b.value) && a.length + b.length <= kBits) {
        const uint32_t m2 = static_cast<uint32_t>(b.value + 3);
        if (vertical_length(m1) != a.length || vertical_length(m2) != b.length) continue;
        slot = kTwoVerticals | m1 << 6 | m2 << 9 | (uint32_t{a.length} + b.length) << 12;
      }
    }
    slots[i] = static_cast<uint16_t>(slot);
  }
}

const RstCCITTModeStepTable& RstDecodeCCITTBWTables::white_steps() {
  static const RstCCITTModeStepTable table(mode_huffman_table().lut(), white_huffman_table().lut(),
                                           black_huffman_table().lut());
  return table;
}

const RstCCITTModeStepTable& RstDecodeCCITTBWTables::black_steps() {
  static const RstCCITTModeStepTable table(mode_huffman_table().lut(), black_huffman_table().lut(),
                                           white_huffman_table().lut());
  return table;
}
