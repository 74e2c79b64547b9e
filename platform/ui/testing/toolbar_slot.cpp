/*
 * Turns a toolbar slot into a separator carrying the control's id, then asks the bar where the
 * slot lies and moves the control there; that id lets dock_control_bar carry the control along
 * when the bar docks elsewhere.
 */
#include "platform/ui/testing/toolbar_slot.h"

#include "platform/ui/bars.h"

namespace platform::testing {

void place_in_toolbar_slot(HWND bar, HWND control, int slot, UINT id, int width) {
  TBBUTTONINFOW info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_STYLE | TBIF_SIZE | TBIF_COMMAND | TBIF_BYINDEX;
  info.idCommand = static_cast<int>(id);
  info.fsStyle = TBSTYLE_SEP;
  info.cx = static_cast<WORD>(width);
  SendMessageW(bar, TB_SETBUTTONINFOW, static_cast<WPARAM>(slot), reinterpret_cast<LPARAM>(&info));
  RECT rect{};
  SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(slot), reinterpret_cast<LPARAM>(&rect));
  SetWindowPos(control, nullptr, rect.left, rect.top + 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

}  // namespace platform::testing
