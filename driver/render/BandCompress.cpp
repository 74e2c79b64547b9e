/*
 * Replaces one queued image by its encoded form or leaves it raw. BandImageCompress screens the
 * request, picks one encoder from the kind asked for, the format, the depth and the raster
 * operation, and folds the encoder's status into three answers. The encoders build their result
 * outside the image, in a block or the work file, and overwrite the image only once the result is
 * known to fit; length and encoding are set after that.
 */
#include "driver/render/BandCompress.h"

#include <cstdint>
#include <cstring>

#include "driver/job/TmpFile.h"
#include "driver/render/CompInterface.h"
#include "driver/render/LosslessCoder.h"
#include "driver/settings/base/PsMem.h"

namespace {

constexpr BYTE kRopKindBinary = 2;
constexpr DWORD kRopSourceCopy = 0xCC;

DWORD memoryLimit = 0;  // BandCompressMemoryLimitForTest

bool OwnCoderFits(BYTE format, BYTE bits) {
  return (format == kBandFormatDirect && bits == 24) ||
         (bits == 8 && (format == kBandFormatGrey || format == kBandFormatIndex ||
                        format == kBandFormatGreyIndex));
}

// Palette indices (format 11) are missing here because lossy coding would shift them to unrelated
// palette entries; grey-map indices can pass since they are turned into grey values before coding.
bool JpegFits(BYTE format, BYTE bits) {
  return (format == kBandFormatDirect && bits == 24) ||
         (bits == 8 && (format == kBandFormatGrey || format == kBandFormatGreyIndex));
}

bool LibraryFits(BYTE format, BYTE bits) {
  return bits == 1 && (format == kBandFormatIndex || format == kBandFormatGreyIndex);
}

// The bytes of the packed image, or 0 for an empty one.
std::uint64_t ImageBytes(BYTE bits, DWORD width, DWORD height) {
  // Rows of 1-bit pixels are rounded up to whole bytes: a width of 9 gives (9 + 7) / 8 = 2.
  const std::uint64_t row =
      bits == 1 ? (std::uint64_t{width} + 7) / 8 : std::uint64_t{width} * (bits / 8);
  return row * height;
}

// Releases a tracked block when it goes out of scope.
struct TrackedBlock {
  BYTE* block = nullptr;
  // The block stays null for a size of 0, a size above kPsMemMaxBlock or a failed allocation, so
  // users must test it first.
  explicit TrackedBlock(std::uint64_t size)
      : block(size == 0 || size > kPsMemMaxBlock
                  ? nullptr
                  : static_cast<BYTE*>(PSMEM_ALLOC(static_cast<std::size_t>(size)))) {}
  ~TrackedBlock() {
    if (block != nullptr) PSMEM_FREE(block);
  }
  TrackedBlock(const TrackedBlock&) = delete;
  TrackedBlock& operator=(const TrackedBlock&) = delete;
};

// Finishes (and so frees) a coder when it goes out of scope unfinished.
struct CoderScope {
  LosslessCoder* coder;
  ~CoderScope() {
    if (coder == nullptr) return;
    // With a capacity of 0 there is no room for output; the call is made only to free the coder,
    // so its answer is ignored.
    BYTE sink = 0;
    LosslessCoderFinish(coder, &sink, 0);
  }
  int finish(BYTE* output, DWORD capacity) {
    LosslessCoder* c = coder;
    // Cleared before the call, so that the destructor does not finish the coder again, even when
    // this finish fails.
    coder = nullptr;
    return LosslessCoderFinish(c, output, capacity);
  }
};

bool EnsureWorkFile(TmpFile* workFile) {
  if (workFile == nullptr) return false;
  return TmpFileState(workFile) == 1 || TmpFileCreate(workFile) == 0;
}

// Takes over the coder and needs a buffer of at least *length bytes. Rows are packed one after
// another, each with the room its predecessors left, and the image is overwritten only after the
// finish succeeded.
int LosslessInMemory(LosslessCoder* coder, BYTE* buffer, DWORD rowBytes, DWORD height,
                     BYTE* encoding, DWORD* length, BYTE* data) {
  CoderScope scope{coder};
  DWORD used = 0;
  for (DWORD y = 0; y < height; ++y) {
    const int n = LosslessCoderEncodeRow(coder, data + std::uint64_t{y} * rowBytes, buffer + used,
                                         *length - used);
    if (n < 0) return kBandStatusNoFit;
    used += static_cast<DWORD>(n);
  }
  const int n = scope.finish(buffer + used, *length - used);
  if (n < 0) return kBandStatusNoFit;
  used += static_cast<DWORD>(n);
  std::memcpy(data, buffer, used);
  *length = used;
  *encoding = kBandEncodingLossless;
  return kBandStatusDone;
}

int LosslessThroughWorkFile(LosslessCoder* coder, TmpFile* workFile, DWORD width, DWORD rowBytes,
                            DWORD height, BYTE* encoding, DWORD* length, BYTE* data) {
  CoderScope scope{coder};
  // Two rows hold any row's literals and runs; a run carried over many rows
  // may come out in pieces of 17057 pixels (at most 21 bits each) on top.
  const std::uint64_t pixels = std::uint64_t{width} * height;
  // For 1000 by 1000 pixels of 24 bits this is 2 * 3000 + (58 + 2) * 3 + 16 = 6196 bytes: 1000000
  // / 17057 is 58, and 21 bits round up to 3 bytes.
  const std::uint64_t scratchBytes = 2 * std::uint64_t{rowBytes} + (pixels / 17057 + 2) * 3 + 16;
  if (scratchBytes > 0xFFFFFFFFull) return kBandStatusNoScratch;
  TrackedBlock scratch(scratchBytes);
  if (scratch.block == nullptr) return kBandStatusNoScratch;
  const auto room = static_cast<DWORD>(scratchBytes);
  if (!EnsureWorkFile(workFile) || TmpFileSeek(workFile, 0) != 0) return kBandStatusWorkFile;
  std::uint64_t total = 0;
  for (DWORD y = 0; y < height; ++y) {
    const int n =
        LosslessCoderEncodeRow(coder, data + std::uint64_t{y} * rowBytes, scratch.block, room);
    if (n < 0) return kBandStatusNoFit;
    total += static_cast<DWORD>(n);
    // Gives up as soon as the rows alone reach the raw length; this also keeps the total within a
    // DWORD for the read-back.
    if (total >= *length) return kBandStatusNoFit;
    if (TmpFileWrite(workFile, scratch.block, static_cast<DWORD>(n)) != n)
      return kBandStatusWorkFile;
  }
  // The scratch can be reused because the last row is already in the work file; the finishing
  // bytes stay in memory and are not written there.
  const int n = scope.finish(scratch.block, room);
  if (n < 0) return kBandStatusNoFit;
  // The finishing bytes follow the rows in the image itself: all must fit.
  if (total + static_cast<DWORD>(n) > *length) return kBandStatusNoFit;
  if (TmpFileSeek(workFile, 0) != 0) return kBandStatusWorkFile;
  const auto written = static_cast<DWORD>(total);
  // From here the raw image is being overwritten, so a short read cannot be undone and gets a
  // fatal status.
  if (TmpFileRead(workFile, data, written) != static_cast<int>(written))
    return kBandStatusShortRead;
  std::memcpy(data + written, scratch.block, static_cast<std::size_t>(n));
  *length = written + static_cast<DWORD>(n);
  *encoding = kBandEncodingLossless;
  return kBandStatusDone;
}

}  // namespace

void BandCompressMemoryLimitForTest(DWORD limit) { memoryLimit = limit; }

int BandCompressLossless(TmpFile* workFile, BYTE format, BYTE bitsPerPixel, DWORD width,
                         DWORD height, BYTE* encoding, DWORD* length, BYTE* data) {
  // The pointers are tested before *length is read. The bound of 0x7FFFFFFF lets both sides be
  // passed to the coder as int.
  if (encoding == nullptr || length == nullptr || data == nullptr || width == 0 || height == 0 ||
      !OwnCoderFits(format, bitsPerPixel) || ImageBytes(bitsPerPixel, width, height) > *length ||
      width > 0x7FFFFFFF || height > 0x7FFFFFFF)
    return kBandStatusBadArgument;
  // Cannot overflow: the whole image was just shown to fit in *length, a DWORD, and it has at
  // least one row.
  const DWORD rowBytes = width * (bitsPerPixel / 8);
  LosslessCoder* coder = LosslessCoderCreate(static_cast<int>(width), static_cast<int>(height),
                                             format == kBandFormatDirect ? 24 : 8);
  if (coder == nullptr) return kBandStatusRefused;
  // When the limit or the allocation denies the buffer, the still unused coder goes to the work
  // file path. Whichever function receives the coder also frees it.
  if (memoryLimit == 0 || *length <= memoryLimit) {
    TrackedBlock buffer(*length);
    if (buffer.block != nullptr)
      return LosslessInMemory(coder, buffer.block, rowBytes, height, encoding, length, data);
  }
  return LosslessThroughWorkFile(coder, workFile, width, rowBytes, height, encoding, length, data);
}

int BandCompressLibrary(BYTE kind, CompInterface* library, BYTE format, BYTE bitsPerPixel,
                        DWORD width, DWORD height, BYTE* encoding, DWORD* length, BYTE* data) {
  const int mode = kind == kBandEncodingLibraryOne   ? kCompModeOne
                   : kind == kBandEncodingLibraryTwo ? kCompModeTwo
                                                     : 0;
  if (mode == 0 || library == nullptr || encoding == nullptr || length == nullptr ||
      data == nullptr || width == 0 || height == 0 || !LibraryFits(format, bitsPerPixel) ||
      ImageBytes(bitsPerPixel, width, height) > *length)
    return kBandStatusBadArgument;
  // After a successful start each return must be preceded by CompFinishBitmap; a refused start
  // returns without it.
  if (CompInitBitmap(library, mode, width, height, (width + 7) / 8) != 0) return kBandStatusRefused;
  DWORD size = 0;
  if (CompCompressBitmap(library, data, height, &size) != 0 || size == 0) {
    CompFinishBitmap(library);
    return kBandStatusRefused;
  }
  // The size is checked before the library copies anything.
  if (size > *length) {
    CompFinishBitmap(library);
    return kBandStatusNoFit;
  }
  // The library writes into a scratch; the image changes only when every
  // call succeeded.
  TrackedBlock result(size);
  if (result.block == nullptr) {
    CompFinishBitmap(library);
    return kBandStatusNoScratch;
  }
  const bool got = CompGetBitmap(library, result.block) == 0;
  // The finish stands first in the condition so that it runs even when fetching the result failed.
  if (CompFinishBitmap(library) != 0 || !got) return kBandStatusRefused;
  std::memcpy(data, result.block, size);
  *length = size;
  *encoding = kind;
  return kBandStatusDone;
}

int BandImageCompress(const BandImageRequest* request, BYTE* data) {
  if (request == nullptr || data == nullptr) return kBandNotCompressed;
  const BandImageRequest& r = *request;
  const BYTE kind = r.requestedKind;
  if (r.compressible != 1 ||
      (kind != kBandEncodingLossless && kind != kBandEncodingJpeg &&
       kind != kBandEncodingLibraryOne && kind != kBandEncodingLibraryTwo) ||
      r.length == nullptr || r.format == nullptr || r.encoding == nullptr ||
      *r.length < kBandCompressMinLength)
    return kBandNotCompressed;
  const BYTE format = *r.format;
  const BYTE bits = r.bitsPerPixel;

  enum class Encoder { kNone, kOwn, kJpeg, kLibrary } encoder = Encoder::kNone;
  BYTE libraryKind = kBandEncodingLibraryOne;
  // The order of the tests decides. JPEG loses detail and is kept to plain source copies; a JPEG
  // request with another raster operation, or for 8-bit palette indices, falls to the lossless
  // coder. The 1-bit images go to the library whichever of the four kinds was asked for, in mode 1
  // unless the kind was 6.
  if (kind == kBandEncodingJpeg && JpegFits(format, bits) && r.ropKind == kRopKindBinary &&
      r.rop == kRopSourceCopy)
    encoder = Encoder::kJpeg;
  else if ((kind == kBandEncodingLossless || kind == kBandEncodingJpeg) &&
           OwnCoderFits(format, bits))
    encoder = Encoder::kOwn;
  else if (LibraryFits(format, bits)) {
    encoder = Encoder::kLibrary;
    if (kind == kBandEncodingLibraryTwo) libraryKind = kBandEncodingLibraryTwo;
  }

  int status = kBandStatusBadArgument;
  switch (encoder) {
    case Encoder::kNone:
      return kBandNotCompressed;
    case Encoder::kOwn:
      status = BandCompressLossless(r.workFile, format, bits, r.width, r.height, r.encoding,
                                    r.length, data);
      break;
    case Encoder::kJpeg:
      status = BandCompressJpeg(r.workFile, r.format, bits, r.width, r.height, r.encoding, r.length,
                                data, r.greyMap);
      break;
    case Encoder::kLibrary:
      status = BandCompressLibrary(libraryKind, r.library, format, bits, r.width, r.height,
                                   r.encoding, r.length, data);
      break;
  }
  // A short read, 0x1005, is above 0x1000 and ends as fatal; lower statuses such as 16 only leave
  // the image raw.
  if (status >= kBandFatal) return kBandFatal;
  return status == kBandStatusDone ? kBandCompressed : kBandNotCompressed;
}
