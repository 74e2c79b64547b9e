/*
 * Checks the ROP3 row functions and operand predicates against expected results. One test runs all
 * 256 codes over random rows from a fixed seed and compares each bit with the truth table; the
 * other compares ten codes with a hand-written list of the operands they use.
 */
#include "platform/gdi/eng_rop.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using platform::gdi::rop3_row;

// The result bit of a code for one bit each of pattern, source and target.
int truth(unsigned rop3, int p, int s, int d) { return (rop3 >> (p << 2 | s << 1 | d)) & 1; }

TEST(Rop3, EveryCodeMatchesItsTruthTableBitByBit) {
  std::mt19937 rng(7);
  // 37 bytes: the 8-byte words and the byte tail both run.
  constexpr std::size_t kBytes = 37;
  std::vector<BYTE> p(kBytes), s(kBytes), d(kBytes);
  for (auto* v : {&p, &s, &d})
    for (BYTE& b : *v) b = BYTE(rng());
  for (unsigned rop3 = 0; rop3 < 256; ++rop3) {
    SCOPED_TRACE(rop3);
    // A fresh copy for each code: the row function overwrites its destination, while the expected
    // bits need the untouched d.
    std::vector<BYTE> out = d;
    rop3_row(BYTE(rop3))(out.data(), s.data(), p.data(), kBytes);
    for (std::size_t i = 0; i < kBytes; ++i) {
      for (int bit = 0; bit < 8; ++bit) {
        int want = truth(rop3, (p[i] >> bit) & 1, (s[i] >> bit) & 1, (d[i] >> bit) & 1);
        ASSERT_EQ((out[i] >> bit) & 1, want) << "byte " << i << " bit " << bit;
      }
    }
  }
}

TEST(Rop3, UsesOperandsAsTheirTablesSay) {
  // For 0x5A (P xor D) the nibbles 5 and A differ, so the pattern counts; shifted by 2 and masked
  // with 0x33 it stays 0x12, so the source does not.
  struct Case {
    BYTE rop3;
    bool p, s, d;
  } cases[] = {{0x00, false, false, false}, {0xFF, false, false, false}, {0xCC, false, true, false},
               {0xF0, true, false, false},  {0xAA, false, false, true},  {0x66, false, true, true},
               {0xB8, true, true, true},    {0x5A, true, false, true},   {0xE2, true, true, true},
               {0x96, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.rop3));
    EXPECT_EQ(platform::gdi::rop3_uses_pattern(c.rop3), c.p);
    EXPECT_EQ(platform::gdi::rop3_uses_source(c.rop3), c.s);
    EXPECT_EQ(platform::gdi::rop3_uses_dest(c.rop3), c.d);
  }
}

}  // namespace
