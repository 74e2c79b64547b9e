// Works the toolkit after the display went away, as it goes on working
// while it handles the events of a dying connection or finishes a paint
// under way: pointer queries must answer (nothing) instead of crashing on
// what the stack held, and requests, plain and through the drawing library,
// must be dropped instead of written through a null pointer once the
// connection has no room left for them. Usage: krt_lost_display SERVER_PID
// MODULE_PATH. The program opens the display through the window toolkit's
// backend, kills the display server, waits until the backend has seen the
// connection break, then calls the toolkit's and Xlib's functions from the
// loaded module.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/display.h"

namespace {

// Fills stack below the caller with a pattern, as earlier calls leave it.
[[gnu::noinline]] void dirty_stack() {
  volatile unsigned char junk[1 << 16];
  for (std::size_t i = 0; i < sizeof junk; ++i) junk[i] = 0x5A;
}

template <typename F>
F find(void* module, const char* name) {
  void* f = dlsym(module, name);
  if (f == nullptr) {
    std::fprintf(stderr, "%s is missing\n", name);
    std::exit(2);
  }
  return reinterpret_cast<F>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: krt_lost_display SERVER_PID MODULE_PATH\n");
    return 2;
  }
  const pid_t server = static_cast<pid_t>(std::atoi(argv[1]));
  platform::DisplayBackend* backend = platform::display_backend();
  if (backend == nullptr) {
    std::fprintf(stderr, "no display\n");
    return 2;
  }
  void* module = dlopen(argv[2], RTLD_NOW | RTLD_NOLOAD);
  if (module == nullptr) {
    std::fprintf(stderr, "the backend module is not loaded: %s\n", dlerror());
    return 2;
  }
  using Display = void*;
  const auto default_display = find<Display (*)()>(module, "gdk_display_get_default");
  const auto sync = find<void (*)(Display)>(module, "gdk_display_sync");
  const auto seat_of = find<void* (*)(Display)>(module, "gdk_display_get_default_seat");
  const auto pointer_of = find<void* (*)(void*)>(module, "gdk_seat_get_pointer");
  const auto root_window = find<void* (*)()>(module, "gdk_get_default_root_window");
  const auto position = find<void* (*)(void*, void*, int*, int*, unsigned*)>(
      module, "gdk_window_get_device_position");

  Display display = default_display();
  void* pointer = pointer_of(seat_of(display));
  void* root = root_window();
  int x = 0, y = 0;
  unsigned mask = 0;
  position(root, pointer, &x, &y, &mask);

  kill(server, SIGKILL);
  for (int i = 0; backend->alive(); ++i) {
    if (i == 600) {
      std::fprintf(stderr, "the connection did not break\n");
      return 1;
    }
    usleep(100000);
    sync(display);
  }
  for (int i = 0; i < 8; ++i) {
    dirty_stack();
    position(root, pointer, &x, &y, &mask);
  }
  std::printf("pointer after the display went away: %d %d %u\n", x, y, mask);

  // Far more requests than the connection's buffer holds (16 KiB), both in
  // one call and over many calls: runs of rectangles, then paints with the
  // drawing library on the root window.
  using XDisplay = void*;
  const auto xdisplay_of = find<XDisplay (*)(Display)>(module, "gdk_x11_display_get_xdisplay");
  const auto default_gc = find<void* (*)(XDisplay, int)>(module, "XDefaultGC");
  const auto default_root = find<unsigned long (*)(XDisplay)>(module, "XDefaultRootWindow");
  const auto fill_rectangle =
      find<int (*)(XDisplay, unsigned long, void*, int, int, unsigned, unsigned)>(module,
                                                                                  "XFillRectangle");
  struct Rectangle {
    short x, y;
    unsigned short width, height;
  };
  const auto fill_rectangles =
      find<int (*)(XDisplay, unsigned long, void*, Rectangle*, int)>(module, "XFillRectangles");
  const auto cairo_of = find<void* (*)(void*)>(module, "gdk_cairo_create");
  const auto set_colour =
      find<void (*)(void*, double, double, double)>(module, "cairo_set_source_rgb");
  const auto rectangle =
      find<void (*)(void*, double, double, double, double)>(module, "cairo_rectangle");
  const auto fill = find<void (*)(void*)>(module, "cairo_fill");
  const auto paint_text = find<void (*)(void*, const char*)>(module, "cairo_show_text");
  const auto end_paint = find<void (*)(void*)>(module, "cairo_destroy");

  XDisplay xdisplay = xdisplay_of(display);
  void* gc = default_gc(xdisplay, 0);
  const unsigned long window = default_root(xdisplay);
  int requests = 0;
  for (int i = 0; i < 4000; ++i, ++requests)
    fill_rectangle(xdisplay, window, gc, i % 97, i % 89, 3, 2);
  static Rectangle many[40000];
  for (int i = 0; i < 40000; ++i)
    many[i] = {static_cast<short>(i % 300), static_cast<short>(i % 200), 2, 2};
  fill_rectangles(xdisplay, window, gc, many, 40000);
  ++requests;
  for (int i = 0; i < 200; ++i) {
    void* cr = cairo_of(root);
    for (int j = 0; j < 20; ++j, ++requests) {
      set_colour(cr, j / 20.0, 0.5, 1 - j / 20.0);
      rectangle(cr, i + j, j, 30.5, 17.25);
      fill(cr);
      paint_text(cr, "lost");
    }
    end_paint(cr);
  }
  std::printf("drawn after the display went away: %d calls\n", requests);
  return 0;
}
