/*
 * Makes, frees and draws the bitmap lists behind the setting pictures. UiBmpLoad or UiBmpFromDib
 * makes a device bitmap, a null-terminated list takes ownership of it, and UiBmpDrawControl hands
 * the client area to UiBmpDrawList, which draws element by element through UiBmpDrawItem.
 * Offscreen drawing composes background and elements in a memory bitmap and copies the result to
 * the target once. The list outlives the drawing and must then go to UiBmpFreeList. A bitmap can
 * be selected into one device context at a time, which fixes the order of many steps here.
 */
#include "driver/ui/UiBmp.h"

#include <memory>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/items/Item.h"
#include "driver/ui/UiBmpGrp.h"
#include "driver/ui/UiDocData.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_api.h"
#include "platform/modules/resource_file.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"

namespace {

// More than any picture places; a guard against a runaway count.
constexpr LONG kMaxListCount = 4096;

// In an 8-bit header a colour count of 0 stands for the full table of 256, so both forms answer
// true. An 8-bit picture that lists 16 colours answers false, and UiBmpLoad leaves it to
// LoadBitmapW.
bool through_palette(const BITMAPINFOHEADER* header) {
  return header->biClrUsed == 256 || (header->biBitCount == 8 && header->biClrUsed == 0);
}

// The device bitmap of a checked 8-bit picture through the palette of the
// slot (made there when empty).
WORD bitmap_through_palette(HWND window, const BITMAPINFOHEADER* header, HPALETTE* paletteSlot,
                            HBITMAP* bitmap) {
  // Without a caller's slot the palette lives only for this call. A slot that already holds a
  // palette is used as it is, so a second picture goes through the first one's palette and not its
  // own.
  HPALETTE local = nullptr;
  HPALETTE* slot = paletteSlot != nullptr ? paletteSlot : &local;
  if (*slot == nullptr) *slot = UiBmpGrpCreatePalette(header);
  if (*slot == nullptr) return kUiBmpNoMemory;
  *bitmap = UiBmpGrpCreateBitmap(window, header, header, *slot);
  if (local != nullptr) DeleteObject(local);
  return *bitmap != nullptr ? kUiBmpOk : kUiBmpFailure;
}

// A memory context with a bitmap selected; both released at the end.
class MemoryDc {
 public:
  MemoryDc(HDC like, HBITMAP bitmap) : dc_(CreateCompatibleDC(like)) {
    // SelectObject answers null when the bitmap is still selected in another context; old_ then
    // stays null and ok() reports the failure.
    if (dc_ != nullptr && bitmap != nullptr) old_ = SelectObject(dc_, bitmap);
  }
  ~MemoryDc() {
    if (dc_ == nullptr) return;
    // The bitmap has to leave the context here, because DeleteObject fails on a selected bitmap
    // and the owner may delete it right afterwards.
    if (old_ != nullptr) SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  bool ok() const { return dc_ != nullptr && old_ != nullptr; }
  HDC get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

// An object deleted at the end.
struct ObjectDeleter {
  void operator()(void* object) const {
    if (object != nullptr) DeleteObject(static_cast<HGDIOBJ>(object));
  }
};
using OwnedObject = std::unique_ptr<void, ObjectDeleter>;

bool bitmap_size(HBITMAP bitmap, SIZE* size) {
  BITMAP info{};
  if (GetObjectW(bitmap, sizeof(info), &info) != int(sizeof(info))) return false;
  *size = SIZE{info.bmWidth, info.bmHeight};
  return true;
}

}  // namespace

// `out` is written only on success, so a caller's default survives a failed read. Type 2 is
// narrowed to 16 bits before it is widened: 0xFFFF comes out as -1, under another type as 65535.
bool UiBmpReadValue(const UiSetDat* working, WORD item, LONG* out) {
  WORD type = 0;
  DWORD size = 0;
  ULONGLONG value = 0;
  if (ItemGetValue(item, working->settings, working->device, &type, &size, &value) != kItemOk)
    return false;
  *out = type == 2 ? static_cast<SHORT>(value) : static_cast<LONG>(value);
  return true;
}

PreviewBitmapItem* UiBmpAllocList(LONG count) {
  // The upper bound also keeps the byte count far below the DWORD limit. A count of 0 is valid and
  // gives the terminator alone.
  if (count < 0 || count > kMaxListCount) return nullptr;
  const DWORD bytes = static_cast<DWORD>(sizeof(PreviewBitmapItem) * (count + 1));
  auto* list = static_cast<PreviewBitmapItem*>(PSMEM_ALLOC(bytes));
  if (list == nullptr) return nullptr;
  // Drawing and freeing both stop at the first null bitmap. A partly filled list can therefore be
  // freed at any time, provided it is filled from the front without gaps; a bitmap behind a gap
  // would be neither drawn nor deleted.
  for (LONG i = 0; i <= count; ++i) list[i] = PreviewBitmapItem{nullptr, 0, 0};
  return list;
}

WORD UiBmpOneItemList(HBITMAP bitmap, PreviewBitmapItem** list) {
  PreviewBitmapItem* items = UiBmpAllocList(1);
  if (items == nullptr) {
    // The bitmap is taken over on both paths, so the caller must not delete it after a failure.
    // `list` is not written then.
    DeleteObject(bitmap);
    return kUiBmpNoMemory;
  }
  items[0] = PreviewBitmapItem{bitmap, 0, 0};
  *list = items;
  return kUiBmpOk;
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
  // Only this path touches the slot; after LoadBitmapW a caller can hold a bitmap while its slot
  // is still null.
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
  // The order of the tests matters: the size is compared before any header field is read, and
  // header_bytes is compared with the size before the subtraction, which would otherwise wrap to a
  // huge unsigned length.
  if (size < sizeof(BITMAPINFOHEADER) || dib->biSize != sizeof(BITMAPINFOHEADER) ||
      UiBmpGrpColorCount(dib) < 0 ||
      !platform::gdi::read_dib_header(reinterpret_cast<const BITMAPINFO*>(dib), size,
                                      DIB_RGB_COLORS, &view) ||
      view.header_bytes > size ||
      !platform::gdi::attach_dib_bits(&view, reinterpret_cast<const BYTE*>(dib) + view.header_bytes,
                                      size - view.header_bytes, std::uint64_t(view.height)))
    return kUiBmpFailure;
  // Here the bit count alone decides, unlike in UiBmpLoad: an 8-bit DIB that lists 16 colours goes
  // through the palette too.
  if (dib->biBitCount == 8) return bitmap_through_palette(window, dib, paletteSlot, bitmap);
  HDC screen = GetDC(window);
  if (screen == nullptr) return kUiBmpFailure;
  *bitmap =
      CreateDIBitmap(screen, dib, CBM_INIT, reinterpret_cast<const BYTE*>(dib) + view.header_bytes,
                     reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS);
  ReleaseDC(window, screen);
  return *bitmap != nullptr ? kUiBmpOk : kUiBmpFailure;
}

BOOL UiBmpIsHighColor() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return FALSE;
  // The depth is the product of both values, since a device may spread a pixel over several
  // planes. A 24-bit screen answers FALSE.
  const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  ReleaseDC(nullptr, screen);
  return bits == 16 || bits == 32 ? TRUE : FALSE;
}

int UiBmpMakeBinaryMask(HDC dc, HBITMAP mask, SIZE size) {
  if (mask == nullptr || size.cx <= 0 || size.cy <= 0) return 0;
  // DIB rows start on 4-byte boundaries: a width of 5 takes (5 + 3) / 4 * 4 = 8 bytes. The 64-bit
  // arithmetic lets the limit of 2^26 bytes be tested before anything can overflow.
  const std::uint64_t stride = (std::uint64_t(size.cx) + 3) / 4 * 4;
  const std::uint64_t bytes = stride * std::uint64_t(size.cy);
  if (bytes > (std::uint64_t{1} << 26)) return 0;
  std::vector<BYTE> block;
  try {
    block.assign(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD) + bytes, 0);
  } catch (...) {
    return 0;
  }
  auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = size.cx;
  // A negative height means top-down rows, so row y of the block is row y of GetPixel. A positive
  // one would write the mask back upside down.
  info->bmiHeader.biHeight = -size.cy;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 8;
  // This count tells GDI where the table ends; it must agree with the two RGBQUADs skipped to
  // reach `bits`.
  info->bmiHeader.biClrUsed = 2;
  auto* colours = reinterpret_cast<RGBQUAD*>(block.data() + sizeof(BITMAPINFOHEADER));
  colours[0] = RGBQUAD{0, 0, 0, 0};
  colours[1] = RGBQUAD{255, 255, 255, 0};
  BYTE* bits = block.data() + sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD);
  {
    // The inner block ends the selection before SetDIBits, which requires a bitmap that is not
    // selected in a context.
    MemoryDc source(dc, mask);
    if (!source.ok()) return 0;
    for (LONG y = 0; y < size.cy; ++y)
      for (LONG x = 0; x < size.cx; ++x)
        bits[stride * y + x] = (GetPixel(source.get(), x, y) & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
  }
  return SetDIBits(dc, mask, 0, static_cast<UINT>(size.cy), bits, info, DIB_RGB_COLORS) == size.cy
             ? 1
             : 0;
}

HBITMAP UiBmpMakeTransparentMask(HDC dc, HBITMAP bitmap, SIZE size) {
  if (dc == nullptr || bitmap == nullptr) return nullptr;
  OwnedObject mask(CreateCompatibleBitmap(dc, size.cx, size.cy));
  if (!mask) return nullptr;
  {
    // Both contexts close with this block, before the mask is selected again by
    // UiBmpMakeBinaryMask or deleted after a failure.
    MemoryDc target(dc, static_cast<HBITMAP>(mask.get()));
    MemoryDc source(dc, bitmap);
    OwnedObject magenta(CreateSolidBrush(kUiBmpTransparent));
    if (!target.ok() || !source.ok() || !magenta) return nullptr;
    const RECT all{0, 0, size.cx, size.cy};
    // Inverting the magenta fill FF00FF gives 00FF00, and XOR with the picture turns its magenta
    // pixels into FFFFFF. A red pixel FF0000 becomes FFFF00, which the binary pass below reduces
    // to black.
    if (FillRect(target.get(), &all, static_cast<HBRUSH>(magenta.get())) == 0 ||
        !PatBlt(target.get(), 0, 0, size.cx, size.cy, DSTINVERT) ||
        !BitBlt(target.get(), 0, 0, size.cx, size.cy, source.get(), 0, 0, SRCINVERT))
      return nullptr;
  }
  if (UiBmpIsHighColor() && UiBmpMakeBinaryMask(dc, static_cast<HBITMAP>(mask.get()), size) == 0)
    return nullptr;
  return static_cast<HBITMAP>(mask.release());
}

WORD UiBmpDrawItem(HINSTANCE module, HDC dc, const PreviewBitmapItem* item, HPALETTE palette,
                   BOOL transparent) {
  (void)module;
  (void)palette;  // selected into `dc` by the caller
  if (dc == nullptr || item == nullptr || item->bitmap == nullptr) return kUiBmpFailure;
  SIZE size{};
  if (!bitmap_size(item->bitmap, &size)) return kUiBmpFailure;
  if (!transparent) {
    MemoryDc source(dc, item->bitmap);
    return source.ok() &&
                   BitBlt(dc, item->x, item->y, size.cx, size.cy, source.get(), 0, 0, SRCCOPY)
               ? kUiBmpOk
               : kUiBmpFailure;
  }
  // The mask is made first: a bitmap is selected into one context at a time.
  OwnedObject mask(UiBmpMakeTransparentMask(dc, item->bitmap, size));
  if (!mask) return kUiBmpFailure;
  // `mask` is declared before the contexts and so destroyed after them, when its bitmap is no
  // longer selected.
  MemoryDc source(dc, item->bitmap);
  MemoryDc masks(dc, static_cast<HBITMAP>(mask.get()));
  if (!source.ok() || !masks.ok()) return kUiBmpFailure;
  // Where the picture is magenta the mask is white: the target survives the first AND, the source
  // pixel becomes black under the inverted mask, and OR leaves the target unchanged. Elsewhere the
  // mask is black: the target is cleared, the source kept, and OR puts it in. As the source loses
  // its magenta, the same bitmap cannot be drawn with transparency a second time.
  const bool done = BitBlt(dc, item->x, item->y, size.cx, size.cy, masks.get(), 0, 0, SRCAND) &&
                    PatBlt(masks.get(), 0, 0, size.cx, size.cy, DSTINVERT) &&
                    BitBlt(source.get(), 0, 0, size.cx, size.cy, masks.get(), 0, 0, SRCAND) &&
                    BitBlt(dc, item->x, item->y, size.cx, size.cy, source.get(), 0, 0, SRCPAINT);
  return done ? kUiBmpOk : kUiBmpFailure;
}

WORD UiBmpFillBackground(HINSTANCE module, HWND control, HDC dc, const RECT* rect, DWORD mode,
                         HPALETTE* paletteSlot) {
  if (dc == nullptr || rect == nullptr) return kUiBmpFailure;
  OwnedObject brush;
  if (mode == kUiBmpBackPattern) {
    HBITMAP pattern = nullptr;
    if (UiBmpLoad(module, control, kUiBmpPatternBitmap, paletteSlot, &pattern) != kUiBmpOk)
      return kUiBmpFailure;
    OwnedObject owned(pattern);
    brush.reset(CreatePatternBrush(pattern));
  } else {
    if (mode == kUiBmpBackSnapshot && control != nullptr) {
      const UiGdiNode* node = UiDataFindCtrlNode(GetParent(control), GetDlgCtrlID(control));
      if (node != nullptr && node->objects[0] != nullptr) {
        // The snapshot covers the control's client area from (0, 0), so the same rectangle
        // position serves as source and destination.
        MemoryDc snapshot(dc, static_cast<HBITMAP>(node->objects[0]));
        return snapshot.ok() && BitBlt(dc, rect->left, rect->top, rect->right - rect->left,
                                       rect->bottom - rect->top, snapshot.get(), rect->left,
                                       rect->top, SRCCOPY)
                   ? kUiBmpOk
                   : kUiBmpFailure;
      }
    }
    brush.reset(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
  }
  if (!brush) return kUiBmpFailure;
  return FillRect(dc, rect, static_cast<HBRUSH>(brush.get())) != 0 ? kUiBmpOk : kUiBmpFailure;
}

WORD UiBmpDrawList(HINSTANCE module, HWND control, HDC dc, const RECT* rect,
                   const PreviewBitmapItem* list, HPALETTE palette, BOOL offscreen, BOOL fill,
                   DWORD mode) {
  if (dc == nullptr || rect == nullptr || list == nullptr) return kUiBmpFailure;
  HPALETTE previous = palette != nullptr ? SelectPalette(dc, palette, FALSE) : nullptr;
  if (palette != nullptr) RealizePalette(dc);
  WORD result = kUiBmpOk;
  {
    OwnedObject canvas;
    std::unique_ptr<MemoryDc> memory;
    HDC target = dc;
    if (offscreen) {
      // The canvas reaches from (0, 0) to the right and bottom edges, so elements keep their
      // client coordinates. For a rectangle from (10, 10) to (110, 60) it is 110 by 60, and the
      // final copy moves 100 by 50.
      canvas.reset(CreateCompatibleBitmap(dc, rect->right, rect->bottom));
      if (canvas) memory = std::make_unique<MemoryDc>(dc, static_cast<HBITMAP>(canvas.get()));
      if (!memory || !memory->ok()) result = kUiBmpFailure;
      if (memory) target = memory->get();
    }
    // The background gets a copy of the handle. When no palette was given, loading the pattern may
    // make one in `slot`; it then differs from `palette` and is deleted below, while the caller's
    // own is left alone.
    HPALETTE slot = palette;
    if (result == kUiBmpOk && fill &&
        UiBmpFillBackground(module, control, target, rect, mode, &slot) != kUiBmpOk)
      result = kUiBmpFailure;
    if (slot != palette) DeleteObject(slot);
    for (const PreviewBitmapItem* item = list; result == kUiBmpOk && item->bitmap != nullptr;
         ++item)
      result = UiBmpDrawItem(module, target, item, palette, offscreen);
    if (result == kUiBmpOk && offscreen &&
        !BitBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                target, rect->left, rect->top, SRCCOPY))
      result = kUiBmpFailure;
  }
  // The caller deletes its palette after drawing, so it must be out of the context by then.
  if (previous != nullptr) SelectPalette(dc, previous, FALSE);
  return result;
}

WORD UiBmpDrawControl(HINSTANCE module, HWND control, const PreviewBitmapItem* list,
                      HPALETTE palette, BOOL offscreen, BOOL fill, DWORD mode) {
  RECT rect{};
  if (control == nullptr || !GetClientRect(control, &rect)) return kUiBmpFailure;
  HDC dc = GetDC(control);
  if (dc == nullptr) return kUiBmpFailure;
  const WORD result =
      UiBmpDrawList(module, control, dc, &rect, list, palette, offscreen, fill, mode);
  ReleaseDC(control, dc);
  return result;
}
