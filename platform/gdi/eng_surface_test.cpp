/*
 * Drives the surface calls and the engine's block allocator through their public entry points:
 * bitmap layout, refusals, lifetime under locks, and use from several threads. The usual path is
 * create, lock to reach the SURFOBJ, check or write its bits, unlock, delete. The tests share
 * process-wide tables, so each deletes what it makes, and block counts are compared with one taken
 * just before, not with fixed numbers.
 */
#include "platform/gdi/eng_surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/gdi/ddi_device.h"
#include "platform/gdi/eng_memory.h"
#include "platform/gdi/eng_palette.h"

namespace {

TEST(EngSurface, BitmapsAreLaidOutByFormatWidthAndDirection) {
  struct Case {
    ULONG format;
    LONG cx, cy, width_bytes;
    FLONG flags;
    LONG delta;
  };
  // The last column is the expected lDelta, negative for bottom-up. 33 pixels at 1 bit take two
  // 32-bit words, 8 bytes; 4961 pixels at 24 bits are 14883 bytes, padded to 14884; the row of 64
  // asks for more than the 8 bytes its pixels need and gets it.
  const Case cases[] = {
      {BMF_1BPP, 1, 3, 0, 0, -4},
      {BMF_1BPP, 33, 2, 0, BMF_TOPDOWN, 8},
      {BMF_4BPP, 9, 2, 0, 0, -8},
      {BMF_8BPP, 5, 4, 0, BMF_TOPDOWN, 8},
      {BMF_16BPP, 3, 1, 0, 0, -8},
      {BMF_24BPP, 5, 2, 0, BMF_TOPDOWN, 16},
      {BMF_24BPP, 4961, 1, 0, 0, -14884},
      {BMF_32BPP, 2, 2, 64, 0, -64},
      // Page-sized: engine memory of its own pages.
      {BMF_8BPP, 1024, 1100, 0, BMF_TOPDOWN, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << " " << c.cx << "x" << c.cy);
    HBITMAP bm = EngCreateBitmap(SIZEL{c.cx, c.cy}, c.width_bytes, c.format, c.flags, nullptr);
    ASSERT_NE(bm, nullptr);
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bm));
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->iType, STYPE_BITMAP);
    EXPECT_EQ(so->hsurf, reinterpret_cast<HSURF>(bm));
    EXPECT_EQ(so->lDelta, c.delta);
    EXPECT_EQ(so->cjBits, ULONG(std::abs(c.delta) * c.cy));
    auto* bits = static_cast<BYTE*>(so->pvBits);
    auto* scan0 = static_cast<BYTE*>(so->pvScan0);
    // Bottom-up, the top row starts one row before the end of the block: 3 rows of 4 bytes give 12
    // - 4 = 8.
    EXPECT_EQ(scan0, c.delta > 0 ? bits : bits + so->cjBits + c.delta);
    for (ULONG i = 0; i < so->cjBits; ++i) ASSERT_EQ(bits[i], 0);
    bits[so->cjBits - 1] = 1;  // the whole block is writable
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(bm)));
  }
}

// Engine blocks of every size, small ones from the heap and page-sized ones
// mapped on their own: zero when asked (page-sized ones always), writable
// from the first byte to the last, counted while live, freed once.
TEST(EngMemory, BlocksOfEverySizeAreWholeAndFreedOnce) {
  using platform::gdi::kLargeBlockBytes;
  // The two sizes around kLargeBlockBytes fall on either side of the change from heap to own
  // mapping; 3 MB + 5 ends just inside a further page.
  const std::size_t sizes[] = {1, 4095, kLargeBlockBytes - 1, kLargeBlockBytes,
                               (std::size_t{3} << 20) + 5};
  for (std::size_t size : sizes) {
    for (ULONG flags : {ULONG{0}, FL_ZERO_MEMORY}) {
      SCOPED_TRACE(testing::Message() << size << " bytes, flags " << flags);
      const long long before = platform::gdi::engine_block_count();
      auto* block = static_cast<BYTE*>(EngAllocMem(flags, ULONG(size), 0));
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(platform::gdi::engine_block_count(), before + 1);
      // A small block asked for without FL_ZERO_MEMORY may hold anything, so its bytes are not
      // checked.
      if (flags == FL_ZERO_MEMORY || size >= kLargeBlockBytes) {
        std::size_t nonzero = 0;
        for (std::size_t i = 0; i < size; ++i) nonzero += block[i] != 0;
        EXPECT_EQ(nonzero, 0u);
      }
      block[0] = 1;
      block[size - 1] = 2;
      EngFreeMem(block);
      EXPECT_EQ(platform::gdi::engine_block_count(), before);
      EngFreeMem(block);  // freed already: refused
      EXPECT_EQ(platform::gdi::engine_block_count(), before);
    }
  }
  // A page-sized block freed is kept for the next of its size, which still
  // comes zero.
  for (int round = 0; round < 3; ++round) {
    auto* block = static_cast<BYTE*>(EngAllocMem(0, ULONG(kLargeBlockBytes + 77), 0));
    ASSERT_NE(block, nullptr);
    std::size_t nonzero = 0;
    for (std::size_t i = 0; i < kLargeBlockBytes + 77; ++i) nonzero += block[i] != 0;
    EXPECT_EQ(nonzero, 0u) << round;
    // Leaves the block dirty, so if the next round gets the same memory uncleared, its count of
    // nonzero bytes shows it.
    std::memset(block, 0xFF, kLargeBlockBytes + 77);
    EngFreeMem(block);
  }
  // Page-sized blocks start on a 2 MB boundary, so that each of their 2 MB
  // can be one huge page.
  platform::gdi::ZeroedBytes large;
  ASSERT_TRUE(large.allocate(kLargeBlockBytes * 5));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large.data()) % (std::uintptr_t{2} << 20), 0u);
  EXPECT_EQ(large.size(), kLargeBlockBytes * 5);
  large.data()[large.size() - 1] = 1;
  // Allocating again without a reset must replace the large block by a small zeroed one.
  ASSERT_TRUE(large.allocate(10));
  EXPECT_EQ(large.data()[9], 0);
  large.reset();
  EXPECT_EQ(large.data(), nullptr);
  EXPECT_EQ(EngAllocMem(0, 0, 0), nullptr);
}

// 20 pixels at 1 bit need 3 bytes and would be padded to 4; the caller's 10 is kept as lDelta
// though it is no multiple of 4. Three such rows fill the 30-byte array exactly.
TEST(EngSurface, CallerMemoryIsUsedAsGiven) {
  BYTE bits[3 * 10] = {};
  HBITMAP bm = EngCreateBitmap(SIZEL{20, 3}, 10, BMF_1BPP, BMF_TOPDOWN, bits);
  ASSERT_NE(bm, nullptr);
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bm));
  EXPECT_EQ(so->pvScan0, bits);
  EXPECT_EQ(so->lDelta, 10);
  EXPECT_TRUE(so->fjBitmap & BMF_USERMEM);
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(bm)));
  // Rows shorter than the pixels need are refused.
  EXPECT_EQ(EngCreateBitmap(SIZEL{100, 3}, 10, BMF_8BPP, 0, bits), nullptr);
}

TEST(EngSurface, BadSizesAndFormatsAreRefusedBeforeAllocating) {
  struct Case {
    SIZEL size;
    ULONG format;
    bool device_ok;  // a device surface has no bits to allocate
  };
  // A side of exactly 1 << 20 is still allowed, so the fifth case passes the side check and fails
  // as a bitmap on its total alone, 2^42 bytes; one pixel more fails for both kinds.
  const Case cases[] = {
      {{0, 10}, BMF_1BPP, false},
      {{10, -1}, BMF_1BPP, false},
      {{10, 10}, 0, false},
      {{10, 10}, BMF_JPEG, false},
      {{1 << 20, 1 << 20}, BMF_32BPP, true},  // 4 TiB of bits
      {{(1 << 20) + 1, 1}, BMF_1BPP, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.cx << "x" << c.size.cy << " " << c.format);
    EXPECT_EQ(EngCreateBitmap(c.size, 0, c.format, 0, nullptr), nullptr);
    HSURF d = EngCreateDeviceSurface(nullptr, c.size, c.format);
    EXPECT_EQ(d != nullptr, c.device_ok);
    if (d != nullptr) {
      EXPECT_TRUE(EngDeleteSurface(d));
    }
  }
}

TEST(EngSurface, DeletedAndUnknownHandlesAreRefused) {
  HSURF s = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(0x1234), SIZEL{100, 10}, BMF_24BPP);
  ASSERT_NE(s, nullptr);
  SURFOBJ* so = EngLockSurface(s);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(0x1234));
  EXPECT_EQ(so->pvBits, nullptr);
  EngUnlockSurface(so);
  EXPECT_TRUE(EngMarkBandingSurface(s));
  EXPECT_TRUE(EngDeleteSurface(s));
  EXPECT_FALSE(EngDeleteSurface(s));
  EXPECT_EQ(EngLockSurface(s), nullptr);
  EXPECT_FALSE(EngMarkBandingSurface(s));
  EXPECT_FALSE(EngAssociateSurface(s, nullptr, 0));
  // Handles start above 0x20000, so this number is never given out.
  EXPECT_EQ(EngLockSurface(reinterpret_cast<HSURF>(0x999)), nullptr);
  EngUnlockSurface(nullptr);  // ignored
}

TEST(EngSurface, ALockedSurfaceOutlivesItsDeletion) {
  HBITMAP bm = EngCreateBitmap(SIZEL{64, 64}, 0, BMF_8BPP, 0, nullptr);
  HSURF h = reinterpret_cast<HSURF>(bm);
  SURFOBJ* a = EngLockSurface(h);
  SURFOBJ* b = EngLockSurface(h);
  ASSERT_EQ(a, b);
  // The handle goes at once, but two locks are still counted, so the pixels must last through the
  // first unlock and go with the second.
  EXPECT_TRUE(EngDeleteSurface(h));
  EXPECT_EQ(EngLockSurface(h), nullptr);
  // Still readable and writable (the address sanitizer watches this).
  static_cast<BYTE*>(a->pvScan0)[0] = 7;
  EXPECT_EQ(platform::gdi::surface_of(a).get(), platform::gdi::surface_of(b).get());
  EngUnlockSurface(a);
  static_cast<BYTE*>(b->pvScan0)[1] = 8;
  EngUnlockSurface(b);
  // The record is freed by now; its address is compared, not followed.
  EXPECT_EQ(platform::gdi::surface_of(a), nullptr);
}

TEST(EngSurface, DevicesOnSeveralThreadsShareTheTables) {
  // Surfaces, palettes and paths made, used and deleted on four threads at
  // once; the sanitizers watch the shared tables.
  auto work = [](int seed) {
    for (int i = 0; i < 300; ++i) {
      // Widths run from 8 to 47 pixels, so rows are 4 bytes up to 32 pixels and 8 above.
      HBITMAP bm = EngCreateBitmap(SIZEL{8 + (seed + i) % 40, 4}, 0, BMF_1BPP, 0, nullptr);
      ASSERT_NE(bm, nullptr);
      SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bm));
      ASSERT_NE(so, nullptr);
      static_cast<BYTE*>(so->pvScan0)[0] = BYTE(i);
      ULONG entries[2] = {0, 0xFFFFFF};
      HPALETTE pal = EngCreatePalette(PAL_INDEXED, 2, entries, 0, 0, 0);
      // Deleted while still locked, so the unlock after it is what frees the bitmap.
      EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(bm)));
      EngUnlockSurface(so);
      EXPECT_TRUE(EngDeletePalette(pal));
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(work, t);
  for (std::thread& t : threads) t.join();
}

}  // namespace
