/*
 * Checks windows and shared-position views over a byte array, comparing the position seen through
 * the view with that of the storage below. A nested window moves the storage below along with it,
 * while a view must put it back after each access. The test bytes count upwards from 0, so in
 * these ranges a byte's value is also its offset.
 */
#include "raster/core/NestedInputStorage.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/MovableInputStreamBound.h"
#include "raster/core/MoveInMoveOutInputStorage.h"
#include "raster/core/testing/RstTestBytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(NestedInputStorage, WindowCountsFromItsStartAndStaysInside) {
  const Bytes bytes = rst_test_counting_bytes(100);
  ByteArrayInputStorage below(bytes.data(), 100);
  below.seek(40);
  // The window covers offsets 40 to 49 of the storage below, so window position p is offset 40 + p
  // there.
  NestedInputStorage window(&below, 10);
  EXPECT_EQ(window.size(), 10);
  EXPECT_EQ(window.tell(), 0);
  Bytes got(20);
  EXPECT_EQ(window.read(got.data(), 20), 10);
  got.resize(10);
  EXPECT_EQ(got, Bytes(bytes.begin() + 40, bytes.begin() + 50));
  EXPECT_TRUE(window.eof());
  EXPECT_EQ(window.get(), -1);
  // From the window's end at 10 only 10 steps back are possible; going the full 15 would reach
  // offset 35, outside the window.
  EXPECT_EQ(window.move(-15), -10);
  EXPECT_EQ(window.tell(), 0);
  EXPECT_EQ(window.seek(4), 4);
  EXPECT_EQ(below.tell(), 44);
  EXPECT_EQ(window.seek_from_end(-3), -3);
  EXPECT_EQ(window.tell(), 7);
  EXPECT_EQ(window.seek(50), 10);
  EXPECT_EQ(below.tell(), 50);
  EXPECT_TRUE(window.rewind());
  // Offset 39 exists below, but stepping back to it would leave the window.
  EXPECT_FALSE(window.unget());
  EXPECT_EQ(window.skip(30), 10);
  EXPECT_TRUE(window.seek_end());
  EXPECT_EQ(window.seek_from_end(5), 0);
  window.close();
  EXPECT_TRUE(window.fail());
  // Closing ends only the window; the storage below keeps the position the window last gave it.
  EXPECT_EQ(below.tell(), 50);
}

TEST(NestedInputStorage, StretchPastStorageEndStopsThere) {
  const Bytes bytes = rst_test_counting_bytes(20);
  ByteArrayInputStorage below(bytes.data(), 20);
  below.seek(15);
  // The window claims offsets 15 to 24 although the storage ends at 20, since its length is not
  // checked against the storage.
  NestedInputStorage window(&below, 10);
  Bytes got(10);
  EXPECT_EQ(window.read(got.data(), 10), 5);
  EXPECT_TRUE(window.rewind());
  // After the rewind 10 bytes remain by the window's count, but the storage can move only 5, so
  // the end is not reached.
  EXPECT_FALSE(window.seek_end());
}

TEST(MoveInMoveOutInputStorage, TwoViewsAlternateWithoutDisturbingEachOther) {
  const Bytes bytes = rst_test_counting_bytes(100);
  ByteArrayInputStorage shared(bytes.data(), 100);
  shared.seek(77);
  // The shared storage stands at 77, a place neither view uses, so a missing move back would show
  // in its tell().
  MoveInMoveOutInputStorage a(&shared, 0), b(&shared, 50);
  uint8_t chunk[2];
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(a.get(), i);
    ASSERT_EQ(shared.tell(), 77);
    if (i % 2 == 0) {
      ASSERT_EQ(b.read(chunk, 2), 2);
      // b reads two bytes in every second round, so by an even round i it has consumed exactly i
      // bytes.
      ASSERT_EQ(chunk[0], 50 + i);
      ASSERT_EQ(chunk[1], 51 + i);
    }
    ASSERT_EQ(shared.tell(), 77);
  }
  EXPECT_EQ(a.tell(), 20);
  EXPECT_EQ(b.tell(), 70);
  EXPECT_TRUE(a.unget());
  EXPECT_EQ(a.tell(), 19);
  EXPECT_EQ(shared.tell(), 77);
}

TEST(MoveInMoveOutInputStorage, PositionPastEndFailsTheNextRead) {
  const Bytes bytes = rst_test_counting_bytes(100);
  ByteArrayInputStorage shared(bytes.data(), 100);
  shared.seek(5);
  MoveInMoveOutInputStorage view(&shared);
  EXPECT_EQ(view.tell(), 5);
  // A view accepts a position beyond the 100 bytes; the failure appears only when data is asked
  // for.
  EXPECT_EQ(view.seek(1000), 1000);
  EXPECT_EQ(view.get(), -1);
  uint8_t b[4];
  EXPECT_EQ(view.read(b, 4), 0);
  // The failed accesses had moved the shared storage to its end, and it must still be back at 5.
  EXPECT_EQ(shared.tell(), 5);
  EXPECT_TRUE(view.eof());
  EXPECT_EQ(view.move(-2000), -1000);
  EXPECT_EQ(view.tell(), 0);
}

TEST(MovableInputStreamBound, WindowOverViewLeavesSharedStorageAlone) {
  const Bytes bytes = rst_test_counting_bytes(100);
  ByteArrayInputStorage shared(bytes.data(), 100);
  shared.seek(60);
  // The view starts at 60 and is moved by -40 to the window's start, without moving the shared
  // storage.
  MovableInputStreamBound<MoveInMoveOutInputStorage> window(&shared, 20, 30);
  EXPECT_EQ(window.size(), 10);
  Bytes got(100);
  EXPECT_EQ(window.read(got.data(), 100), 10);
  got.resize(10);
  EXPECT_EQ(got, Bytes(bytes.begin() + 20, bytes.begin() + 30));
  EXPECT_EQ(shared.tell(), 60);
  EXPECT_EQ(window.seek(3), 3);
  EXPECT_EQ(window.get(), 23);
  EXPECT_EQ(window.seek_from_end(-1), -1);
  EXPECT_EQ(window.get(), 29);
  // The previous get took the window's last byte, offset 29; offset 30 exists but lies outside.
  EXPECT_EQ(window.get(), -1);
  EXPECT_EQ(shared.tell(), 60);
}

}  // namespace
