/*
 * Checks the format helpers without any data file. Version texts go through parsing, packing and
 * the range check in turn, the byte scrambling is run over its whole input range, and the
 * directory and header field tables are compared with fixed positions.
 */
#include "driver/settings/ddd/DddFormat.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(DddFormat, VersionTextsAreParsedAndRanged) {
  struct Case {
    const char* text;
    bool parses;
    std::uint32_t packed;
    bool accepted;
  };
  // Parsing and acceptance are separate outcomes: 1.2.256 parses, but packs to 0x01020100, just
  // above the highest accepted 0x010200FF, while 65536 exceeds the third number's limit and fails
  // to parse.
  const Case cases[] = {
      {"Version:1.2.0", true, 0x01020000, true},
      {"Version:1.2.255", true, 0x010200FF, true},
      {"Version:1.2.7 beta", true, 0x01020007, true},
      {":1-2_3", true, 0x01020003, true},
      {"Version:1.3.0", true, 0x01030000, false},
      {"Version:1.1.9", true, 0x01010009, false},
      {"Version:1.2.256", true, 0x01020100, false},
      {"Version:1.2.65535", true, 0x0102FFFF, false},
      {"Version:1.2.65536", false, 0, false},
      {"Version:256.2.0", false, 0, false},
      {"Version:1.2", false, 0, false},     // two numbers only
      {"Version 1.2.3", false, 0, false},   // no ':'
      {"Version:1..2.3", false, 0, false},  // two separators
      {"Version: 1.2.3", false, 0, false},  // the numbers start right after ':'
      {"", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint16_t major = 0, minor = 0, patch = 0;
    ASSERT_EQ(DddParseVersion(c.text, std::strlen(c.text), &major, &minor, &patch), c.parses);
    // A failed parse sets no numbers, so there is nothing to pack.
    if (!c.parses) continue;
    const std::uint32_t packed = DddPackVersion(major, minor, patch);
    EXPECT_EQ(packed, c.packed);
    EXPECT_EQ(DddVersionAccepted(packed), c.accepted);
  }
}

TEST(DddFormat, VersionTextStopsAtItsField) {
  // A field without a terminator: only the given bytes count.
  const char text[] = "Version:1.2.345";
  std::uint16_t major = 0, minor = 0, patch = 0;
  // 13 bytes end just after the '3' of "345", so the third number is 3.
  ASSERT_TRUE(DddParseVersion(text, 13, &major, &minor, &patch));
  EXPECT_EQ(patch, 3);
}

TEST(DddFormat, ScramblingIsAByteBijectionThatNeverGivesZeroForZero) {
  bool seen[256] = {};
  for (int b = 0; b < 256; ++b) {
    const std::uint8_t s = DddScrambleByte(static_cast<std::uint8_t>(b));
    // 256 inputs without a repeated result must fill all 256 values.
    EXPECT_FALSE(seen[s]) << b;
    seen[s] = true;
    EXPECT_EQ(DddUnscrambleByte(s), b);
  }
  EXPECT_NE(DddScrambleByte(0), 0);
}

TEST(DddFormat, DirectoryOrderAndFieldTable) {
  EXPECT_EQ(DddDirectorySlot(3), 0);
  EXPECT_EQ(DddDirectorySlot(17), 4);
  EXPECT_EQ(DddDirectorySlot(7), 5);
  EXPECT_EQ(DddDirectorySlot(21), 18);
  for (unsigned kind : {1u, 2u, 22u, 517u}) EXPECT_EQ(DddDirectorySlot(kind), -1) << kind;
  // Each row's index must equal its field number, including the end row 38.
  for (unsigned k = 0; k <= kDddHeaderFieldEnd; ++k) EXPECT_EQ(kDddHeaderFieldTable[k].field, k);
  EXPECT_EQ(kDddDirectorySize, 6u + 19u * 7u);
}

}  // namespace
