/*
 * Builds the tables that resolve a prefix code with a look-up of the next bits. Each code is put
 * at the first slot that starts with its bits, spread over the other slots with that prefix, and
 * condensed into a smaller first level. For tables with per-length counts, the range of codes of
 * each length is derived as well. RstDecodeHuffmanTable keeps both beside its copy of the code
 * table.
 */
#include "raster/codec/RstDecodeHuffmanTable.h"

RstDecodeHuffmanLUT::RstDecodeHuffmanLUT(unsigned n, const RstHuffmanTable& table, int fill)
    : lut_bits_(n),
      first_bits_(n < kFirstBits ? n : kFirstBits),
      entries_(size_t{1} << n, RstDecodeHuffmanEntry{0, static_cast<int16_t>(fill)}) {
  const int16_t fill16 = static_cast<int16_t>(fill);
  const size_t size = entries_.size();
  for (const RstHuffmanCode& c : table.codes()) {
    if (c.length == 0 || c.length > 32) continue;
    // Left-aligns a short code in n bits: with n = 7, the 4-bit code 1011 goes to slot 88. A
    // longer code is filed under its first n bits with its true length, so of several that share
    // them the last one stays.
    const uint64_t index =
        c.length <= n ? uint64_t{c.code} << (n - c.length) : c.code >> (c.length - n);
    if (index < size) {
      entries_[index] =
          RstDecodeHuffmanEntry{static_cast<uint16_t>(c.length), static_cast<int16_t>(c.value)};
    }
  }
  // Spread each short code over the slots that share its prefix.
  uint16_t length = 0;
  int16_t value = fill16;
  size_t base = 0;
  // Ascending order meets a code's own slot before the rest: from base 88, slots 89 to 95 match
  // under the mask and 96 does not. Empty slots are told by their value, so the fill must differ
  // from every code's value.
  for (size_t i = 0; i < size; ++i) {
    RstDecodeHuffmanEntry& e = entries_[i];
    if (e.value != fill16 && e.length < n) {
      length = e.length;
      value = e.value;
      base = i;
    } else if (e.value == fill16 && length != 0 && (i & (~size_t{0} << (n - length))) == base) {
      e = RstDecodeHuffmanEntry{length, value};
    }
  }
  // The first level: a slot answers directly only when all the full slots
  // that start with its bits hold one code that fits the first level.
  const unsigned rest = n - first_bits_;
  first_.assign(size_t{1} << first_bits_, RstDecodeHuffmanEntry{0, fill16});
  for (size_t i = 0; i < first_.size(); ++i) {
    const RstDecodeHuffmanEntry& head = entries_[i << rest];
    if (head.length == 0 || head.length > first_bits_) continue;
    bool shared = true;
    for (size_t j = 1; j < (size_t{1} << rest) && shared; ++j) {
      const RstDecodeHuffmanEntry& e = entries_[(i << rest) | j];
      shared = e.length == head.length && e.value == head.value;
    }
    if (shared) first_[i] = head;
  }
}

RstDecodeHuffmanLUT::~RstDecodeHuffmanLUT() = default;

RstHuffmanMinMaxCodeTable::RstHuffmanMinMaxCodeTable(const RstHuffmanTable& table) {
  const std::vector<uint8_t>& counts = table.bits();
  if (counts.empty() || table.values().empty()) return;
  ranges_.assign(counts.size(), Range{0, -1});
  // Canonical codes: the first code of a length follows the last one of the
  // length before, doubled.
  int64_t code = 0;
  // Counts {0, 2, 1} give the ranges {0, -1}, {0, 1} and {4, 4}: after codes 0 and 1 comes 2,
  // doubled to 4.
  for (size_t i = 0; i < counts.size(); ++i) {
    code <<= 1;
    if (counts[i] != 0) {
      ranges_[i] = Range{static_cast<int32_t>(code), static_cast<int32_t>(code + counts[i] - 1)};
      code += counts[i];
    }
    if (code > INT32_MAX / 2) break;
  }
}

RstDecodeHuffmanTable::RstDecodeHuffmanTable(const RstHuffmanTable& table, unsigned lut_bits,
                                             int fill)
    : RstHuffmanTable(table), min_max_(table) {
  // The one-bit table keeps lut_ non-null, since lut() dereferences it.
  if (!create_lut(lut_bits, fill)) lut_ = std::make_unique<RstDecodeHuffmanLUT>(1, table, fill);
}

RstDecodeHuffmanTable::~RstDecodeHuffmanTable() = default;

bool RstDecodeHuffmanTable::create_lut(unsigned n, int fill) {
  if (n < 1 || n > 16 || fill < INT16_MIN || fill > INT16_MAX) return false;
  for (const RstHuffmanCode& c : codes()) {
    if (c.value < INT16_MIN || c.value > INT16_MAX) return false;
  }
  // The old table is destroyed here, so references obtained from lut() before do not outlive this
  // call.
  lut_ = std::make_unique<RstDecodeHuffmanLUT>(n, *this, fill);
  return true;
}
