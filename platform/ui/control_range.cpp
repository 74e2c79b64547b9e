// Controls that hold a position in a range: up-down (spin) buttons,
// trackbars and scroll-bar controls. Each tells its parent of a user's move
// through WM_VSCROLL / WM_HSCROLL with the control in lParam.
#include <memory>

#include "platform/text/wide_string.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window_table.h"

namespace platform::detail {
namespace {

// Accepts the two limits in either order, because ranges may run backwards: clamp(120, 100, 0)
// sorts them to 0 and 100 and returns 100.
int clamp(int v, int a, int b) {
  const int low = a < b ? a : b, high = a < b ? b : a;
  return v < low ? low : v > high ? high : v;
}

// The lower limit may be greater than the upper, which makes a positive step count down. Each
// change of the range or position clamps pos, so it stays between the two limits whichever way
// they run.
struct UpDownState : ControlState {
  int lower = 0;
  int upper = 100;
  int pos = 0;
  // Only a handle, not ownership; null means there is no window to show the number in.
  HWND buddy = nullptr;
};

struct TrackState : ControlState {
  int min = 0;
  int max = 100;
  int pos = 0;
  int page = 20;
  int line = 1;
  int tick = 1;
};

struct ScrollState : ControlState {
  int min = 0;
  int max = 100;
  int pos = 0;
  // Kept and handed back through SIF_PAGE; the clamping of pos uses min and max alone.
  UINT page = 0;
  // The last place the thumb was dragged to, written by user_scroll and read through SIF_TRACKPOS.
  // It is separate from pos, which a drag leaves alone.
  int track = 0;
};

// Sends rather than posts, so the parent has finished handling the move when this returns, and it
// may have changed or destroyed the control by then. The position is cut to 16 bits: 70000 arrives
// as 4464 and -5 as 65531, so a parent with a wider range must ask the control for its position.
void scroll_parent(HWND control, bool vertical, WORD code, int pos) {
  SendMessageW(parent_of(control), vertical ? WM_VSCROLL : WM_HSCROLL,
               MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(control));
}

void show_buddy(HWND updown, const UpDownState& s) {
  if (s.buddy == nullptr || (style_of(updown) & UDS_SETBUDDYINT) == 0) return;
  // The text is only ASCII digits and perhaps a minus sign, so copying it char by char into UTF-16
  // is exact.
  const std::string n = std::to_string(s.pos);
  SetWindowTextW(s.buddy, std::u16string(n.begin(), n.end()).c_str());
}

LRESULT updown_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    auto state = std::make_unique<UpDownState>();
    // The buddy is the sibling just before the up-down in window order at this moment, so the
    // buddy has to be created first.
    if ((style_of(window) & UDS_AUTOBUDDY) != 0) state->buddy = GetWindow(window, GW_HWNDPREV);
    set_control_state(window, std::move(state));
    return 0;
  }
  UpDownState* s = control_state<UpDownState>(window);
  // Without state, as for messages that come before WM_CREATE, there is nothing to act on and the
  // default handling answers.
  if (s == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case UDM_SETRANGE:  // the upper limit in the low word, the lower in the high word
      // The cast to short restores the sign of a 16-bit limit: a high word of 0xFFF6 becomes -10,
      // not 65526.
      s->upper = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lparam)));
      s->lower = static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lparam)));
      s->pos = clamp(s->pos, s->lower, s->upper);
      return 0;
    case UDM_GETRANGE:
      return MAKELONG(static_cast<WORD>(s->upper), static_cast<WORD>(s->lower));
    case UDM_SETRANGE32:
      s->lower = static_cast<int>(wparam);
      s->upper = static_cast<int>(lparam);
      s->pos = clamp(s->pos, s->lower, s->upper);
      return 0;
    case UDM_GETRANGE32:
      if (wparam != 0) *reinterpret_cast<int*>(wparam) = s->lower;
      if (lparam != 0) *reinterpret_cast<int*>(lparam) = s->upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      const int previous = s->pos;
      // The older message carries a signed 16-bit position in the low word, the newer one a full
      // int. Both are clamped, and the previous position is the answer.
      s->pos =
          clamp(message == UDM_SETPOS ? static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lparam)))
                                      : static_cast<int>(lparam),
                s->lower, s->upper);
      show_buddy(window, *s);
      return previous;
    }
    case UDM_GETPOS:
      // Just the low 16 bits fit, so a position of -1 comes back as 65535 and the caller must cast
      // it to short.
      return MAKELONG(static_cast<WORD>(s->pos), 0);
    case UDM_GETPOS32:
      // The optional output is an error flag; FALSE reports that the position is valid.
      if (lparam != 0) *reinterpret_cast<BOOL*>(lparam) = FALSE;
      return s->pos;
    case UDM_SETBUDDY: {
      HWND previous = s->buddy;
      // The new buddy's text stays as it is until the next position message or step.
      s->buddy = reinterpret_cast<HWND>(wparam);
      return reinterpret_cast<LRESULT>(previous);
    }
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(s->buddy);
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

LRESULT track_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    set_control_state(window, std::make_unique<TrackState>());
    return 0;
  }
  TrackState* s = control_state<TrackState>(window);
  if (s == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case TBM_GETPOS:
      return s->pos;
    case TBM_SETPOS:
      s->pos = clamp(static_cast<int>(lparam), s->min, s->max);
      if (wparam != 0) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case TBM_SETRANGE:
      s->min = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lparam)));
      s->max = static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lparam)));
      s->pos = clamp(s->pos, s->min, s->max);
      return 0;
    case TBM_SETRANGEMIN:
      s->min = static_cast<int>(lparam);
      // A caller may raise the minimum past the old maximum before setting the new one. With 0 to
      // 100 and pos 0, a minimum of 200 gives pos 100 for the moment, and the maximum of 300 that
      // follows moves it to 200.
      s->pos = clamp(s->pos, s->min, s->max);
      return 0;
    case TBM_SETRANGEMAX:
      s->max = static_cast<int>(lparam);
      s->pos = clamp(s->pos, s->min, s->max);
      return 0;
    case TBM_GETRANGEMIN:
      return s->min;
    case TBM_GETRANGEMAX:
      return s->max;
    case TBM_SETPAGESIZE: {
      const int previous = s->page;
      s->page = static_cast<int>(lparam);
      return previous;
    }
    case TBM_GETPAGESIZE:
      return s->page;
    case TBM_SETLINESIZE: {
      const int previous = s->line;
      s->line = static_cast<int>(lparam);
      return previous;
    }
    case TBM_GETLINESIZE:
      return s->line;
    case TBM_SETTICFREQ:
      s->tick = static_cast<int>(wparam);
      return 0;
    case WM_KEYDOWN: {
      WORD code;
      switch (wparam) {
        case VK_LEFT:
        case VK_UP:
          code = TB_LINEUP;
          break;
        case VK_RIGHT:
        case VK_DOWN:
          code = TB_LINEDOWN;
          break;
        case VK_PRIOR:
          code = TB_PAGEUP;
          break;
        case VK_NEXT:
          code = TB_PAGEDOWN;
          break;
        case VK_HOME:
          code = TB_TOP;
          break;
        case VK_END:
          code = TB_BOTTOM;
          break;
        default:
          return 0;
      }
      // Keys take the same path as other user moves, so the parent is told of them too. The
      // position argument matters only for the thumb codes, hence 0.
      user_track(window, code, 0);
      return 0;
    }
    case WM_GETDLGCODE:
      // Asks the dialog's keyboard handling to leave the arrow keys to the trackbar instead of
      // moving the focus with them.
      return DLGC_WANTARROWS;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

LRESULT scroll_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    set_control_state(window, std::make_unique<ScrollState>());
    return 0;
  }
  ScrollState* s = control_state<ScrollState>(window);
  if (s == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case SBM_SETPOS: {
      const int previous = s->pos;
      s->pos = clamp(static_cast<int>(wparam), s->min, s->max);
      if (lparam != 0) InvalidateRect(window, nullptr, TRUE);
      return previous;
    }
    case SBM_GETPOS:
      return s->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      const int previous = s->pos;
      s->min = static_cast<int>(wparam);
      s->max = static_cast<int>(lparam);
      s->pos = clamp(s->pos, s->min, s->max);
      if (message == SBM_SETRANGEREDRAW) InvalidateRect(window, nullptr, TRUE);
      return previous;
    }
    case SBM_GETRANGE:
      if (wparam != 0) *reinterpret_cast<int*>(wparam) = s->min;
      if (lparam != 0) *reinterpret_cast<int*>(lparam) = s->max;
      return 0;
    case SBM_SETSCROLLINFO: {
      const auto* info = reinterpret_cast<const SCROLLINFO*>(lparam);
      if (info == nullptr) return s->pos;
      if ((info->fMask & SIF_RANGE) != 0) {
        s->min = info->nMin;
        s->max = info->nMax;
      }
      if ((info->fMask & SIF_PAGE) != 0) s->page = info->nPage;
      if ((info->fMask & SIF_POS) != 0) s->pos = info->nPos;
      // Clamping waits until the range has been taken over. With an old range of 0 to 100, one
      // call that sets 0 to 500 and position 300 ends at 300; clamping earlier would have cut it
      // to 100.
      s->pos = clamp(s->pos, s->min, s->max);
      if (wparam != 0) InvalidateRect(window, nullptr, TRUE);
      return s->pos;
    }
    case SBM_GETSCROLLINFO: {
      auto* info = reinterpret_cast<SCROLLINFO*>(lparam);
      if (info == nullptr) return FALSE;
      if ((info->fMask & SIF_RANGE) != 0) {
        info->nMin = s->min;
        info->nMax = s->max;
      }
      if ((info->fMask & SIF_PAGE) != 0) info->nPage = s->page;
      if ((info->fMask & SIF_POS) != 0) info->nPos = s->pos;
      if ((info->fMask & SIF_TRACKPOS) != 0) info->nTrackPos = s->track;
      return TRUE;
    }
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

// Plays a user's clicks, one full round of messages per step; positive steps go toward the upper
// limit. False means the control could not be used at all. True does not promise a move, since the
// parent may refuse every step or destroy the control midway.
bool user_spin(HWND updown, int steps) {
  if (control_state<UpDownState>(updown) == nullptr || !IsWindowVisible(updown) || !enabled(updown))
    return false;
  const bool vertical = (style_of(updown) & UDS_HORZ) == 0;
  for (int k = 0; k < (steps < 0 ? -steps : steps); ++k) {
    UpDownState* s = control_state<UpDownState>(updown);
    if (s == nullptr) return true;
    // With lower 10 and upper 0, a positive step has to subtract, so delta is -1.
    const int toward = s->upper >= s->lower ? 1 : -1;
    const int delta = steps > 0 ? toward : -toward;
    NMUPDOWN nm{{updown, static_cast<UINT_PTR>(id_of(updown)), UDN_DELTAPOS}, s->pos, delta};
    if (SendMessageW(parent_of(updown), WM_NOTIFY, static_cast<WPARAM>(id_of(updown)),
                     reinterpret_cast<LPARAM>(&nm)) != 0)
      continue;
    // The state is looked up again after every send, because the parent's handler may have
    // destroyed the control and left the old pointer dangling. The position is also read afresh,
    // in case the handler set it.
    if ((s = control_state<UpDownState>(updown)) == nullptr) return true;
    int next = s->pos + delta;
    const int low = s->lower < s->upper ? s->lower : s->upper;
    const int high = s->lower < s->upper ? s->upper : s->lower;
    // From 100 in a range of 0 to 100, a step up gives 101: with UDS_WRAP it becomes 0, otherwise
    // it stays 100. The parent is told in both cases.
    if (next < low || next > high) {
      next =
          (style_of(updown) & UDS_WRAP) != 0 ? (next < low ? high : low) : clamp(next, low, high);
    }
    // The position and the buddy's text are updated before the parent hears of the step, so a
    // handler that reads either finds the new number.
    s->pos = next;
    show_buddy(updown, *s);
    scroll_parent(updown, vertical, SB_THUMBPOSITION, next);
    // The end of the step tells the position as it is now: the parent may
    // have set it anew while it took the step.
    if ((s = control_state<UpDownState>(updown)) == nullptr) return true;
    scroll_parent(updown, vertical, SB_ENDSCROLL, s->pos);
  }
  return true;
}

// Applies the move itself, then reports it, and ends with TB_ENDTRACK. It returns false for an
// unknown code or a control that is hidden, disabled or no trackbar; position is used for the two
// thumb codes only.
bool user_track(HWND trackbar, WORD code, int position) {
  TrackState* s = control_state<TrackState>(trackbar);
  if (s == nullptr || !IsWindowVisible(trackbar) || !enabled(trackbar)) return false;
  const bool vertical = (style_of(trackbar) & TBS_VERT) != 0;
  int pos = s->pos;
  switch (code) {
    case TB_LINEUP:
      pos -= s->line;
      break;
    case TB_LINEDOWN:
      pos += s->line;
      break;
    case TB_PAGEUP:
      pos -= s->page;
      break;
    case TB_PAGEDOWN:
      pos += s->page;
      break;
    case TB_TOP:
      pos = s->min;
      break;
    case TB_BOTTOM:
      pos = s->max;
      break;
    case TB_THUMBTRACK:
    case TB_THUMBPOSITION:
      pos = position;
      break;
    default:
      return false;
  }
  s->pos = clamp(pos, s->min, s->max);
  // From here on the local copy is used and not the state, since the parent may destroy the
  // trackbar while it handles the first message.
  pos = s->pos;
  InvalidateRect(trackbar, nullptr, TRUE);
  // Either thumb code plays a whole drag: a tracking message, then the final position.
  if (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) {
    scroll_parent(trackbar, vertical, TB_THUMBTRACK, pos);
    scroll_parent(trackbar, vertical, TB_THUMBPOSITION, pos);
  } else {
    scroll_parent(trackbar, vertical, code, pos);
  }
  scroll_parent(trackbar, vertical, TB_ENDTRACK, pos);
  return true;
}

// Unlike user_track, this leaves pos alone and only tells the parent, which has to set the new
// position itself, for example with SBM_SETPOS.
bool user_scroll(HWND bar, WORD code, int position) {
  ScrollState* s = control_state<ScrollState>(bar);
  if (s == nullptr || !IsWindowVisible(bar) || !enabled(bar) || code > SB_BOTTOM) return false;
  const bool vertical = (style_of(bar) & SBS_VERT) != 0;
  const bool thumb = code == SB_THUMBTRACK || code == SB_THUMBPOSITION;
  if (thumb) {
    s->track = clamp(position, s->min, s->max);
    // The parent gets the clamped value: a drag to 150 in a range of 0 to 100 is reported as 100.
    position = s->track;
    scroll_parent(bar, vertical, SB_THUMBTRACK, position);
    scroll_parent(bar, vertical, SB_THUMBPOSITION, position);
  } else {
    scroll_parent(bar, vertical, code, 0);
  }
  scroll_parent(bar, vertical, SB_ENDSCROLL, 0);
  return true;
}

// Tries each kind of state in turn, as a control has at most one of them. The 0 for other windows
// looks the same as a real position of 0.
int control_position(HWND control) {
  if (UpDownState* u = control_state<UpDownState>(control)) return u->pos;
  if (TrackState* t = control_state<TrackState>(control)) return t->pos;
  if (ScrollState* s = control_state<ScrollState>(control)) return s->pos;
  return 0;
}

void register_ranges() {
  register_system_class({UPDOWN_CLASSW, updown_proc, nullptr, 0, false});
  register_system_class({TRACKBAR_CLASSW, track_proc, nullptr, 0, false});
  register_system_class({WC_SCROLLBARW, scroll_proc, nullptr, 0, false});
}

}  // namespace platform::detail

namespace platform {

// Finds the up-down that the arrow keys should step while the given control has the focus, or null
// if there is none that is shown, enabled and has UDS_ARROWKEYS.
HWND arrow_key_spin(HWND control) {
  if (control == nullptr) return nullptr;
  const auto steps_by_keys = [](HWND c) {
    return (detail::style_of(c) & UDS_ARROWKEYS) != 0 && detail::shown(c) && detail::enabled(c);
  };
  // The up-down itself: a step moves the focus onto it, and the keys go on
  // stepping it from there.
  if (detail::control_state<detail::UpDownState>(control) != nullptr)
    return steps_by_keys(control) ? control : nullptr;
  // Only siblings are searched, so an up-down under a different parent than its buddy is not
  // found. If several name the same buddy, the first usable one wins.
  for (HWND c : detail::children_of(detail::parent_of(control))) {
    const detail::UpDownState* s = detail::control_state<detail::UpDownState>(c);
    if (s != nullptr && s->buddy == control && steps_by_keys(c)) return c;
  }
  return nullptr;
}

// Gives 0 for a window that is no trackbar; a new trackbar starts at 1.
int trackbar_tick_frequency(HWND trackbar) {
  detail::TrackState* t = detail::control_state<detail::TrackState>(trackbar);
  return t == nullptr ? 0 : t->tick;
}

}  // namespace platform
