// The status bar control (bars.h).
#include <memory>

#include "platform/text/wide_string.h"
#include "platform/ui/bars.h"
#include "platform/ui/window_table.h"

namespace platform::detail {
namespace {

constexpr int kHeight = 20;
constexpr int kPaneBorder = 4;             // each side of a pane sized by its sample
constexpr std::size_t kMaxPaneText = 127;  // characters kept of a pane's text
constexpr WPARAM kSimpleId = 255;

struct StatusState : ControlState {
  // edges, texts and types run in parallel, one entry per pane, and a change of the pane count
  // must resize all three. A fresh bar has one pane whose edge is -1, which pane_rect reads as the
  // bar's right end.
  std::vector<int> edges{-1};
  std::vector<std::u16string> texts{std::u16string()};
  std::vector<UINT> types{0};
  std::vector<int> widths;  // pane widths from samples; empty: the edges as set
  bool simple = false;
  std::u16string simple_text;
};

// Right edges from the sample widths: the last pane ends at the bar's right
// end, each one before it where the next begins, and pane 0 takes the rest.
void fit_edges(HWND bar, StatusState* s) {
  if (s->widths.empty()) return;
  RECT rc;
  GetClientRect(bar, &rc);
  const std::size_t n = s->widths.size();
  s->edges.assign(n, 0);
  int right = rc.right;
  // Walks from the last pane to the first, since only the right end is known. With a client width
  // of 300 and widths 50, 60 and 70 the edges become 170, 230 and 300; the 50 plays no part. At
  // 100 wide the running edge falls to -30 and is stored as 0, because a negative edge would mean
  // the right end.
  for (std::size_t i = n; i-- > 0;) {
    s->edges[i] = right < 0 ? 0 : right;
    if (i > 0) right -= s->widths[i];
  }
}

void place(HWND bar, StatusState* s) {
  const DWORD style = style_of(bar);
  if ((style & CCS_NORESIZE) == 0 && (style & CCS_NOPARENTALIGN) == 0) {
    RECT parent;
    if (GetClientRect(parent_of(bar), &parent))
      SetWindowPos(bar, nullptr, 0, parent.bottom - kHeight, parent.right, kHeight,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Runs after the move because it reads the new client width, and also for a bar that does not
  // place itself.
  fit_edges(bar, s);
}

RECT pane_rect(HWND bar, const StatusState& s, std::size_t pane) {
  RECT rc;
  GetClientRect(bar, &rc);
  // A pane that follows one ending at -1 starts at the right end and so is empty. Edges that run
  // backwards give an empty pane too: with 100 then 60, pane 1 spans 100 to 100.
  const int left = pane == 0 ? 0 : (s.edges[pane - 1] < 0 ? rc.right : s.edges[pane - 1]);
  const int right = s.edges[pane] < 0 ? rc.right : s.edges[pane];
  return RECT{left, 0, right < left ? left : right, rc.bottom};
}

LRESULT status_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    set_control_state(window, std::make_unique<StatusState>());
    return DefWindowProcW(window, message, wparam, lparam);
  }
  StatusState* s = control_state<StatusState>(window);
  if (s == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_SIZE:
      place(window, s);
      return 0;
    case SB_SETPARTS: {
      const auto* edges = reinterpret_cast<const int*>(lparam);
      if (edges == nullptr || wparam == 0 || wparam > kStatusMaxParts) return FALSE;
      // Dropping the sample widths keeps the next WM_SIZE from overwriting these edges through
      // fit_edges.
      s->widths.clear();
      s->edges.assign(edges, edges + wparam);
      s->texts.resize(wparam);
      s->types.resize(wparam);
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETPARTS: {
      auto* out = reinterpret_cast<int*>(lparam);
      if (out != nullptr)
        for (std::size_t i = 0; i < s->edges.size() && i < wparam; ++i) out[i] = s->edges[i];
      return static_cast<LRESULT>(s->edges.size());
    }
    case SB_SIMPLE:
      s->simple = wparam != 0;
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case SB_SETTEXTW: {
      // The low byte picks the pane and the next byte holds its drawing type: 0x0102 sets pane 2
      // with type 0x0100. The type stays unshifted, as the text queries return it that way in
      // their high word.
      const WPARAM pane = wparam & 0xFF;
      const auto* text = reinterpret_cast<LPCWSTR>(lparam);
      std::u16string t = text == nullptr ? std::u16string() : std::u16string(view(text));
      if (t.size() > kMaxPaneText) t.resize(kMaxPaneText);
      if (pane == kSimpleId) {
        s->simple_text = std::move(t);
      } else if (pane < s->texts.size()) {
        s->texts[pane] = std::move(t);
        s->types[pane] = static_cast<UINT>(wparam & 0xFF00);
      } else {
        return FALSE;
      }
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETTEXTW:
    case SB_GETTEXTLENGTHW: {
      if (wparam >= s->texts.size()) return 0;
      const std::u16string& t = s->texts[wparam];
      // A pane holds at most kMaxPaneText characters: a buffer of 128 takes
      // any of them.
      if (message == SB_GETTEXTW) copy_text(t, reinterpret_cast<WCHAR*>(lparam), kMaxPaneText + 1);
      return MAKELONG(static_cast<WORD>(t.size()), static_cast<WORD>(s->types[wparam]));
    }
    case SB_GETRECT: {
      auto* rc = reinterpret_cast<RECT*>(lparam);
      if (rc == nullptr || wparam >= s->edges.size()) return FALSE;
      *rc = pane_rect(window, *s, wparam);
      return TRUE;
    }
    case SB_GETBORDERS: {
      auto* borders = reinterpret_cast<int*>(lparam);
      if (borders == nullptr) return FALSE;
      borders[0] = 0;
      borders[1] = 2;
      borders[2] = 2;
      return TRUE;
    }
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

void register_status_bar() {
  register_system_class({STATUSCLASSNAMEW, status_proc, nullptr, 0, false});
}

}  // namespace platform::detail

namespace platform {

// Counts 12 pixels for a code unit in the listed wide ranges and 6 for any other, with no font
// involved. A surrogate half is in none of the ranges, so a pair adds up to 12.
int text_width(std::u16string_view text) {
  int width = 0;
  for (char16_t c : text) {
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6);
    width += wide ? 12 : 6;
  }
  return width;
}

// Remembers widths rather than edges, so that a later WM_SIZE can cut the panes anew. A sample of
// three digits gives 18 + 2 * 4 = 26 pixels. With no state, no samples or more than
// kStatusMaxParts of them, nothing changes.
bool size_status_panes(HWND bar, const std::vector<std::u16string>& samples) {
  auto* s = detail::control_state<detail::StatusState>(bar);
  if (s == nullptr || samples.empty() || samples.size() > kStatusMaxParts) return false;
  s->widths.clear();
  for (const std::u16string& sample : samples)
    s->widths.push_back(text_width(sample) + 2 * detail::kPaneBorder);
  s->texts.resize(samples.size());
  s->types.resize(samples.size());
  detail::fit_edges(bar, s);
  InvalidateRect(bar, nullptr, TRUE);
  return true;
}

std::vector<std::u16string> status_texts(HWND bar) {
  auto* s = detail::control_state<detail::StatusState>(bar);
  if (s == nullptr) return {};
  return s->simple ? std::vector<std::u16string>{s->simple_text} : s->texts;
}

}  // namespace platform
