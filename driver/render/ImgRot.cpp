/*
 * Turns images by copying each source row into one column of a destination owned by the record.
 * The record is created once, then each rotation reuses or enlarges its buffer and hands out a
 * pointer into it. Callers must not free that pointer; destruction frees buffer and record.
 */
#include "driver/render/ImgRot.h"

#include <cstdint>
#include <cstring>

#include "driver/settings/base/PsMem.h"

ImgRotBuffer* ImgRotCreate() {
  return static_cast<ImgRotBuffer*>(PSMEM_ALLOC(sizeof(ImgRotBuffer)));
}

int ImgRotDestroy(ImgRotBuffer* record) {
  if (record == nullptr) return 0;
  if (record->buffer != nullptr) PSMEM_FREE(record->buffer);
  PSMEM_FREE(record);
  return 0;
}

int ImgRotRotate(ImgRotBuffer* record, DWORD width, DWORD height, DWORD sourceRowBytes,
                 DWORD bitsPerPixel, const BYTE* source, DWORD rowAlignment, BYTE** rotated) {
  if (record == nullptr || source == nullptr || rotated == nullptr) return 1;
  if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return 1;
  if (width == 0 || height == 0 || rowAlignment == 0) return 1;
  const std::uint64_t e = bitsPerPixel / 8;
  if (sourceRowBytes < e * width) return 1;
  // Rounds up to the alignment: 2 pixels of 1 byte at alignment 4 give (2 + 3) / 4 * 4 = 4.
  const std::uint64_t rowBytes = (e * height + rowAlignment - 1) / rowAlignment * rowAlignment;
  const std::uint64_t size = rowBytes * width;
  if (size > kPsMemMaxBlock) return 1;

  // The new block is obtained before the old one goes, so a failed allocation leaves buffer and
  // capacity matching.
  if (record->capacity < size) {
    void* grown = PSMEM_ALLOC(static_cast<std::size_t>(size));
    if (grown == nullptr) return 1;
    if (record->buffer != nullptr) PSMEM_FREE(record->buffer);
    record->buffer = static_cast<BYTE*>(grown);
    record->capacity = static_cast<DWORD>(size);
  }
  BYTE* out = record->buffer;
  // Clears the row padding, which the copy below does not write.
  std::memset(out, 0, static_cast<std::size_t>(size));
  for (std::uint64_t y = 0; y < height; ++y) {
    const BYTE* row = source + y * sourceRowBytes;
    // With height 2, row 0 lands at pixel 1 and row 1 at pixel 0 of each output row.
    BYTE* column = out + (height - 1 - y) * e;  // the destination position of this row
    for (std::uint64_t x = 0; x < width; ++x)
      std::memcpy(column + x * rowBytes, row + x * e, static_cast<std::size_t>(e));
  }
  *rotated = out;
  return 0;
}
