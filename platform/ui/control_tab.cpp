// The tab control of property sheets (tab_control.h).
#include <memory>

#include "platform/ui/tab_control.h"
#include "platform/ui/window_table.h"

namespace platform::detail {
namespace {

struct Tab {
  std::u16string text;
  LPARAM param = 0;
};

// `current` is an index into `tabs`, or -1 when no tab is selected. Each case in `tab_proc` that
// adds or removes tabs also adjusts it, because nothing else ties the two together.
struct TabState : ControlState {
  std::vector<Tab> tabs;
  int current = -1;
};

// `index` is unsigned, so a -1 passed through WPARAM becomes a huge value and fails the same
// single comparison.
bool valid(const TabState& s, WPARAM index) { return index < s.tabs.size(); }

// The header can live on the stack because SendMessageW returns only after the parent has handled
// it. The parent's answer comes back to the caller, which `user_choose_tab` reads as a veto.
LRESULT notify(HWND tab, UINT code) {
  NMHDR header{tab, static_cast<UINT_PTR>(id_of(tab)), code};
  return SendMessageW(parent_of(tab), WM_NOTIFY, static_cast<WPARAM>(id_of(tab)),
                      reinterpret_cast<LPARAM>(&header));
}

// Changes only the fields named in the mask, so setting the text keeps an earlier `param`. A null
// text with TCIF_TEXT clears the text.
void set_item(Tab* tab, const TCITEMW& item) {
  if ((item.mask & TCIF_TEXT) != 0)
    tab->text = item.pszText == nullptr ? std::u16string() : std::u16string(item.pszText);
  if ((item.mask & TCIF_PARAM) != 0) tab->param = item.lParam;
}

LRESULT tab_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    set_control_state(window, std::make_unique<TabState>());
    return 0;
  }
  TabState* s = control_state<TabState>(window);
  if (s == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  // Only the item messages pass a TCITEMW here; the other cases must not dereference it.
  auto* item = reinterpret_cast<TCITEMW*>(lparam);
  switch (message) {
    case TCM_GETITEMCOUNT:
      return static_cast<LRESULT>(s->tabs.size());
    case TCM_INSERTITEMW: {
      if (item == nullptr) return -1;
      Tab tab;
      set_item(&tab, *item);
      // An index past the end appends: with 3 tabs, index 9 inserts at 3, and 3 is the answer.
      const std::size_t at = wparam < s->tabs.size() ? wparam : s->tabs.size();
      s->tabs.insert(s->tabs.begin() + static_cast<std::ptrdiff_t>(at), std::move(tab));
      // The first tab becomes current by itself. After that, an insertion at or before the current
      // tab moves the index along, so the same tab stays selected: current 1 with an insert at 1
      // gives 2.
      if (s->current < 0) {
        s->current = 0;
      } else if (static_cast<std::size_t>(s->current) >= at) {
        ++s->current;
      }
      return static_cast<LRESULT>(at);
    }
    case TCM_SETITEMW:
      if (item == nullptr || !valid(*s, wparam)) return FALSE;
      set_item(&s->tabs[wparam], *item);
      return TRUE;
    case TCM_GETITEMW: {
      if (item == nullptr || !valid(*s, wparam)) return FALSE;
      const Tab& tab = s->tabs[wparam];
      if ((item->mask & TCIF_TEXT) != 0 && item->pszText != nullptr && item->cchTextMax > 0)
        copy_text(tab.text, item->pszText, static_cast<std::size_t>(item->cchTextMax));
      if ((item->mask & TCIF_PARAM) != 0) item->lParam = tab.param;
      return TRUE;
    }
    case TCM_DELETEITEM:
      if (!valid(*s, wparam)) return FALSE;
      s->tabs.erase(s->tabs.begin() + static_cast<std::ptrdiff_t>(wparam));
      // Keeps the same tab selected when an earlier one goes: current 2, delete 0, gives 1.
      // Deleting the current tab selects its successor, or the new last tab if there is none;
      // deleting the only tab gives -1.
      if (s->current >= 0 && (s->current >= static_cast<int>(s->tabs.size()) ||
                              static_cast<WPARAM>(s->current) > wparam))
        --s->current;
      return TRUE;
    case TCM_DELETEALLITEMS:
      s->tabs.clear();
      s->current = -1;
      return TRUE;
    case TCM_GETCURSEL:
      return s->current;
    // Selecting by message sends no notification; only `user_choose_tab` does that.
    case TCM_SETCURSEL: {
      if (!valid(*s, wparam)) return -1;
      const int old = s->current;
      s->current = static_cast<int>(wparam);
      return old;
    }
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

void register_tab_control() {
  register_system_class({WC_TABCONTROLW, tab_proc, nullptr, 0, false});
}

bool is_tab_control(HWND window) { return control_state<TabState>(window) != nullptr; }

// False means the tab could not be clicked at all. A click the parent refuses, or one on the
// current tab, still counts as done and answers true.
bool user_choose_tab(HWND tab, int index) {
  TabState* s = control_state<TabState>(tab);
  if (s == nullptr || index < 0 || !valid(*s, static_cast<WPARAM>(index)) ||
      !IsWindowVisible(tab) || !enabled(tab))
    return false;
  if (s->current == index) return true;
  if (notify(tab, TCN_SELCHANGING) != 0) return true;
  // The parent's handler may have destroyed the control or removed tabs, so both the state and the
  // index are checked again.
  if ((s = control_state<TabState>(tab)) == nullptr || !valid(*s, static_cast<WPARAM>(index)))
    return true;
  // Stored before TCN_SELCHANGE, so that a handler asking TCM_GETCURSEL gets the new tab.
  s->current = index;
  notify(tab, TCN_SELCHANGE);
  return true;
}

std::vector<std::u16string> tab_texts(HWND tab) {
  std::vector<std::u16string> out;
  if (TabState* s = control_state<TabState>(tab))
    for (const Tab& t : s->tabs) out.push_back(t.text);
  return out;
}

int tab_current(HWND tab) {
  TabState* s = control_state<TabState>(tab);
  return s == nullptr ? -1 : s->current;
}

}  // namespace platform::detail
