#include "driver/ui/UiBmp.h"

#include "driver/settings/base/PsMem.h"
#include "driver/ui/UiBmpGrp.h"
#include "platform/gdi/dib.h"
#include "platform/modules/resource_file.h"
#include "platform/gdi/gdi_api.h"

namespace {

// More than any picture places; a guard against a runaway count.
constexpr LONG kMaxListCount = 4096;

bool through_palette(const BITMAPINFOHEADER* header) {
  return header->biClrUsed == 256 || (header->biBitCount == 8 && header->biClrUsed == 0);
}

// The device bitmap of a checked 8-bit picture through the palette of the
// slot (made there when empty).
WORD bitmap_through_palette(HWND window, const BITMAPINFOHEADER* header, HPALETTE* paletteSlot,
                            HBITMAP* bitmap) {
  HPALETTE local = nullptr;
  HPALETTE* slot = paletteSlot != nullptr ? paletteSlot : &local;
  if (*slot == nullptr) *slot = UiBmpGrpCreatePalette(header);
  if (*slot == nullptr) return kUiBmpNoMemory;
  *bitmap = UiBmpGrpCreateBitmap(window, header, header, *slot);
  if (local != nullptr) DeleteObject(local);
  return *bitmap != nullptr ? kUiBmpOk : kUiBmpFailure;
}

}  // namespace

PreviewBitmapItem* UiBmpAllocList(LONG count) {
  if (count < 0 || count > kMaxListCount) return nullptr;
  const DWORD bytes = static_cast<DWORD>(sizeof(PreviewBitmapItem) * (count + 1));
  auto* list = static_cast<PreviewBitmapItem*>(PSMEM_ALLOC(bytes));
  if (list == nullptr) return nullptr;
  for (LONG i = 0; i <= count; ++i) list[i] = PreviewBitmapItem{nullptr, 0, 0};
  return list;
}

void UiBmpFreeList(PreviewBitmapItem* list) {
  if (list == nullptr) return;
  for (PreviewBitmapItem* item = list; item->bitmap != nullptr; ++item) DeleteObject(item->bitmap);
  PSMEM_FREE(list);
}

WORD UiBmpLoad(HINSTANCE module, HWND window, WORD id, HPALETTE* paletteSlot, HBITMAP* bitmap) {
  if (bitmap == nullptr) return kUiBmpMissingArgument;
  *bitmap = nullptr;
  const BITMAPINFOHEADER* header = UiBmpGrpFindBitmap(module, id, nullptr);
  if (header == nullptr) return kUiBmpMissingResource;
  if (through_palette(header)) return bitmap_through_palette(window, header, paletteSlot, bitmap);
  *bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(id));
  return *bitmap != nullptr ? kUiBmpOk : kUiBmpFailure;
}

WORD UiBmpFromDib(HINSTANCE module, HWND window, const BITMAPINFOHEADER* dib, DWORD size,
                  HPALETTE* paletteSlot, HBITMAP* bitmap) {
  (void)module;
  if (bitmap == nullptr || dib == nullptr) return kUiBmpMissingArgument;
  *bitmap = nullptr;
  platform::gdi::DibView view;
  if (size < sizeof(BITMAPINFOHEADER) || dib->biSize != sizeof(BITMAPINFOHEADER) ||
      UiBmpGrpColorCount(dib) < 0 ||
      !platform::gdi::read_dib_header(reinterpret_cast<const BITMAPINFO*>(dib), size,
                                      DIB_RGB_COLORS, &view) ||
      view.header_bytes > size ||
      !platform::gdi::attach_dib_bits(&view, reinterpret_cast<const BYTE*>(dib) + view.header_bytes,
                                      size - view.header_bytes, std::uint64_t(view.height)))
    return kUiBmpFailure;
  if (dib->biBitCount == 8) return bitmap_through_palette(window, dib, paletteSlot, bitmap);
  HDC screen = GetDC(window);
  if (screen == nullptr) return kUiBmpFailure;
  *bitmap =
      CreateDIBitmap(screen, dib, CBM_INIT, reinterpret_cast<const BYTE*>(dib) + view.header_bytes,
                     reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS);
  ReleaseDC(window, screen);
  return *bitmap != nullptr ? kUiBmpOk : kUiBmpFailure;
}
