/*
 * Reads a rectangle of a blit's source bitmap into unpadded rows, converts those rows, and stores
 * the result as planes in the job's capture area. Both conversions start with ReadImage, which
 * fills an ImageRecord and the temporary buffers; one then converts the table or pixels, the other
 * splits the pixels into a black and a red image. With captureState 1 the new planes are joined to
 * those of an earlier strip and stay in the job; otherwise they are drawn through the clip and
 * freed. The earlier planes must be taken out of the job before new ones are stored, or they would
 * be freed or overwritten.
 */
#include "driver/render/OutImg.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "driver/common/ErrLog.h"
#include "driver/job/RmJobData.h"
#include "driver/render/Blt.h"
#include "driver/render/Clip.h"
#include "driver/render/Cmd.h"
#include "driver/render/ColorCnv.h"
#include "driver/render/ColorJud.h"
#include "driver/render/ImgRot.h"
#include "driver/settings/base/PsMem.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_palette.h"
#include "platform/gdi/eng_surface.h"
#include "platform/system/global_memory.h"

namespace {

// Limits both a single buffer and the joined size of several strips, so byte counts that pass the
// check also fit the record's DWORD fields.
constexpr std::uint64_t kMaxImageBytes = 0x7FFFFFFF;
constexpr DWORD kRotationThreshold = 64;
// Rectangles fetched per clip enumeration call.
constexpr ULONG kDrawBatch = 50;
constexpr BYTE kFormatIndexed = 11;
constexpr BYTE kFormatDirect = 4;
// The two grey codes replace the indexed and direct ones when the colour conversion answers 2.
constexpr BYTE kFormatIndexedGrey = 10;
constexpr BYTE kFormatGrey = 3;
constexpr int kDepthPacked = 1;

// trunc((110 x byte 2 + 590 x byte 1 + 300 x byte 0) / 999.6).
int EntryLuminance(ULONG entry) {
  // White gives 255000 / 999.6 = 255.1, so 255; 0x0000FF gives 76500 / 999.6 = 76.5, so 76. The
  // top byte of the entry is ignored.
  const double sum =
      110.0 * ((entry >> 16) & 0xFF) + 590.0 * ((entry >> 8) & 0xFF) + 300.0 * (entry & 0xFF);
  return static_cast<int>(sum / 999.6);
}

// Entry i of the colour table of a `bits`-deep source. Without a table the
// source is in the device's pixels: black and white for 1 bit, a grey ramp
// otherwise.
ULONG TableEntry(const XLATEOBJ* pxlo, ULONG i, ULONG bits) {
  if (pxlo != nullptr && (pxlo->flXlate & XO_TABLE) != 0 && pxlo->pulXlate != nullptr) {
    // An index past the end of the table reads as black instead of reaching outside it.
    return i < pxlo->cEntries ? pxlo->pulXlate[i] & 0xFFFFFF : 0;
  }
  // A translation that is not trivial but has no usable table is asked for the colour one index at
  // a time.
  if (pxlo != nullptr && (pxlo->flXlate & XO_TRIVIAL) == 0) {
    return XLATEOBJ_iXlate(const_cast<XLATEOBJ*>(pxlo), i) & 0xFFFFFF;
  }
  // For 4 bits top is 15, so index 5 becomes 5 * 255 / 15 = 85, the grey 0x555555. A depth of 0
  // makes top 0, which the next line must not divide by.
  const ULONG top = (1u << std::min<ULONG>(bits, 8)) - 1;
  const ULONG grey = top != 0 ? std::min<ULONG>(i, top) * 255 / top : 0;
  return grey | grey << 8 | grey << 16;
}

// Whether 0 bits of a 1-bit image are its dark colour, so that its rows are
// inverted to make 1 the ink; a 1-bit image without a table is in the
// device's pixels, black first.
bool DarkFirst(const XLATEOBJ* pxlo, ULONG bits) {
  if (pxlo == nullptr || pxlo->pulXlate == nullptr || (pxlo->flXlate & XO_TABLE) == 0)
    return bits == 1;
  return OutImgPaletteDarkFirst(pxlo) == 1;
}

// Reads through the pointer at once, so callers test for null first.
bool IsTrivial(const XLATEOBJ* pxlo) { return (pxlo->flXlate & XO_TRIVIAL) != 0; }

// Tries movable global memory, then a tracked block. The output is reset before anything else, so
// a failure leaves an empty buffer that OutImgFree accepts; a buffer still held there would be
// lost, so free it beforehand. The memory is not cleared here, and callers write their rows over
// it.
bool Allocate(std::uint64_t bytes, OutImgBuffer* out) {
  *out = OutImgBuffer{};
  if (bytes == 0 || bytes > kMaxImageBytes) return false;
  const auto size = static_cast<std::size_t>(bytes);
  if (HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, size)) {
    if (auto* bits = static_cast<BYTE*>(GlobalLock(handle))) {
      out->bits = bits;
      out->handle = handle;
      return true;
    }
    // A block that cannot be locked is given back, and the tracked allocation below is tried
    // instead.
    GlobalFree(handle);
  }
  out->bits = static_cast<BYTE*>(PSMEM_ALLOC(size));
  return out->bits != nullptr;
}

// The source rectangle lies inside the bitmap and the bitmap has its bits.
bool Inside(const SURFOBJ* so, SIZEL size, POINTL origin) {
  if (so == nullptr || so->pvScan0 == nullptr || size.cx <= 0 || size.cy <= 0) return false;
  // The sums are made in 64 bits, so an origin near the largest LONG cannot wrap round and pass
  // the test.
  return origin.x >= 0 && origin.y >= 0 &&
         LONGLONG{origin.x} + size.cx <= LONGLONG{so->sizlBitmap.cx} &&
         LONGLONG{origin.y} + size.cy <= LONGLONG{so->sizlBitmap.cy};
}

// Works in signed 64 bits because lDelta is negative for a bottom-up bitmap: with lDelta -4, row 2
// lies 8 bytes before pvScan0. The row number is not checked; Inside has to be passed first.
const BYTE* SourceRow(const SURFOBJ* so, LONG y) {
  return static_cast<const BYTE*>(so->pvScan0) + LONGLONG{y} * so->lDelta;
}

RmJobData* Job(RmPdev* pdev) { return pdev != nullptr ? pdev->jobData : nullptr; }

// The temporary buffers of one conversion, freed at every return.
struct Buffers {
  OutImgBuffer image;
  OutImgBuffer mask;
  OutImgBuffer converted;
  BYTE* table = nullptr;
  BYTE* tableOut = nullptr;
  BYTE* black = nullptr;
  BYTE* red = nullptr;
  // Frees whatever the members hold at the end, so the conversions may swap buffers freely. Image
  // buffers go through OutImgFree, while the others must come from malloc or calloc.
  ~Buffers() {
    OutImgFree(&image);
    OutImgFree(&mask);
    OutImgFree(&converted);
    std::free(table);
    std::free(tableOut);
    std::free(black);
    std::free(red);
  }
};

// The record and the source of one image: position, transform, size,
// format and table, as both conversions build them.
bool ReadImage(RmPdev* pdev, SURFOBJ* psoSrc, SURFOBJ* psoMask, SIZEL size, POINTL srcOrigin,
               POINTL maskOrigin, const RECTL* prclDest, XLATEOBJ* pxlo, const float* transform,
               const RECTL* srcRect, ImageRecord* record, Buffers* buffers) {
  *record = ImageRecord{};
  record->x = static_cast<float>(prclDest->left);
  record->y = static_cast<float>(prclDest->top);
  if (transform != nullptr) std::copy(transform, transform + 6, record->transform);
  // The size is taken from the right and bottom edges alone, so srcRect is treated as starting at
  // 0,0. It must agree with `size`, by which the pixel rows are read, because the byte counts
  // below describe the same buffer.
  record->width = static_cast<DWORD>(std::max<LONG>(srcRect->right, 0));
  record->height = static_cast<DWORD>(std::max<LONG>(srcRect->bottom, 0));
  record->maskFlag = psoMask != nullptr ? 2 : 1;
  record->imageFlag = psoSrc != nullptr ? 2 : 1;
  record->tableEntryBits = 8;
  record->one1 = record->one2 = 1;
  const int depth = pdev->objects.blt != nullptr ? pdev->objects.blt->compressionKind : 0;
  if (psoSrc != nullptr) {
    ULONG bits = BmfBitsPerPixel(psoSrc->iBitmapFormat);
    // These two steps repeat the depth choice made in OutImgReadSource; if one changes, the other
    // must too, or imageBytes no longer matches the rows read.
    if (bits == 4 && depth != kDepthPacked) bits = 8;
    if (bits > 8) bits = 24;
    record->pixelFormat = bits <= 8 ? kFormatIndexed : kFormatDirect;
    record->bitsPerSample = static_cast<BYTE>(std::min<ULONG>(bits, 8));
    // A 1-bit row of 100 pixels takes (100 + 7) / 8 = 13 bytes, and a 24-bit row of 10 pixels
    // takes 30.
    record->imageBytes =
        static_cast<DWORD>(record->height * ((std::uint64_t{record->width} * bits + 7) / 8));
    if (!OutImgReadSource(psoSrc, size, srcOrigin, pxlo, &buffers->image, depth)) return false;
    if (record->pixelFormat == kFormatIndexed) {
      // At most 256 entries are kept, which is as many as an 8-bit index can reach. Without a
      // table the count follows the depth: 2 for 1 bit, 256 for 8 bits.
      const ULONG count = pxlo != nullptr && (pxlo->flXlate & XO_TABLE) != 0
                              ? std::min<ULONG>(pxlo->cEntries, 256)
                              : (1u << std::min<ULONG>(bits, 8));
      // At least one entry is requested, since calloc may answer null for zero bytes and that
      // would look like a lack of memory.
      buffers->table = static_cast<BYTE*>(std::calloc(std::max<ULONG>(count, 1), 3));
      if (buffers->table == nullptr) return false;
      for (ULONG i = 0; i < count; ++i) {
        const ULONG entry = TableEntry(pxlo, i, bits);
        // Entries are stored low byte first: 0x112233 becomes 33, 22, 11 in hexadecimal.
        buffers->table[3 * i] = static_cast<BYTE>(entry & 0xFF);
        buffers->table[3 * i + 1] = static_cast<BYTE>((entry >> 8) & 0xFF);
        buffers->table[3 * i + 2] = static_cast<BYTE>((entry >> 16) & 0xFF);
      }
      record->tableCount = static_cast<WORD>(count);
      record->tableBytes = static_cast<WORD>(count * 3);
      // The record only borrows the table, which is freed with the Buffers object; the conversions
      // clear this pointer before keeping the record.
      record->table = buffers->table;
    }
  }
  if (psoMask != nullptr) {
    if (!OutImgReadMask(psoMask, size, maskOrigin, &buffers->mask)) return false;
    record->maskBytes = static_cast<DWORD>((std::uint64_t{record->width} + 7) / 8 * record->height);
  }
  return true;
}

// Uses malloc because the capture planes are released with std::free. The caller owns the copy,
// and null means that memory ran out, even for zero bytes.
BYTE* CopyOf(const BYTE* bits, std::uint64_t bytes) {
  auto* copy =
      static_cast<BYTE*>(std::malloc(static_cast<std::size_t>(std::max<std::uint64_t>(bytes, 1))));
  if (copy != nullptr && bytes != 0) std::memcpy(copy, bits, static_cast<std::size_t>(bytes));
  return copy;
}

// While a blit waits, the engine may hand its image over in strips of rows
// (it makes images in bounded strips). The capture taken before a strip
// arrives, joined to the strip when the strip continues it below.
struct HeldCapture {
  // Both planes are owned here, but there is no destructor: a caller must pass them to JoinCapture
  // or free them on its error path.
  BYTE* plane1 = nullptr;
  BYTE* plane2 = nullptr;
  ImageRecord record{};
};

// Moves the planes out of the job while a blit waits and clears the job's pointers, so that a
// following free cannot release them. In any other state the result is empty and the old planes
// stay in the job.
HeldCapture TakeCapture(RmJobData* job) {
  HeldCapture held;
  RmJobCapture& c = job->capture;
  if (c.captureState == 1 && c.capturePlane1 != nullptr) {
    held.plane1 = c.capturePlane1;
    held.plane2 = c.capturePlane2;
    held.record = c.captureImage;
    c.capturePlane1 = c.capturePlane2 = nullptr;
  }
  return held;
}

// Joins the held capture and the strip now captured, rows of `rowBytes`
// each; a held capture that the strip does not continue is dropped. False
// when memory is short (the capture is then released).
bool JoinCapture(RmJobData* job, HeldCapture* held, std::uint64_t rowBytes) {
  RmJobCapture& c = job->capture;
  // A copy is needed because the held capture is reset before its position and sizes are added to
  // the strip's record.
  const ImageRecord before = held->record;
  ImageRecord& strip = c.captureImage;
  // A strip continues the capture when it has the same left edge, width, format and set of planes
  // and starts on the next row: y 100 with height 50 must be followed by y 150.
  const bool continues = held->plane1 != nullptr && before.x == strip.x &&
                         before.width == strip.width && before.pixelFormat == strip.pixelFormat &&
                         before.y + static_cast<float>(before.height) == strip.y &&
                         (held->plane2 != nullptr) == (c.capturePlane2 != nullptr);
  // This also covers the first strip, when nothing is held: the new capture then simply stands
  // alone, and freeing null pointers does nothing.
  if (!continues) {
    std::free(held->plane1);
    std::free(held->plane2);
    *held = HeldCapture{};
    return true;
  }
  // The held rows come first and the strip's rows follow. The row length is the caller's, since
  // the two conversions store rows of different depths.
  const std::uint64_t first = rowBytes * before.height;
  const std::uint64_t bytes = first + rowBytes * strip.height;
  bool ok = bytes <= kMaxImageBytes;
  BYTE* planes[2] = {c.capturePlane1, c.capturePlane2};
  BYTE* olds[2] = {held->plane1, held->plane2};
  for (int i = 0; i < 2 && ok; ++i) {
    // A capture with a single plane has no second one to join.
    if (planes[i] == nullptr) continue;
    auto* joined = static_cast<BYTE*>(std::malloc(static_cast<std::size_t>(bytes)));
    if (joined == nullptr) {
      ok = false;
      break;
    }
    std::memcpy(joined, olds[i], static_cast<std::size_t>(first));
    std::memcpy(joined + first, planes[i], static_cast<std::size_t>(bytes - first));
    std::free(planes[i]);
    // The local array follows each replacement, so it always names the blocks that are still
    // allocated, even when the second allocation fails.
    planes[i] = joined;
  }
  // The pointers go back to the job before the failure test; OutImgFreeCapture would otherwise
  // free a block already released in the loop.
  c.capturePlane1 = planes[0];
  c.capturePlane2 = planes[1];
  std::free(held->plane1);
  std::free(held->plane2);
  *held = HeldCapture{};
  if (!ok) {
    OutImgFreeCapture(job);
    return false;
  }
  // The joined image starts where the first strip did and has both heights, so y 100 with 50 + 30
  // rows lets a third strip continue at y 180.
  strip.y = before.y;
  strip.height += before.height;
  strip.imageBytes += before.imageBytes;
  strip.planeBytes = static_cast<DWORD>(bytes);
  return true;
}

}  // namespace

ULONG BmfBitsPerPixel(ULONG iBitmapFormat) { return platform::gdi::bits_per_pixel(iBitmapFormat); }

// Picks how XlateLineTo24 will write the pixels, so that a whole row need not be translated where
// a byte order suffices. Depths below 16 answer kXlateCopy because their indices go through a
// table instead, and 16 bits with a translation always goes pixel by pixel.
int XlateKind(XLATEOBJ* pxlo, ULONG bits) {
  if (pxlo == nullptr || bits < 16) return kXlateCopy;
  if (bits != 24 && bits != 32) return kXlateEach;
  // Four probes, one per byte, show what the translation does to each channel. If 0xFF becomes
  // 0xFF0000 and the reverse, with the middle byte kept and the fourth giving 0, the channels are
  // swapped.
  const ULONG r0 = XLATEOBJ_iXlate(pxlo, 0xFF);
  const ULONG r1 = XLATEOBJ_iXlate(pxlo, 0xFF00);
  const ULONG r2 = XLATEOBJ_iXlate(pxlo, 0xFF0000);
  const ULONG r3 = XLATEOBJ_iXlate(pxlo, 0xFF000000);
  if (r0 == 0xFF && r1 == 0xFF00 && r2 == 0xFF0000 && r3 == 0) {
    return bits == 24 ? kXlateEach : kXlateCopyFrom32;
  }
  if (r0 == 0xFF0000 && r1 == 0xFF00 && r2 == 0xFF && r3 == 0) return kXlateSwap;
  return kXlateEach;
}

// `kind` must come from XlateKind for the same translation and depth, since the swap and copy
// branches never consult the translation. The depth must be a whole number of bytes.
void XlateLineTo24(const BYTE* src, BYTE* dst, XLATEOBJ* pxlo, int kind, ULONG bits, LONG count) {
  const ULONG step = bits / 8;
  for (LONG i = 0; i < count; ++i, src += step, dst += 3) {
    if (kind == kXlateSwap) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      continue;
    }
    if (kind == kXlateCopyFrom32 || (kind == kXlateCopy && bits != 16) || pxlo == nullptr) {
      if (bits == 16) {
        // Without a translation a 16-bit pixel is read as 5-5-5.
        const ULONG v = ULONG{src[0]} | (ULONG{src[1]} << 8);
        // Scales 0 to 31 up to 0 to 255 with truncation: 16 becomes 131 and 31 becomes 255. The
        // lowest five bits go to byte 0, so 0x7C00 sets just byte 2.
        dst[0] = static_cast<BYTE>((v & 0x1F) * 255 / 31);
        dst[1] = static_cast<BYTE>(((v >> 5) & 0x1F) * 255 / 31);
        dst[2] = static_cast<BYTE>(((v >> 10) & 0x1F) * 255 / 31);
      } else {
        std::memcpy(dst, src, 3);
      }
      continue;
    }
    // Cleared first because a 16- or 24-bit pixel fills only two or three of the four bytes. The
    // copy relies on little-endian order to put the first byte lowest.
    ULONG pixel = 0;
    std::memcpy(&pixel, src, step);
    const ULONG c = XLATEOBJ_iXlate(pxlo, pixel);
    dst[0] = static_cast<BYTE>(c & 0xFF);
    dst[1] = static_cast<BYTE>((c >> 8) & 0xFF);
    dst[2] = static_cast<BYTE>((c >> 16) & 0xFF);
  }
}

void BitsShiftLine(const BYTE* src, BYTE* dst, ULONG bitCount, ULONG shift) {
  // Whole bytes are skipped here, so a caller may pass a full pixel offset such as a mask origin
  // and not just 0 to 7.
  src += shift / 8;
  shift %= 8;
  const ULONG bytes = (bitCount + 7) / 8;
  // Counts the source bytes that hold wanted bits, so the loop does not read past the row. Four
  // bits at shift 3 need one byte, eight bits at shift 3 need two.
  const ULONG available = (bitCount + shift + 7) / 8;
  for (ULONG i = 0; i < bytes; ++i) {
    const unsigned hi = src[i];
    const unsigned lo = i + 1 < available ? src[i + 1] : 0;
    // With shift 3, bytes 0xB2 and 0xC0 form 0xB2C0; shifted right by 5 and cut to a byte this
    // gives 0x96. With shift 0 the high byte passes unchanged.
    dst[i] = static_cast<BYTE>(((hi << 8 | lo) >> (8 - shift)) & 0xFF);
  }
  // Clears the bits after the last pixel: 10 bits fill two bytes, and the mask 0xC0 keeps the top
  // two bits of the second.
  if (bitCount % 8 != 0) dst[bytes - 1] &= static_cast<BYTE>(0xFF << (8 - bitCount % 8));
}

int XlateHasBlackEnd(const XLATEOBJ* pxlo) {
  if (pxlo == nullptr) return 0;
  if (IsTrivial(pxlo)) return 1;
  if (pxlo->pulXlate == nullptr || pxlo->cEntries == 0) return 0;
  // The full 32-bit entry is compared with 0, whereas XlateFirstIsColour looks at the low 24 bits
  // only.
  return pxlo->pulXlate[0] == 0 || pxlo->pulXlate[pxlo->cEntries - 1] == 0 ? 1 : 0;
}

int XlateFirstIsColour(const XLATEOBJ* pxlo) {
  if (pxlo == nullptr || IsTrivial(pxlo) || pxlo->pulXlate == nullptr || pxlo->cEntries == 0)
    return 0;
  const ULONG first = pxlo->pulXlate[0] & 0xFFFFFF;
  return first != 0 && first != 0xFFFFFF ? 1 : 0;
}

int OutImgPaletteDarkFirst(const XLATEOBJ* pxlo) {
  if (pxlo == nullptr || pxlo->pulXlate == nullptr || pxlo->cEntries != 2) return 0;
  // Compares rounded-down luminances strictly, so two entries of equal brightness answer 0. A
  // table of 0 and 0xFFFFFF compares 0 with 255 and answers 1.
  return EntryLuminance(pxlo->pulXlate[0]) < EntryLuminance(pxlo->pulXlate[1]) ? 1 : 0;
}

void OutImgFree(OutImgBuffer* buffer) {
  // The handle tells which allocator supplied the block, so it must stay paired with `bits` when
  // buffers are swapped. Resetting the buffer at the end makes a second call harmless.
  if (buffer->handle != nullptr) {
    GlobalUnlock(buffer->handle);
    GlobalFree(buffer->handle);
  } else if (buffer->bits != nullptr) {
    PSMEM_FREE(buffer->bits);
  }
  *buffer = OutImgBuffer{};
}

// Picks one of four ways to copy each row: translation to 24 bits, expansion of 4-bit pixels, a
// bit shift for a start inside a byte, or a plain copy. The output buffer becomes the caller's to
// free. Indices are copied untranslated; their colours are supplied through the table that
// ReadImage builds.
bool OutImgReadSource(SURFOBJ* psoSrc, SIZEL size, POINTL srcOrigin, XLATEOBJ* pxlo,
                      OutImgBuffer* out, int depth) {
  *out = OutImgBuffer{};
  if (!Inside(psoSrc, size, srcOrigin)) return false;
  const ULONG sourceBits = BmfBitsPerPixel(psoSrc->iBitmapFormat);
  if (sourceBits == 0) return false;
  const bool expand = sourceBits == 4 && depth != kDepthPacked;
  const ULONG bits = expand ? 8 : (sourceBits > 8 ? 24 : sourceBits);
  const std::uint64_t width = static_cast<std::uint64_t>(size.cx);
  const std::uint64_t rowBytes = (width * bits + 7) / 8;
  if (!Allocate(rowBytes * static_cast<std::uint64_t>(size.cy), out)) return false;
  // The horizontal start is counted in bits. Column 3 of a 4-bit source is bit 12: one whole byte
  // is skipped and 4 bits remain.
  const std::uint64_t offset = static_cast<std::uint64_t>(srcOrigin.x) * sourceBits;
  const int kind = XlateKind(pxlo, sourceBits);
  for (LONG y = 0; y < size.cy; ++y) {
    const BYTE* row = SourceRow(psoSrc, srcOrigin.y + y) + offset / 8;
    BYTE* to = out->bits + static_cast<std::uint64_t>(y) * rowBytes;
    if (sourceBits > 8) {
      XlateLineTo24(row, to, pxlo, kind, sourceBits, size.cx);
    } else if (expand) {
      for (std::uint64_t x = 0; x < width; ++x) {
        // The high half of a byte is the left pixel. Starting at bit 12, the first nibble number
        // is 1, so reading begins with the low half of the second byte.
        const std::uint64_t nibble = offset / 4 % 2 + x;
        to[x] = static_cast<BYTE>((row[nibble / 2] >> (nibble % 2 == 0 ? 4 : 0)) & 0x0F);
      }
    } else if (offset % 8 != 0) {
      BitsShiftLine(row, to, static_cast<ULONG>(width * bits), static_cast<ULONG>(offset % 8));
    } else {
      std::memcpy(to, row, static_cast<std::size_t>(rowBytes));
    }
  }
  return true;
}

// Accepts 1-bit masks alone and keeps their bit values as they are. Every row goes through
// BitsShiftLine, which also clears the bits beyond the width.
bool OutImgReadMask(SURFOBJ* psoMask, SIZEL size, POINTL maskOrigin, OutImgBuffer* out) {
  *out = OutImgBuffer{};
  if (!Inside(psoMask, size, maskOrigin) || psoMask->iBitmapFormat != BMF_1BPP) return false;
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(size.cx) + 7) / 8;
  if (!Allocate(rowBytes * static_cast<std::uint64_t>(size.cy), out)) return false;
  for (LONG y = 0; y < size.cy; ++y) {
    BitsShiftLine(SourceRow(psoMask, maskOrigin.y + y), out->bits + y * rowBytes,
                  static_cast<ULONG>(size.cx), static_cast<ULONG>(maskOrigin.x));
  }
  return true;
}

// Answers 0 as soon as one pixel is another colour, and also for a null source, a missing or
// patterned brush, or a `kind` other than 2. An iSolidColor of 0xFFFFFFFF marks a brush that is
// not solid.
int OutImgIsBlackWhite(SURFOBJ* psoSrc, SIZEL size, POINTL srcOrigin, XLATEOBJ* pxlo, BRUSHOBJ* pbo,
                       const POINTL* pptlBrush, int kind, DWORD code) {
  (void)pptlBrush;
  if (kind != 2 || (code != 0xB8 && code != 0xE2) || pbo == nullptr ||
      pbo->iSolidColor == 0xFFFFFFFF || psoSrc == nullptr)
    return 0;
  auto plain = [](ULONG c) { return (c & 0xFFFFFF) == 0 || (c & 0xFFFFFF) == 0xFFFFFF; };
  const ULONG bits = BmfBitsPerPixel(psoSrc->iBitmapFormat);
  // A 1-bit source is decided by its two colours without reading a pixel, so the rectangle is not
  // checked on this path.
  if (bits == 1) return plain(TableEntry(pxlo, 0, 1)) && plain(TableEntry(pxlo, 1, 1)) ? 1 : 0;
  if (bits == 0 || !Inside(psoSrc, size, srcOrigin)) return 0;
  if (bits <= 8) {
    for (LONG y = 0; y < size.cy; ++y) {
      const BYTE* row = SourceRow(psoSrc, srcOrigin.y + y);
      for (LONG x = srcOrigin.x; x < srcOrigin.x + size.cx; ++x) {
        // For 4 bits an even column is the high half of its byte and an odd column the low half.
        const ULONG index = bits == 8 ? row[x] : (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
        if (!plain(TableEntry(pxlo, index, bits))) return 0;
      }
    }
    return 1;
  }
  const int xlate = XlateKind(pxlo, bits);
  BYTE pixel[3];
  for (LONG y = 0; y < size.cy; ++y) {
    const BYTE* row = SourceRow(psoSrc, srcOrigin.y + y) + LONGLONG{srcOrigin.x} * (bits / 8);
    for (LONG x = 0; x < size.cx; ++x) {
      // Pixels are translated singly with the routine used for reading, so the test sees the same
      // colours as a conversion would.
      XlateLineTo24(row + LONGLONG{x} * (bits / 8), pixel, pxlo, xlate, bits, 1);
      const ULONG c = ULONG{pixel[0]} | ULONG{pixel[1]} << 8 | ULONG{pixel[2]} << 16;
      if (!plain(c)) return 0;
    }
  }
  return 1;
}

// The clip object holds the enumeration position, so `visit` must not start another enumeration on
// the same clip. `batch` must be at least 1, or the buffer has no room for a rectangle.
void OutImgForEachClipRect(CLIPOBJ* pco, ULONG batch,
                           const std::function<void(const RECTL&)>& visit) {
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 0);
  // One ULONG for the count and four for each rectangle: a batch of 50 needs 201.
  std::vector<ULONG> buffer(1 + std::size_t{batch} * 4);
  BOOL more = TRUE;
  while (more) {
    // The last call can return FALSE and still deliver rectangles, so they are visited before the
    // loop tests `more` again.
    more = CLIPOBJ_bEnum(pco, static_cast<ULONG>(buffer.size() * sizeof(ULONG)), buffer.data());
    const auto* rects = reinterpret_cast<const ENUMRECTS*>(buffer.data());
    for (ULONG k = 0; k < std::min(rects->c, batch); ++k) visit(rects->arcl[k]);
  }
}

// Clears the pointers after freeing, so repeated calls do no harm. The image record and
// captureState are left alone.
void OutImgFreeCapture(RmJobData* job) {
  if (job == nullptr) return;
  std::free(job->capture.capturePlane1);
  std::free(job->capture.capturePlane2);
  job->capture.capturePlane1 = job->capture.capturePlane2 = nullptr;
}

// Treats the plane as 1 bit a pixel and takes its place and size from the job's capture record, so
// the record must belong to this plane. The plane remains the caller's. Without a clip, or with a
// trivial one, all rows are drawn.
int OutImgDrawCapturedPlane(RmPdev* pdev, CLIPOBJ* pco, BYTE* plane, int mode, ULONG batch) {
  RmJobData* job = Job(pdev);
  if (job == nullptr || plane == nullptr) return 0;
  const ImageRecord& r = job->capture.captureImage;
  const LONG x = static_cast<LONG>(r.x);
  const LONG y = static_cast<LONG>(r.y);
  const LONG width = static_cast<LONG>(r.width);
  const LONG height = static_cast<LONG>(r.height);
  const std::uint64_t rowBytes = (std::uint64_t{r.width} + 7) / 8;
  // Refuses a plane too short for its rows: 100 x 50 pixels need 13 * 50 = 650 bytes.
  if (rowBytes * r.height > r.planeBytes) return 0;
  // The band transfer masks the row it is given in place: each transfer gets
  // a fresh copy, so that a row drawn in several clip rectangles, or a plane
  // drawn again, reads the image as captured.
  std::vector<BYTE> scratch(static_cast<std::size_t>(std::max<std::uint64_t>(rowBytes, 1)));
  auto row = [&](LONG i) {
    std::memcpy(scratch.data(), plane + static_cast<std::uint64_t>(i) * rowBytes,
                static_cast<std::size_t>(rowBytes));
    return scratch.data();
  };
  if (pco != nullptr && (pco->iDComplexity == DC_RECT || pco->iDComplexity == DC_COMPLEX)) {
    OutImgForEachClipRect(pco, batch, [&](const RECTL& c) {
      // Rows are limited here and columns by the clipped transfer. An image at y 100 with 50 rows
      // under a clip from 120 to 300 draws 120 to 149, which are plane rows 20 to 49; without
      // overlap the loop does not run.
      const LONG top = std::max(c.top, y);
      const LONG bottom = static_cast<LONG>(std::min<LONGLONG>(c.bottom, LONGLONG{y} + height));
      for (LONG py = top; py < bottom; ++py) {
        CmdDrawBitsClipped(job, x, py, width, height, row(py - y), c.left, c.right, mode);
      }
    });
    return 1;
  }
  for (LONG i = 0; i < height; ++i) CmdDrawBits(job, x, y + i, width, height, row(i), mode);
  return 1;
}

// Runs the image through reading, colour judgement, conversion, optional rotation and capture, in
// that order. A failure on the way answers 0, and the Buffers object releases the temporary memory
// at whichever return is taken.
int OutImgConvert(RmPdev* pdev, SURFOBJ* psoSrc, SURFOBJ* psoMask, SIZEL size, POINTL srcOrigin,
                  POINTL maskOrigin, const RECTL* prclDest, XLATEOBJ* pxlo, const float* transform,
                  CLIPOBJ* pco, const RECTL* srcRect) {
  RmJobData* job = Job(pdev);
  if (job == nullptr || prclDest == nullptr || srcRect == nullptr) return 0;
  Buffers buffers;
  ImageRecord record{};
  if (!ReadImage(pdev, psoSrc, psoMask, size, srcOrigin, maskOrigin, prclDest, pxlo, transform,
                 srcRect, &record, &buffers))
    return 0;
  // A call with a mask and no source ends here as done, with nothing drawn or captured.
  if (psoSrc == nullptr) return 1;
  ColorJudState* judge = pdev->objects.colorJud;
  if (judge == nullptr ||
      ColorJudJudgeImage(&judge->lastResult, &pdev->job.state.colourSet, pdev, buffers.image.bits,
                         static_cast<LONG>(record.width), static_cast<LONG>(record.height),
                         record.table, record.tableCount, record.pixelFormat,
                         record.pixelFormat == kFormatDirect ? 24 : record.bitsPerSample) != 0)
    return 0;
  // For an indexed image only the table is converted and the indices stay where they are; a
  // direct-colour image needs a second buffer for its pixels.
  const bool indexed = record.pixelFormat == kFormatIndexed;
  if (indexed) {
    buffers.tableOut = static_cast<BYTE*>(std::calloc(std::max<WORD>(record.tableCount, 1), 3));
    if (buffers.tableOut == nullptr) return 0;
  } else if (!Allocate(record.imageBytes, &buffers.converted)) {
    return 0;
  }
  const int converted = ColorCnvConvertImage(
      pdev->objects.colorCnv, buffers.image.bits,
      indexed ? buffers.image.bits : buffers.converted.bits, static_cast<LONG>(record.width),
      static_cast<LONG>(record.height), record.table, buffers.tableOut, record.tableCount,
      record.pixelFormat, indexed ? record.bitsPerSample : 24);
  // An answer of 2 means grey output with one byte per table entry or pixel, so a 24-bit row of
  // 300 bytes shrinks to 100. An answer of 1 keeps the format.
  if (converted == 2) {
    if (indexed) {
      record.pixelFormat = kFormatIndexedGrey;
      record.tableBytes = record.tableCount;
    } else {
      record.pixelFormat = kFormatGrey;
      record.imageBytes /= 3;
    }
  } else if (converted != 1) {
    return 0;
  }
  // After the swap the converted data sits where later steps look for it, and the old block is
  // still freed by Buffers. The record's table pointer must be set again below, as it still names
  // the old table.
  if (indexed) {
    std::swap(buffers.table, buffers.tableOut);
  } else {
    std::swap(buffers.image, buffers.converted);
  }
  record.table = buffers.table;
  // Rotation on rotated pages, for images larger than 64 x 64.
  const DWORD bitsPerPixel =
      record.pixelFormat == kFormatDirect ? record.bitsPerSample * 3u : record.bitsPerSample;
  if (pdev->job.settings.rotationBuffer != 0 && record.width > kRotationThreshold &&
      record.height > kRotationThreshold) {
    const std::uint64_t rowBytes = (std::uint64_t{record.width} * bitsPerPixel + 7) / 8;
    BYTE* rotated = nullptr;
    // A nonzero answer leaves the image unrotated and the conversion goes on.
    if (ImgRotRotate(pdev->objects.rotation, record.width, record.height,
                     static_cast<DWORD>(rowBytes), bitsPerPixel, buffers.image.bits, 1,
                     &rotated) == 0) {
      std::memcpy(buffers.image.bits, rotated, static_cast<std::size_t>(rowBytes * record.height));
      std::swap(record.width, record.height);
      record.y = static_cast<float>(prclDest->bottom);
      const float* t = record.transform;
      // Built apart because the record's matrix is both source and target. An identity matrix
      // becomes 0, 1, -1, 0, a quarter turn, and the two offsets become 0.
      const float turned[6] = {-t[1], t[0], -t[3], t[2], 0.0F, 0.0F};
      std::copy(turned, turned + 6, record.transform);
    }
  }
  RmJobCapture& capture = job->capture;
  // Must come before the free below, which would otherwise release the rows of the earlier strip.
  HeldCapture held = TakeCapture(job);
  std::free(capture.capturePlane1);
  // The plane has to outlive this call, while the image buffer is freed at the return.
  capture.capturePlane1 = CopyOf(buffers.image.bits, record.imageBytes);
  if (capture.capturePlane1 == nullptr) {
    std::free(held.plane1);
    std::free(held.plane2);
    return 0;
  }
  record.planeBytes = record.imageBytes;
  record.table = nullptr;  // the table copy ends with this call
  capture.captureImage = record;
  // The rows reach the band, at once or after the blit's wait, with 1 as
  // the ink: the translation that tells which colour a bit is belongs to
  // this image, not to the blit that waits for it.
  if (DarkFirst(pxlo, BmfBitsPerPixel(psoSrc->iBitmapFormat))) {
    // Only the new strip is inverted, and before it is joined: the held rows were handled when
    // they arrived, and a second inversion would undo that.
    for (DWORD i = 0; i < record.imageBytes; ++i) {
      capture.capturePlane1[i] = static_cast<BYTE>(~capture.capturePlane1[i]);
    }
  }
  if (capture.captureState == 1) {
    // The row length is worked out from the stored bytes, and a height of 0 gives 0 rather than a
    // division by zero.
    const std::uint64_t rows = record.height != 0 ? record.imageBytes / record.height : 0;
    return JoinCapture(job, &held, rows) ? 1 : 0;
  }
  if (job->page.fillGrey == 255) CmdSetColour(job, 0, 0, 0);
  OutImgDrawCapturedPlane(pdev, pco, capture.capturePlane1, 1, kDrawBatch);
  CmdSetColour(job, 0, 0, 0);
  // Drawing does not release the plane, so it is freed here and the pointer cleared.
  std::free(capture.capturePlane1);
  capture.capturePlane1 = nullptr;
  return 1;
}

int OutImgConvertPageFile(RmPdev* pdev, SURFOBJ* psoSrc, SURFOBJ* psoMask, SIZEL size,
                          POINTL srcOrigin, POINTL maskOrigin, const RECTL* prclDest,
                          XLATEOBJ* pxlo, const float* transform, CLIPOBJ* pco,
                          const RECTL* srcRect) {
  RmJobData* job = Job(pdev);
  if (job == nullptr || prclDest == nullptr || srcRect == nullptr) return 0;
  // Every failure here hands the image back to the engine rather than lose
  // it: the capture planes go, the job's error flag is set, and 0 answers.
  auto fail = [&]() {
    OutImgFreeCapture(job);
    ErrLogSetFlag(1);
    return 0;
  };
  Buffers buffers;
  ImageRecord record{};
  if (!ReadImage(pdev, psoSrc, psoMask, size, srcOrigin, maskOrigin, prclDest, pxlo, transform,
                 srcRect, &record, &buffers))
    return fail();
  // Without a source there is nothing to split: the error flag is set, yet the call counts as
  // done, so the engine is not asked to draw it.
  if (psoSrc == nullptr) {
    ErrLogSetFlag(1);
    return 1;
  }
  // The split reads three bytes a pixel: only direct-colour images split.
  if (record.pixelFormat != kFormatDirect || job->changeColorToMono == nullptr) return fail();
  const std::uint64_t bytes = record.imageBytes;
  // The size of a 1-bit plane: for 100 x 50 pixels 650 bytes, against 15000 for the 24-bit image.
  const std::uint64_t planeBytes = (std::uint64_t{record.width} + 7) / 8 * record.height;
  buffers.black = static_cast<BYTE*>(std::malloc(static_cast<std::size_t>(bytes)));
  buffers.red = static_cast<BYTE*>(std::malloc(static_cast<std::size_t>(bytes)));
  if (bytes == 0 || buffers.black == nullptr || buffers.red == nullptr) return fail();
  // Both images start white, so a pixel copied to one stays white in the other and leaves no
  // colour there.
  std::memset(buffers.black, 0xFF, static_cast<std::size_t>(bytes));
  std::memset(buffers.red, 0xFF, static_cast<std::size_t>(bytes));
  const BYTE* image = buffers.image.bits;
  // 2 sends the whole image to red and 1 sends it to black; any other value decides for each
  // pixel.
  const int plane = job->page.imagePlane;
  if (plane == 2) {
    std::memcpy(buffers.red, image, static_cast<std::size_t>(bytes));
  } else if (plane == 1) {
    std::memcpy(buffers.black, image, static_cast<std::size_t>(bytes));
  } else {
    for (std::uint64_t i = 0; i + 3 <= bytes; i += 3) {
      // Byte 0 goes into the highest place, so bytes 10, 20, 30 in hexadecimal are judged as
      // 0x102030.
      const DWORD packed = (DWORD{image[i]} << 16) | (DWORD{image[i + 1]} << 8) | image[i + 2];
      BYTE* to = CmdColourToRed(job, packed) == 1 ? buffers.red : buffers.black;
      std::memcpy(to + i, image + i, 3);
    }
  }
  RmJobCapture& capture = job->capture;
  // The held planes are taken first because the next line frees whatever the job still owns.
  HeldCapture held = TakeCapture(job);
  OutImgFreeCapture(job);
  // The 1-bit planes are smaller than the image; both get the image's size.
  capture.capturePlane1 = static_cast<BYTE*>(std::calloc(static_cast<std::size_t>(bytes), 1));
  capture.capturePlane2 = static_cast<BYTE*>(std::calloc(static_cast<std::size_t>(bytes), 1));
  if (capture.capturePlane1 == nullptr || capture.capturePlane2 == nullptr || planeBytes > bytes) {
    // `fail` frees the job's planes but knows nothing of the held ones, so they are released here.
    std::free(held.plane1);
    std::free(held.plane2);
    return fail();
  }
  record.planeBytes = record.imageBytes;
  record.table = nullptr;
  capture.captureImage = record;
  const PageOutputParams& p = job->page;
  // The dither phase follows the image's place on the page, whatever band
  // it is drawn in.
  const LONG x = static_cast<LONG>(record.x);
  // Rows are counted from the top of the page: y 20 in a band starting at 1000 gives 1020. This
  // keeps the pattern continuous across bands.
  const LONG y = static_cast<LONG>(LONGLONG{static_cast<LONG>(record.y)} + p.bandTop);
  const auto width = static_cast<LONG>(record.width);
  const auto height = static_cast<LONG>(record.height);
  job->changeColorToMono(buffers.black, width, height, capture.capturePlane1, x, y, p.blackConvType,
                         p.blackConvThreshold);
  job->changeColorToMono(buffers.red, width, height, capture.capturePlane2, x, y, p.redConvType,
                         p.redConvThreshold);
  if (capture.captureState == 1) {
    // The planes now hold 1 bit a pixel, so the join uses that row length and not the image's
    // three bytes a pixel. If it fails, the planes are already freed and `fail` finds null
    // pointers.
    const std::uint64_t rowBytes = (std::uint64_t{record.width} + 7) / 8;
    return JoinCapture(job, &held, rowBytes) ? 1 : fail();
  }
  OutImgDrawPlanes(pdev, pco);
  return 1;
}

// Decides which of the two planes to transfer, draws black before red, and then frees both, so the
// capture can be drawn once. A missing job also answers 1.
int OutImgDrawPlanes(RmPdev* pdev, CLIPOBJ* pco) {
  RmJobData* job = Job(pdev);
  if (job == nullptr) return 1;
  RmJobCapture& capture = job->capture;
  const PageOutputParams& p = job->page;
  const ImageRecord& r = capture.captureImage;
  const std::uint64_t rowBytes = (std::uint64_t{r.width} + 7) / 8;
  // Scans no further than the 1-bit rows or the recorded plane size, whichever is smaller.
  const std::uint64_t used = std::min<std::uint64_t>(rowBytes * r.height, r.planeBytes);
  auto inked = [&](const BYTE* plane) {
    return plane != nullptr && std::any_of(plane, plane + used, [](BYTE b) { return b != 0; });
  };
  bool black = true;
  bool red = true;
  // With bit 0 of bitmapFlags set, the drawing colour alone chooses a single plane, whatever the
  // planes contain.
  if ((p.bitmapFlags & 1) != 0) {
    red = CmdColourToRed(job, p.drawColour) == 1;
    black = !red;
  } else if (CmdGetDrawState(&p).rasterOp == kCmdOpAnd) {
    red = inked(capture.capturePlane2);
    // Under the AND operation a plane without a set bit is skipped. If both are empty, red is
    // false and black is drawn all the same; if only red has ink, black is left out.
    black = inked(capture.capturePlane1) || !red;
  }
  if (p.fillGrey == 255) CmdSetColour(job, 0, 0, 0);
  if (black) OutImgDrawCapturedPlane(pdev, pco, capture.capturePlane1, 1, kDrawBatch);
  if (red) OutImgDrawCapturedPlane(pdev, pco, capture.capturePlane2, 2, kDrawBatch);
  CmdSetColour(job, 0, 0, 0);
  OutImgFreeCapture(job);
  return 1;
}
