/*
 * Keeps a job's blit state and empties the band's image list when a band is flushed. BltFlushBand
 * first has the colour conversion work over the queued images, then BltWriteListedImages takes
 * them off the list one at a time: it locks the bits, sets the raster operation and clip, turns
 * the image if the page needs it, compresses it, unlocks and removes the node. The work file and
 * compression kind in BltState serve each of these compressions. An image that fails makes the
 * flush fail, and what is still queued is then dropped.
 */
#include "driver/render/Blt.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "driver/common/RmPdev.h"
#include "driver/render/BandCompress.h"
#include "driver/render/Clip.h"
#include "driver/render/Cmd.h"
#include "driver/render/ColorCnv.h"
#include "driver/render/ImgLnk.h"
#include "driver/render/ImgRot.h"
#include "driver/render/VirtualPrinter.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "platform/gdi/eng_path.h"

namespace {

constexpr WORD kItemCompression = 330;
// Both sides must exceed this before an image is turned: 65 by 65 qualifies, 64 by 500 does not.
constexpr DWORD kRotationThreshold = 64;

BltWriteObserver g_writeObserver = nullptr;

}  // namespace

void BltSetWriteObserverForTest(BltWriteObserver observer) { g_writeObserver = observer; }

BYTE BltCompressionKind(LONG item330) {
  if (item330 == 1) return kBandEncodingLossless;
  if (item330 == 2) return kBandEncodingJpeg;
  return 1;
}

int BltCreate(BltState** state, ImageLinkState** imageList, const SettingsBuffer* settings,
              const DeviceSettingsBlock* device, const ResModule* owner) {
  // Both outputs are cleared before the arguments are checked, so after a failure the caller finds
  // null in whichever pointers it did pass. Bad arguments or a failed work file give -1, short
  // memory or a failed image list gives -2.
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
    // Only a work file in state 1 is deleted. The state block holds the TmpFile itself, so this
    // has to happen before the block is freed.
    if (TmpFileState(&(*state)->workFile) == 1) TmpFileDelete(&(*state)->workFile);
    PSMEM_FREE(*state);
    *state = nullptr;
  }
  ImgLnkDestroy(imageList);
  return 0;
}

void BltRotatePlacement(ImageRecord* record, const RECTL* destination) {
  if (record == nullptr || destination == nullptr) return;
  std::swap(record->width, record->height);
  record->y = static_cast<float>(destination->bottom);
  const float* t = record->transform;
  // Built in a separate array because the source elements are still needed while the new ones are
  // formed. A scale of (2, 0, 0, 3, 5, 7) becomes (0, 2, -3, 0, 0, 0); the old offsets are
  // dropped.
  const float turned[6] = {-t[1], t[0], -t[3], t[2], 0.0f, 0.0f};
  std::memcpy(record->transform, turned, sizeof turned);
}

PATHOBJ* BltPathFromCopy(const ImageClipPath* copy) {
  if (copy == nullptr || copy->path == nullptr || copy->figures == 0) return nullptr;
  // The copy is one block: a table with an entry for each figure, then the points. The product is
  // taken in 64 bits so that a large figure count cannot wrap and pass the size test.
  const std::uint64_t tableBytes = std::uint64_t{copy->figures} * sizeof(ClipPathEntry);
  if (tableBytes > copy->bytes) return nullptr;
  // Addresses compared as numbers: an entry's pointer may point anywhere.
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(copy->path);
  const std::uintptr_t end = begin + copy->bytes;
  if (begin % alignof(ClipPathEntry) != 0) return nullptr;
  const auto* entries = reinterpret_cast<const ClipPathEntry*>(copy->path);
  // Every entry's points lie in the copy's point area, on whole points.
  std::uint64_t points = 0;
  for (DWORD i = 0; i < copy->figures; ++i) {
    const ClipPathEntry& e = entries[i];
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(e.points);
    // The order of the tests matters: the start is known to be no further than the end before the
    // two are subtracted, as the unsigned difference would otherwise wrap to a huge value and
    // admit any count.
    if (e.count == 0 || first < begin + tableBytes || first > end ||
        (first - begin) % sizeof(POINTFIX) != 0 ||
        std::uint64_t{e.count} * sizeof(POINTFIX) > end - first)
      return nullptr;
    points += e.count;
  }
  // Table and points must fill the copy exactly. Two figures of 5 and 4 points need 72 bytes after
  // the table, at 8 bytes a point.
  if (tableBytes + points * sizeof(POINTFIX) != copy->bytes) return nullptr;
  PATHOBJ* path = EngCreatePath();
  if (path == nullptr) return nullptr;
  bool ok = true;
  for (DWORD i = 0; i < copy->figures && ok; ++i) {
    const ClipPathEntry& e = entries[i];
    POINTFIX* p = e.points;
    ULONG n = e.count;
    // An entry that begins a figure spends its first point on the move; one that does not
    // continues from the current position. With 4 points, a begin flag and the Bezier flag, that
    // is one move and one curve of 3 points.
    if ((e.flags & PD_BEGINSUBPATH) != 0) {
      ok = PATHOBJ_bMoveTo(path, p[0]) != FALSE;
      ++p;
      --n;
    }
    if (ok && n != 0)
      ok = (e.flags & PD_BEZIERS) != 0 && n % 3 == 0 ? PATHOBJ_bPolyBezierTo(path, p, n) != FALSE
                                                     : PATHOBJ_bPolyLineTo(path, p, n) != FALSE;
    if (ok && (e.flags & PD_CLOSEFIGURE) != 0) ok = PATHOBJ_bCloseFigure(path) != FALSE;
  }
  // A half-built path is never handed out, since it would clip to the wrong shape.
  if (!ok) {
    EngDeletePath(path);
    return nullptr;
  }
  return path;
}

namespace {

// Selects the clip of a listed image: its copied clip object, its
// destination and, for a complex clip, the path rebuilt from the node's
// flattened copy (the copied clip object is not the engine's, so its path
// cannot be asked for). 1, or 0 when the clip cannot be had.
int SelectNodeClip(RmPdev* pdev, ImageNodeHeader* header, bool* polygon) {
  if (header->clip.iDComplexity != DC_COMPLEX)
    return ClipSelect(pdev, &header->clip, nullptr, &header->destination);
  PATHOBJ* path = BltPathFromCopy(&header->clipPath);
  if (path == nullptr) return 0;
  *polygon = true;
  // The flag is already up here, so the caller releases the point buffer even if this selection
  // fails. The path is deleted below in either case.
  const int selected = ClipSelect(pdev, &header->clip, path, &header->destination);
  EngDeletePath(path);
  return selected;
}

// Writes one listed image (locked at `bits`): rotation on rotated pages,
// then compression in place. false when the compression failed fatally.
bool WriteImage(RmPdev* pdev, const ImageNodeHeader& header, ImageRecord record, BYTE* bits) {
  // The record came by value: turning the image alters this copy, not the one kept in the node.
  BltState* blt = pdev->objects.blt;
  BYTE* data = bits;
  const bool direct = record.pixelFormat == kBandFormatDirect;
  const DWORD bitsPerPixel = direct ? 24 : record.bitsPerSample;
  if (pdev->job.settings.rotationBuffer != 0 && record.width > kRotationThreshold &&
      record.height > kRotationThreshold && bitsPerPixel >= 8) {
    // Whole bytes of an unpadded row: 100 pixels at 24 bits give 300. The rotation is tried only
    // if all rows fit in the image's bytes; if it is refused or fails, the image goes on unturned.
    const std::uint64_t rowBytes = (std::uint64_t{record.width} * bitsPerPixel + 7) / 8;
    BYTE* rotated = nullptr;
    // Rows of the rotated image hold `height` pixels with no padding.
    if (rowBytes <= 0xFFFFFFFFu && rowBytes * record.height <= record.imageBytes &&
        ImgRotRotate(pdev->objects.rotation, record.width, record.height,
                     static_cast<DWORD>(rowBytes), bitsPerPixel, bits, 1, &rotated) == 0) {
      data = rotated;
      // `width` rows of `height` pixels: the same bytes as before.
      record.imageBytes = static_cast<DWORD>(rowBytes * record.height);
      BltRotatePlacement(&record, &header.destination);
    }
  }
  BYTE encoding = 0;
  BYTE format = record.pixelFormat;
  DWORD length = record.imageBytes;
  BYTE ropByte = 0;
  INT ropValue = 0;
  VpGetGraphicsValues(pdev->objects.virtualPrinter, &ropByte, &ropValue);
  BandImageRequest request{};
  request.compressible = 1;
  request.bitsPerPixel = static_cast<BYTE>(bitsPerPixel);
  request.width = record.width;
  request.height = record.height;
  request.encoding = &encoding;
  // Without a blit state the image is still handed on, with kind 1 and no work file.
  request.requestedKind = blt != nullptr ? blt->compressionKind : 1;
  request.format = &format;
  request.length = &length;
  request.workFile = blt != nullptr ? &blt->workFile : nullptr;
  request.ropKind = ropByte;
  request.rop = static_cast<DWORD>(ropValue);
  request.greyMap = record.table;
  request.paletteCount = record.tableCount;
  request.paletteBytes = record.tableBytes;
  const int compressed = BandImageCompress(&request, data);
  if (g_writeObserver != nullptr)
    g_writeObserver(record, format, encoding, length,
                    compressed == kBandCompressed ? data : nullptr);
  // An image left raw counts as written; only the fatal result is a failure.
  return compressed != kBandFatal;
}

}  // namespace

int BltWriteListedImages(RmPdev* pdev) {
  if (pdev == nullptr) return 0;
  ImageLinkState* list = pdev->objects.imageLinks;
  int result = 1;
  bool polygon = false;  // a listed image's clip polygon is in the band
  ImageLinkNode* node = nullptr;
  // The same end of the list is asked for each time, so the loop advances only because the node is
  // removed at the bottom.
  while (ImgLnkGetEnd(list, 1, &node) == 0) {
    ImageNodeHeader header{};
    ImageRecord record{};
    BYTE* bits = nullptr;
    HGLOBAL handle = nullptr;
    // The lock comes last in the chain, so a failure here leaves no lock to undo. The clip failure
    // below comes after it and must unlock first.
    if (ImgLnkGetHeader(node, &header) != 0 || ImgLnkGetRecord(node, &record) != 0 ||
        ImgLnkLockBits(node, &bits, &handle) != 0) {
      result = 0;
      break;
    }
    if (VpSetRop(pdev->objects.virtualPrinter, 2, 0xCC) != 0 ||
        SelectNodeClip(pdev, &header, &polygon) != 1) {
      ImgLnkUnlockBits(node, bits, handle);
      result = 0;
      break;
    }
    // A failed compression is remembered but its node is still removed, or the loop would meet it
    // again.
    if (!WriteImage(pdev, header, record, bits)) result = 0;
    ImgLnkUnlockBits(node, bits, handle);
    ImgLnkRemove(list, node, 1, 1);
  }
  // The polygon served the listed images only: the drawing call that follows
  // selects its own clip.
  if (polygon) CmdFreePointBuffer(pdev);
  return result;
}

int BltFlushBand(RmPdev* pdev, int mode) {
  if (pdev == nullptr) return -1;
  ImageLinkState* list = pdev->objects.imageLinks;
  // Without a colour conversion object the images need no conversion.
  ColorCnvObject* conversion = pdev->objects.colorCnv;
  const int converted = conversion != nullptr ? ColorCnvFlushImages(conversion, list, mode) : 0;
  // Nothing is written unless the conversion succeeded, as the images could be only partly
  // converted.
  if (converted == 0 && BltWriteListedImages(pdev) == 1) return 0;
  // Images left by a failure are discarded so that they do not turn up in the next band.
  ImgLnkRemoveAll(list);
  return -1;
}
