// The user agent of program windows: the steps a user takes in a program's
// main window, run by the message loop (message_loop.h) one at a time
// whenever the program waits for input, and what the window showed after
// each. Steps: choose a menu command, press a key (with Ctrl, Shift, Alt),
// click a toolbar button, type in a control (the toolbar's combo box), choose
// a line of a list or combo box, move the focus, use a window scroll bar,
// drop files, drag with the mouse, close the window, or run test code. A
// step that cannot be done (a disabled item or button, a missing control)
// sends nothing, is recorded as an error and ends the scripted run
// (user_agent.h): no step runs after it and the window gets WM_CLOSE. When
// the steps are done the window gets WM_CLOSE; a window without a script is
// closed at once.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/bars.h"
#include "platform/ui/menu.h"

namespace platform {

enum class WindowStepKind {
  kCommand,  // a menu command, by id
  kKey,      // a key press (virtual key and modifiers) to the focus
  kButton,   // a toolbar button, by id
  kType,     // focus a control, then one character at a time
  kChoose,   // a list or combo line (by index, or by text)
  kFocus,    // move the focus to a control (0: the window)
  kScroll,   // a window scroll bar of a control (0: the window)
  kDrop,     // files dropped on a control (0: the window)
  kDrag,     // the left mouse button pressed at one point and let go at another
  kClose,    // WM_CLOSE to the window
  kCall,     // test code run with the window
};

struct WindowStep {
  WindowStepKind kind = WindowStepKind::kClose;
  int control = 0;  // a command, button or control id
  UINT key = 0;
  unsigned modifiers = 0;  // kKeyCtrl, kKeyShift, kKeyAlt
  bool vertical = true;
  WORD code = 0;
  int number = -1;  // a line index, a thumb position
  std::u16string text;
  std::vector<std::u16string> files;
  POINT from{}, to{};  // a drag's points in the window's client area
  std::function<void(HWND window)> call;
  int line = 0;  // the script line it was read from (0: given in code)

  static WindowStep command(int id);
  static WindowStep key_press(UINT vk, unsigned modifiers = 0);
  static WindowStep button(int id);
  static WindowStep type(int control, std::u16string text);
  static WindowStep choose(int control, int line);
  static WindowStep choose(int control, std::u16string text);
  static WindowStep focus(int control);
  static WindowStep scroll(int control, bool vertical, WORD code, int position = 0);
  static WindowStep drop(int control, std::vector<std::u16string> files);
  // Pressed on what is at `from` (the deepest shown child), moved, and let go
  // at `to`; the button-up goes to the window holding the capture, if any.
  static WindowStep drag(POINT from, POINT to);
  static WindowStep close();
  static WindowStep run(std::function<void(HWND window)> call);
};

struct WindowScript {
  std::u16string caption;  // the window it is for; empty: the first one
  std::vector<WindowStep> steps;
  int line = 0;  // the script line of the block (0: given in code)
};

// What the window showed: its menu items (after the menus were opened, so
// the program brought their states up to date), the texts of its status
// bars' panes, its toolbars' buttons and the texts of its controls by id.
struct WindowState {
  std::vector<ShownMenuItem> menu;
  std::vector<std::u16string> panes;
  std::vector<ShownToolButton> buttons;
  std::vector<std::pair<int, std::u16string>> texts;

  const ShownMenuItem* item(UINT id) const;
  const ShownToolButton* button(int id) const;
  std::u16string text(int id) const;
};

struct ShownWindow {
  HWND window = nullptr;
  std::u16string caption;
  bool scripted = false;
  std::vector<WindowState> after_step;  // one per step done, as it left the window
  std::vector<std::string> errors;      // steps that could not be done
  bool closed = false;                  // the window went away
};

class WindowAgent {
 public:
  static WindowAgent& instance();

  // Steps for the next program window that matches; used once, in order.
  void script_window(WindowScript script);
  void reset();
  std::vector<ShownWindow> shown_windows() const;
  void set_echo(bool echo);
  // The first scripted window nothing took, else the first step of the
  // window being driven that has not run ("script line N: ..."); empty when
  // there is none.
  std::string unfinished() const;

  // The message loop's turn: records what the last step left, then runs the
  // next step (or closes the window when the steps are done). False when
  // there is nothing left to do, and the loop ends.
  bool next();

  // What a window shows now (for tests and the record).
  static WindowState state_of(HWND window);

 private:
  WindowAgent() = default;
  bool start();
  void finish();
  // "window \"CAPTION\"" of the window being driven (mutex_ held).
  std::string window_name() const;

  mutable std::mutex mutex_;
  std::deque<WindowScript> scripts_;
  std::vector<ShownWindow> shown_;
  bool echo_ = true;
  // The session with the window being driven.
  HWND window_ = nullptr;
  std::vector<WindowStep> steps_;
  std::size_t next_step_ = 0;
  bool pending_state_ = false;
  bool close_sent_ = false;
  std::size_t record_ = 0;
};

// Runs one step on the window; an error text when it cannot be done.
std::string run_window_step(HWND window, const WindowStep& step);
// A descendant of the window by id (breadth first); null for none.
HWND find_descendant(HWND window, int id);

}  // namespace platform
