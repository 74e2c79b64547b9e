/*
 * Validates a device-independent bitmap held in caller memory and turns its rows into 32-bit
 * pixels. read_dib_header fills a DibView from the header and colour table, attach_dib_bits then
 * ties pixel memory to that view, and convert_dib_row reads through it. The calls must come in
 * that order, since the later ones rely on the sizes checked earlier and do not repeat the checks.
 * The view only points at the pixel bits, so that memory must outlive it, while the colours are
 * copied.
 */
#include "platform/gdi/dib.h"

#include <cstring>

#include "platform/gdi/gdi_objects.h"

namespace platform::gdi {
namespace {

// Built byte by byte, so the address needs no alignment and the result is little-endian on any
// host.
std::uint32_t read_u32(const BYTE* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

bool refuse() {
  SetLastError(ERROR_INVALID_DATA);
  return false;
}

}  // namespace

bool read_dib_header(const BITMAPINFO* info, std::size_t size, UINT usage, DibView* view) {
  if (info == nullptr || view == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  *view = DibView{};
  const BYTE* bytes = reinterpret_cast<const BYTE*>(info);
  if (size < 4) return refuse();
  const std::uint32_t header_size = read_u32(bytes);
  if (header_size != 40 && header_size != 52 && header_size != 56 && header_size != 108 &&
      header_size != 124)
    return refuse();
  if (size < header_size) return refuse();
  BITMAPINFOHEADER h;
  std::memcpy(&h, bytes, sizeof h);
  // Widened to 64 bits so that negating the lowest LONG value cannot overflow.
  const std::int64_t height = h.biHeight;
  if (h.biWidth < 1 || h.biWidth > kMaxBitmapSide || height == 0 || height > kMaxBitmapSide ||
      height < -std::int64_t(kMaxBitmapSide) || h.biPlanes != 1)
    return refuse();
  const WORD bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return refuse();
  std::uint64_t table_at = header_size;
  if (h.biCompression == BI_BITFIELDS) {
    // Bit fields only as the plain layout of 32-bit pixels (B, G, R, x).
    if (bpp != 32) return refuse();
    // The masks sit at offset 40 in either case: the longer headers contain them, while a 40-byte
    // header is followed by them, which moves the colour table to 52.
    std::uint64_t masks_at = 40;
    if (header_size == 40) table_at += 12;
    if (size < masks_at + 12) return refuse();
    if (read_u32(bytes + masks_at) != 0xFF0000 || read_u32(bytes + masks_at + 4) != 0xFF00 ||
        read_u32(bytes + masks_at + 8) != 0xFF)
      return refuse();
  } else if (h.biCompression != BI_RGB) {
    return refuse();
  }
  std::uint64_t entries = h.biClrUsed;
  if (bpp <= 8) {
    const std::uint64_t most = std::uint64_t{1} << bpp;
    // A count of 0 means a full table, for example 16 entries at 4 bits a pixel.
    if (entries == 0) entries = most;
    if (entries > most) return refuse();
  } else if (entries > 256) {
    return refuse();  // a table the pixels never use, but it must still fit
  }
  const std::uint64_t table_end = table_at + 4 * entries;
  if (table_end > size) return refuse();
  view->width = h.biWidth;
  view->height = LONG(height < 0 ? -height : height);
  view->top_down = height < 0;
  view->bits_per_pixel = bpp;
  view->colour_count = std::uint32_t(bpp <= 8 ? entries : 0);
  for (std::uint32_t i = 0; i < view->colour_count; ++i) {
    const BYTE* q = bytes + table_at + 4 * i;
    view->colours[i] = std::uint32_t(q[2]) << 16 | std::uint32_t(q[1]) << 8 | q[0];
  }
  // Rounds up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 units,
  // so 16 bytes.
  view->row_bytes = (std::uint64_t(h.biWidth) * bpp + 31) / 32 * 4;
  view->header_bytes = table_end;
  if (h.biSizeImage != 0 && h.biSizeImage < view->row_bytes * std::uint64_t(view->height))
    return refuse();
  return true;
}

bool attach_dib_bits(DibView* view, const void* bits, std::size_t size, std::uint64_t rows) {
  if (bits == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Fewer rows than the image has may be attached; the caller must then convert only stored rows
  // below that number.
  if (rows > std::uint64_t(view->height) || view->row_bytes * rows > size) return refuse();
  view->bits = static_cast<const BYTE*>(bits);
  return true;
}

// Nothing is checked here: bits must be attached, and x, count and the stored row must lie within
// them.
void convert_dib_row(const DibView& view, std::uint64_t stored, LONG x, LONG count,
                     std::uint32_t* out) {
  const BYTE* row = view.bits + stored * view.row_bytes;
  const std::uint32_t* c = view.colours.data();
  switch (view.bits_per_pixel) {
    case 1:
      for (LONG i = 0; i < count; ++i) {
        const LONG p = x + i;
        // The leftmost pixel is the top bit: pixel 10 is in byte 1, shifted right by 7 - 2 = 5.
        out[i] = c[(row[p >> 3] >> (7 - (p & 7))) & 1];
      }
      break;
    case 4:
      for (LONG i = 0; i < count; ++i) {
        const LONG p = x + i;
        // The even pixel of each pair is the high half of the byte.
        out[i] = c[(row[p >> 1] >> ((p & 1) != 0 ? 0 : 4)) & 0xF];
      }
      break;
    case 8:
      // An index past the table still falls within the 256 entries and reads as 0, black.
      for (LONG i = 0; i < count; ++i) out[i] = c[row[x + i]];
      break;
    case 24:
      for (LONG i = 0; i < count; ++i) {
        const BYTE* p = row + 3 * std::ptrdiff_t(x + i);
        out[i] = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
      }
      break;
    // The header check leaves only 32 bits for this case; the fourth byte is dropped, so the top
    // byte of the result is 0.
    default:
      for (LONG i = 0; i < count; ++i) {
        const BYTE* p = row + 4 * std::ptrdiff_t(x + i);
        out[i] = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
      }
      break;
  }
}

}  // namespace platform::gdi
