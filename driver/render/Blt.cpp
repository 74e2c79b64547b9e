#include "driver/render/Blt.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "driver/common/RmPdev.h"
#include "driver/render/BandCompress.h"
#include "driver/render/Clip.h"
#include "driver/render/ColorCnv.h"
#include "driver/render/ImgLnk.h"
#include "driver/render/ImgRot.h"
#include "driver/render/VirtualPrinter.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingItemCatalogue.h"

namespace {

constexpr WORD kItemCompression = 330;
constexpr DWORD kRotationThreshold = 64;

}  // namespace

BYTE BltCompressionKind(LONG item330) {
  if (item330 == 1) return kBandEncodingLossless;
  if (item330 == 2) return kBandEncodingJpeg;
  return 1;
}

int BltCreate(BltState** state, ImageLinkState** imageList, const SettingsBuffer* settings,
              const DeviceSettingsBlock* device, const ResModule* owner) {
  if (state != nullptr) *state = nullptr;
  if (imageList != nullptr) *imageList = nullptr;
  if (state == nullptr || imageList == nullptr || settings == nullptr) return -1;
  auto* blt = static_cast<BltState*>(PSMEM_ALLOC(sizeof(BltState)));
  if (blt == nullptr) return -2;
  std::memset(blt, 0, sizeof(BltState));
  if (TmpFileInit(&blt->workFile, FALSE, owner) != 0) {
    PSMEM_FREE(blt);
    return -1;
  }
  // A byte item presented as 16 bits; its low byte is the value.
  const ULONG_PTR kind =
      ItemGetInt(const_cast<SettingsBuffer*>(settings), const_cast<DeviceSettingsBlock*>(device),
                 kItemCompression, kItemTypeU16);
  blt->compressionKind = BltCompressionKind(static_cast<LONG>(kind & 0xFF));
  if (ImgLnkCreate(imageList) != 0) {
    PSMEM_FREE(blt);
    return -2;
  }
  *state = blt;
  return 0;
}

int BltDestroy(BltState** state, ImageLinkState** imageList) {
  if (state == nullptr || imageList == nullptr) return -1;
  if (*state != nullptr) {
    if (TmpFileState(&(*state)->workFile) == 1) TmpFileDelete(&(*state)->workFile);
    PSMEM_FREE(*state);
    *state = nullptr;
  }
  ImgLnkDestroy(imageList);
  return 0;
}

int BltWriteListedImages(RmPdev* pdev) {
  if (pdev == nullptr) return 0;
  ImageLinkState* list = pdev->objects.imageLinks;
  BltState* blt = pdev->objects.blt;
  VirtualPrinter* vp = pdev->objects.virtualPrinter;
  int result = 1;
  ImageLinkNode* node = nullptr;
  while (ImgLnkGetEnd(list, 1, &node) == 0) {
    ImageNodeHeader header{};
    ImageRecord record{};
    BYTE* bits = nullptr;
    HGLOBAL handle = nullptr;
    if (ImgLnkGetHeader(node, &header) != 0 || ImgLnkGetRecord(node, &record) != 0 ||
        ImgLnkLockBits(node, &bits, &handle) != 0)
      return 0;
    if (VpSetRop(vp, 2, 0xCC) != 0 ||
        ClipSelect(pdev, &header.clip, nullptr, &header.destination) != 1) {
      ImgLnkUnlockBits(node, bits, handle);
      return 0;
    }
    BYTE* data = bits;
    const bool direct = record.pixelFormat == kBandFormatDirect;
    const DWORD bitsPerPixel = direct ? 24 : record.bitsPerSample;
    if (pdev->job.settings.rotationBuffer != 0 && record.width > kRotationThreshold &&
        record.height > kRotationThreshold && bitsPerPixel >= 8) {
      const std::uint64_t rowBytes = (std::uint64_t{record.width} * bitsPerPixel + 7) / 8;
      BYTE* rotated = nullptr;
      if (rowBytes * record.height <= record.imageBytes &&
          ImgRotRotate(pdev->objects.rotation, record.width, record.height,
                       static_cast<DWORD>(rowBytes), bitsPerPixel, bits, 1, &rotated) == 0) {
        data = rotated;
        std::swap(record.width, record.height);
        record.imageBytes = static_cast<DWORD>(rowBytes * record.width);
      }
    }
    BYTE encoding = 0;
    BYTE format = record.pixelFormat;
    DWORD length = record.imageBytes;
    BYTE ropByte = 0;
    INT ropValue = 0;
    VpGetGraphicsValues(vp, &ropByte, &ropValue);
    BandImageRequest request{};
    request.compressible = 1;
    request.bitsPerPixel = static_cast<BYTE>(bitsPerPixel);
    request.width = record.width;
    request.height = record.height;
    request.encoding = &encoding;
    request.requestedKind = blt != nullptr ? blt->compressionKind : 1;
    request.format = &format;
    request.length = &length;
    request.workFile = blt != nullptr ? &blt->workFile : nullptr;
    request.ropKind = ropByte;
    request.rop = static_cast<DWORD>(ropValue);
    request.greyMap = record.table;
    request.paletteCount = record.tableCount;
    request.paletteBytes = record.tableBytes;
    if (BandImageCompress(&request, data) == kBandFatal) result = 0;
    ImgLnkUnlockBits(node, bits, handle);
    ImgLnkRemove(list, node, 1, 1);
  }
  return result;
}

int BltFlushBand(RmPdev* pdev, int mode) {
  if (pdev == nullptr) return -1;
  ImageLinkState* list = pdev->objects.imageLinks;
  // Without a colour conversion object the images need no conversion.
  ColorCnvObject* conversion = pdev->objects.colorCnv;
  const int converted = conversion != nullptr ? ColorCnvFlushImages(conversion, list, mode) : 0;
  if (converted == 0 && BltWriteListedImages(pdev) == 1) return 0;
  ImgLnkRemoveAll(list);
  return -1;
}
