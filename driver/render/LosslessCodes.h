// Code tables of the lossless band-image format (the stream that
// LosslessCoder writes): command codes for both code-table modes, run-length
// codes and literal byte-difference codes. Every code is written most
// significant bit first; `bits` is its length.
//
// Command codes (mode 0 / mode 1):
//   0 literal pixel           10    / 0
//   1 run, index 1 + h        0     / 10
//   2 run, index 2 + h        110   / 110
//   3 run, index 3 + h        11100 / 11100
//   4 run, index 4 + h        11101 / 11101
//   5 run, index 5 + h        11110 / 11110
//   6 control                 11111 / 11111, then 0 (switch mode) or 111 (end)
//
// Run lengths 1 to 17057: a prefix, then (length - base) in `extra` bits:
//   1 00, 2 010, 3 011, 4-5 100+1, 6-9 101+2, 10-25 110+4, 26-33 111000+3,
//   34-41 111001+3, 42-49 111010+3, 50-65 111011+4, 66-97 111100+5,
//   98-161 111101+6, 162-673 111110+9, 674-17057 111111+14.
//
// Byte differences -128..128 (s = 1 for negative, then magnitude - base):
//   0 000, +1 001, -1 010, 2-3 011 s+1, 4-7 100 s+2, 8-15 101 s+3,
//   16-47 110 s+5, 48-79 1110 s+5, 80-128 1111 s+6.
#pragma once

#include <array>
#include <cstdint>

namespace lossless_codes {

struct Code {
  std::uint32_t code;
  std::uint8_t bits;
};

// The longest run one length code carries.
inline constexpr int kMaxRun = 17057;

inline constexpr int kCommandLiteral = 0;
inline constexpr int kCommandControl = 6;
// Control follow-ups: the mode switch and the end of the image.
inline constexpr Code kSwitchMode = {0b0, 1};
inline constexpr Code kEndOfImage = {0b111, 3};

// Commands 0 to 6 in code-table mode 0 and mode 1.
inline constexpr Code kCommands[2][7] = {
    {{0b10, 2}, {0b0, 1}, {0b110, 3}, {0b11100, 5}, {0b11101, 5}, {0b11110, 5}, {0b11111, 5}},
    {{0b0, 1}, {0b10, 2}, {0b110, 3}, {0b11100, 5}, {0b11101, 5}, {0b11110, 5}, {0b11111, 5}},
};

// One class of run lengths: base, prefix and the count of extra bits.
struct LengthClass {
  int base;
  Code prefix;
  std::uint8_t extra;
};

inline constexpr LengthClass kLengthClasses[] = {
    {1, {0b00, 2}, 0},       {2, {0b010, 3}, 0},       {3, {0b011, 3}, 0},
    {4, {0b100, 3}, 1},      {6, {0b101, 3}, 2},       {10, {0b110, 3}, 4},
    {26, {0b111000, 6}, 3},  {34, {0b111001, 6}, 3},   {42, {0b111010, 6}, 3},
    {50, {0b111011, 6}, 4},  {66, {0b111100, 6}, 5},   {98, {0b111101, 6}, 6},
    {162, {0b111110, 6}, 9}, {674, {0b111111, 6}, 14},
};

// The whole code (prefix and extra bits) of every run length below the last
// class; lengths of the last class are coded from kLengthClasses directly.
inline constexpr int kShortRunLimit = 674;

constexpr Code LengthCodeOf(int length) {
  const LengthClass* c = &kLengthClasses[0];
  for (const LengthClass& k : kLengthClasses)
    if (length >= k.base) c = &k;
  return Code{(c->prefix.code << c->extra) | static_cast<std::uint32_t>(length - c->base),
              static_cast<std::uint8_t>(c->prefix.bits + c->extra)};
}

inline constexpr std::array<Code, kShortRunLimit> kShortRuns = [] {
  std::array<Code, kShortRunLimit> table{};
  for (int n = 1; n < kShortRunLimit; ++n) table[n] = LengthCodeOf(n);
  return table;
}();

inline constexpr LengthClass kLongRuns = kLengthClasses[13];

// One class of difference magnitudes: base, prefix and the count of extra
// bits that follow the sign bit. Magnitudes 0 and 1 have codes of their own.
struct DifferenceClass {
  int base;
  Code prefix;
  std::uint8_t extra;
};

inline constexpr DifferenceClass kDifferenceClasses[] = {
    {2, {0b011, 3}, 1},  {4, {0b100, 3}, 2},   {8, {0b101, 3}, 3},
    {16, {0b110, 3}, 5}, {48, {0b1110, 4}, 5}, {80, {0b1111, 4}, 6},
};

constexpr Code DifferenceCodeOf(int d) {
  if (d == 0) return {0b000, 3};
  if (d == 1) return {0b001, 3};
  if (d == -1) return {0b010, 3};
  const int magnitude = d < 0 ? -d : d;
  const DifferenceClass* c = &kDifferenceClasses[0];
  for (const DifferenceClass& k : kDifferenceClasses)
    if (magnitude >= k.base) c = &k;
  const std::uint32_t sign = d < 0 ? 1u : 0u;
  return Code{(((c->prefix.code << 1) | sign) << c->extra) |
                  static_cast<std::uint32_t>(magnitude - c->base),
              static_cast<std::uint8_t>(c->prefix.bits + 1 + c->extra)};
}

// The code of every signed byte difference (byte - left byte, -255..255),
// indexed by difference + 255: a magnitude above 128 is coded as
// 256 - magnitude with the sign flipped.
inline constexpr int kDifferenceOffset = 255;
inline constexpr std::array<Code, 511> kDifferences = [] {
  std::array<Code, 511> table{};
  for (int d = -255; d <= 255; ++d)
    table[d + kDifferenceOffset] = DifferenceCodeOf(d > 128 ? d - 256 : d < -128 ? d + 256 : d);
  return table;
}();

static_assert(kDifferences[200 + kDifferenceOffset].code == 0b1110'1'01000 &&
                  kDifferences[200 + kDifferenceOffset].bits == 10,
              "+200 is coded as -56");
static_assert(LengthCodeOf(17057).code == ((0b111111u << 14) | 16383u));

}  // namespace lossless_codes
