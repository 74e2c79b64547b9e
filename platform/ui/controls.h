// What a user does to the standard controls, for the user agent: each action
// sends the messages and notifications the same mouse or key action makes.
// All answer false when the window is no control of that kind or cannot
// take the action (hidden, disabled, no such line).
#pragma once

#include <string>
#include <vector>

#include "platform/ui/control_messages.h"

namespace platform::detail {

// A click on a button (check boxes and radio buttons change as they do) or a
// static; the control takes the focus first when it can.
bool user_click(HWND control);
// A list box or combo box line chosen with the mouse: a list box selects it
// (LBN_SELCHANGE); a combo box drops down (CBN_DROPDOWN), selects it
// (CBN_SELCHANGE, CBN_SELENDOK) and closes (CBN_CLOSEUP).
bool user_choose_line(HWND control, int index);
// A double click on a list box line (after choosing it): LBN_DBLCLK.
bool user_double_click_line(HWND control, int index);
// The line whose text equals `text`, else the first that starts with it,
// both without case; -1 for none.
int find_line(HWND control, const std::u16string& text);
// A typed character to an edit or a combo box with an edit part.
bool user_type_char(HWND control, WCHAR c);
// Up-down arrows pressed `steps` times (negative: down).
bool user_spin(HWND updown, int steps);
// A trackbar moved: TB_THUMBTRACK / TB_THUMBPOSITION to `position`, or a line
// or page code; TB_ENDTRACK closes the move.
bool user_track(HWND trackbar, WORD code, int position);
// A scroll-bar control used: the scroll code (and the thumb position) go to
// its parent, then SB_ENDSCROLL.
bool user_scroll(HWND bar, WORD code, int position);
// The lines of a list or combo box, its current line, and the position of an
// up-down, trackbar or scroll bar, for what is shown.
std::vector<std::u16string> control_lines(HWND control);
int list_current(HWND control);
// The tab stops a list box was given (LB_SETTABSTOPS, in dialog units):
// none for the default of one every 32 units, one for a stop every so many
// units, else each stop.
std::vector<int> list_tab_stops(HWND control);
int control_position(HWND control);

}  // namespace platform::detail

namespace platform {

// Paints a static control that holds an icon (set with STM_SETICON) at its
// WM_PAINT. The device contexts are the GDI family's, which installs the
// painter; until then a static's paint only validates it.
using StaticIconPainter = void (*)(HWND control, HICON icon);
void set_static_icon_painter(StaticIconPainter painter);

}  // namespace platform
