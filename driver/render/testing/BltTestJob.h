// Test helper: a job of the colour sample model whose band flush can run: a
// job record over a one-plane band, its virtual printer, the image list, the
// blit state and a rotation buffer, with images queued in code, and a record
// of what the flush handed to the compression.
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
#include "driver/render/testing/BandTestSupport.h"
#include "platform/system/global_memory.h"

namespace blt_test {

// One image as the flush handed it to the compression.
struct WrittenImage {
  ImageRecord record;
  BYTE format;
  BYTE encoding;
  std::vector<BYTE> bytes;  // the compressed bytes; empty when left raw
  INT clipState;            // the PDEV's clip state at that time
  int clipPoints;           // and the points of the band clip polygon
};

struct BltTestJob {
  std::unique_ptr<pdev_test::TestPdev> t = pdev_test::MakeSamplePdev("KRTC55F.DDD");
  std::unique_ptr<RmJobData> job = std::make_unique<RmJobData>();
  std::vector<BYTE> plane;

  explicit BltTestJob(DWORD width = 64, DWORD rows = 16) {
    if (t == nullptr) return;
    // The colour model prints page files by default; these jobs draw in TIFF
    // mode unless a test switches page-file output on.
    t->set(1326, 0);
    band_test::AttachOnePlaneBand(pdev(), job.get(), &plane, width, rows);
    RmJobObjects& o = t->pdev.objects;
    o.virtualPrinter = VpCreate(&t->pdev, 0);
    o.rotation = ImgRotCreate();
    written().clear();
    current() = pdev();
    BltSetWriteObserverForTest([](const ImageRecord& record, BYTE format, BYTE encoding,
                                  DWORD length, const BYTE* compressed) {
      WrittenImage image{
          record, format, encoding, {}, current()->clipState, current()->jobData->bandPointCount};
      if (compressed != nullptr) image.bytes.assign(compressed, compressed + length);
      written().push_back(std::move(image));
    });
  }
  // Makes the blit state and the list from the PDEV's settings.
  int createBlt() {
    RmJobObjects& o = t->pdev.objects;
    return BltCreate(&o.blt, &o.imageLinks, &t->pdev.settings, t->pdev.deviceBlock, nullptr);
  }
  ~BltTestJob() {
    BltSetWriteObserverForTest(nullptr);
    current() = nullptr;
    if (t == nullptr) return;
    RmJobObjects& o = t->pdev.objects;
    if (o.blt != nullptr || o.imageLinks != nullptr) BltDestroy(&o.blt, &o.imageLinks);
    ImgRotDestroy(o.rotation);
    VpDestroy(o.virtualPrinter);
  }
  bool ok() const { return t != nullptr && t->pdev.objects.virtualPrinter != nullptr; }
  RmPdev* pdev() { return &t->pdev; }
  ImageLinkState* links() { return t->pdev.objects.imageLinks; }
  static std::vector<WrittenImage>& written() {
    static std::vector<WrittenImage> images;
    return images;
  }
  static RmPdev*& current() {
    static RmPdev* pdev = nullptr;
    return pdev;
  }

  // Queues a direct-colour image with the given pixels (blue, green, red),
  // destination and clip; 0, or ImgLnkAppend's answer.
  int queuePixels(DWORD width, DWORD height, const std::vector<BYTE>& pixels,
                  const ImageNodeHeader& header = TrivialHeader()) {
    ImageRecord record{};
    record.width = width;
    record.height = height;
    record.pixelFormat = 4;
    record.bitsPerSample = 8;
    record.imageBytes = width * height * 3;
    HGLOBAL bits = GlobalAlloc(GMEM_MOVEABLE, pixels.size());
    if (bits == nullptr) return -2;
    if (!pixels.empty()) std::memcpy(GlobalLock(bits), pixels.data(), pixels.size());
    GlobalUnlock(bits);
    const int appended = ImgLnkAppend(links(), &header, &record, bits);
    if (appended != 0) GlobalFree(bits);
    return appended;
  }
  // Queues a direct-colour image of one byte value.
  void queue(DWORD width, DWORD height, BYTE value) {
    ASSERT_EQ(queuePixels(width, height, std::vector<BYTE>(size_t{width} * height * 3, value)), 0);
  }
  static ImageNodeHeader TrivialHeader() {
    ImageNodeHeader header{};
    header.clip.iDComplexity = DC_TRIVIAL;
    return header;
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

// Direct-colour pixels that differ at every position.
inline std::vector<BYTE> Gradient(DWORD width, DWORD height) {
  std::vector<BYTE> pixels(size_t{width} * height * 3);
  for (DWORD y = 0; y < height; ++y)
    for (DWORD x = 0; x < width; ++x)
      for (DWORD k = 0; k < 3; ++k)
        pixels[(size_t{y} * width + x) * 3 + k] = static_cast<BYTE>(x * 3 + y * 7 + k * 50);
  return pixels;
}

// The image turned clockwise by 90 degrees: `width` rows of `height` pixels,
// source pixel (x, y) at row x, column height - 1 - y.
inline std::vector<BYTE> TurnedClockwise(const std::vector<BYTE>& pixels, DWORD width,
                                         DWORD height) {
  std::vector<BYTE> out(pixels.size());
  for (DWORD y = 0; y < height; ++y)
    for (DWORD x = 0; x < width; ++x)
      std::memcpy(&out[(size_t{x} * height + (height - 1 - y)) * 3],
                  &pixels[(size_t{y} * width + x) * 3], 3);
  return out;
}

}  // namespace blt_test
