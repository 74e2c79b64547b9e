#include "platform/ui/gtk/gtk_connection.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cstddef>

// The connection's request buffer (below) is a member of Xlib's own display
// structure; its header defines min and max as macros, so it comes last.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace platform::gtk {
namespace {

std::atomic<bool> g_lost{false};

// Where the requests of a dead connection go. Once the connection broke,
// Xlib sends nothing more but also empties its request buffer no more, and
// after the connection's socket went back to the transport it keeps no room
// at all: a request then gets a null pointer, which the request macros of
// Xlib and of its extensions write through. The connection breaks at any
// point of the toolkit's work, often in the middle of a window's paint, and
// the paint goes on making requests until it returns to the loop, which
// then sees the mark and stops. So the dead connection's requests are
// written into this sink and dropped after each call. It holds the largest
// request a client can make without the big-requests extension (2^18
// bytes), and the toolkit's paints make no larger ones, twice over.
constexpr std::size_t kSinkBytes = std::size_t{1} << 19;
alignas(8) char g_sink[kSinkBytes];
// The connection's own buffer, kept reachable once the sink replaced it.
char* g_request_buffer = nullptr;

// Called by Xlib at the end of every call on the dead connection: the
// requests the call made are dropped.
int drop_requests(Display* display) {
  display->bufptr = display->buffer;
  display->last_req = display->buffer;
  return 0;
}

void sink_requests(Display* display) {
  if (display->buffer == g_sink) return;
  g_request_buffer = display->buffer;
  display->buffer = g_sink;
  display->bufmax = g_sink + kSinkBytes;
  drop_requests(display);
  XSetAfterFunction(display, drop_requests);
}

// Xlib calls these when the connection breaks. Returning (rather than
// leaving the process, as the toolkit's own handler does) marks the
// connection dead; the loops see the mark and stop.
int on_io_error(Display*) {
  g_lost = true;
  return 0;
}

void on_io_error_exit(Display* display, void*) {
  g_lost = true;
  sink_requests(display);
}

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

// The toolkit asks the pointer's place and buttons with XIQueryPointer and
// frees the button mask it returns, even when the call failed and filled
// nothing: once the connection is gone (the process lives on after it, see
// on_io_error), a pointer query frees or reads whatever the stack held, and
// the process crashes. The toolkit and Xlib resolve this name in this module
// before the input extension's library (the module is loaded with its own
// scope, itself first), so this wrapper runs in its place: it calls the
// extension's function and, when that fails, gives empty answers (no buttons,
// no modifiers, the pointer at 0, 0) that the caller can read and free.
extern "C" __attribute__((visibility("default"))) Bool XIQueryPointer(
    Display* display, int device, Window window, Window* root, Window* child, double* root_x,
    double* root_y, double* window_x, double* window_y, XIButtonState* buttons,
    XIModifierState* modifiers, XIGroupState* group) {
  using Query = Bool (*)(Display*, int, Window, Window*, Window*, double*, double*, double*,
                         double*, XIButtonState*, XIModifierState*, XIGroupState*);
  static const auto real = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "XIQueryPointer"));
  if (real != nullptr && real(display, device, window, root, child, root_x, root_y, window_x,
                              window_y, buttons, modifiers, group)) {
    return True;
  }
  if (root != nullptr) *root = None;
  if (child != nullptr) *child = None;
  for (double* v : {root_x, root_y, window_x, window_y}) {
    if (v != nullptr) *v = 0;
  }
  if (buttons != nullptr) *buttons = XIButtonState{0, nullptr};
  if (modifiers != nullptr) *modifiers = XIModifierState{0, 0, 0, 0};
  if (group != nullptr) *group = XIGroupState{0, 0, 0, 0};
  return False;
}
