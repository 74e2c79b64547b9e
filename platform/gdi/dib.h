// Device-independent bitmaps as the application side reads them: a header
// (BITMAPINFOHEADER or one of its longer forms, biSize 40, 52, 56, 108 or
// 124), a colour table of RGBQUADs, and rows of 1, 4, 8, 24 or 32 bits a
// pixel padded to 4 bytes, bottom-up for a positive height and top-down for
// a negative one; uncompressed, or bit fields with the standard masks at 32
// bits. The header, the colour count and the rows are checked against the
// bytes given, in 64-bit arithmetic, before a pixel is read. Rows are turned
// into 32-bit pixels (0x00RRGGBB) through the colour table, one table lookup
// a pixel, without allocating.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "platform/gdi/gdi_records.h"

namespace platform::gdi {

// Bytes of a caller's buffer whose size the API does not pass.
inline constexpr std::size_t kUnknownSize = std::numeric_limits<std::size_t>::max();

struct DibView {
  LONG width = 0;
  LONG height = 0;  // rows, always positive
  bool top_down = false;
  WORD bits_per_pixel = 0;
  std::uint32_t colour_count = 0;
  std::array<std::uint32_t, 256> colours{};  // pixel values; entries past the table are black
  std::uint64_t row_bytes = 0;
  std::uint64_t header_bytes = 0;  // header, masks and colour table
  const BYTE* bits = nullptr;      // null until attach_bits
};

// Reads and checks a header and its colour table within `size` bytes at
// `info`. False (ERROR_INVALID_DATA or ERROR_INVALID_PARAMETER) for a short
// or inconsistent header, an unsupported form, or DIB_PAL_COLORS.
bool read_dib_header(const BITMAPINFO* info, std::size_t size, UINT usage, DibView* view);
// Attaches `rows` rows of bits within `size` bytes; false when they do not fit.
bool attach_dib_bits(DibView* view, const void* bits, std::size_t size, std::uint64_t rows);
// Row `stored` of the attached bits (in the order they are stored), as
// `count` pixels from `x` (within the view), into `out`.
void convert_dib_row(const DibView& view, std::uint64_t stored, LONG x, LONG count,
                     std::uint32_t* out);
// The stored row of the image's row `y` counted from the top.
inline std::uint64_t stored_row(const DibView& view, LONG y) {
  return view.top_down ? std::uint64_t(y) : std::uint64_t(view.height - 1 - y);
}

}  // namespace platform::gdi
