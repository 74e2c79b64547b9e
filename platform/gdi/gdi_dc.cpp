// Device contexts: windows and the screen (GetDC, BeginPaint), memory
// contexts, their states (SaveDC / RestoreDC and the setters) and the
// device's fixed answers (GetDeviceCaps, GetSysColor, GetSystemMetrics).
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/ui/display.h"
#include "platform/ui/window.h"

using platform::gdi::AppBitmap;
using platform::gdi::AppDc;
using platform::gdi::DcKind;
using platform::gdi::DcState;
using platform::gdi::find_dc;
using platform::gdi::GdiLock;
using platform::gdi::GdiObject;

namespace platform::gdi {

// Gives the bitmap that the contexts of one window share; null stands for the desktop. A changed
// client size replaces the bitmap, and contexts made earlier keep drawing on the old one, which
// their shared pointer keeps alive.
std::shared_ptr<AppBitmap> window_surface(HWND window) {
  if (window == nullptr) window = GetDesktopWindow();
  RECT client{};
  if (!IsWindow(window) || !GetClientRect(window, &client)) return nullptr;
  // An empty client area still gets a bitmap of 1 x 1.
  const LONG width = std::max<LONG>(1, client.right - client.left);
  const LONG height = std::max<LONG>(1, client.bottom - client.top);
  GdiLock lock(gdi_mutex());
  // Allocated once and not freed, so the table remains usable while other static objects are
  // destroyed at exit.
  static auto* surfaces = new std::unordered_map<HWND, std::shared_ptr<AppBitmap>>;
  // Windows gone since their surface was made are forgotten.
  for (auto it = surfaces->begin(); it != surfaces->end();)
    it = IsWindow(it->first) ? std::next(it) : surfaces->erase(it);
  // A window seen for the first time gets an empty entry here, which the next line fills. If that
  // yields null, the next call tries again.
  std::shared_ptr<AppBitmap>& s = (*surfaces)[window];
  if (!s || s->width != width || s->height != height) s = AppBitmap::create(width, height);
  return s;
}

// A new context with the default objects selected.
HDC make_dc(DcKind kind, HWND window, std::shared_ptr<AppBitmap> surface, int dpi) {
  try {
    auto dc = std::make_shared<AppDc>();
    dc->dc_kind = kind;
    dc->window = window;
    dc->surface = std::move(surface);
    dc->dpi = dpi;
    DcState& s = dc->state;
    s.brush = platform::gdi::stock_object(WHITE_BRUSH);
    s.pen = platform::gdi::stock_object(BLACK_PEN);
    s.font = platform::gdi::stock_object(SYSTEM_FONT);
    s.palette = platform::gdi::stock_object(DEFAULT_PALETTE);
    // Only memory contexts draw on a selected bitmap; the others carry the surface they were
    // given.
    if (kind == DcKind::kMemory)
      s.bitmap = platform::gdi::stock_object(platform::gdi::kStockBitmap);
    if (!s.brush || !s.pen || !s.font || !s.palette || (kind == DcKind::kMemory && !s.bitmap))
      return nullptr;
    GdiLock lock(platform::gdi::gdi_mutex());
    // The selections are held before the handle is published, under one lock, so that no other
    // thread can find the context with selections not yet held. If no handle can be had, the hold
    // is given back.
    platform::gdi::hold_state(s);
    HDC handle = static_cast<HDC>(platform::gdi::add_object(dc));
    if (handle == nullptr) platform::gdi::drop_state(s);
    return handle;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

}  // namespace platform::gdi

using platform::gdi::make_dc;

namespace {

// Lets go of a context's selections and takes it out of the table.
void release_dc(AppDc& dc) {
  // Each saved state has a hold of its own, taken by SaveDC, so they are dropped one by one along
  // with the current state. The caller must hold the lock and a shared pointer to the context,
  // since the last step takes it out of the table.
  platform::gdi::drop_state(dc.state);
  for (const DcState& s : dc.saved) platform::gdi::drop_state(s);
  dc.state = DcState{};
  dc.saved.clear();
  platform::gdi::remove_object(dc.handle);
}

HDC window_dc(HWND window) {
  // Null and the desktop window both give a screen context, but the window is stored as passed, so
  // WindowFromDC answers null for GetDC(nullptr).
  const bool screen = window == nullptr || window == GetDesktopWindow();
  std::shared_ptr<AppBitmap> surface = platform::gdi::window_surface(window);
  if (!surface) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return make_dc(screen ? DcKind::kScreen : DcKind::kWindow, window, std::move(surface), 96);
}

// Indexed by the COLOR_ constants, so the order is fixed and the unused entry must stay. A
// COLORREF has blue in its high byte and red in its low one: 0xD77800 is red 0x00, green 0x78,
// blue 0xD7.
constexpr COLORREF kSysColours[COLOR_MAX + 1] = {
    0xC8C8C8,  // scroll bar
    0x000000,  // desktop
    0xD1B499,  // active caption
    0xDBCDBF,  // inactive caption
    0xF0F0F0,  // menu
    0xFFFFFF,  // window
    0x646464,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0x000000,  // caption text
    0xB4B4B4,  // active border
    0xFCF7F4,  // inactive border
    0xABABAB,  // application workspace
    0xD77800,  // highlight
    0xFFFFFF,  // highlight text
    0xF0F0F0,  // button face
    0xA0A0A0,  // button shadow
    0x6D6D6D,  // grey text
    0x000000,  // button text
    0x000000,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x696969,  // 3-D dark shadow
    0xE3E3E3,  // 3-D light
    0x000000,  // tooltip text
    0xE1FFFF,  // tooltip background
    0x000000,  // (unused)
    0xCC6600,  // hot-track
    0xEAD1B9,  // gradient active caption
    0xF2E4D7,  // gradient inactive caption
    0xFF9933,  // menu highlight
    0xF0F0F0,  // menu bar
};

}  // namespace

// Each call makes a new context, even for the same window, so each needs its own ReleaseDC.
HDC GetDC(HWND window) { return window_dc(window); }

// The window argument is not used. Memory and printer contexts answer 0 and stay live; DeleteDC is
// the call for them.
int ReleaseDC(HWND, HDC dc_handle) {
  // The lock spans both the search and the release, so two threads cannot release the same context
  // twice.
  GdiLock lock(platform::gdi::gdi_mutex());
  std::shared_ptr<AppDc> dc = find_dc(dc_handle);
  if (!dc || (dc->dc_kind != DcKind::kWindow && dc->dc_kind != DcKind::kScreen)) return 0;
  release_dc(*dc);
  return 1;
}

// The given context only has to be live; nothing is copied from it. The new one starts with the
// default selections and 96 dpi, even when the model is a printer.
HDC CreateCompatibleDC(HDC dc_handle) {
  if (dc_handle != nullptr && !find_dc(dc_handle)) return nullptr;
  return make_dc(DcKind::kMemory, nullptr, nullptr, 96);
}

BOOL DeleteDC(HDC dc_handle) {
  GdiLock lock(platform::gdi::gdi_mutex());
  std::shared_ptr<AppDc> dc = find_dc(dc_handle);
  if (!dc) return FALSE;
  release_dc(*dc);
  return TRUE;
}

// The order matters: the invalid area is read before ValidateRect clears it, and the context is
// made before that too, so a failure leaves the window still waiting to be painted. The erase
// message comes last and runs the window's own procedure. Its answer 0 sets fErase, which
// otherwise stays FALSE.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  if (paint == nullptr || !IsWindow(window)) {
    SetLastError(paint == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  *paint = PAINTSTRUCT{};
  RECT bounds{};
  bool erase = false;
  const bool invalid = platform::window_invalid(window, &bounds, &erase);
  HDC dc = window_dc(window);
  if (dc == nullptr) return nullptr;
  ValidateRect(window, nullptr);
  paint->hdc = dc;
  // A window with nothing invalid still gets a context, with an empty rectangle to paint.
  paint->rcPaint = invalid ? bounds : RECT{};
  // A window that does not erase its background leaves it to the painter.
  if (invalid && erase)
    paint->fErase =
        SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0 ? TRUE : FALSE;
  return dc;
}

// Only the context is given back here; the window was already validated by BeginPaint.
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (paint == nullptr) return FALSE;
  return ReleaseDC(window, paint->hdc) == 1 ? TRUE : FALSE;
}

namespace {

// DefWindowProcW's painting: the background erased through this family's
// context, nothing drawn over it.
void paint_default(HWND window) {
  // Even with nothing drawn the pair is needed: BeginPaint validates the window, which ends the
  // request to paint, and sends the erase message.
  PAINTSTRUCT paint;
  if (BeginPaint(window, &paint) != nullptr) EndPaint(window, &paint);
}

// The initialiser registers the painter during static initialisation; the comma expression only
// supplies a value for the constant to hold.
[[maybe_unused]] const bool kDefaultPainterInstalled =
    (platform::set_default_painter(&paint_default), true);

}  // namespace

// The answer is the new depth of the stack, so the first save gives 1 and 0 is left to mean
// failure.
int SaveDC(HDC dc_handle) {
  try {
    GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<AppDc> dc = find_dc(dc_handle);
    if (!dc) return 0;
    // The copy comes first because push_back can throw, and at that point no hold has been taken.
    // Afterwards the same objects are held twice, once for the copy and once for the current
    // state.
    dc->saved.push_back(dc->state);
    platform::gdi::hold_state(dc->state);
    if (dc->printer) dc->printer->add("SaveDC", {});
    return int(dc->saved.size());
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

BOOL RestoreDC(HDC dc_handle, int saved) {
  GdiLock lock(platform::gdi::gdi_mutex());
  std::shared_ptr<AppDc> dc = find_dc(dc_handle);
  if (!dc) return FALSE;
  const int count = int(dc->saved.size());
  // Negative values count back from the newest save: with three saved, -1 is level 3 and -3 is
  // level 1. Both -4 and 0 come to level 0 or stay there, and are refused.
  const int level = saved < 0 ? count + saved + 1 : saved;
  if (level < 1 || level > count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The holds must balance. Restoring level 2 of 3 drops the current state, copies the second
  // save, drops the second and third, holds the copy again and leaves one save. The lock keeps
  // other threads from seeing an object with its hold missing in between.
  platform::gdi::drop_state(dc->state);
  dc->state = dc->saved[std::size_t(level - 1)];
  for (std::size_t i = std::size_t(level - 1); i < dc->saved.size(); ++i)
    platform::gdi::drop_state(dc->saved[i]);
  platform::gdi::hold_state(dc->state);
  dc->saved.resize(std::size_t(level - 1));
  // Records the value as the caller passed it, not the level worked out from it.
  if (dc->printer) dc->printer->add("RestoreDC", {saved});
  return TRUE;
}

// Answers 0 for a dead context as well as for an index not listed, so a caller cannot tell the two
// apart.
int GetDeviceCaps(HDC dc_handle, int index) {
  GdiLock lock(platform::gdi::gdi_mutex());
  std::shared_ptr<AppDc> dc = find_dc(dc_handle);
  if (!dc) return 0;
  LONG width = 0, height = 0, paper_width = 0, paper_height = 0;
  POINTL offset{0, 0};
  const bool printer = dc->printer != nullptr;
  if (printer) {
    width = dc->printer->width;
    height = dc->printer->height;
    paper_width = dc->printer->paper_width;
    paper_height = dc->printer->paper_height;
    offset = dc->printer->offset;
  } else {
    RECT desktop{};
    GetClientRect(GetDesktopWindow(), &desktop);
    width = desktop.right - desktop.left;
    height = desktop.bottom - desktop.top;
    // A display has no margins: its paper is the whole desktop and the offset stays zero.
    paper_width = width;
    paper_height = height;
  }
  const int dpi = dc->dpi;
  switch (index) {
    case TECHNOLOGY:
      return printer ? int(DT_RASPRINTER) : int(DT_RASDISPLAY);
    // Millimetres from pixels at 25.4 to the inch, kept in whole numbers: 960 pixels at 96 dpi
    // give 960 * 254 / 960 = 254. The product is taken in 64 bits so that a large page cannot
    // overflow, and the division rounds down.
    case HORZSIZE:
      return int(std::int64_t(width) * 254 / (10 * dpi));
    case VERTSIZE:
      return int(std::int64_t(height) * 254 / (10 * dpi));
    case HORZRES:
      return width;
    case VERTRES:
      return height;
    case PHYSICALWIDTH:
      return paper_width;
    case PHYSICALHEIGHT:
      return paper_height;
    case PHYSICALOFFSETX:
      return offset.x;
    case PHYSICALOFFSETY:
      return offset.y;
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case RASTERCAPS:
      return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return dpi;
    // Of the 32 bits of a pixel, 24 carry colour.
    case COLORRES:
      return 24;
    default:
      return 0;  // SIZEPALETTE, NUMRESERVED, ...
  }
}

// An index out of range answers 0, which is also the value of black.
DWORD GetSysColor(int index) { return index >= 0 && index <= COLOR_MAX ? kSysColours[index] : 0; }

// Makes each brush on first request and then returns the same handle. The lock covers the search
// and the insertion, so two threads cannot make two brushes for one index.
HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index > COLOR_MAX) return nullptr;
  GdiLock lock(platform::gdi::gdi_mutex());
  static auto* brushes = new std::unordered_map<int, HBRUSH>;
  auto it = brushes->find(index);
  if (it != brushes->end()) return it->second;
  HBRUSH b = CreateSolidBrush(kSysColours[index]);
  if (b == nullptr) return nullptr;
  // Marked before it is handed out, as callers share the handle and one of them deleting it would
  // break the others.
  platform::gdi::find_object(b)->stock = true;  // never deleted
  brushes->emplace(index, b);
  return b;
}

int GetSystemMetrics(int index) {
  RECT desktop{};
  switch (index) {
    case SM_CXICON:
    case SM_CYICON:
      return 32;
    // The desktop's client area, the same measure that GetDeviceCaps gives for a display.
    case SM_CXSCREEN:
      GetClientRect(GetDesktopWindow(), &desktop);
      return desktop.right - desktop.left;
    case SM_CYSCREEN:
      GetClientRect(GetDesktopWindow(), &desktop);
      return desktop.bottom - desktop.top;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return platform::scroll_bar_size();
    default:
      return 0;
  }
}

// Null for memory contexts, which are made without a window, as well as for handles that are not
// live.
HWND WindowFromDC(HDC dc_handle) {
  std::shared_ptr<AppDc> dc = find_dc(dc_handle);
  return dc ? dc->window : nullptr;
}

namespace {

// Applies a setter to a live context's state: the previous value, or
// `failure` for a context that is not live.
template <typename T, typename F>
T set_state(HDC dc_handle, T failure, const char* name, std::vector<LONG> args, F change) {
  GdiLock lock(platform::gdi::gdi_mutex());
  std::shared_ptr<AppDc> dc = find_dc(dc_handle);
  if (!dc) return failure;
  // The change runs under the lock, so reading the old value and storing the new one cannot be
  // split by another thread. Getters use the same path with a change that alters nothing and a
  // null name, which keeps them out of the printer's record.
  T previous = change(dc->state);
  if (dc->printer && name != nullptr) dc->printer->add(name, std::move(args));
  return previous;
}

}  // namespace

// The top byte is cut off: 0x02112233 is stored as 0x112233. A stored colour therefore cannot
// equal CLR_INVALID, the failure answer. The printer's record gets the argument uncut.
COLORREF SetTextColor(HDC dc, COLORREF colour) {
  return set_state<COLORREF>(dc, CLR_INVALID, "SetTextColor", {LONG(colour)}, [&](DcState& s) {
    return std::exchange(s.text_colour, colour & 0xFFFFFF);
  });
}
COLORREF GetTextColor(HDC dc) {
  return set_state<COLORREF>(dc, CLR_INVALID, nullptr, {},
                             [](DcState& s) { return s.text_colour; });
}
COLORREF SetBkColor(HDC dc, COLORREF colour) {
  return set_state<COLORREF>(dc, CLR_INVALID, "SetBkColor", {LONG(colour)}, [&](DcState& s) {
    return std::exchange(s.bk_colour, colour & 0xFFFFFF);
  });
}
COLORREF GetBkColor(HDC dc) {
  return set_state<COLORREF>(dc, CLR_INVALID, nullptr, {}, [](DcState& s) { return s.bk_colour; });
}
// The mode is checked before the state is touched, so a refused call changes and records nothing.
int SetBkMode(HDC dc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return set_state<int>(dc, 0, "SetBkMode", {mode},
                        [&](DcState& s) { return std::exchange(s.bk_mode, mode); });
}
int GetBkMode(HDC dc) {
  return set_state<int>(dc, 0, nullptr, {}, [](DcState& s) { return s.bk_mode; });
}
// The flags are stored as given, without a check.
UINT SetTextAlign(HDC dc, UINT align) {
  return set_state<UINT>(dc, GDI_ERROR, "SetTextAlign", {LONG(align)},
                         [&](DcState& s) { return std::exchange(s.align, align); });
}
UINT GetTextAlign(HDC dc) {
  return set_state<UINT>(dc, GDI_ERROR, nullptr, {}, [](DcState& s) { return s.align; });
}
// Codes 1 to 16 are the binary raster operations; 0 is not one of them and so can signal failure.
int SetROP2(HDC dc, int rop2) {
  if (rop2 < 1 || rop2 > 16) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return set_state<int>(dc, 0, "SetROP2", {rop2},
                        [&](DcState& s) { return std::exchange(s.rop2, rop2); });
}
int GetROP2(HDC dc) {
  return set_state<int>(dc, 0, nullptr, {}, [](DcState& s) { return s.rop2; });
}
int SetMapMode(HDC dc, int mode) {
  // Only MM_TEXT: one logical unit is one pixel, y grows downwards.
  if (mode != MM_TEXT) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  return set_state<int>(dc, 0, "SetMapMode", {mode},
                        [&](DcState& s) { return std::exchange(s.map_mode, mode); });
}
int GetMapMode(HDC dc) {
  return set_state<int>(dc, 0, nullptr, {}, [](DcState& s) { return s.map_mode; });
}
// The old origin is copied out only for a live context; on failure the caller's point is left as
// it was.
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
  return set_state<BOOL>(dc, FALSE, "SetViewportOrgEx", {x, y}, [&](DcState& s) {
    if (previous != nullptr) *previous = s.origin;
    s.origin = POINT{x, y};
    return TRUE;
  });
}
BOOL GetViewportOrgEx(HDC dc, POINT* origin) {
  if (origin == nullptr) return FALSE;
  return set_state<BOOL>(dc, FALSE, nullptr, {}, [&](DcState& s) {
    *origin = s.origin;
    return TRUE;
  });
}
int SelectClipRgn(HDC dc, HRGN region) {
  // Contexts clip to their bitmap only; removing the clip region is all
  // there is to do.
  if (region != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  // The state stays as it is; going through set_state still checks that the context is live and
  // records the call for a printer.
  return set_state<int>(dc, 0, "SelectClipRgn", {0}, [](DcState&) { return 2; });
}

namespace platform {

// Window contexts count as screen too; memory and printer contexts, and handles that are not live,
// answer false.
bool is_screen_dc(HDC dc_handle) {
  std::shared_ptr<AppDc> dc = gdi::find_as<AppDc>(dc_handle, gdi::GdiKind::kDc);
  return dc && (dc->dc_kind == DcKind::kScreen || dc->dc_kind == DcKind::kWindow);
}

}  // namespace platform
