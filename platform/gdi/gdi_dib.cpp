// Device-independent bitmaps on the application side: device bitmaps made
// from them (CreateDIBitmap, SetDIBits, BMP files and packed DIBs), DIBs
// stretched onto a context (StretchDIBits), and bitmaps written as PPM files.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/gdi/dib.h"
#include "platform/gdi/eng_stretch.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/gdi_objects.h"

using platform::gdi::AppBitmap;
using platform::gdi::AppDc;
using platform::gdi::DibView;
using platform::gdi::GdiKind;
using platform::gdi::GdiLock;

namespace {

// Copies the view's rows onto a bitmap: the image's top row at the bitmap's
// top, as far as both reach.
void copy_rows(const DibView& view, AppBitmap& bitmap) {
  // Nothing is scaled: a 13 x 7 image on a 10 x 9 bitmap fills ten columns of seven rows, and this
  // function leaves the other pixels alone.
  const LONG width = std::min(view.width, bitmap.width);
  const LONG height = std::min(view.height, bitmap.height);
  // `y` counts from the top on both sides; stored_row turns it into the row's place in the buffer,
  // so bottom-up and top-down images share this loop.
  for (LONG y = 0; y < height; ++y)
    platform::gdi::convert_dib_row(view, platform::gdi::stored_row(view, y), 0, width,
                                   bitmap.row(y));
}

// Needs a view whose bits are already attached. The rows are copied before the bitmap is entered
// as an object, so the handle returned belongs to a finished picture.
HBITMAP bitmap_from_view(const DibView& view) {
  std::shared_ptr<AppBitmap> b = AppBitmap::create(view.width, view.height);
  if (!b) return nullptr;
  copy_rows(view, *b);
  return static_cast<HBITMAP>(platform::gdi::add_object(std::move(b)));
}

// A device bitmap of a checked header's image whose rows lie within `size`
// bytes at `bits`; null when they do not fit.
HBITMAP bitmap_from_bits(DibView* view, const BYTE* bits, std::size_t size) {
  try {
    if (!platform::gdi::attach_dib_bits(view, bits, size, std::uint64_t(view->height)))
      return nullptr;
    return bitmap_from_view(*view);
  } catch (...) {
    // Whatever was thrown ends here as an out-of-memory error and a null handle, so no exception
    // reaches the caller.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

}  // namespace

// The new bitmap takes its size from `header`, while the layout of the pixels comes from `info`;
// the two may differ, and copy_rows then fills only the area they share. Without CBM_INIT neither
// `info` nor `bits` is looked at.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  try {
    if (dc != nullptr && !platform::gdi::find_dc(dc)) return nullptr;
    if (header == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    const LONG width = header->biWidth;
    // A negative height marks a top-down image, so -7 gives 7 rows. The lowest LONG has no
    // positive counterpart and std::abs would overflow on it, hence the 0.
    const LONG height = header->biHeight == LONG(0x80000000) ? 0 : std::abs(header->biHeight);
    std::shared_ptr<AppBitmap> b = AppBitmap::create(width, height);
    if (!b) return nullptr;
    if ((init & CBM_INIT) != 0) {
      DibView view;
      // The caller passes no buffer length, so kUnknownSize stands in for it, and `bits` must
      // really hold every row that the header describes.
      if (!platform::gdi::read_dib_header(info, platform::gdi::kUnknownSize, usage, &view) ||
          !platform::gdi::attach_dib_bits(&view, bits, platform::gdi::kUnknownSize,
                                          std::uint64_t(view.height)))
        return nullptr;
      copy_rows(view, *b);
    }
    return static_cast<HBITMAP>(platform::gdi::add_object(std::move(b)));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// Returns the number of scan lines taken from the buffer, or 0 on failure. The lock is held from
// the handle lookups to the last row written.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage) {
  try {
    GdiLock lock(platform::gdi::gdi_mutex());
    if (dc != nullptr && !platform::gdi::find_dc(dc)) return 0;
    std::shared_ptr<AppBitmap> b = platform::gdi::find_as<AppBitmap>(bitmap, GdiKind::kBitmap);
    if (!b) return 0;
    DibView view;
    if (!platform::gdi::read_dib_header(info, platform::gdi::kUnknownSize, usage, &view)) return 0;
    if (std::uint64_t(start) >= std::uint64_t(view.height)) return 0;
    // Lines past the image's end are dropped: with a height of 3, `start` 2 and `lines` 5, one row
    // is left. The test above keeps the subtraction from wrapping.
    const std::uint64_t rows = std::min<std::uint64_t>(lines, std::uint64_t(view.height) - start);
    if (!platform::gdi::attach_dib_bits(&view, bits, platform::gdi::kUnknownSize, rows)) return 0;
    const LONG width = std::min(view.width, b->width);
    // Scan lines count from the image's first stored row: the bottom one of
    // a bottom-up image, the top one of a top-down image.
    for (std::uint64_t i = 0; i < rows; ++i) {
      const std::uint64_t line = start + i;
      const std::int64_t y =
          view.top_down ? std::int64_t(line) : std::int64_t(b->height) - 1 - std::int64_t(line);
      if (y < 0 || y >= b->height) continue;
      platform::gdi::convert_dib_row(view, i, 0, width, b->row(LONG(y)));
    }
    return int(rows);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

// Cuts the source rectangle out of the image into a temporary bitmap of its own, then stretches
// that onto the context's target. The result is the number of source rows, not of rows drawn.
int StretchDIBits(HDC dc_handle, int x, int y, int width, int height, int sx, int sy,
                  int source_width, int source_height, const void* bits, const BITMAPINFO* info,
                  UINT usage, DWORD rop) {
  try {
    GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<AppDc> dc = platform::gdi::find_dc(dc_handle);
    if (!dc) return 0;
    if (rop != SRCCOPY) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    DibView view;
    if (!platform::gdi::read_dib_header(info, platform::gdi::kUnknownSize, usage, &view) ||
        !platform::gdi::attach_dib_bits(&view, bits, platform::gdi::kUnknownSize,
                                        std::uint64_t(view.height)))
      return 0;
    // A printer context records the call with its arguments as given and draws nothing. This
    // happens after the header and bits are accepted but before the rectangles are checked.
    if (dc->printer) {
      dc->printer->add("StretchDIBits", {x, y, width, height, sx, sy, source_width, source_height});
      return source_height;
    }
    AppBitmap* target = dc->target();
    if (target == nullptr) return 0;
    if (width == 0 || height == 0 || source_width <= 0 || source_height <= 0) return 0;
    // The source rectangle, its rows counted from the top; a bottom-up
    // image counts `sy` from its bottom row.
    const std::int64_t left = sx;
    // For a bottom-up image of 10 rows, `sy` 2 and a source height of 3 give top = 10 - 2 - 3 = 5,
    // so rows 5 to 7 from the top are used.
    const std::int64_t top =
        view.top_down ? std::int64_t(sy) : std::int64_t(view.height) - sy - source_height;
    // `left` and `top` are 64 bits wide, so these sums cannot overflow for any int arguments.
    if (left < 0 || top < 0 || left + source_width > view.width ||
        top + source_height > view.height) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::shared_ptr<AppBitmap> source = AppBitmap::create(source_width, source_height);
    if (!source) return 0;
    // Rows are written top first whatever their stored order, so the stretch below needs no flip
    // and its source rectangle starts at 0, 0.
    for (LONG r = 0; r < source_height; ++r)
      platform::gdi::convert_dib_row(view, platform::gdi::stored_row(view, LONG(top + r)),
                                     LONG(left), source_width, source->row(r));
    const std::int64_t dx = std::int64_t(x) + dc->state.origin.x;
    const std::int64_t dy = std::int64_t(y) + dc->state.origin.y;
    RECTL to{LONG(dx), LONG(dy), LONG(dx + width), LONG(dy + height)};
    RECTL from{0, 0, source_width, source_height};
    if (!EngStretchBlt(target->so, source->so, nullptr, nullptr, nullptr, nullptr, nullptr, &to,
                       &from, nullptr, COLORONCOLOR))
      return 0;
    return source_height;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

namespace platform {

// In a packed DIB the bits follow directly after the header and whatever belongs to it, so
// `header_bytes` is both the offset of the bits and the amount taken off the size.
HBITMAP create_bitmap_from_packed_dib(const BYTE* bytes, std::size_t size) {
  DibView view;
  if (bytes == nullptr || !gdi::read_dib_header(reinterpret_cast<const BITMAPINFO*>(bytes), size,
                                                DIB_RGB_COLORS, &view))
    return nullptr;
  return bitmap_from_bits(&view, bytes + view.header_bytes, size - view.header_bytes);
}

HBITMAP create_bitmap_from_bmp_file(const BYTE* bytes, std::size_t size) {
  try {
    if (bytes == nullptr || size < kBitmapFileHeaderSize || bytes[0] != 'B' || bytes[1] != 'M') {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    // The offset is put together byte by byte, lowest first, which depends on neither the host's
    // byte order nor the buffer's alignment: 70, 0, 0, 0 reads as 70.
    const std::uint64_t offset = std::uint64_t(bytes[10]) | std::uint64_t(bytes[11]) << 8 |
                                 std::uint64_t(bytes[12]) << 16 | std::uint64_t(bytes[13]) << 24;
    DibView view;
    if (!gdi::read_dib_header(reinterpret_cast<const BITMAPINFO*>(bytes + kBitmapFileHeaderSize),
                              size - kBitmapFileHeaderSize, DIB_RGB_COLORS, &view))
      return nullptr;
    // The bits lie where the file header says, never inside the header.
    if (offset < kBitmapFileHeaderSize + view.header_bytes || offset > size) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    // The check above guarantees offset <= size, so the remaining length cannot wrap round.
    return bitmap_from_bits(&view, bytes + offset, std::size_t(size - offset));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

namespace {

// Writes a binary PPM: a text header, then three bytes a pixel from the top row down, with no row
// padding.
bool write_ppm(const AppBitmap& b, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fprintf(f, "P6\n%d %d\n255\n", int(b.width), int(b.height)) > 0;
  std::vector<BYTE> line(std::size_t(b.width) * 3);
  for (LONG y = 0; ok && y < b.height; ++y) {
    const std::uint32_t* row = b.row(y);
    for (LONG x = 0; x < b.width; ++x) {
      // Red sits in bits 16 to 23 of a pixel, green in 8 to 15 and blue in the lowest eight:
      // 0x00FF8000 is written as FF, 80, 00. The top byte is dropped.
      line[3 * std::size_t(x)] = BYTE(row[x] >> 16);
      line[3 * std::size_t(x) + 1] = BYTE(row[x] >> 8);
      line[3 * std::size_t(x) + 2] = BYTE(row[x]);
    }
    ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  }
  // fclose stands first so that the file is closed even after a failed write; its own result
  // counts too, because buffered data may reach the disk only then.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::remove(path.c_str());  // no half-written picture is left
  return ok;
}

}  // namespace

bool write_bitmap_ppm(HBITMAP bitmap, const std::string& path) {
  try {
    // Held until the file is closed, so code that takes the same lock cannot change the pixels
    // halfway through the picture.
    GdiLock lock(gdi::gdi_mutex());
    std::shared_ptr<AppBitmap> b = gdi::find_as<AppBitmap>(bitmap, GdiKind::kBitmap);
    return b && write_ppm(*b, path);
  } catch (...) {
    return false;
  }
}

bool write_dc_ppm(HDC dc_handle, const std::string& path) {
  try {
    GdiLock lock(gdi::gdi_mutex());
    std::shared_ptr<AppDc> dc = gdi::find_dc(dc_handle);
    // A context without a target bitmap yields false before any file is opened.
    return dc && dc->target() != nullptr && write_ppm(*dc->target(), path);
  } catch (...) {
    return false;
  }
}

}  // namespace platform
