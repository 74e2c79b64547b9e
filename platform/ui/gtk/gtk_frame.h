// The parts of a program window on the display beyond its controls: the
// menu bar built from the window's menu (opening it sends WM_INITMENU and
// WM_INITMENUPOPUP so the program brings the items up to date; a chosen item
// is the user's menu command), toolbar button images cut from the toolbar's
// bitmap, and the key presses the window's message loop reads.
#pragma once

#include <vector>

#include "platform/ui/gtk/gtk_headers.h"
#include "platform/ui/menu.h"

namespace platform::gtk {

// The menu bar of a program window (mirrors GetMenu of the window).
class MenuBar {
 public:
  explicit MenuBar(HWND window);
  GtkWidget* widget() const { return bar_; }
  // Rebuilds the bar when the model's menu changed (items, texts, states).
  void sync();

 private:
  HWND window_;
  GtkWidget* bar_;
  std::vector<ShownMenuItem> shown_;
  HMENU menu_ = nullptr;
};

// The image of a toolbar button: the `image` rectangle of the bitmap
// resource `bitmap` of `instance`, with the colour of the bitmap's top-left
// pixel transparent; null when it cannot be read.
GdkPixbuf* toolbar_image(HINSTANCE instance, UINT bitmap, const RECT& image);

// The virtual key of a GDK key (0 for none) and the modifiers held
// (message_loop.h's kKey bits).
UINT virtual_key(guint keyval);
unsigned key_modifiers(guint state);

}  // namespace platform::gtk
