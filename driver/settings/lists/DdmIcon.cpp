/*
 * Turns the packed bitmap of a list value into a 32-bit icon and a palette. ReadLayout checks the
 * header and colour table once for both makers and leaves the result in a DibLayout, from which
 * the icon maker works out where the colour rows and the mask start. The rows are then turned
 * over, so the stored last row becomes row 0. Icon and palette are separate PSMEM blocks, each
 * with its own free function, and the two pixel readers depend on the fixed 32-pixel stride used
 * when filling.
 */
#include "driver/settings/lists/DdmIcon.h"

#include <cstdint>
#include <cstring>

#include "driver/settings/base/PsMem.h"

namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;

// Numbers are put together byte by byte, low byte first, so the bitmap may start at an odd
// address.
std::uint32_t U16(const BYTE* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const BYTE* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// What the header of a packed bitmap says, checked against its bytes.
struct DibLayout {
  std::int64_t width = 0;
  std::int64_t height = 0;  // as stored: both halves of an icon
  std::uint32_t planes = 0;
  std::uint32_t bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t tableEntries = 0;
  std::uint32_t entrySize = 0;  // 3 for the small header, else 4
  std::uint64_t tableOffset = 0;
};

// Covers the header and colour table only; the pixel and mask rows are measured by
// DdmCreateIconFromDib. On false the layout may be half filled and must not be used.
bool ReadLayout(const BYTE* dib, std::size_t bytes, DibLayout* l) {
  if (dib == nullptr || bytes < 4) return false;
  const std::uint32_t headerSize = U32(dib);
  if (headerSize == kCoreHeaderSize) {
    if (bytes < kCoreHeaderSize) return false;
    l->width = U16(dib + 4);
    // The cast keeps the sign: 0xFFC0 reads as -64, which the icon maker refuses.
    l->height = static_cast<std::int16_t>(U16(dib + 6));
    l->planes = U16(dib + 8);
    l->bitCount = U16(dib + 10);
    l->entrySize = 3;
    l->tableEntries = l->bitCount <= 8 ? 1u << l->bitCount : 0;
  } else if (headerSize >= kInfoHeaderSize) {
    if (bytes < headerSize) return false;
    l->width = static_cast<std::int32_t>(U32(dib + 4));
    l->height = static_cast<std::int32_t>(U32(dib + 8));
    l->planes = U16(dib + 12);
    l->bitCount = U16(dib + 14);
    l->compression = U32(dib + 16);
    l->entrySize = 4;
    const std::uint32_t used = U32(dib + 32);
    const std::uint32_t full = l->bitCount <= 8 ? 1u << l->bitCount : 0;
    // Holds an indexed table to 256 entries, the room in DdmPalette. With more than 8 bits a
    // stated table is still counted, because the colour rows start after it.
    if (l->bitCount <= 8 && used > full) return false;
    l->tableEntries = used != 0 ? used : full;
  } else {
    return false;
  }
  if (l->bitCount != 1 && l->bitCount != 4 && l->bitCount != 8 && l->bitCount != 24 &&
      l->bitCount != 32)
    return false;
  l->tableOffset = headerSize;
  // The 64-bit product cannot wrap, even for a colour count near 2^32.
  return l->tableOffset + std::uint64_t{l->tableEntries} * l->entrySize <= bytes;
}

std::uint64_t RowBytes(std::uint64_t bitCount, std::uint64_t width) {
  // Rows are padded to 4 bytes: 20 pixels of 1 bit give (20 + 31) / 32 * 4 = 4, and 33 pixels of 8
  // bits give 36.
  return (bitCount * width + 31) / 32 * 4;
}

// The colour of entry `index` of the table, as 0x00RRGGBB.
DWORD TableColour(const BYTE* dib, const DibLayout& l, std::uint32_t index) {
  // A header may state fewer colours than its bits allow. With 10 entries at 4 bits, pixel value
  // 12 reads as black instead of running past the table.
  if (index >= l.tableEntries) return 0;
  const BYTE* e = dib + l.tableOffset + std::uint64_t{index} * l.entrySize;
  return static_cast<DWORD>(e[2]) << 16 | static_cast<DWORD>(e[1]) << 8 | e[0];
}

DWORD RowPixel(const BYTE* dib, const DibLayout& l, const BYTE* row, std::int64_t x) {
  switch (l.bitCount) {
    case 1:
      // The leftmost pixel is the top bit: x = 10 is bit 5 of byte 1.
      return TableColour(dib, l, (row[x / 8] >> (7 - x % 8)) & 1);
    case 4:
      return TableColour(dib, l, (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF);
    case 8:
      return TableColour(dib, l, row[x]);
    case 24: {
      const BYTE* p = row + x * 3;
      return static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[1]) << 8 | p[0];
    }
    default: {
      const BYTE* p = row + x * 4;
      return static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[1]) << 8 | p[0];
    }
  }
}

}  // namespace

DdmPalette* DdmCreateDibPalette(const BYTE* dib, std::size_t bytes) {
  DibLayout l;
  // The bit count is tested as well, since a 24-bit bitmap may carry a table that its pixels do
  // not index.
  if (!ReadLayout(dib, bytes, &l) || l.tableEntries == 0 || l.bitCount > 8) return nullptr;
  auto* palette = static_cast<DdmPalette*>(PSMEM_ALLOC(sizeof(DdmPalette)));
  if (palette == nullptr) return nullptr;
  palette->version = 0x300;
  palette->count = static_cast<WORD>(l.tableEntries);
  for (std::uint32_t i = 0; i < l.tableEntries; ++i) {
    const BYTE* e = dib + l.tableOffset + std::uint64_t{i} * l.entrySize;
    palette->entries[i] = DdmPaletteEntry{e[2], e[1], e[0], 0};
  }
  return palette;
}

int DdmCreateIconFromDib(HINSTANCE module, const BYTE* dib, std::size_t bytes, DdmIcon** icon,
                         DdmPalette** palette) {
  if (icon != nullptr) *icon = nullptr;
  if (palette != nullptr) *palette = nullptr;
  if (icon == nullptr || palette == nullptr) return 0;
  DibLayout l;
  if (!ReadLayout(dib, bytes, &l)) return 0;
  if (l.bitCount <= 8) {
    *palette = DdmCreateDibPalette(dib, bytes);
    if (*palette == nullptr) return 0;
  }
  // The stored height counts both halves, so 64 gives 32 rows; 1 gives 0 and is refused below.
  const std::int64_t height = l.height / 2;
  if (l.compression != 0 || l.planes != 1 || l.width <= 0 || l.width > kDdmIconMaxSide ||
      height <= 0 || height > kDdmIconMaxSide)
    return 0;
  const std::uint64_t colourStart = l.tableOffset + std::uint64_t{l.tableEntries} * l.entrySize;
  const std::uint64_t colourRow = RowBytes(l.bitCount, static_cast<std::uint64_t>(l.width));
  const std::uint64_t maskStart = colourStart + colourRow * static_cast<std::uint64_t>(height);
  const std::uint64_t maskRow = RowBytes(1, static_cast<std::uint64_t>(l.width));
  // For 32 by 32 at 8 bits with a 40-byte header and 256 colours, the colours start at 1064, the
  // mask at 2088, and 2216 bytes are needed. The side limits checked above keep these sums small.
  if (maskStart + maskRow * static_cast<std::uint64_t>(height) > bytes) return 0;

  auto* made = static_cast<DdmIcon*>(PSMEM_ALLOC(sizeof(DdmIcon)));
  if (made == nullptr) return 0;
  made->module = module;
  made->width = static_cast<LONG>(l.width);
  made->height = static_cast<LONG>(height);
  made->planes = 1;
  made->bitsPixel = 32;
  for (std::int64_t y = 0; y < height; ++y) {
    // Rows are stored bottom-up.
    const std::uint64_t stored = static_cast<std::uint64_t>(height - 1 - y);
    // With 32 rows, y = 0 reads stored row 31.
    const BYTE* row = dib + colourStart + stored * colourRow;
    for (std::int64_t x = 0; x < l.width; ++x)
      made->pixels[y * kDdmIconMaxSide + x] = RowPixel(dib, l, row, x);
    // A width of 1 to 32 makes maskRow exactly 4, so this copies one whole mask row.
    std::memcpy(made->mask + y * kDdmIconMaskRowBytes, dib + maskStart + stored * maskRow,
                kDdmIconMaskRowBytes);
  }
  *icon = made;
  return 1;
}

void DdmDestroyIcon(DdmIcon* icon) {
  if (icon != nullptr) PSMEM_FREE(icon);
}

void DdmDeletePalette(DdmPalette* palette) {
  if (palette != nullptr) PSMEM_FREE(palette);
}

DWORD DdmIconPixel(const DdmIcon* icon, LONG x, LONG y) {
  // Bounds are the icon's own size, not the 32-pixel stride. Outside them the result is 0, the
  // same as black.
  if (icon == nullptr || x < 0 || y < 0 || x >= icon->width || y >= icon->height) return 0;
  return icon->pixels[y * kDdmIconMaxSide + x];
}

bool DdmIconTransparent(const DdmIcon* icon, LONG x, LONG y) {
  if (icon == nullptr || x < 0 || y < 0 || x >= icon->width || y >= icon->height) return false;
  return (icon->mask[y * kDdmIconMaskRowBytes + x / 8] >> (7 - x % 8)) & 1;
}
