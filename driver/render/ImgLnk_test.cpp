/*
 * Checks the image list on its own, then the band flush and the job objects that work with it. The
 * list tests share a three-node fixture whose numbered nodes show order and position. The flush
 * tests queue images through a test job, call BltFlushBand and inspect what was written, expecting
 * an empty list afterwards. The path test spoils a hand-built flattened clip copy in one way at a
 * time, and the last tests cover creation, repeated destruction and the size check on append.
 */
#include "driver/render/ImgLnk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/job/TmpFile.h"
#include "driver/render/Blt.h"
#include "driver/render/Clip.h"
#include "driver/render/ColorCnv.h"
#include "driver/render/ColorJud.h"
#include "driver/render/testing/BltTestJob.h"
#include "driver/render/testing/LosslessTestDecoder.h"
#include "driver/settings/base/PsMem.h"
#include "platform/files/path_map.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_path.h"
#include "platform/system/global_memory.h"
#include "platform/system/system_root.h"

namespace {

using platform::gdi::EngClip;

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
      // Sixteen bytes pass the size check because imageBytes is 0 here; once appended, the block
      // belongs to the list and the test does not free it.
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
  // The same variable is input and output: ImgLnkNext receives the node by value, so clearing its
  // output first does not lose the node to step from. The loop stops on 1, at the end of the list.
  for (; at == 0; at = ImgLnkNext(n.list, node, &node)) {
    ImageRecord record{};
    ASSERT_EQ(ImgLnkGetRecord(node, &record), 0);
    // Adds each width as a decimal digit, from 1 to 12 to 123, so that order, omissions and
    // repeats show in one number.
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
  // One node is left, so head and tail are the same; removing the former middle node set tail to
  // its previous node.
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
  // The node keeps the first locked pointer, so both calls agree and the single unlock below is
  // enough.
  EXPECT_EQ(again, bits);
  // A wrong pointer must not release the lock; the correct pair still succeeds next.
  EXPECT_EQ(ImgLnkUnlockBits(node, bits + 1, handle), -1);
  EXPECT_EQ(ImgLnkUnlockBits(node, bits, handle), 0);
  EXPECT_EQ(ImgLnkUnlockBits(node, bits, handle), -1);  // no longer locked
  // A zeroed node has no bits, so the lock fails and has to overwrite the values left in both
  // outputs by the lock above.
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
  // Item 1 gives kind 8 and item 2 gives kind 4, while 7 and 0 both end at kind 1.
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
  // In these cases an image turns when the setting is 1 and both sides exceed 64: 65x65 and 80x66
  // turn, 64x200 and 200x64 each have one side at the limit, and the last case has the setting at
  // 0.
  for (const Case& c : {Case{65, 65, 1, true}, Case{80, 66, 1, true}, Case{64, 200, 1, false},
                        Case{200, 64, 1, false}, Case{65, 65, 0, false}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.rotation);
    blt_test::BltTestJob job;
    ASSERT_TRUE(job.ok());
    // Set before createBlt, which picks the compression kind from it: 1 selects kind 8, the
    // encoding expected of the written image further down.
    job.t->set(330, 1);
    ASSERT_EQ(job.createBlt(), 0);
    job.pdev()->job.settings.rotationBuffer = c.rotation;
    const std::vector<BYTE> pixels = blt_test::Gradient(c.width, c.height);
    ImageNodeHeader header = blt_test::BltTestJob::TrivialHeader();
    header.destination =
        RECTL{10, 20, 10 + static_cast<LONG>(c.width), 20 + static_cast<LONG>(c.height)};
    ASSERT_EQ(job.queuePixels(c.width, c.height, pixels, header), 0);
    // The record as the blit gave it: at (10, 20), scaled by 2 and 3.
    ImageLinkNode* node = job.links()->head;
    node->record.x = 10;
    node->record.y = 20;
    const float transform[6] = {2, 0.5f, 0.25f, 3, 7, 9};
    std::memcpy(node->record.transform, transform, sizeof transform);
    job.queue(8, 8, 0x40);
    EXPECT_EQ(BltFlushBand(job.pdev(), 1), 0);
    EXPECT_EQ(job.links()->count, 0u);
    const auto& written = blt_test::BltTestJob::written();
    ASSERT_EQ(written.size(), 2u);
    const blt_test::WrittenImage& image = written[0];
    // A quarter turn swaps the sides: 80x66 is written as 66 columns by 80 rows.
    const DWORD rows = c.rotated ? c.width : c.height;
    const DWORD columns = c.rotated ? c.height : c.width;
    EXPECT_EQ(image.record.width, columns);
    EXPECT_EQ(image.record.height, rows);
    // Rows are packed without padding: 80x66 gives 15840 bytes, the same before and after the
    // turn.
    EXPECT_EQ(image.record.imageBytes, c.width * c.height * 3);
    EXPECT_EQ(image.record.x, 10.0f);
    // The turn moves y by the old height, so 80x66 placed at y 20 is expected at 86, while x stays
    // 10.
    EXPECT_EQ(image.record.y, c.rotated ? 20.0f + static_cast<float>(c.height) : 20.0f);
    // From {a, b, c, d, e, f} the turn gives {-b, a, -d, c, 0, 0}: here 2 and 0.5 become -0.5 and
    // 2, 0.25 and 3 become -3 and 0.25, and the offsets 7 and 9 become 0.
    const std::vector<float> turned = {-0.5f, 2, -3, 0.25f, 0, 0};
    const std::vector<float> given(transform, transform + 6);
    EXPECT_EQ(std::vector<float>(image.record.transform, image.record.transform + 6),
              c.rotated ? turned : given);
    // Compressed by the lossless coder, and the stream holds the image as
    // written: turned when it was rotated.
    EXPECT_EQ(image.encoding, 8);
    ASSERT_FALSE(image.bytes.empty());
    lossless_test::Decoder decoder(static_cast<int>(columns), static_cast<int>(rows), 3);
    ASSERT_TRUE(decoder.decode(image.bytes.data(), image.bytes.size())) << decoder.error();
    EXPECT_EQ(decoder.pixels(),
              c.rotated ? blt_test::TurnedClockwise(pixels, c.width, c.height) : pixels);
    EXPECT_EQ(job.pdev()->objects.rotation->capacity != 0, c.rotated);
  }
}

TEST(BltFlushBand, ComplexClipComesFromTheNodesPathCopy) {
  blt_test::BltTestJob job;
  ASSERT_TRUE(job.ok());
  ASSERT_EQ(job.createBlt(), 0);
  // Two rectangles apart: a complex clip whose outline has eight points.
  std::unique_ptr<EngClip> clip = EngClip::create({RECTL{0, 0, 8, 4}, RECTL{20, 8, 30, 12}});
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(clip->iDComplexity, DC_COMPLEX);
  PATHOBJ* outline = CLIPOBJ_ppoGetPath(clip.get());
  ASSERT_NE(outline, nullptr);
  ImageNodeHeader header{};
  header.destination = RECTL{0, 0, 32, 16};
  header.clip = *clip;  // the public fields, as a queued image keeps them
  ASSERT_EQ(ClipFlattenPath(outline, &header.clipPath.path, &header.clipPath.bytes,
                            &header.clipPath.figures),
            0);
  // Deleted before the flush, so the flush can only take the clip from the flattened copy.
  EngDeletePath(outline);
  ASSERT_EQ(job.queuePixels(4, 4, std::vector<BYTE>(48, 9), header), 0);
  ASSERT_EQ(job.queuePixels(4, 4, std::vector<BYTE>(48, 9)), 0);
  EXPECT_EQ(BltFlushBand(job.pdev(), 1), 0);
  const auto& written = blt_test::BltTestJob::written();
  ASSERT_EQ(written.size(), 2u);
  // The first image is written within the polygon of its clip, the second
  // one unclipped.
  EXPECT_EQ(written[0].clipState, kClipPath);
  EXPECT_EQ(written[0].clipPoints, 8);
  EXPECT_EQ(written[1].clipState, kClipNone);
  // The polygon served the flush only.
  EXPECT_EQ(job.job->bandPoints, nullptr);
  EXPECT_EQ(job.links()->count, 0u);
}

TEST(BltFlushBand, AComplexClipWithoutAUsablePathCopyFailsAndEmptiesTheList) {
  blt_test::BltTestJob job;
  ASSERT_TRUE(job.ok());
  ASSERT_EQ(job.createBlt(), 0);
  ImageNodeHeader header{};
  // Complex, but with clipPath left zeroed: there is no path to clip by.
  header.clip.iDComplexity = DC_COMPLEX;
  ASSERT_EQ(job.queuePixels(4, 4, std::vector<BYTE>(48, 9), header), 0);
  // This image has no clip and could be written by itself, so its absence below comes from the
  // failure ahead of it.
  ASSERT_EQ(job.queuePixels(4, 4, std::vector<BYTE>(48, 9)), 0);
  // No image is written unclipped; both are dropped.
  EXPECT_EQ(BltFlushBand(job.pdev(), 1), -1);
  EXPECT_TRUE(blt_test::BltTestJob::written().empty());
  EXPECT_EQ(job.links()->count, 0u);
}

// A flattened copy of one square figure of four points, built by hand.
struct SquareCopy {
  // The layout is one ClipPathEntry followed by its points, aligned for the pointer in the entry.
  // The members copy, entry and points all refer to this block, so the object is passed by
  // reference: a copied one would still point into the original.
  alignas(8) BYTE block[sizeof(ClipPathEntry) + 4 * sizeof(POINTFIX)] = {};
  ImageClipPath copy{block, sizeof block, 1};
  ClipPathEntry* entry = reinterpret_cast<ClipPathEntry*>(block);
  POINTFIX* points = reinterpret_cast<POINTFIX*>(block + sizeof(ClipPathEntry));
  SquareCopy() {
    *entry = ClipPathEntry{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, 4, points};
    // Coordinates are in sixteenths of a pixel, so 160 is 10 pixels.
    const POINTFIX corners[4] = {{0, 0}, {160, 0}, {160, 160}, {0, 160}};
    std::memcpy(points, corners, sizeof corners);
  }
};

TEST(BltPathFromCopy, RefusesCopiesThatDoNotHoldTogether) {
  struct Case {
    const char* name;
    void (*spoil)(SquareCopy&);
    bool usable;
  };
  // Each spoiled copy breaks a rule: there must be a block and a figure, the entry table must fit
  // the bytes, a figure needs points, the points must lie after the table, inside the block and at
  // whole-point offsets, and the figures together must use up the block. The last case leaves one
  // point of four unclaimed.
  const Case cases[] = {
      {"whole", [](SquareCopy&) {}, true},
      {"no block", [](SquareCopy& s) { s.copy.path = nullptr; }, false},
      {"no figure", [](SquareCopy& s) { s.copy.figures = 0; }, false},
      {"more figures than bytes", [](SquareCopy& s) { s.copy.figures = 5; }, false},
      {"points beyond the copy", [](SquareCopy& s) { s.entry->count = 5; }, false},
      {"an empty figure", [](SquareCopy& s) { s.entry->count = 0; }, false},
      {"points in the entry table", [](SquareCopy& s) { s.entry->points = &s.points[-2]; }, false},
      {"points off a whole point",
       [](SquareCopy& s) {
         // Four bytes are half a POINTFIX. With the count cut to 3 the points end 28 bytes into
         // the 32, so running past the end cannot be what causes the refusal.
         s.entry->points = reinterpret_cast<POINTFIX*>(reinterpret_cast<BYTE*>(s.points) + 4);
         s.entry->count = 3;
       },
       false},
      {"points elsewhere",
       [](SquareCopy& s) {
         // Static, so the four points stay readable after the lambda returns and only their place
         // outside the block is wrong.
         static POINTFIX outside[4];
         s.entry->points = outside;
       },
       false},
      {"bytes left over", [](SquareCopy& s) { s.entry->count = 3; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SquareCopy square;
    c.spoil(square);
    PATHOBJ* path = BltPathFromCopy(&square.copy);
    EXPECT_EQ(path != nullptr, c.usable);
    if (path == nullptr) continue;
    // The rebuilt path flattens to the same copy.
    BYTE* again = nullptr;
    DWORD bytes = 0, figures = 0;
    ASSERT_EQ(ClipFlattenPath(path, &again, &bytes, &figures), 0);
    EXPECT_EQ(bytes, square.copy.bytes);
    EXPECT_EQ(figures, 1u);
    const auto* entry = reinterpret_cast<const ClipPathEntry*>(again);
    // Flags and coordinates are compared, but not the points pointer, which differs because each
    // copy refers to its own block.
    EXPECT_EQ(entry->flags, square.entry->flags);
    EXPECT_EQ(std::memcmp(again + sizeof(ClipPathEntry), square.points, 4 * sizeof(POINTFIX)), 0);
    PSMEM_FREE(again);
    EngDeletePath(path);
  }
}

TEST(BltDestroy, DeletesTheWorkFileFreesQueuedImagesAndClearsBothPointers) {
  platform::ScopedTestRoot root;
  blt_test::BltTestJob job;
  ASSERT_TRUE(job.ok());
  ASSERT_EQ(job.createBlt(), 0);
  RmJobObjects& o = job.pdev()->objects;
  ASSERT_EQ(TmpFileCreate(&o.blt->workFile), 0);
  ASSERT_EQ(TmpFileWrite(&o.blt->workFile, "band", 4), 4);
  std::string file;
  // Resolved now because the path is kept in the state that BltDestroy frees.
  ASSERT_EQ(platform::resolve_path(o.blt->workFile.path, &file), ERROR_SUCCESS);
  ASSERT_TRUE(std::filesystem::exists(file));
  // A queued image with a clip path copy: both go with the list.
  ImageNodeHeader header = blt_test::BltTestJob::TrivialHeader();
  // Allocated with PSMEM_ALLOC because ImgLnkRemove releases the clip path with PSMEM_FREE.
  header.clipPath.path = static_cast<BYTE*>(PSMEM_ALLOC(64));
  header.clipPath.bytes = 64;
  ASSERT_EQ(job.queuePixels(4, 4, std::vector<BYTE>(48, 1), header), 0);
  EXPECT_EQ(BltDestroy(&o.blt, &o.imageLinks), 0);
  EXPECT_EQ(o.blt, nullptr);
  EXPECT_EQ(o.imageLinks, nullptr);
  EXPECT_FALSE(std::filesystem::exists(file));
  // The job end may reach it twice (both PDEVs of a reset hold the same
  // objects): the second call finds nothing to free.
  EXPECT_EQ(BltDestroy(&o.blt, &o.imageLinks), 0);
}

// The job controller makes these objects at job start from the PDEV's
// settings and frees each once at the job end, whatever the order of PDEVs.
TEST(JobObjects, MadeFromTheSettingsAndFreedOnce) {
  platform::ScopedTestRoot root;
  std::unique_ptr<pdev_test::TestPdev> t = pdev_test::MakeSamplePdev("KRTC55F.DDD");
  ASSERT_NE(t, nullptr);
  t->set(330, 2);
  RmJobObjects& o = t->pdev.objects;
  ASSERT_EQ(ColorCnvCreate(&o.colorCnv, &t->pdev.settings, nullptr, nullptr), 0);
  ASSERT_EQ(ColorJudCreate(&o.colorJud), 0);
  // The device block may be left out: item 330 lies in the settings.
  ASSERT_EQ(BltCreate(&o.blt, &o.imageLinks, &t->pdev.settings, nullptr, nullptr), 0);
  EXPECT_EQ(o.blt->compressionKind, 4);
  EXPECT_EQ(o.imageLinks->count, 0u);
  o.rotation = ImgRotCreate();
  ASSERT_NE(o.rotation, nullptr);
  // The second pass finds the pointers already null and must still get 0 from each of the three
  // destroy calls.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(ColorCnvDestroy(&o.colorCnv), 0);
    EXPECT_EQ(ColorJudDestroy(&o.colorJud), 0);
    EXPECT_EQ(BltDestroy(&o.blt, &o.imageLinks), 0);
    EXPECT_EQ(o.colorCnv, nullptr);
    EXPECT_EQ(o.colorJud, nullptr);
    EXPECT_EQ(o.blt, nullptr);
    EXPECT_EQ(o.imageLinks, nullptr);
  }
  // Destroyed outside the loop and cleared by hand, unlike the objects above, whose destroy calls
  // reset the pointers through their address.
  ImgRotDestroy(o.rotation);
  o.rotation = nullptr;
}

TEST(ImgLnkAppend, RefusesBitsSmallerThanTheImage) {
  ImageLinkState* list = nullptr;
  ASSERT_EQ(ImgLnkCreate(&list), 0);
  ImageNodeHeader header{};
  ImageRecord record{};
  // One byte more than the block holds is the smallest excess that must be refused; 16 is then the
  // exact fit.
  record.imageBytes = 17;
  HGLOBAL bits = GlobalAlloc(GMEM_MOVEABLE, 16);
  EXPECT_EQ(ImgLnkAppend(list, &header, &record, bits), -1);
  EXPECT_EQ(list->count, 0u);
  record.imageBytes = 16;
  // The refused append left the block with the caller, so the same handle can be offered again;
  // this time the list takes it and ImgLnkDestroy frees it.
  EXPECT_EQ(ImgLnkAppend(list, &header, &record, bits), 0);
  ImgLnkDestroy(&list);
}

}  // namespace
