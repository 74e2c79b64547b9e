// Feeds arbitrary bytes to the DIB imports of the application-side GDI: as
// a BMP file, as a packed DIB and as an ICO file. Whatever is accepted is
// drawn once (an icon onto a small bitmap) and released again.
#include <cstddef>
#include <cstdint>

#include "platform/gdi/gdi_api.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (HBITMAP b = platform::create_bitmap_from_bmp_file(data, size)) DeleteObject(b);
  if (HBITMAP b = platform::create_bitmap_from_packed_dib(data, size)) DeleteObject(b);
  if (HICON icon = platform::create_icon_from_ico(data, size, 32, 32)) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(dc, 8, 8);
    HGDIOBJ old = SelectObject(dc, target);
    DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    DestroyIcon(icon);
  }
  return 0;
}
