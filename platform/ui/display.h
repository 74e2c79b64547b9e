// The display the windows are shown on. Headless (the default) nothing is
// shown and the user agent plays the user. With a display (DISPLAY set and
// KRT_UI_HEADLESS not) a backend module, libkrtuigtk.so beside the platform
// library, is loaded at first use: it mirrors the window tree as real widgets
// and turns the user's actions into the model's messages, so that dialog
// procedures cannot tell a user from the agent. Programs and tests without a
// display never load it.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/chooser_agent.h"
#include "platform/ui/window.h"

namespace platform {

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  // Shows a modal dialog (or property sheet) and runs a nested main loop
  // until it ends; false when the display went away or the program's end
  // was asked first (modal_loops_ended; the caller ends the dialog as
  // Cancel).
  virtual bool run_modal(HWND dialog) = 0;
  // Shows a message box and answers the button pressed; 0 when the display
  // went away.
  virtual int message_box(HWND owner, const std::u16string& text, const std::u16string& caption,
                          UINT type) = 0;
  // Shows the file, colour or folder chooser `request` describes (its kind,
  // owner, title, initial name or folder, filters, initial colour) and
  // answers the user's choice or Cancel; nothing when the display went away.
  virtual std::optional<ChooserAnswer> choose(const ShownChooser& request) = 0;
  // A program's message loop found its queues empty: shows the visible
  // top-level windows (program windows, modeless dialogs) and waits for
  // the user; false when the display went away or nothing is shown.
  virtual bool wait_input() = 0;
  // Handles what the display has pending without waiting (a program that
  // peeks at its queue between idle work).
  virtual void poll() = 0;
  // A message was posted, maybe from another thread: the loop wakes up (the
  // one call that any thread may make).
  virtual void wake() = 0;
  // False once the display has gone away; the toolkit is headless again.
  virtual bool alive() const = 0;
  // The dialog base units of the display's dialog font (the average letter
  // width and the line height in pixels), by which dialog templates are laid
  // out on it; zero for the model's own.
  virtual SIZE dialog_base_units() const { return SIZE{0, 0}; }
  // The thickness in pixels of the window scroll bars it shows; zero for
  // the model's own.
  virtual int scroll_bar_size() const { return 0; }
};

// The name of the module's one export: extern "C" DisplayBackend* (void),
// null when no display can be opened.
inline constexpr const char* kDisplayBackendEntry = "krt_ui_display_open";

// Whether an environment asks for a display: `display` (DISPLAY) set and not
// empty, and `headless` (KRT_UI_HEADLESS) unset or empty.
bool display_wanted(const char* display, const char* headless);
// The backend, loaded at the first call when the environment asks for a
// display and the module loads and opens it; null headless (also after the
// display went away, and on any thread but the one that loaded it: the
// toolkit is single-threaded, other threads' windows stay headless).
DisplayBackend* display_backend();
// As display_backend, but never loads it (for the message queue, which must
// not start a toolkit).
DisplayBackend* loaded_display_backend();
// Wakes the display's loop from any thread (a message was posted).
void wake_display();
// The thickness of a window scroll bar (GetSystemMetrics SM_CXVSCROLL and
// SM_CYHSCROLL): the display's own, else the model's 17 pixels. A window
// that lays out a scrolled area takes it from its size where a bar shows.
int scroll_bar_size();
// For a program whose windows are what it is for: true when they can be
// shown (the backend loads and opens the display) or stay headless on
// purpose (KRT_UI_HEADLESS set and not empty, as scripted runs and the tests
// set it). Otherwise it says on standard error, after the name `program`,
// that no display could be opened, why, and how to run the program scripted
// (--script), and answers false: the program then does nothing and fails.
// Called on the thread that shows the windows, before any is made.
bool display_or_headless(const char* program);

}  // namespace platform
