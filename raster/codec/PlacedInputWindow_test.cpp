/*
 * Runs one sequence of reads and moves over windows that fit, overrun, start beyond or are empty
 * within a 20-byte array holding 100 to 119.
 */
#include "raster/codec/PlacedInputWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"

namespace {

struct WindowCase {
  int64_t start;
  int64_t length;
  int64_t size;   // window size after clamping
  int first;      // first byte, -1 for none
};

TEST(PlacedInputWindow, ClampsAndReadsItsWindowOnly) {
  std::vector<uint8_t> data(20);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(100 + i);
  // {15, 100} keeps just the 5 bytes before the end of the base, while {25, 3} starts past it and
  // is empty.
  const WindowCase cases[] = {{0, 20, 20, 100}, {5, 10, 10, 105}, {15, 100, 5, 115}, {25, 3, 0, -1},
                              {4, 0, 0, -1}};
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.start);
    ByteArrayInputStorage base(data.data(), int64_t(data.size()));
    PlacedInputWindow window(&base, c.start, c.length);
    EXPECT_EQ(window.size(), c.size);
    EXPECT_EQ(window.get(), c.first);
    base.seek(0);  // someone else moves the base: the window still reads its own bytes
    std::vector<uint8_t> all(64, 0);
    window.rewind();
    ASSERT_EQ(window.read(all.data(), 64), c.size);
    for (int64_t i = 0; i < c.size; ++i) EXPECT_EQ(all[size_t(i)], data[size_t(c.start + i)]);
    EXPECT_EQ(window.get(), -1);
    EXPECT_EQ(window.read(all.data(), 1), 0);
    // The window is at its end here, so an oversized move returns the distance really travelled:
    // -5, then 5 for {15, 100}.
    EXPECT_EQ(window.move(-1000), -c.size);
    EXPECT_EQ(window.move(1000), c.size);
    EXPECT_TRUE(window.eof());
  }
}

}  // namespace
