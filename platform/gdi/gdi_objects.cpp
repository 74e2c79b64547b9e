/*
 * Gives out handles for drawing objects and tracks where each is in use. A create function builds
 * a shared object and enters it in one process-wide table; later calls turn the handle back into
 * the object through that table. Selecting an object puts it in a slot of a context's state and
 * raises its selection count, and DeleteObject refuses it while that count is above zero. Stock
 * objects are made on first request and stay. One recursive mutex guards the table, the counts and
 * the context slots, and blit passes the pixel work to the engine.
 */
#include "platform/gdi/gdi_objects.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/gdi/eng_blt.h"
#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_pixels.h"
#include "platform/gdi/eng_rop.h"
#include "platform/gdi/eng_surface.h"
#include "platform/gdi/gdi_api.h"

namespace platform::gdi {
namespace {

// The key is the numeric value of the handle. The table holds one shared reference, so an object
// taken out of it lives on while a context or a running call still holds it.
struct ObjectTable {
  std::unordered_map<ULONG_PTR, std::shared_ptr<GdiObject>> objects;
  // The value given out last, not the next free one: add_object steps before use, so the first
  // handle is 0xA00004.
  ULONG_PTR next = 0xA00000;
};

ObjectTable& objects() {
  // Allocated and not freed, so destructors of other static objects can still reach the table at
  // exit.
  static ObjectTable* t = new ObjectTable;  // lives to the end of the process
  return *t;
}

// Builds a fresh object on each call; stock_object does the caching and the entry in the table. An
// index without a case gives null.
std::shared_ptr<GdiObject> make_stock(int index) {
  auto solid = [](COLORREF c) {
    auto b = std::make_shared<AppBrush>();
    b->colour = c;
    return b;
  };
  auto pen = [](COLORREF c, UINT style) {
    auto p = std::make_shared<AppPen>();
    p->colour = c;
    p->style = style;
    return p;
  };
  auto font = [](LONG height, LONG weight) {
    auto f = std::make_shared<AppFont>();
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    const char16_t face[] = u"Arial";
    // std::end takes in the closing zero of the literal, so the copied face name is terminated.
    std::copy(std::begin(face), std::end(face), f->lf.lfFaceName);
    return f;
  };
  switch (index) {
    case WHITE_BRUSH:
      return solid(0xFFFFFF);
    case LTGRAY_BRUSH:
      return solid(0xC0C0C0);
    case GRAY_BRUSH:
      return solid(0x808080);
    case DKGRAY_BRUSH:
      return solid(0x404040);
    case BLACK_BRUSH:
      return solid(0x000000);
    case NULL_BRUSH: {
      auto b = solid(0);
      // The style is what counts here: blit paints nothing for BS_NULL and does not look at the
      // colour.
      b->style = BS_NULL;
      return b;
    }
    case WHITE_PEN:
      return pen(0xFFFFFF, PS_SOLID);
    case BLACK_PEN:
      return pen(0x000000, PS_SOLID);
    case NULL_PEN:
      return pen(0, PS_NULL);
    case SYSTEM_FONT:
      return font(-16, 700);
    case DEFAULT_GUI_FONT:
      return font(-11, 400);
    case DEFAULT_PALETTE: {
      // The 20 colours every palette device reserves.
      static constexpr BYTE kColours[20][3] = {
          {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
          {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
          {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
          {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
      auto p = std::make_shared<AppPalette>();
      for (const auto& c : kColours) p->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
      return p;
    }
    case kStockBitmap: {
      auto b = AppBitmap::create(1, 1, 1);
      if (b) b->row(0)[0] = 0;
      return b;
    }
    default:
      return nullptr;
  }
}

}  // namespace

// Recursive because callers such as SelectObject hold it while find_object and add_object lock it
// again; a plain mutex would deadlock there.
std::recursive_mutex& gdi_mutex() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

// The lock on the surface is given back before the surface is deleted. Each member is tested by
// itself, since create can give up after making the surface but before locking it.
AppBitmap::~AppBitmap() {
  if (so != nullptr) EngUnlockSurface(so);
  if (engine != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(engine));
}

// Pixels are stored as 32-bit values whatever the depth; bits_per_pixel is only recorded, for
// GetObjectW to report and pattern copies to keep. A refused size or a C++ exception sets the last
// error and gives null.
std::shared_ptr<AppBitmap> AppBitmap::create(LONG width, LONG height, WORD bits_per_pixel) {
  // The sides are checked before the product, and the product is taken in 64 bits so that it
  // cannot wrap around and pass the limit.
  if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide ||
      std::uint64_t(width) * std::uint64_t(height) > kMaxBitmapPixels) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    auto b = std::make_shared<AppBitmap>();
    // Four bytes a pixel without padding, top row first, so row 0 is the top line of the picture.
    b->engine = EngCreateBitmap(SIZEL{width, height}, width * 4, BMF_32BPP, BMF_TOPDOWN, nullptr);
    if (b->engine == nullptr) return nullptr;
    b->so = EngLockSurface(reinterpret_cast<HSURF>(b->engine));
    // Dropping b here runs the destructor, which deletes the surface already made.
    if (b->so == nullptr) return nullptr;
    b->width = width;
    b->height = height;
    b->bits_per_pixel = bits_per_pixel;
    return b;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

AppDc::~AppDc() = default;

// A memory context draws on its selected bitmap, any other on its own surface; either may be null,
// which blit checks. The cast relies on SelectObject putting only bitmaps into that slot.
AppBitmap* AppDc::target() const {
  if (dc_kind == DcKind::kMemory) return static_cast<AppBitmap*>(state.bitmap.get());
  return surface.get();
}

void* add_object(std::shared_ptr<GdiObject> object) {
  // Lets a failed create pass straight through as a null handle, with the last error that create
  // has set.
  if (!object) return nullptr;
  try {
    GdiLock lock(gdi_mutex());
    ObjectTable& t = objects();
    // Handles go up in steps of 4 and start over at 0xA00000 once 0x7FFFFFF0 is reached. Values
    // still in the table are skipped, so a deleted handle comes back only after a full round.
    do {
      t.next = t.next >= 0x7FFFFFF0 ? 0xA00000 : t.next + 4;
    } while (t.objects.count(t.next) != 0);
    // The object remembers its handle so that SelectObject and GetCurrentObject can return it
    // without a search. This must come before the move below, which empties the pointer.
    object->handle = reinterpret_cast<void*>(t.next);
    t.objects.emplace(t.next, std::move(object));
    return reinterpret_cast<void*>(t.next);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// The result shares ownership, so it stays valid after the lock is released even if another thread
// removes the handle. Null or an unknown handle sets ERROR_INVALID_HANDLE.
std::shared_ptr<GdiObject> find_object(const void* handle) {
  GdiLock lock(gdi_mutex());
  ObjectTable& t = objects();
  auto it = t.objects.find(reinterpret_cast<ULONG_PTR>(handle));
  if (it == t.objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

// Drops only the table's reference and checks neither the selection count nor the stock flag;
// DeleteObject does that first. An unknown handle changes nothing.
void remove_object(const void* handle) {
  GdiLock lock(gdi_mutex());
  objects().objects.erase(reinterpret_cast<ULONG_PTR>(handle));
}

// Stock objects count too once they have been asked for, so the number can rise without a create
// call.
std::size_t live_object_count() {
  GdiLock lock(gdi_mutex());
  return objects().objects.size();
}

// The lock is held from the search to the insertion, so two threads cannot make two objects for
// one index. A failure is not remembered, and the next call tries again.
std::shared_ptr<GdiObject> stock_object(int index) {
  GdiLock lock(gdi_mutex());
  static std::unordered_map<int, std::shared_ptr<GdiObject>>* stock =
      new std::unordered_map<int, std::shared_ptr<GdiObject>>;
  auto it = stock->find(index);
  if (it != stock->end()) return it->second;
  std::shared_ptr<GdiObject> o = make_stock(index);
  if (!o) return nullptr;
  o->stock = true;
  if (add_object(o) == nullptr) return nullptr;
  stock->emplace(index, o);
  return o;
}

// Adds one selection for each filled slot. An object that sits in two states is counted twice, and
// each state needs its own drop_state before DeleteObject accepts the object.
void hold_state(const DcState& s) {
  for (const auto* o : {&s.bitmap, &s.brush, &s.pen, &s.font, &s.palette})
    if (*o) ++(*o)->selected;
}

// Must be paired with one hold_state on the same slots: one call too few leaves objects that
// cannot be deleted, one too many lets an object be deleted while selected.
void drop_state(const DcState& s) {
  for (const auto* o : {&s.bitmap, &s.brush, &s.pen, &s.font, &s.palette})
    if (*o) --(*o)->selected;
}

// Returns true when there is nothing to paint, for an empty rectangle or a null brush, and false
// when the target, a needed source or the engine brush is missing.
bool blit(AppBitmap* target, const RECTL& rect, AppBitmap* source, POINTL source_point,
          const AppBrush* brush, POINTL brush_origin, BYTE rop3) {
  if (target == nullptr) return false;
  if (rect_empty(rect)) return true;
  std::unique_ptr<EngBrush> eng_brush;
  // A brush is built only if the raster operation reads one; SRCCOPY, for instance, works with
  // brush null.
  if (rop3_uses_pattern(rop3)) {
    if (brush == nullptr || brush->style == BS_NULL) return true;  // nothing is painted
    if (brush->style == BS_PATTERN && brush->pattern) {
      eng_brush = EngBrush::create_colour_pattern(reinterpret_cast<HSURF>(brush->pattern->engine),
                                                  nullptr, nullptr);
    } else {
      eng_brush = EngBrush::create_solid(pixel_of(brush->colour));
    }
    if (!eng_brush) return false;
  }
  if (rop3_uses_source(rop3) && source == nullptr) return false;
  // The engine takes a pointer to a rectangle that is not const, so it gets a copy.
  RECTL r = rect;
  // The same operation goes into both bytes, 0xCC becoming 0xCCCC: without a mask, foreground and
  // background are treated alike.
  const ROP4 rop4 = ROP4(rop3) | ROP4(rop3) << 8;
  return EngBitBlt(target->so, source != nullptr ? source->so : nullptr, nullptr, nullptr, nullptr,
                   &r, &source_point, nullptr, eng_brush.get(), &brush_origin, rop4) != FALSE;
}

}  // namespace platform::gdi

using platform::gdi::AppBitmap;
using platform::gdi::AppBrush;
using platform::gdi::AppDc;
using platform::gdi::AppFont;
using platform::gdi::AppPalette;
using platform::gdi::AppPen;
using platform::gdi::DcKind;
using platform::gdi::find_as;
using platform::gdi::find_dc;
using platform::gdi::GdiKind;
using platform::gdi::GdiLock;
using platform::gdi::GdiObject;

namespace {

// A handle's object; null when unknown.
std::shared_ptr<GdiObject> any_object(HGDIOBJ handle) { return platform::gdi::find_object(handle); }

// The slot of the current state an object of this kind is selected into.
std::shared_ptr<GdiObject>* slot_of(platform::gdi::DcState& s, GdiKind kind) {
  // Contexts and icons have no slot and give null, which SelectObject turns into an error.
  switch (kind) {
    case GdiKind::kBitmap:
      return &s.bitmap;
    case GdiKind::kBrush:
      return &s.brush;
    case GdiKind::kPen:
      return &s.pen;
    case GdiKind::kFont:
      return &s.font;
    case GdiKind::kPalette:
      return &s.palette;
    default:
      return nullptr;
  }
}

// Looks through the current state and the saved ones, since an object replaced in the current
// state may still wait in a saved one.
bool held_by(const AppDc& dc, const GdiObject* o) {
  auto holds = [o](const platform::gdi::DcState& s) {
    return s.bitmap.get() == o || s.brush.get() == o || s.pen.get() == o || s.font.get() == o ||
           s.palette.get() == o;
  };
  if (holds(dc.state)) return true;
  return std::any_of(dc.saved.begin(), dc.saved.end(), holds);
}

// Turns the typed pointer into a base pointer for the table. A null object gives a null handle, so
// callers can pass the result of create unchecked.
template <typename T>
HGDIOBJ enter(std::shared_ptr<T> object) {
  return platform::gdi::add_object(std::move(object));
}

}  // namespace

// Returns the handle of the object that was in the slot, which the caller selects again later to
// free its own object for deletion. On failure the state and the counts are unchanged.
HGDIOBJ SelectObject(HDC dc_handle, HGDIOBJ handle) {
  try {
    GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<AppDc> dc = find_dc(dc_handle);
    std::shared_ptr<GdiObject> o = any_object(handle);
    if (!dc || !o) return nullptr;
    std::shared_ptr<GdiObject>* slot = slot_of(dc->state, o->kind);
    // Palettes have a slot but are selected through SelectPalette only.
    if (slot == nullptr || o->kind == GdiKind::kPalette) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    // The count alone would also refuse a bitmap this context already holds, so held_by lets that
    // one through. Stock bitmaps are exempt and may sit in several contexts at once.
    if (o->kind == GdiKind::kBitmap) {
      // A bitmap is drawn on by one memory context at a time.
      if (dc->dc_kind != DcKind::kMemory ||
          (o->selected > 0 && !o->stock && !held_by(*dc, o.get()))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
    }
    std::shared_ptr<GdiObject> previous = *slot;
    // Counting up before down keeps the count above zero when an object replaces itself: 1, 2,
    // then 1 again.
    ++o->selected;
    if (previous) --previous->selected;
    *slot = o;
    // A printer context also records the selection, with the values of the font, pen or brush, so
    // the record does not depend on the object living on.
    if (dc->printer) {
      if (o->kind == GdiKind::kFont) {
        const LOGFONTW& lf = static_cast<AppFont&>(*o).lf;
        dc->printer->add("SelectObject font",
                         {lf.lfHeight, lf.lfWidth, lf.lfEscapement, lf.lfWeight, lf.lfItalic},
                         std::u16string(lf.lfFaceName));
      } else if (o->kind == GdiKind::kPen) {
        const AppPen& p = static_cast<AppPen&>(*o);
        dc->printer->add("SelectObject pen", {LONG(p.style), p.width, LONG(p.colour)});
      } else if (o->kind == GdiKind::kBrush) {
        const AppBrush& b = static_cast<AppBrush&>(*o);
        dc->printer->add("SelectObject brush", {LONG(b.style), LONG(b.colour)});
      }
    }
    return previous ? previous->handle : nullptr;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// A selected object is refused, not deleted later, so it must be selected out of each state first.
// Contexts and icons are refused as well; icons go through DestroyIcon.
BOOL DeleteObject(HGDIOBJ handle) {
  GdiLock lock(platform::gdi::gdi_mutex());
  std::shared_ptr<GdiObject> o = any_object(handle);
  if (!o || o->kind == GdiKind::kDc || o->kind == GdiKind::kIcon) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Reports success but keeps the object, so code that deletes what GetStockObject gave it does no
  // harm.
  if (o->stock) return TRUE;
  if (o->selected > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  platform::gdi::remove_object(handle);
  return TRUE;
}

// An unknown handle and an icon both give 0 with ERROR_INVALID_HANDLE.
DWORD GetObjectType(HGDIOBJ handle) {
  std::shared_ptr<GdiObject> o = any_object(handle);
  if (!o) return 0;
  switch (o->kind) {
    case GdiKind::kBitmap:
      return OBJ_BITMAP;
    case GdiKind::kBrush:
      return OBJ_BRUSH;
    case GdiKind::kPen:
      return OBJ_PEN;
    case GdiKind::kFont:
      return OBJ_FONT;
    case GdiKind::kPalette:
      return OBJ_PAL;
    case GdiKind::kDc:
      return static_cast<AppDc&>(*o).dc_kind == DcKind::kMemory ? OBJ_MEMDC : OBJ_DC;
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
  }
}

int GetObjectW(HGDIOBJ handle, int size, LPVOID out) {
  GdiLock lock(platform::gdi::gdi_mutex());
  std::shared_ptr<GdiObject> o = any_object(handle);
  if (!o) return 0;
  // With no buffer the answer is the size needed. A buffer that is too small gets nothing, not a
  // part, and the answer is 0; a larger one is filled only up to the record's size.
  auto give = [&](const void* record, int bytes) {
    if (out == nullptr) return bytes;
    if (size < bytes) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::memcpy(out, record, std::size_t(bytes));
    return bytes;
  };
  switch (o->kind) {
    case GdiKind::kBitmap: {
      const AppBitmap& b = static_cast<AppBitmap&>(*o);
      // The row size is rounded up to whole 16-bit words: 5 pixels take 2 bytes at 1 bit and 20
      // bytes at 32 bits. It describes the reported depth, not the 32-bit storage, and no pointer
      // to the bits is given.
      BITMAP bm{0, b.width,          b.height, LONG((b.width * b.bits_per_pixel + 15) / 16 * 2),
                1, b.bits_per_pixel, nullptr};
      return give(&bm, sizeof bm);
    }
    case GdiKind::kBrush: {
      const AppBrush& b = static_cast<AppBrush&>(*o);
      LOGBRUSH lb{b.style, b.colour, 0};
      return give(&lb, sizeof lb);
    }
    case GdiKind::kPen: {
      const AppPen& p = static_cast<AppPen&>(*o);
      LOGPEN lp{p.style, POINT{p.width, 0}, p.colour};
      return give(&lp, sizeof lp);
    }
    case GdiKind::kFont:
      return give(&static_cast<AppFont&>(*o).lf, sizeof(LOGFONTW));
    case GdiKind::kPalette: {
      // For a palette the record is just the number of entries; CreatePalette's limit of 1024
      // keeps it within a WORD.
      WORD count = WORD(static_cast<AppPalette&>(*o).entries.size());
      return give(&count, sizeof count);
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
  }
}

HGDIOBJ GetStockObject(int index) {
  // This index is for internal use through stock_object, so callers from outside get null.
  if (index == platform::gdi::kStockBitmap) return nullptr;
  std::shared_ptr<GdiObject> o = platform::gdi::stock_object(index);
  return o ? o->handle : nullptr;
}

HGDIOBJ GetCurrentObject(HDC dc_handle, UINT type) {
  GdiLock lock(platform::gdi::gdi_mutex());
  std::shared_ptr<AppDc> dc = find_dc(dc_handle);
  if (!dc) return nullptr;
  const std::shared_ptr<GdiObject>* o = nullptr;
  switch (type) {
    case OBJ_PEN:
      o = &dc->state.pen;
      break;
    case OBJ_BRUSH:
      o = &dc->state.brush;
      break;
    case OBJ_FONT:
      o = &dc->state.font;
      break;
    case OBJ_PAL:
      o = &dc->state.palette;
      break;
    case OBJ_BITMAP:
      o = &dc->state.bitmap;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  // An empty slot gives null without setting an error.
  return *o ? (*o)->handle : nullptr;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  if (!find_dc(dc)) return nullptr;
  // A zero side is not an error but gives a 1 x 1 bitmap of one bit per pixel. Negative sides go
  // on to create, which refuses them.
  if (width == 0 || height == 0) return static_cast<HBITMAP>(enter(AppBitmap::create(1, 1, 1)));
  return static_cast<HBITMAP>(enter(AppBitmap::create(width, height)));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
  if (planes != 1 || (bits_per_pixel != 1 && bits_per_pixel != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<AppBitmap> b = AppBitmap::create(width, height, WORD(bits_per_pixel));
  if (!b) return nullptr;
  if (bits_per_pixel == 1) {
    // Rows of whole 16-bit words, most significant bit first; 1 is white.
    const std::size_t row_bytes = (std::size_t(width) + 15) / 16 * 2;
    for (LONG y = 0; y < height; ++y) {
      std::uint32_t* row = b->row(y);
      for (LONG x = 0; x < width; ++x) {
        // Without bits the one-bit bitmap starts out white.
        bool white = true;
        if (bits != nullptr) {
          const BYTE* src = static_cast<const BYTE*>(bits) + row_bytes * std::size_t(y);
          // For x = 10 this reads byte 1 and shifts it right by 5, which picks the third bit from
          // the left.
          white = ((src[x >> 3] >> (7 - (x & 7))) & 1) != 0;
        }
        row[x] = white ? 0xFFFFFFu : 0u;
      }
    }
  } else if (bits != nullptr) {
    // Rows of 32-bit pixels need no padding, so each starts width * 4 bytes after the one before.
    for (LONG y = 0; y < height; ++y)
      std::memcpy(b->row(y),
                  static_cast<const BYTE*>(bits) + std::size_t(y) * std::size_t(width) * 4,
                  std::size_t(width) * 4);
  }
  return static_cast<HBITMAP>(enter(std::move(b)));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  try {
    auto b = std::make_shared<AppBrush>();
    // The top byte of a COLORREF can mark a palette colour; it is cut off, and the rest is taken
    // as plain red, green and blue.
    b->colour = colour & 0xFFFFFF;
    return static_cast<HBRUSH>(enter(std::move(b)));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// The brush gets its own copy of the pixels, so the bitmap may be changed or deleted afterwards
// without touching the brush.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  try {
    GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<AppBitmap> source = find_as<AppBitmap>(bitmap, GdiKind::kBitmap);
    if (!source) return nullptr;
    auto b = std::make_shared<AppBrush>();
    b->style = BS_PATTERN;
    b->pattern = AppBitmap::create(source->width, source->height, source->bits_per_pixel);
    if (!b->pattern) return nullptr;
    for (LONG y = 0; y < source->height; ++y)
      std::memcpy(b->pattern->row(y), source->row(y), std::size_t(source->width) * 4);
    return static_cast<HBRUSH>(enter(std::move(b)));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (brush == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  switch (brush->lbStyle) {
    case BS_SOLID:
      return CreateSolidBrush(brush->lbColor);
    case BS_NULL:
      // This is the shared stock brush, not a new one; DeleteObject on it succeeds and leaves it
      // in place.
      return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_PATTERN:
      // For this style lbHatch carries the bitmap's handle.
      return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    default:
      SetLastError(ERROR_NOT_SUPPORTED);
      return nullptr;
  }
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  // The range runs from PS_SOLID (0) to PS_INSIDEFRAME (6).
  if (style < 0 || style > 6) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    auto p = std::make_shared<AppPen>();
    // Dashed styles are drawn solid.
    p->style = style == int(PS_NULL) ? PS_NULL : PS_SOLID;
    // Width 0 asks for the thinnest line and becomes 1, as do negative widths.
    p->width = width < 1 ? 1 : width;
    p->colour = colour & 0xFFFFFF;
    return static_cast<HPEN>(enter(std::move(p)));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (palette == nullptr || palette->palVersion != 0x300 || palette->palNumEntries == 0 ||
      palette->palNumEntries > 1024) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    auto p = std::make_shared<AppPalette>();
    // palPalEntry is declared with one element but followed by the others in memory; the caller
    // must supply as many as palNumEntries says.
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return static_cast<HPALETTE>(enter(std::move(p)));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// The last argument, which asks for a background palette, is ignored. Counts move as in
// SelectObject, up before down, so selecting the same palette again is harmless.
HPALETTE SelectPalette(HDC dc_handle, HPALETTE palette, BOOL) {
  GdiLock lock(platform::gdi::gdi_mutex());
  std::shared_ptr<AppDc> dc = find_dc(dc_handle);
  std::shared_ptr<AppPalette> p = find_as<AppPalette>(palette, GdiKind::kPalette);
  if (!dc || !p) return nullptr;
  std::shared_ptr<GdiObject> previous = dc->state.palette;
  ++p->selected;
  if (previous) --previous->selected;
  dc->state.palette = p;
  return previous ? static_cast<HPALETTE>(previous->handle) : nullptr;
}

// Changes nothing and returns the number of entries, or 0 if no palette is selected.
UINT RealizePalette(HDC dc_handle) {
  GdiLock lock(platform::gdi::gdi_mutex());
  std::shared_ptr<AppDc> dc = find_dc(dc_handle);
  if (!dc) return GDI_ERROR;
  // A true-colour device maps every entry as it is.
  return dc->state.palette ? UINT(static_cast<AppPalette&>(*dc->state.palette).entries.size()) : 0;
}
