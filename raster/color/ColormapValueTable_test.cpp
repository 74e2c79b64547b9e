/*
 * Checks the table against a slow reference that reads and writes one sample at a time. The
 * parameterised test builds a random map and index line for each pair of widths, runs the engine
 * through the run-time apply(), and compares the entire output buffer with the reference. The
 * remaining tests use small fixed maps for the compile-time apply(), the refusals of assign() and
 * the trimming of unreachable entries.
 */
#include "raster/color/ColormapValueTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Straightforward bit access, independent of the engine.
std::uint32_t get_bits(const std::vector<std::uint8_t>& data, std::size_t index, int bits) {
  if (bits == 1) return (data[index / 8] >> (7 - index % 8)) & 1;
  if (bits == 8) return data[index];
  std::uint16_t w;
  std::memcpy(&w, data.data() + 2 * index, 2);
  return w;
}

// At 1 bit this sets bits but cannot clear them, so the buffer must start as zeros.
void put_bits(std::vector<std::uint8_t>& data, std::size_t index, int bits, std::uint32_t v) {
  if (bits == 1) {
    if (v & 1) data[index / 8] |= static_cast<std::uint8_t>(0x80 >> (index % 8));
  } else if (bits == 8) {
    data[index] = static_cast<std::uint8_t>(v);
  } else {
    const std::uint16_t w = static_cast<std::uint16_t>(v);
    std::memcpy(data.data() + 2 * index, &w, 2);
  }
}

std::size_t bytes_for(std::size_t count, int bits) { return (count * bits + 7) / 8; }

struct Member {
  int in;
  int out;
};

class ColormapMember : public ::testing::TestWithParam<Member> {};

// Every member against a naive lookup on random maps, with indexes beyond the
// map mixed in (they read zeros).
TEST_P(ColormapMember, MatchesNaiveLookupOnRandomMaps) {
  const Member m = GetParam();
  // The seed depends on the widths alone, so a failing round comes back on the next run.
  std::mt19937 rng(1234 + m.in * 100 + m.out);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // With 16-bit indexes the limit of 300 below decides; with 1-bit indexes a map has one or two
    // entries.
    const std::uint32_t reach = m.in == 16 ? 70000 : (1u << m.in);
    const std::uint32_t entries = 1 + rng() % std::min<std::uint32_t>(reach, 300);
    const std::uint32_t channels = 1 + rng() % 4;
    // A width of 0 can come up, which checks that an empty line writes nothing.
    const std::uint32_t width = rng() % 40;
    std::vector<std::uint8_t> map(bytes_for(std::size_t{entries} * channels, m.out));
    for (std::size_t i = 0; i < std::size_t{entries} * channels; ++i) {
      put_bits(map, i, m.out, rng() & ((1u << m.out) - 1));
    }
    std::vector<std::uint8_t> line(bytes_for(width, m.in));
    const std::uint32_t index_max = m.in == 16 ? 65535 : (1u << m.in) - 1;
    for (std::uint32_t x = 0; x < width; ++x) {
      // Draws up to entries + 2, so some indexes miss the map. The clamp that follows keeps the
      // value within the index width; with 1-bit indexes and two entries no miss is possible.
      std::uint32_t v = rng() % (entries + 3);
      if (v > index_max) v = index_max;
      put_bits(line, x, m.in, v);
    }

    ColormapValueTable table;
    ASSERT_TRUE(table.assign(m.in, m.out, channels, entries, map.data(), map.size()));
    // Filled with 0xA5 rather than 0, so a byte the engine skips or a pad bit it fails to clear
    // shows up in the comparison.
    std::vector<std::uint8_t> out(bytes_for(std::size_t{width} * channels, m.out) + 1, 0xA5);
    table.apply(m.in, m.out, line.data(), out.data(), width);

    // Starts as zeros because put_bits() relies on it, and because that gives the expected pad
    // bits.
    std::vector<std::uint8_t> want(out.size(), 0);
    want.back() = 0xA5;  // one byte past the line stays untouched
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t v = get_bits(line, x, m.in);
      for (std::uint32_t c = 0; c < channels; ++c) {
        const std::uint32_t value =
            v < entries ? get_bits(map, std::size_t{v} * channels + c, m.out) : 0;
        put_bits(want, std::size_t{x} * channels + c, m.out, value);
      }
    }
    EXPECT_EQ(out, want);
  }
}

// The nine pairs match the cases of the run-time switch in apply(), so a new width needs an entry
// in both places.
INSTANTIATE_TEST_SUITE_P(AllMembers, ColormapMember,
                         ::testing::Values(Member{1, 1}, Member{1, 8}, Member{1, 16}, Member{8, 1},
                                           Member{8, 8}, Member{8, 16}, Member{16, 1},
                                           Member{16, 8}, Member{16, 16}),
                         [](const auto& info) {
                           // Yields names such as In1Out16; the test framework accepts just
                           // letters, digits and underscores, and the names must differ.
                           return "In" + std::to_string(info.param.in) + "Out" +
                                  std::to_string(info.param.out);
                         });

TEST(ColormapValueTable, OneBitImageWithBlackAndWhiteRgbMap) {
  const std::uint8_t map[] = {255, 255, 255, 0, 0, 0};
  ColormapValueTable table;
  ASSERT_TRUE(table.assign(1, 8, 3, 2, map, sizeof map));
  const std::uint8_t line[] = {0x40};  // pixels 0, 1, 0
  std::uint8_t out[9];
  // Goes through the three-channel byte copy: index 0 selects white and index 1 black.
  table.apply<1, 8>(line, out, 3);
  const std::uint8_t want[] = {255, 255, 255, 0, 0, 0, 255, 255, 255};
  EXPECT_EQ(0, std::memcmp(out, want, sizeof want));
}

TEST(ColormapValueTable, RefusesWhatItCannotHold) {
  const std::uint8_t map[4] = {};
  struct Case {
    const char* name;
    int index_bits;
    std::uint32_t bits, channels, entries;
    std::size_t bytes;
  };
  // Each row breaks one rule. Five 8-bit entries need 5 bytes where 4 are given; the last row
  // would need 65537 x 4096 = 268439552 values against a limit of 67108864, and is refused before
  // anything is allocated.
  const Case cases[] = {
      {"index of 4 bits", 4, 8, 1, 4, 4},
      {"values of 4 bits", 8, 4, 1, 4, 4},
      {"no channels", 8, 8, 0, 4, 4},
      {"packed data too short", 8, 8, 1, 5, 4},
      {"table too large", 16, 8, 4096, 65536, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColormapValueTable table;
    EXPECT_FALSE(table.assign(c.index_bits, c.bits, c.channels, c.entries, map, c.bytes));
  }
}

TEST(ColormapValueTable, EntriesBeyondTheIndexReachAreNotNeeded) {
  // A 1-bit index reaches two entries: a map of 1000 entries needs only the
  // data of the first two.
  const std::uint8_t map[] = {7, 9};
  ColormapValueTable table;
  ASSERT_TRUE(table.assign(1, 8, 1, 1000, map, sizeof map));
  // entries() reports what was kept, not the 1000 passed in.
  EXPECT_EQ(2u, table.entries());
  EXPECT_EQ(9u, table.value(1, 0));
}

}  // namespace
