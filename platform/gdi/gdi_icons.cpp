// Icons and resource images: icons made from a mask and a colour bitmap
// (CreateIconIndirect) or from an ICO file of a resource module (LoadIconW,
// LoadImageW), drawn as the mask ANDed onto the target and the colour XORed
// over it (DrawIconEx); bitmaps from a module's packed DIBs (LoadBitmapW).
// Static controls that hold an icon paint it at their WM_PAINT.
#include <cstring>
#include <map>
#include <tuple>

#include "platform/gdi/dib.h"
#include "platform/gdi/eng_stretch.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/modules/resource_file.h"
#include "platform/ui/controls.h"

using platform::gdi::AppBitmap;
using platform::gdi::AppDc;
using platform::gdi::AppIcon;
using platform::gdi::GdiKind;
using platform::gdi::GdiLock;

namespace {

// Copies height rows from row top on, keeping width and depth. Rows are copied as 4 bytes a pixel
// whatever the bitmap's stated depth. The caller must make sure that top + height stays within the
// source; null means the new bitmap could not be made.
std::shared_ptr<AppBitmap> copy_of(const AppBitmap& source, LONG top, LONG height) {
  std::shared_ptr<AppBitmap> b = AppBitmap::create(source.width, height, source.bits_per_pixel);
  if (!b) return nullptr;
  for (LONG y = 0; y < height; ++y)
    std::memcpy(b->row(y), source.row(top + y), std::size_t(source.width) * 4);
  return b;
}

// The bitmap stretched (nearest pixel) to width x height, or itself.
std::shared_ptr<AppBitmap> sized(const std::shared_ptr<AppBitmap>& b, LONG width, LONG height) {
  // Hands back the same bitmap, not a copy, so callers must only read the result: for a drawn icon
  // it is the icon's own mask or colour.
  if (b->width == width && b->height == height) return b;
  std::shared_ptr<AppBitmap> out = AppBitmap::create(width, height, b->bits_per_pixel);
  if (!out) return nullptr;
  RECTL to{0, 0, width, height}, from{0, 0, b->width, b->height};
  // COLORONCOLOR picks existing pixels and blends none, so a black and white mask stays purely
  // black and white when stretched.
  if (!EngStretchBlt(out->so, b->so, nullptr, nullptr, nullptr, nullptr, nullptr, &to, &from,
                     nullptr, COLORONCOLOR))
    return nullptr;
  return out;
}

// Reads a little-endian value byte by byte, so p needs no alignment: 28 00 00 00 in hex gives 40.
std::uint32_t read_u32(const BYTE* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

HICON enter_icon(std::shared_ptr<AppIcon> icon) {
  return static_cast<HICON>(platform::gdi::add_object(std::move(icon)));
}

// One image of an ICO file: a DIB whose height counts the colour rows and
// the mask rows, the colour rows first, then the 1-bit mask (1: the target
// shows through). 32-bit images take their mask from the alpha channel.
std::shared_ptr<AppIcon> icon_from_image(const BYTE* data, std::size_t size) {
  static constexpr BYTE kPng[4] = {0x89, 'P', 'N', 'G'};
  // PNG images are told apart by their first bytes and get an error of their own, which
  // create_icon_from_ico passes on instead of ERROR_INVALID_DATA.
  if (size >= 4 && std::memcmp(data, kPng, 4) == 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // Read the header as that of the colour rows alone: half the height, no
  // image size (it counts both parts).
  if (size < 40) return nullptr;
  const std::uint32_t header_size = read_u32(data);
  // Accepts sizes from BITMAPINFOHEADER (40) to BITMAPV5HEADER (124). The bound also keeps the
  // header inside the buffer below.
  if (header_size < 40 || header_size > 124 || header_size > size) return nullptr;
  // The header is edited in a copy, as the resource is read-only here. The buffer takes the
  // largest header, three colour masks and 256 colours; a smaller image fills only the first head
  // bytes.
  BYTE header[124 + 12 + 1024] = {};
  const std::size_t head = std::min<std::size_t>(size, sizeof header);
  std::memcpy(header, data, head);
  BITMAPINFOHEADER h;
  std::memcpy(&h, header, sizeof h);
  // The height counts colour and mask rows together, so it must be positive and even: 64 stands
  // for a 32-row icon.
  if (h.biHeight <= 0 || (h.biHeight & 1) != 0) return nullptr;
  h.biHeight /= 2;
  h.biSizeImage = 0;
  std::memcpy(header, &h, sizeof h);
  platform::gdi::DibView view;
  if (!platform::gdi::read_dib_header(reinterpret_cast<const BITMAPINFO*>(header), head,
                                      DIB_RGB_COLORS, &view))
    return nullptr;
  const std::uint64_t colour_bytes = view.row_bytes * std::uint64_t(view.height);
  // Mask rows are padded to 32 bits: a width of 48 gives (48 + 31) / 32 = 2 words, 8 bytes.
  const std::uint64_t mask_row = (std::uint64_t(view.width) + 31) / 32 * 4;
  // Makes sure that both parts lie within the data before a pointer to either is used. The sum is
  // in 64 bits, so a large height can't wrap it round.
  if (view.header_bytes + colour_bytes + mask_row * std::uint64_t(view.height) > size) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  if (!platform::gdi::attach_dib_bits(&view, data + view.header_bytes,
                                      std::size_t(size - view.header_bytes),
                                      std::uint64_t(view.height)))
    return nullptr;
  auto icon = std::make_shared<AppIcon>();
  icon->colour = AppBitmap::create(view.width, view.height);
  icon->mask = AppBitmap::create(view.width, view.height, 1);
  if (!icon->colour || !icon->mask) return nullptr;
  const BYTE* mask_bits = data + view.header_bytes + colour_bytes;
  // The alpha channel counts only if some pixel has a non-zero alpha. A 32-bit image with all
  // alphas zero would otherwise come out wholly transparent, so it falls back to the 1-bit mask.
  bool alpha = false;
  if (view.bits_per_pixel == 32)
    for (LONG y = 0; y < view.height && !alpha; ++y)
      for (LONG x = 0; x < view.width && !alpha; ++x)
        alpha = view.bits[std::uint64_t(y) * view.row_bytes + 4 * std::uint64_t(x) + 3] != 0;
  for (LONG y = 0; y < view.height; ++y) {
    // Maps the row counted from the top to its place in the data. Colour and mask use the same
    // number, so they can't end up flipped against each other.
    const std::uint64_t stored = platform::gdi::stored_row(view, y);
    std::uint32_t* colour = icon->colour->row(y);
    std::uint32_t* mask = icon->mask->row(y);
    platform::gdi::convert_dib_row(view, stored, 0, view.width, colour);
    const BYTE* m = mask_bits + stored * mask_row;
    for (LONG x = 0; x < view.width; ++x) {
      // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 7 - 2 = 5.
      bool through = ((m[x >> 3] >> (7 - (x & 7))) & 1) != 0;
      if (alpha) {
        // Alpha is a threshold and not a blend: 127 lets the target through, 128 is fully opaque.
        through = view.bits[stored * view.row_bytes + 4 * std::uint64_t(x) + 3] < 128;
        // The colour is XORed over the target, so anything but black here would alter pixels that
        // should show through. Images without alpha keep theirs, and a white one under a set mask
        // bit inverts the target.
        if (through) colour[x] = 0;
      }
      mask[x] = through ? 0xFFFFFFu : 0u;
    }
  }
  return icon;
}

// Handles of images loaded with LR_SHARED, keyed by module, name, type and requested size. The
// same resource at two sizes makes two entries. LoadImageW uses it under the GDI lock.
struct SharedImages {
  std::map<std::tuple<HINSTANCE, ULONG_PTR, UINT, int, int>, HANDLE> images;
};

// Made at first use and not destroyed, so it stays usable while other static objects are torn
// down.
SharedImages& shared_images() {
  static SharedImages* s = new SharedImages;
  return *s;
}

// Draws at the icon's own size in the control's top left corner. EndPaint must follow each
// successful BeginPaint, while a null context means there is nothing to end.
void paint_static_icon(HWND control, HICON icon) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(control, &ps);
  if (dc == nullptr) return;
  DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  EndPaint(control, &ps);
}

// Static controls paint their icons through this family's contexts.
[[maybe_unused]] const bool kPainterInstalled =
    (platform::set_static_icon_painter(&paint_static_icon), true);

}  // namespace

HICON CreateIconIndirect(const ICONINFO* info) {
  try {
    if (info == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<AppBitmap> mask =
        platform::gdi::find_as<AppBitmap>(info->hbmMask, GdiKind::kBitmap);
    if (!mask) return nullptr;
    auto icon = std::make_shared<AppIcon>();
    icon->is_icon = info->fIcon != FALSE;
    icon->hotspot_x = info->xHotspot;
    icon->hotspot_y = info->yHotspot;
    // Without a colour bitmap one bitmap holds both parts: a 32 x 64 mask gives rows 0 to 31 as
    // the mask and 32 to 63 as the image.
    if (info->hbmColor == nullptr) {
      // A monochrome icon: the mask's top half, the image its bottom half.
      if (mask->height < 2 || (mask->height & 1) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      icon->mask = copy_of(*mask, 0, mask->height / 2);
      icon->colour = copy_of(*mask, mask->height / 2, mask->height / 2);
    } else {
      std::shared_ptr<AppBitmap> colour =
          platform::gdi::find_as<AppBitmap>(info->hbmColor, GdiKind::kBitmap);
      if (!colour) return nullptr;
      // A mask larger than the colour bitmap is accepted and only its top left part used; a
      // smaller one would make the row copy below read past its end.
      if (mask->width < colour->width || mask->height < colour->height) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      icon->colour = copy_of(*colour, 0, colour->height);
      icon->mask = AppBitmap::create(colour->width, colour->height, 1);
      if (icon->mask)
        for (LONG y = 0; y < colour->height; ++y)
          std::memcpy(icon->mask->row(y), mask->row(y), std::size_t(colour->width) * 4);
    }
    // Catches a failed copy from either branch. The icon holds its own copies, so the caller keeps
    // its bitmaps and may delete them.
    if (!icon->colour || !icon->mask) return nullptr;
    return enter_icon(std::move(icon));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL DestroyIcon(HICON handle) {
  GdiLock lock(platform::gdi::gdi_mutex());
  std::shared_ptr<AppIcon> icon = platform::gdi::find_as<AppIcon>(handle, GdiKind::kIcon);
  // Destroying a shared icon also reports success, but its handle stays valid for the others that
  // loaded it.
  if (!icon) return FALSE;
  if (!icon->shared) platform::gdi::remove_object(handle);  // shared icons live on
  return TRUE;
}

BOOL GetIconInfo(HICON handle, ICONINFO* info) {
  try {
    GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<AppIcon> icon = platform::gdi::find_as<AppIcon>(handle, GdiKind::kIcon);
    if (!icon || info == nullptr) return FALSE;
    // The caller gets copies and has to delete them; changing them leaves the icon as it is.
    std::shared_ptr<AppBitmap> colour = copy_of(*icon->colour, 0, icon->colour->height);
    std::shared_ptr<AppBitmap> mask = copy_of(*icon->mask, 0, icon->mask->height);
    if (!colour || !mask) return FALSE;
    HBITMAP c = static_cast<HBITMAP>(platform::gdi::add_object(colour));
    HBITMAP m = static_cast<HBITMAP>(platform::gdi::add_object(mask));
    // If one copy got a handle and the other did not, the first is deleted again, so nothing leaks
    // and *info stays untouched.
    if (c == nullptr || m == nullptr) {
      if (c != nullptr) DeleteObject(c);
      if (m != nullptr) DeleteObject(m);
      return FALSE;
    }
    *info = ICONINFO{icon->is_icon ? TRUE : FALSE, icon->hotspot_x, icon->hotspot_y, m, c};
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL DrawIconEx(HDC dc_handle, int x, int y, HICON handle, int width, int height, UINT,
                HBRUSH flicker_brush, UINT flags) {
  try {
    GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<AppDc> dc = platform::gdi::find_dc(dc_handle);
    std::shared_ptr<AppIcon> icon = platform::gdi::find_as<AppIcon>(handle, GdiKind::kIcon);
    if (!dc || !icon) return FALSE;
    // DI_NORMAL is DI_MASK and DI_IMAGE together, so either one alone passes this test.
    if ((flags & DI_NORMAL) == 0 || width < 0 || height < 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const bool default_size = (flags & DI_DEFAULTSIZE) != 0;
    // A given size wins; 0 means 32 with DI_DEFAULTSIZE and the icon's own size without it. Each
    // side is decided separately.
    const LONG w = width != 0 ? width : default_size ? 32 : icon->colour->width;
    const LONG h = height != 0 ? height : default_size ? 32 : icon->colour->height;
    if (dc->printer) {
      dc->printer->add("DrawIconEx", {x, y, w, h, LONG(flags)});
      return TRUE;
    }
    AppBitmap* target = dc->target();
    if (target == nullptr) return FALSE;
    const RECTL rect{LONG(std::int64_t(x) + dc->state.origin.x),
                     LONG(std::int64_t(y) + dc->state.origin.y),
                     LONG(std::int64_t(x) + dc->state.origin.x + w),
                     LONG(std::int64_t(y) + dc->state.origin.y + h)};
    // The flicker brush fills the icon's rectangle first, so transparent parts show the brush
    // instead of what was there before.
    if (flicker_brush != nullptr) {
      std::shared_ptr<platform::gdi::AppBrush> brush =
          platform::gdi::find_as<platform::gdi::AppBrush>(flicker_brush, GdiKind::kBrush);
      if (!brush || !platform::gdi::blit(target, rect, nullptr, POINTL{0, 0}, brush.get(),
                                         POINTL{0, 0}, 0xF0))
        return FALSE;
    }
    // Both parts are stretched before either is drawn, so a failure here can't leave a mask
    // without its image.
    std::shared_ptr<AppBitmap> mask = sized(icon->mask, w, h);
    std::shared_ptr<AppBitmap> colour = sized(icon->colour, w, h);
    if (!mask || !colour) return FALSE;
    bool ok = true;
    // 0x88 ANDs the mask on: white keeps the target and black clears it. This has to come first,
    // to give the XOR below a black ground.
    if ((flags & DI_MASK) != 0)
      ok = platform::gdi::blit(target, rect, mask.get(), POINTL{0, 0}, nullptr, POINTL{0, 0}, 0x88);
    // 0x66 XORs the colour on: over a cleared pixel, 0 ^ (0, 200, 0) gives the icon's green, while
    // black over a kept pixel changes nothing. With DI_IMAGE alone nothing was cleared, so 0xCC
    // copies the colours as they are.
    if (ok && (flags & DI_IMAGE) != 0)
      ok = platform::gdi::blit(target, rect, colour.get(), POINTL{0, 0}, nullptr, POINTL{0, 0},
                               (flags & DI_MASK) != 0 ? 0x66 : 0xCC);
    return ok ? TRUE : FALSE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

// Passes DI_DEFAULTSIZE with zero sizes, so a 16 x 16 icon is stretched to 32 x 32.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name) {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  // Only integer names, such as MAKEINTRESOURCE(101), are looked up; a string name fails in the
  // same way as a missing resource.
  if (name == nullptr || !IS_INTRESOURCE(name) ||
      !platform::module_resource(module, kResTypeBitmap,
                                 std::uint32_t(reinterpret_cast<ULONG_PTR>(name)), &data, &size)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return platform::create_bitmap_from_packed_dib(data, size);
}

HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags) {
  try {
    if (type != IMAGE_BITMAP && type != IMAGE_ICON) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return nullptr;
    }
    // Filled in before the key is made, so a default-size request and an explicit 32 x 32 one
    // share a cache entry.
    if ((flags & LR_DEFAULTSIZE) != 0 && type == IMAGE_ICON) {
      if (width == 0) width = 32;
      if (height == 0) height = 32;
    }
    const bool shared = (flags & LR_SHARED) != 0;
    const auto key =
        std::make_tuple(module, reinterpret_cast<ULONG_PTR>(name), type, width, height);
    // Held from the lookup to the insertion, so two threads can't both load the same shared image.
    GdiLock lock(platform::gdi::gdi_mutex());
    if (shared) {
      auto it = shared_images().images.find(key);
      // A cached handle counts only if its object still exists. Otherwise the image is loaded
      // again and the new handle replaces the old entry.
      if (it != shared_images().images.end() && platform::gdi::find_object(it->second))
        return it->second;
    }
    HANDLE image = nullptr;
    if (type == IMAGE_BITMAP) {
      // The bitmap keeps the size it has in the resource; width and height serve only in the key.
      image = LoadBitmapW(module, name);
    } else {
      const std::uint8_t* data = nullptr;
      std::size_t size = 0;
      if (name == nullptr || !IS_INTRESOURCE(name) ||
          !platform::module_resource(module, kResTypeIcon,
                                     std::uint32_t(reinterpret_cast<ULONG_PTR>(name)), &data,
                                     &size)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
      }
      image = platform::create_icon_from_ico(data, size, width, height);
    }
    if (image != nullptr && shared) {
      // Callers share this handle, so neither DeleteObject nor DestroyIcon may end it: the stock
      // mark answers the first and the icon's shared mark the second.
      platform::gdi::find_object(image)->stock = true;  // DeleteObject leaves it
      if (type == IMAGE_ICON) platform::gdi::find_as<AppIcon>(image, GdiKind::kIcon)->shared = true;
      shared_images().images[key] = image;
    }
    return image;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// Shared and always asked for at 32 x 32, so repeated calls for one resource give the same handle
// while it lives.
HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
  return static_cast<HICON>(LoadImageW(module, name, IMAGE_ICON, 32, 32, LR_SHARED));
}

namespace platform {

HICON create_icon_from_ico(const BYTE* bytes, std::size_t size, int width, int height) {
  try {
    // ICONDIR {0, type 1, count}, then 16-byte entries {width, height,
    // colours, 0, planes, bits, bytes, offset}; 0 in a side means 256.
    if (bytes == nullptr || size < 6 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1 ||
        bytes[3] != 0) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    const std::uint32_t count = std::uint32_t(bytes[4]) | std::uint32_t(bytes[5]) << 8;
    // The whole directory must fit before the loop reads it: two images need 6 + 32 = 38 bytes.
    if (count == 0 || 6 + 16 * std::uint64_t(count) > size) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    std::uint32_t best = 0;
    std::int64_t best_score = -1;
    for (std::uint32_t i = 0; i < count; ++i) {
      const BYTE* e = bytes + 6 + 16 * i;
      const int w = e[0] == 0 ? 256 : e[0], h = e[1] == 0 ? 256 : e[1];
      const int bits = int(e[6]) | int(e[7]) << 8;
      // With no size asked for, every image is equally near and the colour depth alone decides.
      const std::int64_t distance =
          width == 0 && height == 0 ? 0 : std::abs(w - width) + std::abs(h - height);
      // Nearest size first, then the deepest colour.
      const std::int64_t score = (100000 - distance) * 64 + std::min(bits, 63);
      // The factor 64 is above the cap of 63 on depth, so depth only settles ties in size. For 32
      // x 32, a 4-bit 32 x 32 image scores 6400004 and a 32-bit 48 x 48 one 6397984, so the first
      // wins. On equal scores the earlier entry stays.
      if (score > best_score) {
        best_score = score;
        best = i;
      }
    }
    const BYTE* e = bytes + 6 + 16 * best;
    const std::uint64_t image_size = read_u32(e + 8), offset = read_u32(e + 12);
    // Testing the offset first keeps size - offset from wrapping below zero, and subtracting
    // avoids a sum of two values read from the data.
    if (offset > size || image_size > size - offset) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    std::shared_ptr<AppIcon> icon = icon_from_image(bytes + offset, std::size_t(image_size));
    if (!icon) {
      if (GetLastError() != ERROR_NOT_SUPPORTED) SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    return enter_icon(std::move(icon));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

}  // namespace platform
