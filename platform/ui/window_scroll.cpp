// The window scroll bars (SB_HORZ, SB_VERT) and scrolling of a client area.
#include <mutex>

#include "platform/ui/program_window.h"
#include "platform/ui/window_table.h"

namespace platform::detail {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Brings the page and position into the range, and shows the bar while its
// range is longer than its page (or keeps it with SIF_DISABLENOSCROLL).
void clamp(WindowRecord* r, int bar, ScrollBarState* s, bool keep_shown) {
  // Counts both ends, so 0..99 has length 100. It is worked out in 64 bits because a range from
  // INT_MIN to INT_MAX does not fit an int.
  const long long length = static_cast<long long>(s->max) - s->min + 1;
  if (static_cast<long long>(s->page) > length) s->page = static_cast<UINT>(length);
  // The last position at which a whole page still fits: range 0..99 with page 10 gives 90. With
  // page 0 it is max itself.
  long long high = static_cast<long long>(s->max) - (s->page > 0 ? s->page - 1 : 0);
  if (high < s->min) high = s->min;
  if (s->pos < s->min) s->pos = s->min;
  if (s->pos > high) s->pos = static_cast<int>(high);
  // Any change of the bar also resets the track position, even in the middle of a thumb drag.
  s->track = s->pos;
  // Without a page the bar is needed once there are two positions. With one, it is needed when the
  // page does not cover the range: 0..9 with page 10 needs none.
  const bool needed = s->page == 0 ? s->max > s->min : length > static_cast<long long>(s->page);
  const DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  if (needed || keep_shown) {
    r->style |= bit;
  } else {
    r->style &= ~bit;
  }
}

// Lets through only the two values that index FrameState::bars; SB_BOTH and control bars are
// refused.
bool window_bar(int bar) { return bar == SB_HORZ || bar == SB_VERT; }

// Rectangles that do not overlap give one of zero size, never a negative one: with a.right 10 and
// b.left 20, both left and right become 20.
RECT intersect(const RECT& a, const RECT& b) {
  RECT c{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
         a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

// Changes only the fields named in fMask, then clamps all of them together and answers the
// resulting position. With range 0..99 and page 10, asking for 95 stores and returns 90. Failure
// also answers 0, so 0 alone does not tell the caller which it was.
int window_set_scroll_info(HWND window, int bar, const SCROLLINFO* info) {
  if (!window_bar(bar) || info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Lock lock(table_mutex());
  FrameState* f = frame_of(window);
  if (f == nullptr) return 0;
  ScrollBarState& s = f->bars[bar];
  if ((info->fMask & SIF_RANGE) != 0) {
    s.min = info->nMin;
    s.max = info->nMax < info->nMin ? info->nMin : info->nMax;
  }
  if ((info->fMask & SIF_PAGE) != 0) s.page = info->nPage;
  if ((info->fMask & SIF_POS) != 0) s.pos = info->nPos;
  // frame_of found the window under this same lock, so the record exists. A call without
  // SIF_DISABLENOSCROLL may hide a bar that an earlier call kept shown.
  clamp(find(window), bar, &s, (info->fMask & SIF_DISABLENOSCROLL) != 0);
  return s.pos;
}

BOOL window_get_scroll_info(HWND window, int bar, SCROLLINFO* info) {
  if (!window_bar(bar) || info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Lock lock(table_mutex());
  FrameState* f = frame_of(window);
  if (f == nullptr) return FALSE;
  const ScrollBarState& s = f->bars[bar];
  if ((info->fMask & SIF_RANGE) != 0) {
    info->nMin = s.min;
    info->nMax = s.max;
  }
  if ((info->fMask & SIF_PAGE) != 0) info->nPage = s.page;
  if ((info->fMask & SIF_POS) != 0) info->nPos = s.pos;
  if ((info->fMask & SIF_TRACKPOS) != 0) info->nTrackPos = s.track;
  return TRUE;
}

// Answers the position before the change, not the clamped new one.
int window_set_scroll_pos(HWND window, int bar, int position) {
  SCROLLINFO before{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  if (!window_get_scroll_info(window, bar, &before)) return 0;
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0};
  window_set_scroll_info(window, bar, &info);
  return before.nPos;
}

BOOL window_set_scroll_range(HWND window, int bar, int min, int max) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, min, max, 0, 0, 0};
  // Checked here because the result of window_set_scroll_info cannot tell a failure from position
  // 0.
  if (!window_bar(bar) || !IsWindow(window)) return FALSE;
  window_set_scroll_info(window, bar, &info);
  return TRUE;
}

// Moves the track position during a thumb drag (clamped to the range).
int window_track(HWND window, int bar, int position) {
  Lock lock(table_mutex());
  FrameState* f = frame_of(window);
  if (f == nullptr) return 0;
  // The index is not checked, so callers must pass SB_HORZ or SB_VERT.
  ScrollBarState& s = f->bars[bar];
  long long high = static_cast<long long>(s.max) - (s.page > 0 ? s.page - 1 : 0);
  if (high < s.min) high = s.min;
  // Only the track position moves; pos stays until the program sets it in answer to the scroll
  // message.
  s.track = position < s.min ? s.min : position > high ? static_cast<int>(high) : position;
  return s.track;
}

// Works out the strip uncovered by the move, shifts the pending invalid rectangle, moves the
// children if asked and then invalidates the strip. The answer is a region kind, or 0 on failure,
// in which case *update is left untouched.
int scroll_client(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, RECT* update,
                  UINT flags) {
  RECT client;
  if (!GetClientRect(window, &client)) return 0;  // ERROR
  const RECT area = scroll != nullptr ? intersect(*scroll, client) : client;
  const RECT limit = clip != nullptr ? intersect(*clip, client) : client;
  const long width = area.right - area.left, height = area.bottom - area.top;
  RECT strip{};
  int kind = NULLREGION;
  // Keeps one bounding rectangle for both strips. In a 100 by 80 client, dx 10 and dy 5 uncover a
  // left and a top strip whose bounds are the whole client, reported as COMPLEXREGION.
  const auto add = [&](RECT part) {
    part = intersect(part, limit);
    if (empty(part)) return;
    strip = kind == NULLREGION ? part
                               : RECT{strip.left < part.left ? strip.left : part.left,
                                      strip.top < part.top ? strip.top : part.top,
                                      strip.right > part.right ? strip.right : part.right,
                                      strip.bottom > part.bottom ? strip.bottom : part.bottom};
    kind = kind == NULLREGION ? SIMPLEREGION : COMPLEXREGION;
  };
  // A move by the full width or height leaves no old contents in the area, so all of it is
  // uncovered.
  if (dx >= width || -dx >= width || dy >= height || -dy >= height) {
    add(area);
  } else {
    if (dx > 0) add(RECT{area.left, area.top, area.left + dx, area.bottom});
    if (dx < 0) add(RECT{area.right + dx, area.top, area.right, area.bottom});
    if (dy > 0) add(RECT{area.left, area.top, area.right, area.top + dy});
    if (dy < 0) add(RECT{area.left, area.bottom + dy, area.right, area.bottom});
  }
  {
    // An invalid part inside the moved area moves with the contents.
    Lock lock(table_mutex());
    // This must come before InvalidateRect below, or the new strip would be shifted too. The lock
    // ends with this block, before any child window is moved.
    WindowRecord* r = find(window);
    if (r != nullptr && r->invalid && (dx != 0 || dy != 0)) {
      RECT moved{r->invalid_rect.left + dx, r->invalid_rect.top + dy, r->invalid_rect.right + dx,
                 r->invalid_rect.bottom + dy};
      moved = intersect(moved, client);
      r->invalid_rect = moved;
      if (empty(moved)) r->invalid = false;
    }
  }
  if ((flags & SW_SCROLLCHILDREN) != 0) {
    // The list is a copy, so it stays valid if moving a child changes the tree; a child that is
    // gone by then fails GetWindowRect and is skipped.
    for (HWND child : children_of(window)) {
      RECT rc;
      if (!GetWindowRect(child, &rc)) continue;
      POINT p{rc.left, rc.top};
      ScreenToClient(window, &p);
      SetWindowPos(child, nullptr, p.x + dx, p.y + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if ((flags & SW_INVALIDATE) != 0 && kind != NULLREGION)
    InvalidateRect(window, &strip, (flags & SW_ERASE) != 0 ? TRUE : FALSE);
  if (update != nullptr) *update = strip;
  return kind;
}

}  // namespace platform::detail

// Changes the style bits only and keeps range, page and position. The next window_set_scroll_info
// decides again whether that bar shows.
BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
  if (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(platform::detail::table_mutex());
  platform::detail::WindowRecord* r = platform::detail::find_or_fail(window);
  if (r == nullptr) return FALSE;
  DWORD bits = 0;
  if (bar == SB_HORZ || bar == SB_BOTH) bits |= WS_HSCROLL;
  if (bar == SB_VERT || bar == SB_BOTH) bits |= WS_VSCROLL;
  if (show) {
    r->style |= bits;
  } else {
    r->style &= ~bits;
  }
  return TRUE;
}

int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN,
                   RECT* update, UINT flags) {
  return platform::detail::scroll_client(window, dx, dy, scroll, clip, update, flags);
}

BOOL ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip) {
  // With no scroll rectangle the whole client moves and the children go with it; with one, they
  // stay where they are.
  const UINT flags = SW_INVALIDATE | SW_ERASE | (scroll == nullptr ? SW_SCROLLCHILDREN : 0);
  return platform::detail::scroll_client(window, dx, dy, scroll, clip, nullptr, flags) != 0;
}

namespace platform {

// Plays a user's action on the bar, so it needs a live, enabled window whose style shows that bar.
// The handler may destroy the window, hence the IsWindow test before each further message.
bool user_scroll_window(HWND window, bool vertical, WORD code, int position, std::string* why) {
  const DWORD bit = vertical ? WS_VSCROLL : WS_HSCROLL;
  if (!IsWindow(window) || !IsWindowEnabled(window) || (detail::style_of(window) & bit) == 0) {
    if (why != nullptr)
      *why = std::string("the window shows no ") + (vertical ? "vertical" : "horizontal") +
             " scroll bar";
    return false;
  }
  const UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
  const int bar = vertical ? SB_VERT : SB_HORZ;
  if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
    // Either thumb code plays a whole drag, first tracking and then letting go. The messages carry
    // just 16 bits, so 70000 arrives as 4464; the full value can be read with SIF_TRACKPOS while
    // the track position stands.
    const int at = detail::window_track(window, bar, position);
    SendMessageW(window, message, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(at)), 0);
    if (IsWindow(window))
      SendMessageW(window, message, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(at)), 0);
  } else {
    SendMessageW(window, message, MAKEWPARAM(code, 0), 0);
  }
  if (IsWindow(window)) SendMessageW(window, message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
  if (IsWindow(window)) {
    // The drag is over: the track position follows the position again.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    detail::window_get_scroll_info(window, bar, &info);
    // If the program ignored a drag from 0 to 40, pos is still 0 and the track position goes back
    // to 0.
    detail::window_track(window, bar, info.nPos);
  }
  return true;
}

}  // namespace platform
