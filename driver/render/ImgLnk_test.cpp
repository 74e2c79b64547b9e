#include "driver/render/ImgLnk.h"

#include <gtest/gtest.h>

#include "driver/render/Blt.h"
#include "driver/render/testing/BltTestJob.h"
#include "platform/system/global_memory.h"

namespace {

// A list of three nodes whose destination left edges are 1, 2, 3.
struct ThreeNodes {
  ImageLinkState* list = nullptr;
  ThreeNodes() {
    EXPECT_EQ(ImgLnkCreate(&list), 0);
    for (LONG i = 1; i <= 3; ++i) {
      ImageNodeHeader header{};
      header.destination.left = i;
      ImageRecord record{};
      record.width = static_cast<DWORD>(i);
      HGLOBAL bits = GlobalAlloc(GMEM_MOVEABLE, 16);
      EXPECT_EQ(ImgLnkAppend(list, &header, &record, bits), 0);
    }
  }
  ~ThreeNodes() { ImgLnkDestroy(&list); }
};

TEST(ImgLnk, WalkAndEnds) {
  ThreeNodes n;
  EXPECT_EQ(n.list->count, 3u);
  ImageLinkNode* node = nullptr;
  ASSERT_EQ(ImgLnkGetEnd(n.list, 0, &node), 0);
  ImageNodeHeader header{};
  ASSERT_EQ(ImgLnkGetHeader(node, &header), 0);
  EXPECT_EQ(header.destination.left, 3);
  ASSERT_EQ(ImgLnkGetEnd(n.list, 1, &node), 0);
  LONG seen = 0;
  int at = 0;
  for (; at == 0; at = ImgLnkNext(n.list, node, &node)) {
    ImageRecord record{};
    ASSERT_EQ(ImgLnkGetRecord(node, &record), 0);
    seen = seen * 10 + static_cast<LONG>(record.width);
  }
  EXPECT_EQ(at, 1);
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(seen, 123);
  EXPECT_EQ(ImgLnkGetEnd(nullptr, 1, &node), -1);
  EXPECT_EQ(ImgLnkNext(n.list, nullptr, &node), -1);
}

TEST(ImgLnk, OnlyTheEndsCanBeRemoved) {
  ThreeNodes n;
  ImageLinkNode* head = nullptr;
  ImageLinkNode* middle = nullptr;
  ASSERT_EQ(ImgLnkGetEnd(n.list, 1, &head), 0);
  ASSERT_EQ(ImgLnkNext(n.list, head, &middle), 0);
  EXPECT_EQ(ImgLnkRemove(n.list, middle, 1, 1), -1);
  EXPECT_EQ(n.list->count, 3u);
  ImageLinkNode* tail = nullptr;
  ASSERT_EQ(ImgLnkGetEnd(n.list, 0, &tail), 0);
  EXPECT_EQ(ImgLnkRemove(n.list, tail, 1, 1), 0);
  EXPECT_EQ(n.list->count, 2u);
  EXPECT_EQ(ImgLnkRemove(n.list, middle, 1, 1), 0);  // now the tail
  EXPECT_EQ(n.list->tail, head);
  ImgLnkRemoveAll(n.list);
  EXPECT_EQ(n.list->count, 0u);
  EXPECT_EQ(ImgLnkGetEnd(n.list, 1, &head), 1);
  EXPECT_EQ(head, nullptr);
}

TEST(ImgLnk, LockOnceAndUnlockWithTheSameHandle) {
  ThreeNodes n;
  ImageLinkNode* node = nullptr;
  ASSERT_EQ(ImgLnkGetEnd(n.list, 1, &node), 0);
  BYTE* bits = nullptr;
  HGLOBAL handle = nullptr;
  ASSERT_EQ(ImgLnkLockBits(node, &bits, &handle), 0);
  BYTE* again = nullptr;
  HGLOBAL handle2 = nullptr;
  ASSERT_EQ(ImgLnkLockBits(node, &again, &handle2), 0);
  EXPECT_EQ(again, bits);
  EXPECT_EQ(ImgLnkUnlockBits(node, bits + 1, handle), -1);
  EXPECT_EQ(ImgLnkUnlockBits(node, bits, handle), 0);
  EXPECT_EQ(ImgLnkUnlockBits(node, bits, handle), -1);  // no longer locked
  ImageLinkNode empty{};
  EXPECT_EQ(ImgLnkLockBits(&empty, &bits, &handle), -1);
  EXPECT_EQ(bits, nullptr);
  EXPECT_EQ(handle, nullptr);
}

TEST(ImgLnk, BatchKeyRoundTrip) {
  ThreeNodes n;
  const ColorCnvBatchKey key{1, 24, 10, 20, 10, 20};
  ASSERT_EQ(ImgLnkSetLastImage(n.list, &key), 0);
  ColorCnvBatchKey out{};
  ASSERT_EQ(ImgLnkGetLastImage(n.list, &out), 0);
  EXPECT_EQ(std::memcmp(&key, &out, sizeof key), 0);
  EXPECT_EQ(ImgLnkGetLastImage(nullptr, &out), -1);
  EXPECT_EQ(ImgLnkSetLastImage(n.list, nullptr), -1);
}

TEST(BltCreate, CompressionKindFromItem330) {
  struct Case {
    ULONGLONG item;
    BYTE kind;
  };
  for (const Case& c : {Case{1, 8}, Case{2, 4}, Case{7, 1}, Case{0, 1}}) {
    SCOPED_TRACE(c.item);
    blt_test::BltTestJob job;
    ASSERT_TRUE(job.ok());
    ASSERT_EQ(job.t->set(330, c.item), 0);
    ASSERT_EQ(job.t->engine(330), c.item);
    ASSERT_EQ(job.createBlt(), 0);
    EXPECT_EQ(job.pdev()->objects.blt->compressionKind, c.kind);
  }
  BltState* state = nullptr;
  ImageLinkState* list = nullptr;
  EXPECT_EQ(BltCreate(&state, &list, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(state, nullptr);
  EXPECT_EQ(BltDestroy(nullptr, &list), -1);
}

TEST(BltFlushBand, EmptyListAnswersZero) {
  blt_test::BltTestJob job;
  ASSERT_TRUE(job.ok());
  ASSERT_EQ(job.createBlt(), 0);
  EXPECT_EQ(BltFlushBand(job.pdev(), 1), 0);
  EXPECT_EQ(BltFlushBand(nullptr, 1), -1);
}

TEST(BltFlushBand, QueuedImagesAreRotatedWhenLargeCompressedAndRemoved) {
  struct Case {
    DWORD width, height;
    INT rotation;
    bool rotated;
  };
  for (const Case& c : {Case{65, 65, 1, true}, Case{64, 200, 1, false}, Case{65, 65, 0, false}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.rotation);
    blt_test::BltTestJob job;
    ASSERT_TRUE(job.ok());
    job.t->set(330, 1);
    ASSERT_EQ(job.createBlt(), 0);
    job.pdev()->job.settings.rotationBuffer = c.rotation;
    job.queue(c.width, c.height, 0x80);
    job.queue(8, 8, 0x40);
    EXPECT_EQ(BltFlushBand(job.pdev(), 1), 0);
    EXPECT_EQ(job.links()->count, 0u);
    EXPECT_EQ(job.pdev()->objects.rotation->capacity != 0, c.rotated);
  }
}

}  // namespace
