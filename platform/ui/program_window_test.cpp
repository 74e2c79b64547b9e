// A test program with a menu, accelerators, a toolbar holding a combo box, a
// status bar and a scrolling view, driven through its message loop by the
// scripted user; and the placement, scrolling, cursor and drop calls.
#include "platform/ui/program_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/wide_string.h"
#include "platform/ui/accelerator.h"
#include "platform/ui/bars.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/testing/dialog_module.h"
#include "platform/ui/testing/toolbar_slot.h"
#include "platform/ui/user_agent.h"
#include "platform/ui/window_agent.h"

namespace {

using platform::testing::Resource;

// Runs a small viewer program inside the test process and checks what a scripted user makes it do.
// The frame and view procedures append what they receive to the log of the Program behind
// g_program, and RunLoop pumps messages until the quit; the tests then compare that log, and the
// window states recorded after each step, with fixed expectations. The procedures use g_program
// without a check, so the fixture sets it before a window is created and clears it only after the
// window is gone. The tests after the fixture's own need no program: they call the status bar,
// scrolling, drop, placement and cursor functions directly, from tables of cases.
constexpr int kToolbarId = 59392;
constexpr int kStatusId = 59393;
constexpr int kViewId = 59648;
// The scripts below spell these ids out as plain numbers, so a changed value has to be changed
// there too.
constexpr int kComboId = 32826;
// One id serves the menu item, the accelerator and the toolbar button of a command, so all three
// reach the same branch of FrameProc.
constexpr UINT kFirst = 32783, kPrev = 32782, kNext = 32781, kLast = 32784, kPrint = 57607;
constexpr UINT kZoomOut = 32823, kFit = 32824, kZoomIn = 32825;

// Builds the class menu as resource 128, the number that the frame classes name as their menu. The
// key names after the tabs are label text only; the keys themselves come from AcceleratorResource.
Resource MenuResource() {
  using Item = platform::MenuTemplateItem;
  platform::MenuTemplate m;
  Item display{MF_POPUP, 0, u"Display(&V)", {}};
  // FrameProc greys and enables the four page items each time a popup opens. Item 32796 is not
  // among them, so it keeps the grey state given here.
  display.items = {{0, kFirst, u"First page(&H)\tHome", {}},
                   {0, kPrev, u"Previous page(&B)\tPageUp", {}},
                   {0, kNext, u"Next page(&F)\tPageDown", {}},
                   {0, kLast, u"Last page(&E)\tEnd", {}},
                   {MF_SEPARATOR, 0, u"", {}},
                   {MF_GRAYED, 32796, u"Specified page(&J)...\tCtrl+J", {}}};
  Item print{MF_POPUP, 0, u"Print(&P)", {}};
  print.items = {{0, kPrint, u"Start printing\tCtrl+P", {}}};
  m.items = {display, print};
  Resource r{kResTypeMenu, 128, {}};
  EXPECT_TRUE(platform::write_menu_template(m, &r.bytes));
  return r;
}

// Every letter here needs Ctrl. A plain P therefore matches no entry and goes on to the view as a
// key and a character.
Resource AcceleratorResource() {
  const std::vector<ACCEL> table = {{FVIRTKEY | FCONTROL, 'P', static_cast<WORD>(kPrint)},
                                    {FVIRTKEY | FCONTROL, 'J', 32796},
                                    {FVIRTKEY, VK_HOME, static_cast<WORD>(kFirst)},
                                    {FVIRTKEY, VK_PRIOR, static_cast<WORD>(kPrev)},
                                    {FVIRTKEY, VK_NEXT, static_cast<WORD>(kNext)},
                                    {FVIRTKEY, VK_END, static_cast<WORD>(kLast)}};
  Resource r{kResTypeAccelerator, 128, {}};
  EXPECT_TRUE(platform::write_accelerator_template(table, &r.bytes));
  return r;
}

// A bitmap of nine 24 x 24 images side by side (its header is what the
// toolbar reads).
Resource ToolbarBitmap() {
  // The size is a 40-byte header, 256 palette entries of 4 bytes and 216 x 24 pixels of one byte:
  // 40 + 1024 + 5184 = 6248 bytes, all zero until the header is filled in. A row of 216 bytes is a
  // multiple of 4, so it needs no padding.
  Resource r{kResTypeBitmap, 134, std::vector<std::uint8_t>(40 + 256 * 4 + 216 * 24)};
  // Writes the value low byte first, as the bitmap header stores it.
  const auto put32 = [&r](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) r.bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // Header size, width (9 images x 24) and height.
  put32(0, 40);
  put32(4, 216);
  put32(8, 24);
  // One plane and 8 bits a pixel. Both fields are 16 bits wide, and their high bytes are already
  // zero.
  r.bytes[12] = 1;
  r.bytes[14] = 8;
  return r;
}

// ------------------------------------------------------------ the program

struct Program {
  // What the procedures saw, in order; the tests compare it entry by entry, so one more line
  // logged anywhere breaks them.
  std::vector<std::string> log;
  // Stays within 1 and pages: the command handler checks the bounds before it steps.
  int page = 1;
  int pages = 3;
  int exit_code = 0;
  // Null until WM_CREATE has filled them in, which FrameProc checks before it passes a size on to
  // the bars.
  HWND frame = nullptr, toolbar = nullptr, status = nullptr, combo = nullptr, view = nullptr;
  HINSTANCE instance = nullptr;
  WINDOWPLACEMENT closed_at{};
};
// Window procedures take no fixture argument, so they find the running test's state here.
Program* g_program = nullptr;

void UpdateStatus() {
  Program& p = *g_program;
  const std::u16string page =
      platform::utf8_to_utf16(std::to_string(p.page) + "/ " + std::to_string(p.pages));
  // SendMessageW returns only after the pane has handled the text, so a local string is enough.
  // Page 2 of 3 reads "2/ 3", with the space.
  SendMessageW(p.status, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(page.c_str()));
}

// What the program's idle time does: the toolbar follows the page.
void Idle() {
  Program& p = *g_program;
  // On page 1 of 3 this turns First and Previous off and leaves Next and Last on; on page 3 it is
  // the other way round.
  SendMessageW(p.toolbar, TB_ENABLEBUTTON, kFirst, p.page > 1);
  SendMessageW(p.toolbar, TB_ENABLEBUTTON, kPrev, p.page > 1);
  SendMessageW(p.toolbar, TB_ENABLEBUTTON, kNext, p.page < p.pages);
  SendMessageW(p.toolbar, TB_ENABLEBUTTON, kLast, p.page < p.pages);
  // The button is created enabled and goes grey at the first idle time, before the first scripted
  // step. The case that clicks button 32823 relies on that.
  SendMessageW(p.toolbar, TB_ENABLEBUTTON, kZoomOut, FALSE);
}

// Scrolls, takes dropped files and logs plain keys. Keys arrive here because MakeBars gives the
// view the focus.
LRESULT ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Program& p = *g_program;
  switch (message) {
    case WM_VSCROLL: {
      const WORD code = LOWORD(wparam);
      // Left out of the log, so a scripted scroll shows only its real moves.
      if (code == SB_ENDSCROLL) return 0;
      SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
      // SIF_ALL also fetches the track position, which the two thumb codes below use.
      GetScrollInfo(window, SB_VERT, &si);
      int pos = si.nPos;
      if (code == SB_LINEDOWN) pos += 10;
      if (code == SB_LINEUP) pos -= 10;
      if (code == SB_PAGEDOWN) pos += static_cast<int>(si.nPage);
      if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) pos = si.nTrackPos;
      si.fMask = SIF_POS;
      si.nPos = pos;
      // Answers the position after clamping, and this is the one logged. With the range 0 to 999
      // and a page of 200, a thumb dragged to 5000 ends at 999 - 199 = 800.
      const int now = SetScrollInfo(window, SB_VERT, &si, TRUE);
      ScrollWindowEx(window, 0, si.nPos - now, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
      p.log.push_back("VSCROLL " + std::to_string(code) + " " + std::to_string(now));
      return 0;
    }
    case WM_DROPFILES: {
      auto drop = reinterpret_cast<HDROP>(wparam);
      const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      std::string line = "DROP " + std::to_string(count);
      for (UINT i = 0; i < count; ++i) {
        // The length query leaves out the terminator, so the buffer gets one character more:
        // "/tmp/a.tif" needs 10 + 1.
        std::u16string name(DragQueryFileW(drop, i, nullptr, 0) + 1, u'\0');
        // The answer counts the copied characters without the terminator, so the resize cuts it
        // off again.
        name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        line += " " + platform::utf16_to_utf8(name);
      }
      // The receiver of the message owns the drop and frees it; the scripted test checks that no
      // drop stays open.
      DragFinish(drop);
      p.log.push_back(line);
      return 0;
    }
    case WM_KEYDOWN:
      p.log.push_back("KEY " + std::to_string(wparam));
      return 0;
    case WM_CHAR:
      p.log.push_back("CHAR " + std::to_string(wparam));
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

// Creates the children in the order they depend on each other: the toolbar, then the combo box
// inside it, then the status bar and the view. It runs within WM_CREATE, before CreateWindowExW
// has returned to its caller.
void MakeBars(HWND frame) {
  Program& p = *g_program;
  // Created with no size of its own: a bar with CCS_TOP takes the width of its parent.
  p.toolbar =
      CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                      WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_TOP, 0, 0, 0, 0,
                      frame, reinterpret_cast<HMENU>(kToolbarId), p.instance, nullptr);
  // The toolbar has to know the size of the button record before buttons are added.
  SendMessageW(p.toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(p.toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(24, 24));
  SendMessageW(p.toolbar, TB_SETBUTTONSIZE, 0, MAKELPARAM(31, 30));
  TBADDBITMAP bitmap{p.instance, 134};
  // The answer is the index of the first new image. It is 0 for the first bitmap, so the image
  // numbers in the button table need no offset.
  EXPECT_EQ(SendMessageW(p.toolbar, TB_ADDBITMAP, 9, reinterpret_cast<LPARAM>(&bitmap)), 0);
  // The first field is an image index, but for a separator it is the width in pixels. The
  // positions in this table are the slot numbers used below: the combo box is slot 2 and Zoom out
  // is slot 3.
  const TBBUTTON buttons[] = {
      {0, static_cast<int>(kPrint), TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
      {5, 0, 0, TBSTYLE_SEP, {}, 0, 0},
      {1, kComboId, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
      {2, static_cast<int>(kZoomOut), TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
      {3, static_cast<int>(kFit), TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
      {4, static_cast<int>(kZoomIn), TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
      {5, 0, 0, TBSTYLE_SEP, {}, 0, 0},
      {5, static_cast<int>(kFirst), TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
      {6, static_cast<int>(kPrev), TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
      {7, static_cast<int>(kNext), TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
      {8, static_cast<int>(kLast), TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0}};
  // With buttons 31 wide, separators of 5 and the combo box slot widened to 110, the row ends at
  // 31 + 5 + 110 + 3 x 31 + 5 + 4 x 31 = 368.
  SendMessageW(p.toolbar, TB_ADDBUTTONSW, std::size(buttons), reinterpret_cast<LPARAM>(buttons));
  // The combo box takes slot 2, which becomes a separator as wide as it.
  p.combo = CreateWindowExW(0, WC_COMBOBOXW, nullptr,
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN, -110, -200, 110, 200,
                            p.toolbar, reinterpret_cast<HMENU>(kComboId), p.instance, nullptr);
  platform::testing::place_in_toolbar_slot(p.toolbar, p.combo, 2, kComboId, 110);
  for (const char16_t* line : {u"25%", u"50%", u"75%", u"100%", u"Fit to whole page"})
    SendMessageW(p.combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  SendMessageW(p.combo, CB_SETCURSEL, 4, 0);
  p.status = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, frame,
                             reinterpret_cast<HMENU>(kStatusId), p.instance, nullptr);
  // The second and third panes are sized to fit these sample texts; the first one takes the space
  // left over.
  platform::size_status_panes(p.status, {u"", u"Image size: 000mm * 00000mm", u"111/111"});
  p.view = CreateWindowExW(0, u"KrtTestView", nullptr, WS_CHILD | WS_VISIBLE, 0, 40, 300, 200,
                           frame, reinterpret_cast<HMENU>(kViewId), p.instance, nullptr);
  // Only the view accepts drops. A file dropped on the combo box finds no taker, as neither it nor
  // its parents have the style.
  DragAcceptFiles(p.view, TRUE);
  // The range 0 to 999 with a page of 200 lets the position reach 800 and keeps the vertical bar
  // shown.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 999, 200, 0, 0};
  SetScrollInfo(p.view, SB_VERT, &si, TRUE);
  // The view has to hold the focus for the scripted keys to reach ViewProc.
  SetFocus(p.view);
}

// Handles the commands and keeps the bars in step with the page. Each command updates the status
// bar at once, whereas the toolbar waits for Idle and the menu for the opening of its popup.
LRESULT FrameProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Program& p = *g_program;
  switch (message) {
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      p.log.push_back("CREATE " + platform::utf16_to_utf8(cs->lpszName) + " " +
                      std::to_string(cs->cx) + "x" + std::to_string(cs->cy));
      // CreateWindowExW has not returned yet, so the handle is stored here for the code that runs
      // during creation.
      p.frame = window;
      // The bars come first, because UpdateStatus writes to the status bar they include.
      MakeBars(window);
      UpdateStatus();
      return 0;
    }
    case WM_SIZE:
      p.log.push_back("SIZE " + std::to_string(wparam) + " " + std::to_string(LOWORD(lparam)) +
                      "x" + std::to_string(HIWORD(lparam)));
      // The bars place themselves again when the frame passes its size on. A size that arrives
      // before they exist is only logged.
      if (p.toolbar != nullptr) SendMessageW(p.toolbar, WM_SIZE, wparam, lparam);
      if (p.status != nullptr) SendMessageW(p.status, WM_SIZE, wparam, lparam);
      return 0;
    case WM_INITMENUPOPUP: {
      auto menu = reinterpret_cast<HMENU>(wparam);
      // The states are worked out when the menu opens, so on page 1 the First item is already grey
      // when a script tries to choose it.
      const UINT back = p.page > 1 ? MF_ENABLED : MF_GRAYED;
      const UINT forward = p.page < p.pages ? MF_ENABLED : MF_GRAYED;
      EnableMenuItem(menu, kFirst, back);
      EnableMenuItem(menu, kPrev, back);
      EnableMenuItem(menu, kNext, forward);
      EnableMenuItem(menu, kLast, forward);
      return 0;
    }
    case WM_COMMAND: {
      const UINT id = LOWORD(wparam);
      const WORD code = HIWORD(wparam);
      // The sender's handle tells the combo box from the other sources. Its notifications end here
      // and are not logged as commands.
      if (reinterpret_cast<HWND>(lparam) == p.combo) {
        // Just these two are logged, a finished choice (9) and the loss of the focus (4). The
        // other notifications would only fill the log.
        if (code == CBN_SELENDOK || code == CBN_KILLFOCUS) {
          WCHAR text[32];
          // The text and the selected line are read separately because they can differ: typed text
          // does not have to be one of the lines.
          GetWindowTextW(p.combo, text, 32);
          const int line = static_cast<int>(SendMessageW(p.combo, CB_GETCURSEL, 0, 0));
          p.log.push_back("COMBO " + std::to_string(code) + " " + platform::utf16_to_utf8(text) +
                          " #" + std::to_string(line));
        }
        return 0;
      }
      // Menu and accelerator commands carry no window handle. The log tells those two apart by the
      // code, 0 for a menu and 1 for an accelerator.
      const std::string from = reinterpret_cast<HWND>(lparam) == p.toolbar ? " toolbar" : "";
      p.log.push_back("COMMAND " + std::to_string(id) + " " + std::to_string(code) + from);
      if (id == kFirst) p.page = 1;
      // Previous on page 1 and Next on the last page change nothing, which keeps the page in its
      // range.
      if (id == kPrev && p.page > 1) --p.page;
      if (id == kNext && p.page < p.pages) ++p.page;
      if (id == kLast) p.page = p.pages;
      // Kept until WM_DESTROY, where it becomes the exit code that RunLoop returns.
      if (id == kPrint) p.exit_code = 1;
      UpdateStatus();
      return 0;
    }
    case WM_CLOSE:
      p.closed_at.length = sizeof(WINDOWPLACEMENT);
      // Taken before DestroyWindow, since a destroyed window has no placement left to read.
      GetWindowPlacement(window, &p.closed_at);
      p.log.push_back("CLOSE");
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // Ends the loop: GetMessageW then answers 0, with this code in wParam.
      PostQuitMessage(p.exit_code);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

// The program's loop: idle time when nothing waits, accelerators before
// translation and dispatch.
int RunLoop(HWND frame, HACCEL accelerators) {
  MSG msg;
  for (;;) {
    // The peek leaves the message in the queue for GetMessageW. The window check matters at the
    // end of a run, when the toolbar that Idle talks to is already gone.
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && IsWindow(frame)) Idle();
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    // 0 is the quit message and carries the exit code; -1 is an error and is returned as it is.
    if (got <= 0) return got == 0 ? static_cast<int>(msg.wParam) : -1;
    // Accelerators come before translation: a key they take must not reach the view or produce a
    // character. Once the frame is gone, the remaining messages are just dispatched.
    if (!IsWindow(frame) || !TranslateAcceleratorW(frame, accelerators, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

// Gives each test a fresh Program and an empty message loop, and offers Run to play a script
// against the frame.
class ProgramWindowTest : public ::testing::Test {
 protected:
  // The classes are registered once for the whole suite. Run adds a frame class of its own, tied
  // to the module of the test.
  static void SetUpTestSuite() {
    WNDCLASSW frame{};
    frame.lpfnWndProc = FrameProc;
    frame.lpszClassName = u"KrtTestFrame";
    // A small integer in place of a name: menu resource 128.
    frame.lpszMenuName = reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(128));
    RegisterClassW(&frame);
    WNDCLASSW view{};
    view.lpfnWndProc = ViewProc;
    view.lpszClassName = u"KrtTestView";
    RegisterClassW(&view);
  }
  // Also called by hand between the cases of one test, so it has to clear everything an earlier
  // run left behind.
  void SetUp() override {
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
    platform::reset_message_loop();
    program_ = Program{};
    g_program = &program_;
  }
  void TearDown() override {
    // The frame is destroyed while g_program is still set, because FrameProc uses it for
    // WM_DESTROY.
    if (IsWindow(program_.frame)) DestroyWindow(program_.frame);
    // Destroying the frame posts a quit, which has to be dropped here or it would end the next
    // test's loop at once.
    platform::reset_message_loop();
    g_program = nullptr;
  }
  // Opens the frame (its class menu comes from the module) and runs it.
  int Run(HINSTANCE instance, const char* script) {
    std::string error;
    // The script has to be in place before the loop starts, since the loop takes its steps
    // whenever both queues are empty.
    EXPECT_TRUE(platform::UserAgent::instance().load_script(script, &error)) << error;
    program_.instance = instance;
    // The class instance names the module of the class menu.
    WNDCLASSW frame{};
    frame.lpfnWndProc = FrameProc;
    frame.hInstance = instance;
    frame.lpszClassName = u"KrtTestFrameM";
    frame.lpszMenuName = reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(128));
    // The module changes from test to test, so the class of the previous run is removed first. On
    // the very first run there is none, and the result is ignored.
    UnregisterClassW(u"KrtTestFrameM", nullptr);
    EXPECT_NE(RegisterClassW(&frame), 0);
    HWND window = CreateWindowExW(0, u"KrtTestFrameM", u"Test frame", WS_OVERLAPPED | WS_VISIBLE,
                                  80, 80, 400, 300, nullptr, nullptr, instance, nullptr);
    EXPECT_NE(window, nullptr);
    HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(128));
    EXPECT_NE(accelerators, nullptr);
    // Returns once the script is done and the frame has closed. The accelerator table is in use
    // until then and is freed after it.
    const int code = RunLoop(window, accelerators);
    DestroyAcceleratorTable(accelerators);
    return code;
  }
  Program program_;
};

// Plays twelve steps through the menu, the keys, the toolbar, the combo box, the scroll bar and a
// drop, then checks the log and the window state after chosen steps.
TEST_F(ProgramWindowTest, ScriptedStepsReachTheirCommands) {
  platform::testing::DialogModule module(
      {MenuResource(), AcceleratorResource(), ToolbarBitmap(),
       platform::testing::string_resource(kNext, u"Goes to the next page.\nNext page"),
       platform::testing::string_resource(
           kPrint, u"Closes output preview and starts printing.\nStart printing")});
  ASSERT_NE(module.instance(), nullptr);
  const int code = Run(module.instance(), R"(
window "Test frame"
  command 32781            # Next page
  key HOME                 # First page by its key
  key HOME                 # disabled again: the key is taken, nothing sent
  key CTRL+P               # Start printing
  key P                    # no accelerator: a key and its character
  button 32781             # Next page on the toolbar
  type 32826 "150%"
  focus 59648              # the box loses the focus
  choose 32826 #1
  scroll 59648 VERT LINEDOWN
  scroll 59648 VERT THUMB 5000
  drop 59648 "/tmp/a.tif" "/tmp/b b.tif"
end
)");
  EXPECT_EQ(code, 1);  // Start printing was chosen
  // The second HOME has no entry, as First is disabled on page 1. Key P gives its key code 80 and
  // the character 112, a lower-case p. The thumb step gives two entries, track (5) and position
  // (4), both held at 800.
  const std::vector<std::string> expected = {
      "CREATE Test frame 400x300",
      "SIZE 0 400x300",
      "COMMAND 32781 0",
      "COMMAND 32783 1",
      "COMMAND 57607 1",
      "KEY 80",
      "CHAR 112",
      "COMMAND 32781 0 toolbar",
      "COMBO 4 150% #4",  // typing keeps the chosen line
      "COMBO 9 50% #1",
      "VSCROLL 1 10",
      "VSCROLL 5 800",
      "VSCROLL 4 800",
      "DROP 2 /tmp/a.tif /tmp/b b.tif",
      "CLOSE",
  };
  EXPECT_EQ(program_.log, expected);
  EXPECT_EQ(platform::open_drop_count(), 0u);
  EXPECT_EQ(platform::UserAgent::instance().script_failure(), "");

  const std::vector<platform::ShownWindow> shown =
      platform::WindowAgent::instance().shown_windows();
  ASSERT_EQ(shown.size(), 1u);
  const platform::ShownWindow& w = shown[0];
  EXPECT_TRUE(w.scripted);
  EXPECT_TRUE(w.closed);
  EXPECT_EQ(w.caption, u"Test frame");
  EXPECT_EQ(w.errors, std::vector<std::string>{});
  // One state is kept for each of the twelve steps.
  ASSERT_EQ(w.after_step.size(), 12u);
  struct Case {
    std::size_t step;
    std::u16string page_pane;
    bool first_enabled, next_enabled, next_button;
  };
  // Step 1 goes from page 1 to 2 by the menu, step 2 back to 1 by HOME, and step 6 to 2 again by
  // the toolbar. First is enabled only away from page 1.
  const Case cases[] = {
      {1, u"2/ 3", true, true, true},
      {2, u"1/ 3", false, true, true},
      {6, u"2/ 3", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    // Steps are counted from 1 and the states from 0.
    const platform::WindowState& s = w.after_step[c.step - 1];
    ASSERT_EQ(s.panes.size(), 3u);
    EXPECT_EQ(s.panes[2], c.page_pane);
    ASSERT_NE(s.item(kFirst), nullptr);
    EXPECT_EQ(s.item(kFirst)->enabled, c.first_enabled);
    EXPECT_EQ(s.item(kNext)->enabled, c.next_enabled);
    ASSERT_NE(s.button(static_cast<int>(kNext)), nullptr);
    EXPECT_EQ(s.button(static_cast<int>(kNext))->enabled, c.next_button);
    EXPECT_EQ(s.item(32796)->enabled, false);  // grayed in the template
    EXPECT_EQ(s.item(kFirst)->text, u"First page(&H)\tHome");
  }
  const platform::WindowState& last = w.after_step.back();
  EXPECT_EQ(last.text(kComboId), u"50%");
  // The tip is the part of the string resource after its line break; the part before it is the
  // longer description.
  EXPECT_EQ(last.button(static_cast<int>(kNext))->tip, u"Next page");
  EXPECT_EQ(last.button(static_cast<int>(kPrint))->tip, u"Start printing");
  EXPECT_EQ(last.button(static_cast<int>(kFit))->tip, u"");  // no string
  EXPECT_FALSE(last.button(static_cast<int>(kZoomOut))->enabled);
}

// A step that cannot be done sends nothing and ends the scripted run by its
// line: the step after it (Next page) does not run and the window closes.
TEST_F(ProgramWindowTest, AStepThatCannotBeDoneSendsNothingAndEndsTheRun) {
  platform::testing::DialogModule module({MenuResource(), AcceleratorResource(), ToolbarBitmap()});
  ASSERT_NE(module.instance(), nullptr);
  struct Case {
    const char* step;
    const char* error;
  };
  // Each case fails for a reason of its own: a disabled item or button, an id or a line that does
  // not exist, a bar that is not shown, or a window that takes no drops.
  const Case cases[] = {
      {"command 32783", "menu item 32783 is disabled"},  // First page on page 1
      {"button 32823", "toolbar button 32823 is disabled"},
      {"button 32822", "no toolbar button 32822"},
      {"type 4711 \"1\"", "no control 4711"},
      {"choose 32826 \"80%\"", "no line \"80%\" in control 32826"},
      {"scroll 0 HORZ LINEDOWN", "the window shows no horizontal scroll bar"},
      {"drop 32826 \"/tmp/c.tif\"", "no window there takes dropped files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    // The framework sets the fixture up once for the whole test, so each case resets it by hand
    // and tears it down at the end of the loop body. The module is shared by all of them.
    SetUp();
    const std::string script =
        std::string("window \"Test frame\"\n  ") + c.step + "\n  command 32781\nend\n";
    EXPECT_EQ(Run(module.instance(), script.c_str()), 0);
    // No command is logged, neither for the failed step nor for the Next page after it.
    const std::vector<std::string> expected = {"CREATE Test frame 400x300", "SIZE 0 400x300",
                                               "CLOSE"};
    EXPECT_EQ(program_.log, expected);
    EXPECT_EQ(platform::UserAgent::instance().failure(),
              "script line 2: " + std::string(c.error) + " (window \"Test frame\")");
    EXPECT_EQ(platform::UserAgent::instance().script_failure(),
              platform::UserAgent::instance().failure());
    const std::vector<platform::ShownWindow> shown =
        platform::WindowAgent::instance().shown_windows();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].errors, std::vector<std::string>{"step 1: " + std::string(c.error)});
    EXPECT_TRUE(shown[0].closed);
    TearDown();
  }
}

// A toolbar click is handled within the user's turn and leaves nothing in
// the queues; the program still goes idle after it, so the page buttons
// follow every page the clicks reach.
TEST_F(ProgramWindowTest, ToolbarButtonsFollowEachClickedPage) {
  platform::testing::DialogModule module({MenuResource(), AcceleratorResource(), ToolbarBitmap()});
  ASSERT_NE(module.instance(), nullptr);
  const int code = Run(module.instance(), R"(
window "Test frame"
  button 32781             # Next: page 2
  button 32782             # Previous: page 1
  button 32784             # Last: page 3
  button 32783             # First: page 1
end
)");
  EXPECT_EQ(code, 0);
  const std::vector<std::string> expected = {
      "CREATE Test frame 400x300",
      "SIZE 0 400x300",
      "COMMAND 32781 0 toolbar",
      "COMMAND 32782 0 toolbar",
      "COMMAND 32784 0 toolbar",
      "COMMAND 32783 0 toolbar",
      "CLOSE",
  };
  EXPECT_EQ(program_.log, expected);
  const std::vector<platform::ShownWindow> shown =
      platform::WindowAgent::instance().shown_windows();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].errors, std::vector<std::string>{});
  ASSERT_EQ(shown[0].after_step.size(), 4u);
  struct Case {
    std::size_t step;
    bool back, forward;  // First and Previous, Next and Last enabled
  };
  // The clicks reach pages 2, 1, 3 and 1. Both directions are open on page 2, only forward on page
  // 1 and only back on page 3.
  for (const Case& c :
       {Case{1, true, true}, Case{2, false, true}, Case{3, true, false}, Case{4, false, true}}) {
    SCOPED_TRACE(c.step);
    const platform::WindowState& s = shown[0].after_step[c.step - 1];
    for (UINT id : {kFirst, kPrev}) EXPECT_EQ(s.button(static_cast<int>(id))->enabled, c.back);
    for (UINT id : {kNext, kLast}) EXPECT_EQ(s.button(static_cast<int>(id))->enabled, c.forward);
  }
}

TEST_F(ProgramWindowTest, WithoutAScriptTheWindowIsClosedAndTheLoopEnds) {
  platform::testing::DialogModule module({MenuResource(), AcceleratorResource(), ToolbarBitmap()});
  // With an empty script the window is closed at once. Nothing was printed, so the exit code stays
  // 0.
  EXPECT_EQ(Run(module.instance(), ""), 0);
  EXPECT_EQ(program_.log.back(), "CLOSE");
  EXPECT_FALSE(IsWindow(program_.frame));
  const std::vector<platform::ShownWindow> shown =
      platform::WindowAgent::instance().shown_windows();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0].scripted);
}

// The toolbar lays its slots out from the button size and separator widths,
// and the combo box sits in the separator's slot.
TEST_F(ProgramWindowTest, ToolbarSlotsAndImages) {
  platform::testing::DialogModule module({MenuResource(), AcceleratorResource(), ToolbarBitmap()});
  // MakeBars reads the instance while the frame is being created, so it has to be set before that.
  program_.instance = module.instance();
  // No loop runs here; the layout is complete once the frame has been created.
  HWND frame = CreateWindowExW(0, u"KrtTestFrame", u"Slots", WS_VISIBLE, 0, 0, 500, 300, nullptr,
                               nullptr, module.instance(), nullptr);
  ASSERT_NE(frame, nullptr);
  const std::vector<platform::ShownToolButton> b = platform::toolbar_buttons(program_.toolbar);
  ASSERT_EQ(b.size(), 11u);
  struct Case {
    std::size_t index;
    LONG left, right;
    bool separator;
  };
  // Slot 6 starts after the combo box and three buttons, at 146 + 3 x 31 = 239. Slot 10 starts
  // after its separator and three more buttons, at 244 + 3 x 31 = 337.
  const Case cases[] = {{0, 0, 31, false},    {1, 31, 36, true},   {2, 36, 146, true},
                        {3, 146, 177, false}, {6, 239, 244, true}, {10, 337, 368, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(b[c.index].rect.left, c.left);
    EXPECT_EQ(b[c.index].rect.right, c.right);
    EXPECT_EQ(b[c.index].separator, c.separator);
  }
  RECT combo;
  GetWindowRect(program_.combo, &combo);
  // The combo box starts where its slot does, after the 31 of the first button and the 5 of the
  // separator.
  EXPECT_EQ(combo.left, 36);
  EXPECT_EQ(combo.top, 2 + 5);
  RECT bar;
  GetWindowRect(program_.toolbar, &bar);
  EXPECT_EQ(bar.right - bar.left, 500);  // parent-wide at the top
  EXPECT_EQ(bar.top, 0);
  RECT status;
  GetWindowRect(program_.status, &status);
  EXPECT_EQ(status.bottom, 300);  // at the bottom
  HINSTANCE instance = nullptr;
  UINT bitmap = 0;
  std::vector<RECT> images;
  ASSERT_TRUE(platform::toolbar_images(program_.toolbar, &instance, &bitmap, &images));
  EXPECT_EQ(bitmap, 134u);
  ASSERT_EQ(images.size(), 9u);
  // The ninth image starts at 8 x 24 = 192 in the strip and ends at its full width of 216.
  EXPECT_EQ(images[8].left, 192);
  EXPECT_EQ(images[8].right, 216);
  // The panes: 0 stretches, 1 and 2 are their samples' widths plus borders.
  int edges[3];
  ASSERT_EQ(SendMessageW(program_.status, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(edges)), 3);
  // The right edges are worked out from the right. The sample "111/111" has 7 characters, so its
  // pane is 7 x 6 + 8 = 50 wide and the pane before it ends at 450. The other sample has 27
  // characters and takes 170, which leaves the first pane 280.
  EXPECT_EQ(edges[2], 500);
  EXPECT_EQ(edges[1], 500 - (7 * 6 + 8));
  EXPECT_EQ(edges[0], 500 - (7 * 6 + 8) - (27 * 6 + 8));
  DestroyWindow(frame);
}

TEST(StatusBar, PaneTextsAreSetAndReadWithinTheirLimit) {
  HWND top = platform::make_window(nullptr, nullptr);
  HWND bar = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, top,
                             nullptr, nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  // An edge of -1 makes the last pane run to the right end of the bar.
  const int edges[] = {100, 200, -1};
  ASSERT_TRUE(SendMessageW(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges)));
  const std::u16string long_text(300, u'x');
  struct Case {
    WPARAM pane;
    std::u16string text;
    bool accepted;
    std::u16string kept;
  };
  // A text of 300 characters is accepted but cut to 127. Pane 3 does not exist, as the three panes
  // count from 0, and is refused.
  const Case cases[] = {{0, u"Ready", true, u"Ready"},
                        {2, u"2/ 3", true, u"2/ 3"},
                        {1, long_text, true, std::u16string(127, u'x')},
                        {3, u"no pane", false, u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pane);
    EXPECT_EQ(SendMessageW(bar, SB_SETTEXTW, c.pane, reinterpret_cast<LPARAM>(c.text.c_str())) != 0,
              c.accepted);
    if (!c.accepted) continue;
    WCHAR buffer[129];
    // The filler shows how far the answer writes: 127 characters and a terminator use the first
    // 128 places, and the last one must keep its z.
    std::fill(std::begin(buffer), std::end(buffer), u'z');
    const LRESULT r = SendMessageW(bar, SB_GETTEXTW, c.pane, reinterpret_cast<LPARAM>(buffer));
    EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(r)), c.kept.size());
    EXPECT_EQ(std::u16string(buffer), c.kept);
    EXPECT_EQ(buffer[128], u'z');  // a buffer of 128 is enough
    EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(SendMessageW(bar, SB_GETTEXTLENGTHW, c.pane, 0))),
              c.kept.size());
  }
  // The texts come back in the order of the panes, not in the order the cases set them.
  EXPECT_EQ(platform::status_texts(bar),
            (std::vector<std::u16string>{u"Ready", std::u16string(127, u'x'), u"2/ 3"}));
  DestroyWindow(top);
}

// ---------------------------------------------------------- scroll bars

TEST(WindowScroll, PositionsClampToTheRangeLessThePage) {
  HWND window = platform::make_window(nullptr, nullptr);
  struct Case {
    int min, max;
    UINT page;
    int pos;
    int expected_pos;
    UINT expected_page;
    bool shown;
  };
  // The highest position is max - max(page - 1, 0): 999 - 199 = 800, and 20 - 4 = 16. A page of
  // 500 over 0 to 99 is cut to 100, which leaves only position 0 and hides the bar.
  const Case cases[] = {
      {0, 999, 200, 900, 800, 200, true}, {0, 999, 200, -5, 0, 200, true},
      {0, 999, 0, 2000, 999, 0, true},    {0, 99, 500, 50, 0, 100, false},
      {10, 20, 5, 100, 16, 5, true},      {-50, 50, 10, -80, -50, 10, true},
      {5, 5, 0, 9, 5, 0, false},          {0, 199, 200, 10, 0, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " page " +
                 std::to_string(c.page) + " pos " + std::to_string(c.pos));
    // All cases share one window, so each has to overwrite the range, page and position of the one
    // before.
    SCROLLINFO si{
        sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, c.min, c.max, c.page, c.pos, 0};
    EXPECT_EQ(SetScrollInfo(window, SB_VERT, &si, TRUE), c.expected_pos);
    SCROLLINFO back{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(window, SB_VERT, &back));
    EXPECT_EQ(back.nPos, c.expected_pos);
    EXPECT_EQ(back.nPage, c.expected_page);
    EXPECT_EQ(back.nTrackPos, c.expected_pos);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), c.expected_pos);
    EXPECT_EQ((GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL) != 0, c.shown);
  }
  // The other calls clamp the same way.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  SetScrollInfo(window, SB_HORZ, &si, TRUE);
  // Answers the previous position, 0. The new one is held at 99 - 9 = 90.
  EXPECT_EQ(SetScrollPos(window, SB_HORZ, 500, TRUE), 0);
  EXPECT_EQ(GetScrollPos(window, SB_HORZ), 90);
  // Shortening the range moves a position that no longer fits: with the page still 10, the highest
  // is 49 - 9 = 40.
  EXPECT_TRUE(SetScrollRange(window, SB_HORZ, 0, 49, TRUE));
  EXPECT_EQ(GetScrollPos(window, SB_HORZ), 40);
  int low = -1, high = -1;
  EXPECT_TRUE(GetScrollRange(window, SB_HORZ, &low, &high));
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 49);
  DestroyWindow(window);
}

TEST(WindowScroll, ScrollingInvalidatesOnlyTheUncoveredStrip) {
  struct Case {
    const char* name;
    int dx, dy;
    RECT clip;
    bool use_clip;
    int kind;
    RECT invalid;
  };
  // A negative dy moves the contents up and uncovers the bottom, so -10 leaves rows 190 to 200 of
  // the 200. The clip cuts that strip at 195. A move in both directions uncovers an L shape: the
  // region is complex and its bounds are the whole client area.
  const Case cases[] = {
      {"down 10", 0, -10, {}, false, SIMPLEREGION, {0, 190, 300, 200}},
      {"up 10", 0, 10, {}, false, SIMPLEREGION, {0, 0, 300, 10}},
      {"right 7", -7, 0, {}, false, SIMPLEREGION, {293, 0, 300, 200}},
      {"left 7", 7, 0, {}, false, SIMPLEREGION, {0, 0, 7, 200}},
      {"a page and more", 0, -250, {}, false, SIMPLEREGION, {0, 0, 300, 200}},
      {"clipped", 0, -10, {0, 0, 100, 195}, true, SIMPLEREGION, {0, 190, 100, 195}},
      {"both ways", -5, -10, {}, false, COMPLEXREGION, {0, 0, 300, 200}},
      {"nothing", 0, 0, {}, false, NULLREGION, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND window = platform::make_window(nullptr, nullptr);
    MoveWindow(window, 0, 0, 300, 200, FALSE);
    // Clears what creating and sizing the window marked, so that only the scroll's own strip is
    // left to see.
    ValidateRect(window, nullptr);
    // Filled with values that are not in the table, so that a rectangle left unwritten would show.
    RECT update{-1, -1, -1, -1};
    EXPECT_EQ(ScrollWindowEx(window, c.dx, c.dy, nullptr, c.use_clip ? &c.clip : nullptr, nullptr,
                             &update, SW_INVALIDATE),
              c.kind);
    RECT invalid{};
    const bool any = GetUpdateRect(window, &invalid, FALSE) != 0;
    EXPECT_EQ(any, c.kind != NULLREGION);
    EXPECT_EQ(invalid.left, c.invalid.left);
    EXPECT_EQ(invalid.top, c.invalid.top);
    EXPECT_EQ(invalid.right, c.invalid.right);
    EXPECT_EQ(invalid.bottom, c.invalid.bottom);
    EXPECT_EQ(update.bottom, c.invalid.bottom);
    DestroyWindow(window);
  }
  // An invalid part moves with the contents; without SW_INVALIDATE nothing
  // new is invalid.
  HWND window = platform::make_window(nullptr, nullptr);
  MoveWindow(window, 0, 0, 300, 200, FALSE);
  ValidateRect(window, nullptr);
  RECT part{10, 50, 20, 60};
  InvalidateRect(window, &part, FALSE);
  // Without flags the uncovered strip is not marked, so the only invalid part is the old one,
  // moved up from 50 to 60 to 30 to 40.
  ScrollWindowEx(window, 0, -20, nullptr, nullptr, nullptr, nullptr, 0);
  RECT invalid{};
  ASSERT_TRUE(GetUpdateRect(window, &invalid, FALSE));
  EXPECT_EQ(invalid.top, 30);
  EXPECT_EQ(invalid.bottom, 40);
  DestroyWindow(window);
}

// --------------------------------------------------------- dropped files

TEST(DropFiles, NamesReadBackWithinTheCallersBuffer) {
  // Spaces and characters outside ASCII have to survive; the length counts UTF-16 units.
  const std::u16string second = u"/tmp/folder with space/\u30da\u30fc\u30b8.tif";
  HDROP drop = platform::make_drop({u"/tmp/a.tif", second}, POINT{12, 34});
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u);  // count
  struct Case {
    UINT index;
    UINT capacity;
    UINT answer;
    std::u16string copied;
  };
  // A capacity of 0 stands for a length query with a null buffer. Otherwise the terminator takes
  // one place: a capacity of 10 leaves room for 9 of the 10 characters, and a capacity of 1 for
  // none.
  const Case cases[] = {
      {0, 0, 10, u""},  // a null buffer: the length
      {1, 0, static_cast<UINT>(second.size()), u""},
      {0, 64, 10, u"/tmp/a.tif"},  // fits
      {0, 11, 10, u"/tmp/a.tif"},  // exactly with its terminator
      {0, 10, 9, u"/tmp/a.ti"},    // one short: cut, terminated
      {0, 4, 3, u"/tm"},
      {0, 1, 0, u""},
      {2, 64, 0, u""},  // no third file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " in " + std::to_string(c.capacity));
    // Larger than the biggest capacity, 64, so the place just past the capacity can be checked in
    // every case.
    WCHAR buffer[80];
    std::fill(std::begin(buffer), std::end(buffer), u'z');
    const bool length_query = c.capacity == 0;
    EXPECT_EQ(DragQueryFileW(drop, c.index, length_query ? nullptr : buffer, c.capacity), c.answer);
    if (length_query) continue;
    // Past the last file only the answer 0 is checked, not what the buffer holds.
    if (c.index < 2) {
      EXPECT_EQ(std::u16string(buffer), c.copied);
    }
    EXPECT_EQ(buffer[c.capacity], u'z');  // nothing written past the capacity
  }
  POINT p{};
  EXPECT_TRUE(DragQueryPoint(drop, &p));
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, 34);
  DragFinish(drop);
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 0u);  // finished
  EXPECT_FALSE(DragQueryPoint(drop, &p));
}

// ------------------------------------------------------------- placement

TEST(WindowPlacement, NormalRectangleAndMaximisedStateRoundTrip) {
  struct Case {
    const char* name;
    int show;
    UINT show_cmd;
    bool zoomed;
  };
  // SW_MINIMIZE is reported as SW_SHOWMINIMIZED: the placement names the state, not the command
  // that led to it.
  const Case cases[] = {{"normal", SW_SHOWNORMAL, SW_SHOWNORMAL, false},
                        {"maximised", SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED, true},
                        {"minimised", SW_MINIMIZE, SW_SHOWMINIMIZED, false}};
  RECT screen;
  GetWindowRect(GetDesktopWindow(), &screen);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND first = platform::make_window(nullptr, nullptr);
    // The last two numbers are a width and a height, so the right edge is 80 + 768 = 848 and the
    // bottom 90 + 500 = 590.
    MoveWindow(first, 80, 90, 768, 500, FALSE);
    ShowWindow(first, c.show);
    WINDOWPLACEMENT wp{};
    ASSERT_TRUE(GetWindowPlacement(first, &wp));
    EXPECT_EQ(wp.length, sizeof(WINDOWPLACEMENT));
    EXPECT_EQ(wp.showCmd, c.show_cmd);
    // The same rectangle is expected in all three states, although a maximised or minimised window
    // is really somewhere else.
    EXPECT_EQ(wp.rcNormalPosition.left, 80);
    EXPECT_EQ(wp.rcNormalPosition.top, 90);
    EXPECT_EQ(wp.rcNormalPosition.right, 848);
    EXPECT_EQ(wp.rcNormalPosition.bottom, 590);
    EXPECT_EQ(IsZoomed(first) != 0, c.zoomed);
    // A next run takes the placement over.
    HWND second = platform::make_window(nullptr, nullptr);
    // The second window starts normal, so it moves to the rectangle first and then takes the shown
    // state, which saves that rectangle for the restore below.
    ASSERT_TRUE(SetWindowPlacement(second, &wp));
    WINDOWPLACEMENT again{};
    ASSERT_TRUE(GetWindowPlacement(second, &again));
    EXPECT_EQ(again.showCmd, wp.showCmd);
    EXPECT_EQ(again.rcNormalPosition.left, 80);
    EXPECT_EQ(again.rcNormalPosition.bottom, 590);
    RECT rc;
    GetWindowRect(second, &rc);
    if (c.zoomed) {
      EXPECT_EQ(rc.right - rc.left, screen.right - screen.left);
    }
    // Restoring brings the normal rectangle back.
    ShowWindow(second, SW_RESTORE);
    GetWindowRect(second, &rc);
    EXPECT_EQ(rc.left, 80);
    EXPECT_EQ(rc.right, 848);
    EXPECT_FALSE(IsZoomed(second));
    DestroyWindow(first);
    DestroyWindow(second);
  }
  HWND window = platform::make_window(nullptr, nullptr);
  // Its length is zero, so the call is refused before the window is looked at.
  WINDOWPLACEMENT bad{};
  EXPECT_FALSE(SetWindowPlacement(window, &bad));  // no length
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DestroyWindow(window);
}

TEST(Cursor, TheWaitCursorIsRecorded) {
  // The record belongs to the whole process, so entries from earlier tests have to go first.
  platform::clear_cursor_changes();
  HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  ASSERT_NE(wait, nullptr);
  // System cursors need a null instance; the same id with any other one is not found.
  EXPECT_EQ(LoadCursorW(reinterpret_cast<HINSTANCE>(0x1234), IDC_WAIT), nullptr);
  // The cursor from before is put back at the end, so this test leaves the process as it found it.
  const HCURSOR before = SetCursor(wait);
  EXPECT_EQ(GetCursor(), wait);
  EXPECT_EQ(SetCursor(arrow), wait);
  SetCursor(before);
  // Putting the old cursor back is recorded as well. Its name depends on what ran earlier, so it
  // is worked out and not written down.
  const std::vector<std::string> expected = {"wait", "arrow", platform::cursor_name(before)};
  EXPECT_EQ(platform::cursor_changes(), expected);
}

}  // namespace
