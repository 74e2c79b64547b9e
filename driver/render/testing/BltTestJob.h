// Test helper: a job of the colour sample model whose band flush can run: a
// job record over a one-plane band, its virtual printer, the image list, the
// blit state and a rotation buffer, with direct-colour images queued in code.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "driver/common/RmPdev.h"
#include "driver/common/testing/PdevTestSupport.h"
#include "driver/job/RmJobData.h"
#include "driver/render/Blt.h"
#include "driver/render/ImgLnk.h"
#include "driver/render/ImgRot.h"
#include "driver/render/VirtualPrinter.h"
#include "platform/system/global_memory.h"

namespace blt_test {

struct BltTestJob {
  std::unique_ptr<pdev_test::TestPdev> t = pdev_test::MakeSamplePdev("KRTC55F.DDD");
  std::unique_ptr<RmJobData> job = std::make_unique<RmJobData>();
  std::vector<BYTE> plane;

  BltTestJob() {
    if (t == nullptr) return;
    t->pdev.jobData = job.get();
    PageOutputParams& p = job->page;
    p.bandRight = p.bandWidth = 64;
    p.bandBottom = p.bandHeight = 16;
    p.rowBytes = 8;
    p.planeBytes = p.rowBytes * (p.bandHeight + 1);
    plane.assign(p.planeBytes, 0);
    p.blackPlane = plane.data();
    p.hatchBackGrey = -1;
    RmJobObjects& o = t->pdev.objects;
    o.virtualPrinter = VpCreate(&t->pdev, 0);
    o.rotation = ImgRotCreate();
  }
  // Makes the blit state and the list from the PDEV's settings.
  int createBlt() {
    RmJobObjects& o = t->pdev.objects;
    return BltCreate(&o.blt, &o.imageLinks, &t->pdev.settings, t->pdev.deviceBlock, nullptr);
  }
  ~BltTestJob() {
    if (t == nullptr) return;
    RmJobObjects& o = t->pdev.objects;
    if (o.blt != nullptr || o.imageLinks != nullptr) BltDestroy(&o.blt, &o.imageLinks);
    ImgRotDestroy(o.rotation);
    VpDestroy(o.virtualPrinter);
  }
  bool ok() const { return t != nullptr && t->pdev.objects.virtualPrinter != nullptr; }
  RmPdev* pdev() { return &t->pdev; }
  ImageLinkState* links() { return t->pdev.objects.imageLinks; }

  // Queues a direct-colour image of one byte value.
  void queue(DWORD width, DWORD height, BYTE value) {
    ImageRecord record{};
    record.width = width;
    record.height = height;
    record.pixelFormat = 4;
    record.imageBytes = width * height * 3;
    HGLOBAL bits = GlobalAlloc(GMEM_MOVEABLE, record.imageBytes);
    ASSERT_NE(bits, nullptr);
    std::memset(GlobalLock(bits), value, record.imageBytes);
    GlobalUnlock(bits);
    ImageNodeHeader header{};
    header.clip.iDComplexity = DC_TRIVIAL;
    ASSERT_EQ(ImgLnkAppend(links(), &header, &record, bits), 0);
  }
  // The first byte of the head node's image.
  BYTE firstByte() {
    ImageLinkNode* node = nullptr;
    EXPECT_EQ(ImgLnkGetEnd(links(), 1, &node), 0);
    BYTE* bits = nullptr;
    HGLOBAL handle = nullptr;
    if (ImgLnkLockBits(node, &bits, &handle) != 0) return 0;
    const BYTE value = bits[0];
    ImgLnkUnlockBits(node, bits, handle);
    return value;
  }
};

}  // namespace blt_test
