#include "platform/ui/gtk/gtk_connection.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <atomic>

namespace platform::gtk {
namespace {

std::atomic<bool> g_lost{false};

// Xlib calls these when the connection breaks. Returning (rather than
// leaving the process, as the toolkit's own handler does) marks the
// connection dead; the loops see the mark and stop.
int on_io_error(Display*) {
  g_lost = true;
  return 0;
}

void on_io_error_exit(Display*, void*) { g_lost = true; }

}  // namespace

bool open_connection() {
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) return false;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  XSetIOErrorHandler(on_io_error);
  XSetIOErrorExitHandler(gdk_x11_display_get_xdisplay(display), on_io_error_exit, nullptr);
  return true;
}

bool display_lost() { return g_lost.load(); }

}  // namespace platform::gtk
