// The 8-bit colour maps filled entry by entry.
#include "raster/color/RstColormapUInt8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/color/RstColormapUInt8x3.h"

namespace {

// The value 10 * entry + channel differs for each position, so a swapped or misplaced byte shows
// up in the packed array.
TEST(RstColormapUInt8, EntriesAreStoredChannelAfterChannel) {
  RstColormapUInt8 map(4, 2);
  EXPECT_EQ(8u, map.bits());
  EXPECT_EQ(4u, map.channels());
  EXPECT_EQ(2u, map.entries());
  ASSERT_EQ(8u, map.size());
  for (std::uint32_t e = 0; e < 2; ++e) {
    for (std::uint32_t c = 0; c < 4; ++c)
      EXPECT_TRUE(map.set(e, c, static_cast<std::uint8_t>(10 * e + c)));
  }
  EXPECT_EQ((std::vector<std::uint8_t>{0, 1, 2, 3, 10, 11, 12, 13}),
            std::vector<std::uint8_t>(map.data(), map.data() + map.size()));
  // Entry 1, channel 3 is byte 1 * 4 + 3 = 7, the last one.
  EXPECT_EQ(13u, map.value(1, 3));
}

TEST(RstColormapUInt8, NothingIsStoredOutsideTheMap) {
  RstColormapUInt8x3 map(256);
  EXPECT_EQ(3u, map.channels());
  EXPECT_EQ(768u, map.size());
  struct Case {
    std::uint32_t entry, channel;
    bool stored;
  };
  // Entry 255, channel 2 is the last byte, 767. Entry 0, channel 3 would fall inside the array, on
  // entry 1's first byte, so the channel needs its own check.
  for (const Case& c : {Case{255, 2, true}, Case{256, 0, false}, Case{0, 3, false},
                        Case{UINT32_MAX, UINT32_MAX, false}}) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(c.stored, map.set(c.entry, c.channel, 7));
  }
  EXPECT_EQ(7u, map.value(255, 2));
  EXPECT_EQ(0u, map.value(0, 0));
}

}  // namespace
