/*
 * Runs the preview's main window from its making to its close. Create makes the frame, whose
 * WM_CREATE builds the bars, the zoom box and the view; from then on WindowProc hands messages to
 * Handle, which offers commands to the view before it tries the few of its own. The program's loop
 * uses TranslateAccelerator for keys and OnIdle for painting and button states. The settings file
 * carries the placement from OnClose of one run to PreCreateWindow of the next. PreviewWindowMaker
 * builds the frame for the application and words the message for a file that cannot be opened.
 */
#include "preview/pivlen/CMainFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>

#include "platform/files/profile.h"
#include "platform/gdi/gdi_api.h"
#include "platform/modules/resource_file.h"
#include "platform/text/wide_string.h"
#include "platform/ui/bars.h"
#include "platform/ui/dialog.h"
#include "platform/ui/display.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/program_window.h"
#include "preview/pivlen/COrvinaApp.h"
#include "preview/pivlen/PreviewDialogs.h"

using namespace pivlen_id;

namespace {

constexpr const char16_t* kFrameClass = u"OrvinaFrame";
constexpr const char* kSection = "WINDOWINFO";
// Must cover the image numbers CreateToolBar gives its buttons, 0 to 8.
constexpr int kToolbarImages = 9;
constexpr UINT kMenu = 128;
// The same number as the menu is no clash: menus and accelerator tables are separate resource
// types.
constexpr UINT kAccelerators = 128;
constexpr UINT kToolbarBitmap = 134;
// The first pane's text while no prompt is shown.
constexpr UINT kIdleText = 57345;

}  // namespace

CMainFrame::CMainFrame(COrvinaDoc& doc, HINSTANCE resources, std::string profilePath)
    : view_(doc, resources), resources_(resources), profile_path_(std::move(profilePath)) {}

// The order matters. The published handles are withdrawn first, then the frame pointer is cleared,
// so that the messages DestroyWindow sends go to DefWindowProcW and not into a half-destroyed
// object. For the same reason no quit message is posted from here. After a normal close the window
// is already gone and only the accelerator table is left to free.
CMainFrame::~CMainFrame() {
  COrvinaView::Publish(nullptr, nullptr);
  if (IsWindow(window_)) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (accelerators_ != nullptr) DestroyAcceleratorTable(accelerators_);
}

bool CMainFrame::Create() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &CMainFrame::WindowProc;
  wc.hInstance = resources_;
  wc.lpszClassName = kFrameClass;
  wc.lpszMenuName = MAKEINTRESOURCEW(kMenu);
  // A class name can be registered only once, so the registration of an earlier frame is dropped
  // first. The result is ignored, because the first frame finds nothing to drop.
  UnregisterClassW(kFrameClass, nullptr);
  if (RegisterClassW(&wc) == 0) return false;
  const std::u16string title = view_.LoadText(kTitle);
  CREATESTRUCTW cs{};
  cs.hInstance = resources_;
  cs.lpszName = title.c_str();
  cs.lpszClass = kFrameClass;
  cs.style =
      static_cast<LONG>(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN);
  if (!PreCreateWindow(cs)) return false;
  // WM_CREATE arrives inside this call, with `this` as its create parameter, so OnCreate has
  // already run when the call returns. A -1 from OnCreate destroys the new window and makes the
  // result null.
  window_ = CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style),
                            cs.x, cs.y, cs.cx, cs.cy, nullptr, nullptr, cs.hInstance, this);
  if (window_ == nullptr) return false;
  // A missing table does not fail the start: the handle stays null and TranslateAccelerator checks
  // for that.
  accelerators_ = LoadAcceleratorsW(resources_, MAKEINTRESOURCEW(kAccelerators));
  // The frame's own table: its keys come to the loop even from the zoom
  // box, whose field would take Home, End and the page keys itself.
  platform::set_window_accelerators(window_, accelerators_);
  return true;
}

bool CMainFrame::PreCreateWindow(CREATESTRUCTW& cs) {
  // The placement of the last run; the title bar shows the application's
  // title only (the name of the document is never added).
  const char* ini = profile_path_.c_str();
  // An absent key gives the default, so a first run opens at 80, 80 with 768 x 768. OnClose writes
  // these same four keys; a key renamed in one place must be renamed in the other.
  cs.x = static_cast<int>(GetPrivateProfileIntA(kSection, "XPOINT", 80, ini));
  cs.y = static_cast<int>(GetPrivateProfileIntA(kSection, "YPOINT", 80, ini));
  cs.cx = static_cast<int>(GetPrivateProfileIntA(kSection, "XSIZE_WINDOW", 768, ini));
  cs.cy = static_cast<int>(GetPrivateProfileIntA(kSection, "YSIZE_WINDOW", 768, ini));
  return true;
}

LRESULT CMainFrame::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The frame pointer lives in the window's user data and is null until WM_CREATE stores it.
  // Messages that come earlier, such as WM_NCCREATE, therefore take the default path below.
  auto* frame = reinterpret_cast<CMainFrame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_CREATE) {
    frame = static_cast<CMainFrame*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
    // Set here because OnCreate needs the handle while CreateWindowExW has not yet returned it to
    // Create.
    frame->window_ = window;
  }
  if (frame == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return frame->Handle(message, wparam, lparam);
}

LRESULT CMainFrame::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_SIZE:
      LayOut();
      return 0;
    case WM_INITMENUPOPUP:
      OnInitMenuPopup(reinterpret_cast<HMENU>(wparam));
      return 0;
    case WM_MENUSELECT: {
      // The item under the pointer: a command's prompt; a popup, a separator
      // or the menus closed: the idle text.
      const UINT flags = HIWORD(wparam);
      const bool command = flags != 0xFFFF && (flags & (MF_POPUP | MF_SEPARATOR)) == 0;
      SetMessageText(command ? LOWORD(wparam) : 0);
      return 0;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      // The code is tested before the cast below, as only a hot item change carries an NMTBHOTITEM
      // behind its header.
      if (header != nullptr && header->code == TBN_HOTITEMCHANGE &&
          header->hwndFrom == toolbar_.GetSafeHwnd()) {
        const auto* hot = reinterpret_cast<const NMTBHOTITEM*>(lparam);
        SetMessageText((hot->dwFlags & HICF_LEAVING) != 0 ? 0 : static_cast<UINT>(hot->idNew));
      }
      return 0;
    }
    // Tried in order: notifications of the zoom box, Enter, the view's commands, then the frame's
    // own. The box comes first because its notifications carry its control id in the low word and
    // would otherwise be taken for a command of that id.
    case WM_COMMAND: {
      const UINT id = LOWORD(wparam);
      const WORD code = HIWORD(wparam);
      // Menu and keyboard commands have a zero lparam, which would equal a null combo_; the null
      // test keeps them from being swallowed before the box exists.
      if (combo_ != nullptr && reinterpret_cast<HWND>(lparam) == combo_) {
        if (code == CBN_SELENDOK) view_.OnZoomComboSelEndOk();
        if (code == CBN_KILLFOCUS) view_.OnZoomComboKillFocus();
        return 0;
      }
      if (id == IDOK) {
        view_.OnOK();
        return 0;
      }
      if (view_.OnCommand(id)) return 0;
      if (id == kAppExit) {
        // Posted rather than sent, so that this handler has returned before OnClose destroys the
        // window.
        PostMessageW(window_, WM_CLOSE, 0, 0);
      } else if (id == kAppAbout) {
        if (COrvinaApp* app = COrvinaApp::Current()) app->OnAppAbout();
      } else if (HWND toolbar = toolbar_.GetSafeHwnd(); id == kViewToolbar && toolbar != nullptr) {
        ::ShowWindow(toolbar, IsWindowVisible(toolbar) ? SW_HIDE : SW_SHOW);
        // Hiding or showing the toolbar changes the room left for the view, so the frame is laid
        // out again.
        LayOut();
      }
      return 0;
    }
    case WM_CLOSE:
      OnClose();
      return 0;
    // Reached through OnClose and its DestroyWindow; the quit message is what ends the program's
    // loop.
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

// Builds the children in the order they depend on each other: the toolbar must exist before it is
// docked and before the zoom box goes into its slot, and the box and status bar are published
// before the view is made. Any -1 gives up the whole window.
int CMainFrame::OnCreate() {
  if (!CreateToolBar()) return -1;
  status_ = CreateWindowExW(
      0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | CCS_BOTTOM, 0, 0, 0, 0, window_,
      reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kStatusBar)), resources_, nullptr);
  if (status_ == nullptr) return -1;
  // The panes are sized from texts: the idle text for the first, and sample texts for the image
  // size and the page number.
  platform::size_status_panes(status_, {view_.LoadText(kIdleText), view_.LoadText(kPaneImageSample),
                                        view_.LoadText(kPanePageSample)});
  // The toolbar may dock at any side of the frame, which takes bars at any
  // side; it starts at the top.
  if (!toolbar_.EnableDocking(CBRS_ALIGN_ANY)) return -1;
  EnableDocking(CBRS_ALIGN_ANY);
  if (!DockControlBar(&toolbar_)) return -1;
  if (!AddToolBarControl(2, static_cast<int>(kZoomCombo), 110, 200, &combo_, CBS_DROPDOWN))
    return -1;
  FillZoomCombo();
  COrvinaView::Publish(combo_, status_);
  RECT client{};
  GetClientRect(window_, &client);
  // The full client area is only a first size; LayOut then shrinks the view to what the bars
  // leave.
  if (!view_.Create(window_, client)) return -1;
  LayOut();
  SetFocus(view_.GetSafeHwnd());
  return 0;
}

bool CMainFrame::CreateToolBar() {
  if (!toolbar_.Create(window_, resources_,
                       WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_TOP,
                       kViewToolbar))
    return false;
  const HWND toolbar = toolbar_.GetSafeHwnd();
  // The control must know the structure's size before buttons are added and the image size before
  // the bitmap is, so these messages come first.
  SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(24, 24));
  SendMessageW(toolbar, TB_SETBUTTONSIZE, 0, MAKELPARAM(31, 30));
  TBADDBITMAP bitmap{resources_, kToolbarBitmap};
  // The result is the index of the first new image, so 0 is a success here and only a negative
  // value is a failure.
  if (SendMessageW(toolbar, TB_ADDBITMAP, kToolbarImages, reinterpret_cast<LPARAM>(&bitmap)) < 0)
    return false;
  const auto button = [](int image, UINT id) {
    return TBBUTTON{image, static_cast<int>(id), TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0};
  };
  // For a separator the first field is not an image but its width, 5 pixels.
  const TBBUTTON separator{5, 0, 0, TBSTYLE_SEP, {}, 0, 0};
  // The entry at index 2, kZoomCombo, only holds the place of the zoom box: OnCreate passes that
  // index to AddToolBarControl, which turns the button into a separator. An entry added before it
  // shifts the index.
  const TBBUTTON buttons[] = {button(0, kStartPrinting),
                              separator,
                              button(1, kZoomCombo),
                              button(2, kZoomOut),
                              button(3, kFitWholePage),
                              button(4, kZoomIn),
                              separator,
                              button(5, kFirstPage),
                              button(6, kPrevPage),
                              button(7, kNextPage),
                              button(8, kLastPage)};
  return SendMessageW(toolbar, TB_ADDBUTTONSW, std::size(buttons),
                      reinterpret_cast<LPARAM>(buttons)) != 0;
}

// Makes a combo box as a child of the toolbar and lays it over a slot. The box starts outside the
// visible area at -width, -height, and moves into place once the slot has been widened. For a
// drop-down box the height includes the opened list, hence 200 for a single line of text.
bool CMainFrame::AddToolBarControl(int slot, int id, int width, int height, HWND* control,
                                   DWORD style) {
  if (control == nullptr) return false;
  const HWND toolbar = toolbar_.GetSafeHwnd();
  *control = CreateWindowExW(
      0, WC_COMBOBOXW, nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, -width, -height, width,
      height, toolbar, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), resources_, nullptr);
  if (*control == nullptr) return false;
  SendMessageW(*control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
               FALSE);
  // TBIF_BYINDEX makes the message read `slot` as a position, not as a command id. The slot
  // becomes a separator as wide as the box, 110 for the zoom box, which pushes the later buttons
  // clear of it.
  TBBUTTONINFOW info{sizeof(TBBUTTONINFOW),
                     TBIF_STYLE | TBIF_SIZE | TBIF_COMMAND | TBIF_BYINDEX,
                     id,
                     0,
                     0,
                     TBSTYLE_SEP,
                     static_cast<WORD>(width),
                     0,
                     nullptr,
                     0};
  SendMessageW(toolbar, TB_SETBUTTONINFOW, static_cast<WPARAM>(slot),
               reinterpret_cast<LPARAM>(&info));
  RECT r{};
  SendMessageW(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(slot), reinterpret_cast<LPARAM>(&r));
  SetWindowPos(*control, nullptr, r.left, r.top + 5, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowLongPtrW(*control, GWL_EXSTYLE,
                    GetWindowLongPtrW(*control, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
  return true;
}

void CMainFrame::FillZoomCombo() {
  for (const std::u16string& line :
       {std::u16string(u"25%"), std::u16string(u"50%"), std::u16string(u"75%"),
        std::u16string(u"100%"), view_.LoadText(kFitText)})
    SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  // Index 4 is the fifth line, the fit text, as the box is not sorted and keeps the order of
  // adding. Another line put before it needs a new index here.
  SendMessageW(combo_, CB_SETCURSEL, 4, 0);
}

bool CMainFrame::EnableDocking(DWORD sides) {
  return platform::enable_frame_docking(window_, sides);
}

bool CMainFrame::DockControlBar(CToolBarCmb* bar, DWORD side) {
  return bar != nullptr && platform::dock_control_bar(window_, bar->GetSafeHwnd(), side, nullptr);
}

// Places the bars first, since they decide what is left. A rest of 0, 36, 768, 700 puts the view
// at 0, 36 with 768 x 664. Without a view only the bars are placed.
void CMainFrame::LayOut() {
  if (window_ == nullptr) return;
  const RECT rest = platform::reposition_bars(window_);
  if (view_.GetSafeHwnd() != nullptr)
    MoveWindow(view_.GetSafeHwnd(), rest.left, rest.top, rest.right - rest.left,
               rest.bottom - rest.top, TRUE);
}

// Brings the items up to date just before the popup is shown, so nothing has to touch the menu
// when the view's state changes.
void CMainFrame::OnInitMenuPopup(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    const UINT id = GetMenuItemID(menu, i);
    // A separator has the id 0 and an item that opens a submenu has -1; neither is a command.
    if (id == 0 || id == static_cast<UINT>(-1)) continue;
    if (id == kViewToolbar) {
      CheckMenuItem(
          menu, id,
          MF_BYCOMMAND | (IsWindowVisible(toolbar_.GetSafeHwnd()) ? MF_CHECKED : MF_UNCHECKED));
      continue;
    }
    const ViewCommandState s = view_.GetCommandState(id);
    // Commands the view does not know keep the state they have.
    if (!s.known) continue;
    EnableMenuItem(menu, id, MF_BYCOMMAND | (s.enabled ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(menu, id, MF_BYCOMMAND | (s.checked ? MF_CHECKED : MF_UNCHECKED));
  }
}

void CMainFrame::SetMessageText(UINT id) {
  if (status_ == nullptr) return;
  std::u16string text = id != 0 ? view_.LoadText(id) : std::u16string();
  // "Next page\nNext" has its break at 9 and is cut to "Next page". Without a break, find gives
  // npos and substr keeps the whole text.
  text = text.substr(0, text.find(u'\n'));
  if (text.empty()) text = view_.LoadText(kIdleText);
  SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void CMainFrame::OnIdle() {
  // Nothing waits: an invalid view is painted now, as the system does
  // before the loop waits for input.
  ::UpdateWindow(view_.GetSafeHwnd());
  NotePlaces();
  TakeTestCommands();
  if (!IsWindow(toolbar_.GetSafeHwnd())) return;
  // The zoom box is left out because its slot is a separator by now and not a button.
  for (UINT id : {kStartPrinting, kZoomOut, kFitWholePage, kZoomIn, kFirstPage, kPrevPage,
                  kNextPage, kLastPage}) {
    const ViewCommandState s = view_.GetCommandState(id);
    SendMessageW(toolbar_.GetSafeHwnd(), TB_ENABLEBUTTON, id, s.enabled ? TRUE : FALSE);
  }
}

// For display tests, which do not own the window: with a display and
// KRT_UI_PLACES naming a file, the screen rectangles of the view, of the
// zoom box and the toolbar, and of the toolbar's Start printing and page
// buttons (by their command ids), and the view's area inside its scroll bars (as "inner"), are
// appended as "id left top right bottom" lines whenever they change (the
// last line of an id is its place).
void CMainFrame::NotePlaces() {
  const char* file = std::getenv("KRT_UI_PLACES");
  if (file == nullptr || *file == 0 || platform::display_backend() == nullptr) return;
  std::string lines;
  const auto note_as = [&lines](const std::string& name, const RECT& r) {
    lines += name + " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
             std::to_string(r.right) + " " + std::to_string(r.bottom) + "\n";
  };
  const auto note = [&note_as](int id, const RECT& r) { note_as(std::to_string(id), r); };
  HWND toolbar = toolbar_.GetSafeHwnd();
  if (RECT inner{}; GetWindowRect(view_.GetSafeHwnd(), &inner)) {
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(view_.GetSafeHwnd(), GWL_STYLE));
    // The window rectangle includes the scroll bars, so each bar the style shows is taken off:
    // with a bar 17 wide, a right edge of 848 becomes 831.
    if ((style & WS_VSCROLL) != 0) inner.right -= GetSystemMetrics(SM_CXVSCROLL);
    if ((style & WS_HSCROLL) != 0) inner.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    note_as("inner", inner);
  }
  for (HWND control : {view_.GetSafeHwnd(), combo_, toolbar}) {
    RECT r{};
    if (control != nullptr && GetWindowRect(control, &r)) note(GetDlgCtrlID(control), r);
  }
  for (UINT id : {kStartPrinting, kFirstPage, kPrevPage, kNextPage, kLastPage}) {
    const LRESULT index = toolbar != nullptr ? SendMessageW(toolbar, TB_COMMANDTOINDEX, id, 0) : -1;
    RECT r{};
    // The index is tested first, so a negative one is never sent as a position; a button without a
    // place gets no line.
    if (index < 0 || !SendMessageW(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(index),
                                   reinterpret_cast<LPARAM>(&r)))
      continue;
    // The rectangle is mapped as two points, left-top and right-bottom, from toolbar to screen
    // coordinates.
    MapWindowPoints(toolbar, nullptr, reinterpret_cast<POINT*>(&r), 2);
    note(static_cast<int>(id), r);
  }
  // The block is compared as a whole, so one moved control appends the lines of all of them again.
  if (lines == noted_places_) return;
  noted_places_ = lines;
  if (FILE* out = std::fopen(file, "a")) {
    std::fputs(lines.c_str(), out);
    std::fclose(out);
  }
}

// For display tests, which have no menu item, key or button for the
// commands that only WM_COMMAND reaches (the display rotations): with a
// display and KRT_UI_COMMANDS naming a file, each command id appended to it
// as a line is posted to the frame once. The loop reaches idle time after
// the next input, so a test follows its line with a harmless key.
void CMainFrame::TakeTestCommands() {
  const char* file = std::getenv("KRT_UI_COMMANDS");
  if (file == nullptr || *file == 0 || platform::display_backend() == nullptr) return;
  FILE* in = std::fopen(file, "r");
  if (in == nullptr) return;
  char line[32];
  std::size_t index = 0;
  while (std::fgets(line, sizeof line, in) != nullptr) {
    // The file is read from its start each time and the lines already taken are skipped. With 2
    // taken and 3 lines, indexes 0 and 1 are passed over and index 2 is handled, which makes the
    // count 3.
    if (index++ < commands_taken_) continue;
    // Counted before it is parsed, so a line without a usable number is used up too.
    ++commands_taken_;
    const long id = std::strtol(line, nullptr, 10);
    // A command id travels in the low word of wparam; a larger number would spill into the
    // notification code. Text that is no number gives 0 and is dropped.
    if (id > 0 && id <= 0xFFFF) PostMessageW(window_, WM_COMMAND, static_cast<WPARAM>(id), 0);
  }
  std::fclose(in);
}

bool CMainFrame::TranslateAccelerator(MSG* msg) {
  // Enter in the zoom box is the OK command: the view takes the focus back,
  // and the box's text is applied as its editing ends.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && combo_ != nullptr &&
      (msg->hwnd == combo_ || IsChild(combo_, msg->hwnd))) {
    // Sent, not posted: the text is applied before the loop goes on. Returning true then keeps the
    // key itself from the box.
    SendMessageW(window_, WM_COMMAND, IDOK, 0);
    return true;
  }
  // A key of the table comes back to Handle as a WM_COMMAND with a zero lparam, so it follows the
  // same path as a menu item.
  return accelerators_ != nullptr && IsWindow(window_) &&
         TranslateAcceleratorW(window_, accelerators_, msg) != 0;
}

void CMainFrame::WriteProfileInt(const char* section, const char* key, int value) const {
  WritePrivateProfileStringA(section, key, std::to_string(value).c_str(), profile_path_.c_str());
}

// Saves the placement while the window still exists, then destroys it.
void CMainFrame::OnClose() {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (GetWindowPlacement(window_, &placement)) {
    // The show code that COrvinaApp::InitInstance hands to ShowWindow in the next run: 3 shows the
    // window maximised, 5 shows it as it is.
    WriteProfileInt(kSection, "WINDOWFLAG", IsZoomed(window_) ? 3 : 5);
    // The normal rectangle is the restored one even while the window is maximised, so the next run
    // can still return to it. From 100, 60 to 900, 760 it is stored as 100, 60, 800 and 700.
    const RECT& r = placement.rcNormalPosition;
    WriteProfileInt(kSection, "XPOINT", r.left);
    WriteProfileInt(kSection, "YPOINT", r.top);
    WriteProfileInt(kSection, "XSIZE_WINDOW", r.right - r.left);
    WriteProfileInt(kSection, "YSIZE_WINDOW", r.bottom - r.top);
  }
  // Unlike the sizes above, these are of the window as it stands now, maximised or not.
  RECT outer{};
  GetWindowRect(window_, &outer);
  WriteProfileInt(kSection, "XSIZE_IMAGE", outer.right - outer.left);
  WriteProfileInt(kSection, "YSIZE_IMAGE", outer.bottom - outer.top);
  DestroyWindow(window_);
}

// Inside the class the plain name finds this method, so the system's function needs the "::". The
// show code may change the size, hence the new layout.
void CMainFrame::ShowWindow(int showCommand) {
  ::ShowWindow(window_, showCommand);
  LayOut();
}

void CMainFrame::UpdateWindow() {
  ::UpdateWindow(window_);
  ::UpdateWindow(view_.GetSafeHwnd());
}

// Only queues the close, so COrvinaApp::StartPrinting returns first and the window then goes
// through OnClose, which saves the placement.
void CMainFrame::PostClose() { PostMessageW(window_, WM_CLOSE, 0, 0); }

void CMainFrame::RunAboutBox() {
  CAboutDlg about(resources_, window_);
  about.DoModal();
}

// The caller owns the frame; the maker keeps a plain pointer, set only after Create succeeded, to
// find an owner for its message box. A frame that failed is destroyed on return.
std::unique_ptr<IPreviewFrame> PreviewWindowMaker::MakeMainWindow(COrvinaDoc& doc,
                                                                  const std::string& profilePath) {
  auto frame = std::make_unique<CMainFrame>(doc, resources_, profilePath);
  if (!frame->Create()) return nullptr;
  frame_ = frame.get();
  return frame;
}

void PreviewWindowMaker::ReportOpenFailure(const std::string& path, COrvinaDoc::OpenFailure why) {
  // The reason when no case below sets another; kNone and kUnreadable both keep it.
  UINT reason = kOpenUnreadable;
  switch (why) {
    case COrvinaDoc::OpenFailure::kMissing:
      reason = kOpenMissing;
      break;
    case COrvinaDoc::OpenFailure::kNoPermission:
      reason = kOpenNoPermission;
      break;
    case COrvinaDoc::OpenFailure::kEmpty:
      reason = kOpenEmpty;
      break;
    case COrvinaDoc::OpenFailure::kNotSupported:
      reason = kOpenNotSupported;
      break;
    case COrvinaDoc::OpenFailure::kDamaged:
      reason = kOpenDamaged;
      break;
    case COrvinaDoc::OpenFailure::kTiledPages:
      reason = kOpenTiledPages;
      break;
    case COrvinaDoc::OpenFailure::kNoWorkFile:
      reason = kOpenNoWorkFile;
      break;
    case COrvinaDoc::OpenFailure::kNone:
    case COrvinaDoc::OpenFailure::kUnreadable:
      break;
  }
  auto text = [this](UINT id) {
    WCHAR buffer[512];
    const int n = LoadStringW(resources_, id, buffer, 512);
    // LoadStringW gives the number of characters, 0 when there is no such string; the text is then
    // empty and the buffer is not read.
    return std::u16string(buffer, static_cast<std::size_t>(std::max(n, 0)));
  };
  // The pattern's first "%s" takes the name, the second the reason.
  std::u16string message = text(kOpenFailed);
  const std::u16string fills[] = {platform::utf8_to_utf16(path), text(reason)};
  std::size_t from = 0;
  for (const std::u16string& fill : fills) {
    const std::size_t at = message.find(u"%s", from);
    if (at == std::u16string::npos) break;
    message.replace(at, 2, fill);
    // The search goes on behind the inserted text, so a "%s" within the file's name stays as it
    // is. In "%s: %s" the name "a%s.tif" moves `from` to 7, and the next match is the pattern's
    // own at 9.
    from = at + fill.size();
  }
  // While the application starts, the file is opened before the frame is shown, and the box then
  // has no owner; a hidden window is not used as one.
  HWND owner =
      frame_ != nullptr && IsWindowVisible(frame_->GetSafeHwnd()) ? frame_->GetSafeHwnd() : nullptr;
  MessageBoxW(owner, message.c_str(), text(kTitle).c_str(), MB_OK | MB_ICONEXCLAMATION);
}
