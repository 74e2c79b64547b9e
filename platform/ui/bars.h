// The toolbar and status bar of a program window (common controls), with the
// messages, styles and records that programs send them. Values and record
// layouts follow the public documentation (64-bit layouts).
//
// Toolbar: buttons with images cut from one bitmap (TB_ADDBITMAP: the bitmap
// divided into images of the TB_SETBITMAPSIZE size), separators (iBitmap is
// a separator's width), command ids and states. A control may sit in a
// separator's slot: the program makes it a child of the toolbar and moves it
// to the slot's rectangle (TB_GETITEMRECT). A clicked button sends
// WM_COMMAND (id, BN_CLICKED, toolbar) to the toolbar's parent; WM_COMMAND and
// WM_NOTIFY from the toolbar's own children go on to the parent too. With
// TBSTYLE_TOOLTIPS a button's tip is the part after the first line break of
// the string resource with the button's id (of the toolbar's instance).
//
// Status bar: panes with right edges (SB_SETPARTS, -1 for the right end) or
// sized by sample texts (platform::size_status_panes), each with a text.
//
// Both place themselves on WM_SIZE (and TB_AUTOSIZE): a toolbar at the top of
// its parent's client area, a status bar at the bottom, parent-wide.
//
// Docking: a toolbar made dockable (enable_bar_docking, with the sides it may
// take) has a gripper at its start and is placed by its frame's layout
// (reposition_bars) at its dock side; at the left or right its slots stand in
// a column (a slot holding a control keeps its width, a plain separator is a
// gap as high as it was wide). The frame names the sides it takes
// (enable_frame_docking); dock_control_bar docks a bar at a side both take.
// Dragging the gripper (WM_LBUTTONDOWN on it, WM_LBUTTONUP elsewhere) within
// reach of another edge of the frame docks the bar there. The controls in the
// bar's slots move with their slots; the frame gets WM_SIZE to lay out again.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/control_messages.h"

inline constexpr const WCHAR* TOOLBARCLASSNAMEW = u"ToolbarWindow32";
inline constexpr const WCHAR* STATUSCLASSNAMEW = u"msctls_statusbar32";

// Common control styles.
inline constexpr DWORD CCS_TOP = 0x1;
inline constexpr DWORD CCS_NOMOVEY = 0x2;
inline constexpr DWORD CCS_BOTTOM = 0x3;
inline constexpr DWORD CCS_NORESIZE = 0x4;
inline constexpr DWORD CCS_NOPARENTALIGN = 0x8;
inline constexpr DWORD CCS_VERT = 0x80;
inline constexpr DWORD CCS_LEFT = CCS_VERT | CCS_TOP;
inline constexpr DWORD CCS_RIGHT = CCS_VERT | CCS_BOTTOM;

// The sides of a frame a bar may dock at.
inline constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
inline constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
inline constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
inline constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr DWORD CBRS_ALIGN_ANY = 0xF000;

// Toolbar styles, button states and styles.
inline constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;
inline constexpr DWORD TBSTYLE_WRAPABLE = 0x0200;
inline constexpr DWORD TBSTYLE_FLAT = 0x0800;
inline constexpr BYTE TBSTATE_CHECKED = 0x01;
inline constexpr BYTE TBSTATE_PRESSED = 0x02;
inline constexpr BYTE TBSTATE_ENABLED = 0x04;
inline constexpr BYTE TBSTATE_HIDDEN = 0x08;
inline constexpr BYTE TBSTYLE_BUTTON = 0x00;
inline constexpr BYTE TBSTYLE_SEP = 0x01;
inline constexpr BYTE TBSTYLE_CHECK = 0x02;
inline constexpr BYTE BTNS_BUTTON = TBSTYLE_BUTTON;
inline constexpr BYTE BTNS_SEP = TBSTYLE_SEP;
inline constexpr BYTE BTNS_CHECK = TBSTYLE_CHECK;

inline constexpr UINT TB_ENABLEBUTTON = WM_USER + 1;
inline constexpr UINT TB_CHECKBUTTON = WM_USER + 2;
inline constexpr UINT TB_PRESSBUTTON = WM_USER + 3;
inline constexpr UINT TB_HIDEBUTTON = WM_USER + 4;
inline constexpr UINT TB_ISBUTTONENABLED = WM_USER + 9;
inline constexpr UINT TB_ISBUTTONCHECKED = WM_USER + 10;
inline constexpr UINT TB_ISBUTTONHIDDEN = WM_USER + 12;
inline constexpr UINT TB_SETSTATE = WM_USER + 17;
inline constexpr UINT TB_GETSTATE = WM_USER + 18;
inline constexpr UINT TB_ADDBITMAP = WM_USER + 19;
inline constexpr UINT TB_DELETEBUTTON = WM_USER + 22;
inline constexpr UINT TB_GETBUTTON = WM_USER + 23;
inline constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;
inline constexpr UINT TB_COMMANDTOINDEX = WM_USER + 25;
inline constexpr UINT TB_GETITEMRECT = WM_USER + 29;
inline constexpr UINT TB_BUTTONSTRUCTSIZE = WM_USER + 30;
inline constexpr UINT TB_SETBUTTONSIZE = WM_USER + 31;
inline constexpr UINT TB_SETBITMAPSIZE = WM_USER + 32;
inline constexpr UINT TB_AUTOSIZE = WM_USER + 33;
inline constexpr UINT TB_GETBUTTONSIZE = WM_USER + 58;
inline constexpr UINT TB_GETBUTTONINFOW = WM_USER + 63;
inline constexpr UINT TB_SETBUTTONINFOW = WM_USER + 64;
inline constexpr UINT TB_INSERTBUTTONW = WM_USER + 67;
inline constexpr UINT TB_ADDBUTTONSW = WM_USER + 68;

// The hot button changed (the pointer came onto a button or left it):
// WM_NOTIFY to the toolbar's parent with an NMTBHOTITEM.
inline constexpr UINT TBN_HOTITEMCHANGE = static_cast<UINT>(-713);
inline constexpr DWORD HICF_MOUSE = 0x00000001;
inline constexpr DWORD HICF_ENTERING = 0x00000010;
inline constexpr DWORD HICF_LEAVING = 0x00000020;

struct NMTBHOTITEM {
  NMHDR hdr;
  int idOld;
  int idNew;
  DWORD dwFlags;
};
static_assert(sizeof(NMTBHOTITEM) == 40 && offsetof(NMTBHOTITEM, idNew) == 28);

inline constexpr DWORD TBIF_IMAGE = 0x00000001;
inline constexpr DWORD TBIF_TEXT = 0x00000002;
inline constexpr DWORD TBIF_STATE = 0x00000004;
inline constexpr DWORD TBIF_STYLE = 0x00000008;
inline constexpr DWORD TBIF_LPARAM = 0x00000010;
inline constexpr DWORD TBIF_COMMAND = 0x00000020;
inline constexpr DWORD TBIF_SIZE = 0x00000040;
inline constexpr DWORD TBIF_BYINDEX = 0x80000000;

struct TBBUTTON {
  int iBitmap;
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  BYTE bReserved[6];
  DWORD_PTR dwData;
  INT_PTR iString;
};
static_assert(sizeof(TBBUTTON) == 32 && offsetof(TBBUTTON, dwData) == 16);

struct TBADDBITMAP {
  HINSTANCE hInst;
  UINT_PTR nID;
};
static_assert(sizeof(TBADDBITMAP) == 16);

struct TBBUTTONINFOW {
  UINT cbSize;
  DWORD dwMask;
  int idCommand;
  int iImage;
  BYTE fsState;
  BYTE fsStyle;
  WORD cx;
  DWORD_PTR lParam;
  LPWSTR pszText;
  int cchText;
};
static_assert(sizeof(TBBUTTONINFOW) == 48 && offsetof(TBBUTTONINFOW, cx) == 18 &&
              offsetof(TBBUTTONINFOW, lParam) == 24 && offsetof(TBBUTTONINFOW, cchText) == 40);

// Status bar.
inline constexpr DWORD SBARS_SIZEGRIP = 0x0100;
inline constexpr UINT SB_SETPARTS = WM_USER + 4;
inline constexpr UINT SB_GETPARTS = WM_USER + 6;
inline constexpr UINT SB_GETBORDERS = WM_USER + 7;
inline constexpr UINT SB_SETMINHEIGHT = WM_USER + 8;
inline constexpr UINT SB_SIMPLE = WM_USER + 9;
inline constexpr UINT SB_GETRECT = WM_USER + 10;
inline constexpr UINT SB_SETTEXTW = WM_USER + 11;
inline constexpr UINT SB_GETTEXTLENGTHW = WM_USER + 12;
inline constexpr UINT SB_GETTEXTW = WM_USER + 13;
inline constexpr UINT SBT_NOBORDERS = 0x0100;
inline constexpr UINT SBT_POPOUT = 0x0200;
inline constexpr std::size_t kStatusMaxParts = 256;

namespace platform {

// A button as shown.
struct ShownToolButton {
  int id = 0;
  int image = 0;  // a separator: its width
  bool separator = false;
  bool enabled = false;
  bool checked = false;
  bool hidden = false;
  std::u16string tip;
  RECT rect{};  // its slot in the toolbar's client area
};

std::vector<ShownToolButton> toolbar_buttons(HWND toolbar);
// The tip of a button (empty without TBSTYLE_TOOLTIPS or a string).
std::u16string toolbar_tip(HWND toolbar, int id);
// The bitmap the toolbar's images come from and each image's rectangle in
// it, for a backend that draws them.
bool toolbar_images(HWND toolbar, HINSTANCE* instance, UINT* bitmap, std::vector<RECT>* images);
// A click on the button `id`: false, with the reason, for a button that is
// missing, a separator, hidden or disabled (then nothing is sent).
bool user_click_toolbar_button(HWND toolbar, int id, std::string* why);
// The pointer came onto the button `id` (0: it left the buttons): when that
// changes the hot button, TBN_HOTITEMCHANGE goes to the toolbar's parent
// (HICF_ENTERING onto a button from none, HICF_LEAVING off the buttons).
// False, with the reason, for a button that is missing or a separator.
bool user_hover_toolbar_button(HWND toolbar, int id, std::string* why);

// A bar's gripper in its client area (empty for a bar that is not dockable).
RECT toolbar_gripper(HWND toolbar);
// The sides (CBRS_ALIGN_ bits) a toolbar may dock at; false for no toolbar.
bool enable_bar_docking(HWND bar, DWORD sides);
DWORD bar_dock_sides(HWND bar);
// The sides a frame takes docked bars at (program_window.cpp keeps them).
bool enable_frame_docking(HWND frame, DWORD sides);
DWORD frame_dock_sides(HWND frame);
// The side (one CBRS_ALIGN_ bit) a toolbar is at, from its CCS_ style; 0
// for no toolbar.
DWORD bar_dock_side(HWND bar);
// Docks the frame's toolbar at `side` (0: the first of top, left, bottom and
// right that both take); false, with the reason, when the bar or the frame
// does not take that side (nothing changes then).
bool dock_control_bar(HWND frame, HWND bar, DWORD side, std::string* why);
// Lays out the frame's bars (status bars at the bottom, docked bars at their
// sides, in the order they were made) and answers the client rectangle left
// for the view.
RECT reposition_bars(HWND frame);

// The width of a text in the headless font (6 pixels a character, 12 for a
// wide East Asian one), as the dialog base units have it.
int text_width(std::u16string_view text);
// Panes sized by sample texts: pane 0 stretches, each other pane is as wide
// as its sample plus the pane borders; the right edges follow the bar's width.
bool size_status_panes(HWND bar, const std::vector<std::u16string>& samples);
// The texts of all panes.
std::vector<std::u16string> status_texts(HWND bar);

}  // namespace platform
