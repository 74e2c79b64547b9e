/*
 * Checks the rotation against small images whose turned bytes can be written out by hand, then its
 * refusals and the reuse of its buffer. Each test creates its own record and destroys it at the
 * end, so no buffer carries over between tests. One test also compares the allocator's live count
 * before and after, which ties the record's memory to its destruction.
 */
#include "driver/render/ImgRot.h"

#include <gtest/gtest.h>

#include <vector>

#include "driver/settings/base/PsMem.h"

namespace {

struct RotCase {
  const char* what;
  DWORD alignment;
  std::vector<BYTE> expected;
};

TEST(ImgRotRotate, TurnsClockwise) {
  // Rows [a b c] and [d e f], 8 bits, with a padded source row.
  const BYTE source[] = {'a', 'b', 'c', 0xEE, 'd', 'e', 'f', 0xEE};
  // The first output row reads the first source column from the bottom up, d then a; alignment 4
  // adds two zeros to its 2 bytes.
  const RotCase cases[] = {
      {"alignment 1", 1, {'d', 'a', 'e', 'b', 'f', 'c'}},
      {"alignment 4", 4, {'d', 'a', 0, 0, 'e', 'b', 0, 0, 'f', 'c', 0, 0}},
  };
  for (const RotCase& c : cases) {
    SCOPED_TRACE(c.what);
    ImgRotBuffer* rot = ImgRotCreate();
    ASSERT_NE(rot, nullptr);
    BYTE* out = nullptr;
    ASSERT_EQ(ImgRotRotate(rot, 3, 2, 4, 8, source, c.alignment, &out), 0);
    EXPECT_EQ(std::vector<BYTE>(out, out + c.expected.size()), c.expected);
    EXPECT_EQ(ImgRotDestroy(rot), 0);
  }
}

TEST(ImgRotRotate, MovesWholePixelsOfEveryDepth) {
  // 2 x 1 image; pixel bytes 1.. and 9..
  for (DWORD bits : {16u, 24u, 32u}) {
    SCOPED_TRACE(bits);
    const DWORD e = bits / 8;
    std::vector<BYTE> source(2 * e);
    // At 24 bits the source is 1 2 3 9 10 11, so swapped or split pixels would show.
    for (DWORD i = 0; i < 2 * e; ++i) source[i] = static_cast<BYTE>(i < e ? 1 + i : 9 + i - e);
    ImgRotBuffer* rot = ImgRotCreate();
    BYTE* out = nullptr;
    ASSERT_EQ(ImgRotRotate(rot, 2, 1, 2 * e, bits, source.data(), 1, &out), 0);
    // Two rows of one pixel: the first pixel, then the second.
    EXPECT_EQ(std::vector<BYTE>(out, out + 2 * e), source);
    ImgRotDestroy(rot);
  }
}

TEST(ImgRotRotate, RefusesOtherDepthsAndBadArguments) {
  ImgRotBuffer* rot = ImgRotCreate();
  const BYTE source[8] = {};
  BYTE* out = nullptr;
  EXPECT_EQ(ImgRotRotate(rot, 3, 2, 4, 1, source, 1, &out), 1);
  EXPECT_EQ(ImgRotRotate(rot, 3, 2, 4, 4, source, 1, &out), 1);
  EXPECT_EQ(ImgRotRotate(nullptr, 3, 2, 4, 8, source, 1, &out), 1);
  EXPECT_EQ(ImgRotRotate(rot, 3, 2, 4, 8, source, 0, &out), 1);
  EXPECT_EQ(ImgRotRotate(rot, 3, 2, 2, 8, source, 1, &out), 1);  // rows shorter than 3 pixels
  // Four bytes a pixel at this width exceed what a DWORD row length can hold, so the row-length
  // check refuses it.
  EXPECT_EQ(ImgRotRotate(rot, 0xFFFFFFFF, 0xFFFF, 0xFFFFFFFF, 32, source, 1, &out), 1);
  // A refused call leaves the caller's pointer as it was.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ImgRotDestroy(rot), 0);
  EXPECT_EQ(ImgRotDestroy(nullptr), 0);
}

TEST(ImgRotRotate, ASmallerImageReusesTheBuffer) {
  const LONG live = PsMemLiveCount();
  ImgRotBuffer* rot = ImgRotCreate();
  std::vector<BYTE> big(64 * 64, 1);
  BYTE* first = nullptr;
  ASSERT_EQ(ImgRotRotate(rot, 64, 64, 64, 8, big.data(), 4, &first), 0);
  const DWORD capacity = rot->capacity;
  const BYTE source[] = {'a', 'b', 'c', 'd', 'e', 'f'};
  BYTE* second = nullptr;
  ASSERT_EQ(ImgRotRotate(rot, 3, 2, 3, 8, source, 1, &second), 0);
  EXPECT_EQ(second, first);  // a new block would have to differ while the old one lives
  EXPECT_EQ(rot->capacity, capacity);
  // Two blocks more than at the start: the record and its one buffer.
  EXPECT_EQ(PsMemLiveCount(), live + 2);
  EXPECT_EQ(std::vector<BYTE>(second, second + 6),
            (std::vector<BYTE>{'d', 'a', 'e', 'b', 'f', 'c'}));
  ImgRotDestroy(rot);
  EXPECT_EQ(PsMemLiveCount(), live);
}

}  // namespace
