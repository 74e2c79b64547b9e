/*
 * Exercises the packed colour map: equality, zeroed creation, bit order, refusal of oversized maps
 * and the size calculation. Equality is table-driven, each row giving two maps and the expected
 * answer. The packing test writes and reads through the accessors, then checks raw bytes so that a
 * matching mistake in both accessors cannot hide.
 */
#include "raster/core/RstColormap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

struct EqualCase {
  const char* name;
  uint32_t bits_a, channels_a, entries_a;
  // Needs at least as many bytes as the packed size, because the constructor copies that many from
  // it; extra bytes are ignored.
  std::vector<uint8_t> data_a;
  uint32_t bits_b, channels_b, entries_b;
  std::vector<uint8_t> data_b;
  bool equal;
};

class RstColormapEquality : public ::testing::TestWithParam<EqualCase> {};

TEST_P(RstColormapEquality, ComparesUsedBitsOnly) {
  const EqualCase& c = GetParam();
  RstColormap a(c.bits_a, c.channels_a, c.entries_a, c.data_a.data());
  RstColormap b(c.bits_b, c.channels_b, c.entries_b, c.data_b.data());
  EXPECT_EQ(a == b, c.equal);
  // Compared both ways round, since equality must not depend on which map is on the left.
  EXPECT_EQ(b == a, c.equal);
  EXPECT_EQ(a != b, !c.equal);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RstColormapEquality,
    ::testing::Values(
        // 3 bits used of the one byte: the low 5 bits do not count.
        EqualCase{"low_bits_ignored", 1, 1, 3, {0xA0}, 1, 1, 3, {0xBF}, true},
        EqualCase{"top_bits_count", 1, 1, 3, {0xA0}, 1, 1, 3, {0xC0}, false},
        EqualCase{"entries_differ", 1, 1, 3, {0xA0}, 1, 1, 4, {0xA0}, false},
        EqualCase{"channels_differ", 8, 1, 2, {1, 2, 3}, 8, 2, 1, {1, 2, 3}, false},
        // 8 x 3 x 2 = 48 bits: the last byte is compared whole.
        EqualCase{
            "full_last_byte", 8, 3, 2, {1, 2, 3, 4, 5, 6}, 8, 3, 2, {1, 2, 3, 4, 5, 7}, false},
        EqualCase{"same_rgb", 8, 3, 2, {1, 2, 3, 4, 5, 6}, 8, 3, 2, {1, 2, 3, 4, 5, 6}, true},
        EqualCase{"first_byte_differs", 4, 1, 3, {0x12, 0x30}, 4, 1, 3, {0x22, 0x30}, false},
        EqualCase{"nibble_tail_ignored", 4, 1, 3, {0x12, 0x3F}, 4, 1, 3, {0x12, 0x30}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RstColormap, SameObjectIsEqual) {
  RstColormap a(8, 3, 4);
  EXPECT_TRUE(a == a);
}

TEST(RstColormap, NewMapIsZeroedAndSized) {
  RstColormap map(4, 3, 5);  // 60 bits
  ASSERT_TRUE(map.valid());
  // 60 bits fill seven and a half bytes, which rounds up to 8.
  EXPECT_EQ(map.size(), 8u);
  for (uint64_t i = 0; i < map.size(); ++i) EXPECT_EQ(map.data()[i], 0);
}

TEST(RstColormap, ValuesArePackedFromHighBit) {
  struct Case {
    uint32_t bits, channels, entries;
  } cases[] = {{1, 1, 9}, {2, 3, 5}, {4, 1, 7}, {5, 3, 4}, {8, 3, 4}, {16, 3, 3}, {12, 2, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << "x" << c.channels << "x" << c.entries);
    RstColormap map(c.bits, c.channels, c.entries);
    // Shifting a 32-bit one by 32 is undefined, so that width gets its own mask.
    const uint32_t mask = c.bits == 32 ? UINT32_MAX : (1u << c.bits) - 1;
    for (uint32_t e = 0; e < c.entries; ++e) {
      for (uint32_t ch = 0; ch < c.channels; ++ch) {
        // All values are written before any is read, so a write that damaged a neighbour would be
        // noticed.
        ASSERT_TRUE(map.set_value(e, ch, (e * 7 + ch * 3 + 1) & mask));
      }
    }
    for (uint32_t e = 0; e < c.entries; ++e) {
      for (uint32_t ch = 0; ch < c.channels; ++ch) {
        EXPECT_EQ(map.value(e, ch), (e * 7 + ch * 3 + 1) & mask);
      }
    }
    EXPECT_FALSE(map.set_value(c.entries, 0, 1));
    EXPECT_FALSE(map.set_value(0, c.channels, 1));
    EXPECT_EQ(map.value(c.entries, 0), 0u);
  }
  RstColormap rgb(8, 3, 2);
  rgb.set_value(1, 0, 0xAA);
  rgb.set_value(1, 2, 0xCC);
  // Entry 1, channel 0 starts at bit (1 x 3 + 0) x 8 = 24, which is byte 3; channel 2 starts at
  // bit 40, byte 5.
  EXPECT_EQ(rgb.data()[3], 0xAA);
  EXPECT_EQ(rgb.data()[5], 0xCC);
}

TEST(RstColormap, SizeThatDoesNotFitIsRefusedWithReport) {
  // Declared before the map because the report is made inside the map's constructor.
  RstTestReportScope reports;
  RstColormap huge(8, 4, 0x40000000);  // 4 GiB
  EXPECT_FALSE(huge.valid());
  EXPECT_EQ(huge.size(), 0u);
  EXPECT_EQ(huge.data(), nullptr);
  EXPECT_EQ(huge.value(0, 0), 0u);
  EXPECT_TRUE(reports.has_error(RST_STATUS_NO_MEMORY, "RstColormap::init()"));
  // The size itself is computable; the map is refused because 2^32 bytes exceed kMaxBytes, 2^28.
  EXPECT_EQ(RstColormap::packed_bytes(8, 4, 0x40000000), uint64_t{1} << 32);
}

TEST(RstColormap, PackedBytesDoesNotOverflow) {
  EXPECT_EQ(RstColormap::packed_bytes(1, 1, 3), 1u);
  EXPECT_EQ(RstColormap::packed_bytes(8, 3, 256), 768u);
  EXPECT_EQ(RstColormap::packed_bytes(0, 3, 256), 0u);
  // The product of the first two factors still fits in 64 bits; multiplying by the third
  // overflows.
  EXPECT_EQ(RstColormap::packed_bytes(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), UINT64_MAX);
}

}  // namespace
