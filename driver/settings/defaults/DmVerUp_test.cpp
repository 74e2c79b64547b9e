/*
 * Checks two operations of the devmode version upgrade: finding a zoom for a paper and output
 * pair, and copying the common part of an old devmode. The copy tests build an old image with
 * OldDevmode and a target with NewDevmode, run the copy, then read the target back through the
 * item accessors or as raw bytes.
 */
#include "driver/settings/defaults/DmVerUp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingRecords.h"

namespace {

// The pair is directional: 257 to 9 gives 250, while 9 to 257 gives 4000.
TEST(DmVerUpTest, ZoomTableFirstMatchingRowWins) {
  struct Case {
    WORD paper;
    WORD output;
    bool found;
    WORD zoom;
  } cases[] = {
      {257, 66, true, 500},   {257, 9, true, 250},   {9, 257, true, 4000},
      {300, 283, true, 2000}, {274, 276, true, 500}, {66, 257, true, 2000},
      {66, 9, false, 0},      {257, 257, false, 0},  {0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.paper << " -> " << c.output);
    WORD zoom = 0;
    EXPECT_EQ(DmVerUpFindZoom(c.paper, c.output, &zoom), c.found);
    EXPECT_EQ(zoom, c.zoom);
  }
}

// A devmode image of `publicSize` + `extra` bytes with its header fields set
// and every other byte a pattern.
std::vector<BYTE> OldDevmode(WORD publicSize, WORD extra, std::size_t bytes, BYTE fill) {
  // `bytes` must be at least 72, because the last header field fills offsets 70 and 71.
  std::vector<BYTE> dm(bytes, fill);
  const WORD spec = 0x401, version = 6151;
  std::memcpy(dm.data() + 64, &spec, 2);
  std::memcpy(dm.data() + 66, &version, 2);
  std::memcpy(dm.data() + 68, &publicSize, 2);
  std::memcpy(dm.data() + 70, &extra, 2);
  return dm;
}

// Zero apart from these six items, so a byte the copy does not reach reads 0. Version 6152 differs
// from the 6151 in OldDevmode, which shows whose header survived.
DriverDevmode NewDevmode() {
  DriverDevmode dm{};
  ItemSetInt(&dm, nullptr, 2, 3, 0x401);
  ItemSetInt(&dm, nullptr, 3, 3, 6152);
  ItemSetInt(&dm, nullptr, 4, 3, 220);
  ItemSetInt(&dm, nullptr, 5, 3, 2664);
  ItemSetInt(&dm, nullptr, 257, 3, 27024);
  ItemSetInt(&dm, nullptr, 258, 3, 6152);
  return dm;
}

TEST(DmVerUpTest, CommonCopyKeepsTheNewVersionFields) {
  struct Case {
    WORD oldSize;
    WORD oldExtra;
    // Each part counts only up to the target's own size: 220 + 3000 gives 220 + 2664 = 2884.
    DWORD copied;
  } cases[] = {{220, 2664, 2884}, {220, 1000, 1220}, {200, 69, 269}, {220, 3000, 2884}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.oldSize << "+" << c.oldExtra);
    std::vector<BYTE> old = OldDevmode(c.oldSize, c.oldExtra, c.oldSize + c.oldExtra, 0x5A);
    DriverDevmode dm = NewDevmode();
    EXPECT_EQ(DmVerUpCopyDevmodeCommon(old.data(), old.size(), &dm), c.copied);
    EXPECT_EQ(ItemGetInt(&dm, nullptr, 3, 3), 6152u);
    EXPECT_EQ(ItemGetInt(&dm, nullptr, 4, 3), 220u);
    EXPECT_EQ(ItemGetInt(&dm, nullptr, 5, 3), 2664u);
    EXPECT_EQ(ItemGetInt(&dm, nullptr, 257, 3), 27024u);
    EXPECT_EQ(ItemGetInt(&dm, nullptr, 258, 3), 6152u);
    const auto* bytes = reinterpret_cast<const BYTE*>(&dm);
    EXPECT_EQ(bytes[76], 0x5A);  // dmOrientation came from the old devmode
    // Extra 1000 reaches private byte 100; extra 69 does not, which leaves the zero from
    // NewDevmode.
    EXPECT_EQ(bytes[220 + 100], c.oldExtra > 100 ? 0x5A : 0);
  }
}

TEST(DmVerUpTest, CommonCopyRefusesADevmodeShorterThanItClaims) {
  // One byte short of 2884, one short of 320, a public size that ends before the header fields at
  // 64 to 71, and a 40-byte buffer.
  struct Case {
    WORD oldSize;
    WORD oldExtra;
    std::size_t bytes;
  } cases[] = {{220, 2664, 2883}, {220, 100, 319}, {60, 0, 220}, {220, 0, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.oldSize << "+" << c.oldExtra << " in " << c.bytes);
    std::vector<BYTE> old =
        OldDevmode(c.oldSize, c.oldExtra, std::max<std::size_t>(c.bytes, 72), 1);
    // The call is told c.bytes, not the vector's size, which is 72 in the last case.
    DriverDevmode dm = NewDevmode();
    const DriverDevmode before = dm;
    EXPECT_EQ(DmVerUpCopyDevmodeCommon(old.data(), c.bytes, &dm), 0u);
    EXPECT_EQ(std::memcmp(&dm, &before, sizeof dm), 0);
  }
}

}  // namespace
