// The tab control (class "SysTabControl32") that a property sheet shows a
// tab per page with: a row of labelled tabs, one of them current. A user's
// choice of a tab asks the parent first (TCN_SELCHANGING; a non-zero answer
// keeps the current tab), then tells it (TCN_SELCHANGE); TCM_SETCURSEL
// changes the tab without notifying.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/ui/window_messages.h"

inline constexpr const WCHAR* WC_TABCONTROLW = u"SysTabControl32";

struct TCITEMW {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
static_assert(sizeof(TCITEMW) == 40 && offsetof(TCITEMW, pszText) == 16 &&
              offsetof(TCITEMW, lParam) == 32);

inline constexpr UINT TCIF_TEXT = 0x0001;
inline constexpr UINT TCIF_PARAM = 0x0008;

inline constexpr UINT TCM_GETITEMCOUNT = 0x1304;
inline constexpr UINT TCM_DELETEITEM = 0x1308;
inline constexpr UINT TCM_DELETEALLITEMS = 0x1309;
inline constexpr UINT TCM_GETCURSEL = 0x130B;
inline constexpr UINT TCM_SETCURSEL = 0x130C;
inline constexpr UINT TCM_GETITEMW = 0x133C;
inline constexpr UINT TCM_SETITEMW = 0x133D;
inline constexpr UINT TCM_INSERTITEMW = 0x133E;

inline constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
inline constexpr UINT TCN_SELCHANGING = static_cast<UINT>(-552);

namespace platform::detail {

void register_tab_control();
// For the user agent: a tab chosen with the mouse (false when the window is
// no tab control, is hidden or disabled, or has no such tab; true also when
// the parent kept the current tab), the tab texts and the current tab.
bool is_tab_control(HWND window);
bool user_choose_tab(HWND tab, int index);
std::vector<std::u16string> tab_texts(HWND tab);
int tab_current(HWND tab);

}  // namespace platform::detail
