/*
 * Turns each byte read from the wrapped storage around by looking it up in a 256-entry table built
 * at compile time, both for single bytes and for blocks.
 */
#include "raster/codec/BitReverseInput.h"

#include <array>

namespace {

constexpr std::array<uint8_t, 256> make_table() {
  std::array<uint8_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
      // Bit k moves to bit 7 - k: 0x06 sets 0x40 and 0x20, giving 0x60.
      if (i & (1u << bit)) r |= 0x80u >> bit;
    }
    table[i] = static_cast<uint8_t>(r);
  }
  return table;
}

constexpr std::array<uint8_t, 256> kReverse = make_table();

}  // namespace

uint8_t BitReverseInput::reverse(uint8_t value) { return kReverse[value]; }

int BitReverseInput::get() {
  const int c = base_->get();
  // A negative result is no byte, so it passes through unreversed.
  return c < 0 ? c : kReverse[static_cast<uint8_t>(c)];
}

int64_t BitReverseInput::read(void* buffer, int64_t n) {
  const int64_t got = base_->read(buffer, n);
  auto* bytes = static_cast<uint8_t*>(buffer);
  // Touches just the bytes delivered; a zero or negative count skips the loop and is returned as
  // it came.
  for (int64_t i = 0; i < got; ++i) bytes[i] = kReverse[bytes[i]];
  return got;
}
