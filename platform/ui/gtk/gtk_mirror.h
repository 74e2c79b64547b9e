// The widgets of the display backend: each window of a shown dialog gets a
// GTK widget of its kind, placed in its parent's fixed layout at the pixel
// rectangle the model gives it (dialog units are mapped once, by the dialog
// manager). A sync pass carries what the model changed (text, check,
// selection, lines, enabling, showing, place, range, position, invalid
// regions, focus) to the widgets with the widgets' signals muted, so that
// none of it comes back as a user action; the user's actions on the widgets
// become the model's user actions (controls.h), which send the same messages
// the user agent's steps send.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/bars.h"
#include "platform/ui/gtk/gtk_frame.h"
#include "platform/ui/gtk/gtk_headers.h"
#include "platform/ui/window.h"

namespace platform::gtk {

enum class Kind {
  kDialog,  // a dialog inside a dialog (a property page): a fixed layout
  kPush,
  kCheck,
  kRadio,
  kGroup,
  kLabel,
  kPaint,  // a window that paints itself, shown through its window surface
  kEntry,
  kList,
  kCombo,
  kTabs,
  kUpDown,
  kScale,
  kScroll,
  kToolbar,
  kStatus,
  kOwnerDrawn,  // a button or static drawn by its parent (WM_DRAWITEM)
  kOwnerList,   // a list box whose lines its parent draws
};

struct Mirror {
  HWND window = nullptr;
  Kind kind = Kind::kPaint;
  GtkWidget* outer = nullptr;    // what sits in the parent's layout
  GtkWidget* inner = nullptr;    // the control proper (entry, view, layout of a dialog)
  GtkWidget* surface = nullptr;  // a dialog's own painting, under its controls
  GtkListStore* store = nullptr;
  int columns = 1;
  int line = 0;  // a list view's line height in pixels
  // What the widget shows now.
  bool visible = false;
  bool enabled = true;
  RECT rect{-1, -1, -1, -1};
  std::u16string text;
  int check = -1;
  std::vector<std::u16string> lines;
  int current = -2;
  int position = 0;  // a scroll position; a list's top line
  int low = 0;
  int high = -1;
  std::vector<ShownToolButton> buttons;  // a toolbar's, as shown
  std::vector<GtkWidget*> parts;         // a toolbar's buttons, a status bar's panes
  bool tied = false;  // a label: its letter is tied to the control it names
};

// The widgets of one shown top-level window: a dialog or sheet (a fixed
// layout of its controls), or a program window (a menu bar over its client
// area, which paints itself, with its controls, toolbar, status bar and
// window scroll bars; key presses go to its message loop).
class MirroredWindow {
 public:
  // Makes the top-level widget for `window` and its children; transient for
  // `owner` when given.
  MirroredWindow(HWND window, GtkWindow* owner);
  ~MirroredWindow();
  MirroredWindow(const MirroredWindow&) = delete;
  MirroredWindow& operator=(const MirroredWindow&) = delete;

  HWND window() const { return window_; }
  GtkWindow* top() const { return GTK_WINDOW(top_); }
  // Carries the model's state to the widgets; new children get widgets and
  // gone ones lose them.
  void sync();
  // Writes one line per control of the window as the user sees it (see
  // write_layout_report in gtk_display.cpp for the form), after the
  // window's own line, which says whether it is a modal window.
  void report(FILE* out, bool modal) const;
  // Whether a widget event handler is to be ignored (the sync is setting it).
  static bool muted();
  // Mutes the handlers while it lives.
  struct Mute {
    Mute();
    ~Mute();
    Mute(const Mute&) = delete;
    Mute& operator=(const Mute&) = delete;
  };

 private:
  void sync_children(HWND parent, GtkFixed* layout);
  Mirror* make(HWND child, GtkFixed* layout);
  void update(Mirror& m);
  void update_toolbar(Mirror& m);
  // A window's place in its parent's client area (the top window's own
  // painting: its whole client area).
  RECT place_of(HWND window) const;
  void forget(HWND gone);

  void sync_frame();
  // The rectangle the toolkit window has when not maximised: the model's
  // restored rectangle of a maximised window, else its window rectangle.
  RECT restored_rect() const;
  static gboolean on_window_state(GtkWidget* top, GdkEventWindowState* event, gpointer self);
  // The client area got a new size: the model's window follows when the
  // window has that size on screen.
  static void on_client_allocated(GtkWidget* client, GdkRectangle* area, gpointer self);
  // The window manager moved the window: the model's window (its normal
  // place) follows.
  static gboolean on_configured(GtkWidget* top, GdkEventConfigure* event, gpointer self);
  // Whether a client area of `area`'s size, with the menu bar over it, is
  // the size of the top window on screen.
  bool on_screen(const GdkRectangle& area) const;
  // The menu bar's height as the window lays it out; 0 when hidden or not a
  // program window.
  int menu_height() const;
  static gboolean on_destroyed_outside(GtkWidget* top, GdkEvent* event, gpointer self);
  // Moves the top window to the model's place.
  void place_top();
  void sync_own_painting();

  HWND window_ = nullptr;
  bool frame_ = false;
  GtkWidget* top_ = nullptr;
  GtkWidget* layout_ = nullptr;
  // A program window's own parts.
  std::unique_ptr<MenuBar> menu_;
  GtkWidget* client_ = nullptr;              // the window's own painting
  GtkWidget* bars_[2] = {nullptr, nullptr};  // SB_HORZ, SB_VERT
  SIZE size_{0, 0};
  // The size the client area last got. The toolkit window is asked for the
  // model's size only when it differs: asking for the size it reported
  // would chase allocations that are late (one at the maximised size comes
  // after the window manager's restore), back and forth without end.
  SIZE client_size_{0, 0};
  // The window manager restored the maximised window: it goes back to the
  // model's restored rectangle, which the allocations on the way do not
  // overwrite: the restore ends at the model's size, or at the window
  // manager's own once it was asked for the model's size a few times.
  bool restoring_ = false;
  // Times a restore asked the window manager again for the model's size.
  static constexpr int kRestoreAsks = 4;
  int restore_asks_ = 0;
  POINT origin_{0, 0};
  bool zoomed_ = false;
  bool gone_ = false;  // its X window was destroyed by another client
  bool iconic_ = false;
  std::unordered_map<HWND, std::unique_ptr<Mirror>> mirrors_;
  HWND focus_ = nullptr;
};

// A label text with its "&" mnemonic marks as GTK's "_" marks ("&&" is a
// plain "&", "_" is doubled), in UTF-8.
std::string mnemonic_label(const std::u16string& text);

// The thickness of the window scroll bars as the style draws them, in
// pixels (their natural width across).
int scroll_bar_thickness();

// Installs the style that fits widgets into dialog-unit rectangles.
void install_style();

// The dialog base units of the style's font, as the dialog manager uses
// them: the average width of a letter and the height of a line, in pixels.
SIZE font_base_units();

}  // namespace platform::gtk
