#include "platform/gdi/eng_rop.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace platform::gdi {
namespace {

// The sum of the minterms of the code: each set bit of R contributes the
// product of P, S and D (or their complements) that selects it.
template <unsigned R>
inline std::uint64_t rop_word(std::uint64_t p, std::uint64_t s, std::uint64_t d) {
  std::uint64_t r = 0;
  if constexpr ((R & 0x01) != 0) r |= ~p & ~s & ~d;
  if constexpr ((R & 0x02) != 0) r |= ~p & ~s & d;
  if constexpr ((R & 0x04) != 0) r |= ~p & s & ~d;
  if constexpr ((R & 0x08) != 0) r |= ~p & s & d;
  if constexpr ((R & 0x10) != 0) r |= p & ~s & ~d;
  if constexpr ((R & 0x20) != 0) r |= p & ~s & d;
  if constexpr ((R & 0x40) != 0) r |= p & s & ~d;
  if constexpr ((R & 0x80) != 0) r |= p & s & d;
  return r;
}

template <unsigned R>
void rop_row(BYTE* dest, const BYTE* source, const BYTE* pattern, std::size_t bytes) {
  std::size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    std::uint64_t p, s, d;
    std::memcpy(&p, pattern + i, 8);
    std::memcpy(&s, source + i, 8);
    std::memcpy(&d, dest + i, 8);
    d = rop_word<R>(p, s, d);
    std::memcpy(dest + i, &d, 8);
  }
  for (; i < bytes; ++i) dest[i] = BYTE(rop_word<R>(pattern[i], source[i], dest[i]));
}

template <std::size_t... I>
constexpr std::array<RopRowFn, 256> make_table(std::index_sequence<I...>) {
  return {&rop_row<unsigned(I)>...};
}

constexpr std::array<RopRowFn, 256> kRopRows = make_table(std::make_index_sequence<256>());

}  // namespace

RopRowFn rop3_row(BYTE rop3) { return kRopRows[rop3]; }

}  // namespace platform::gdi
