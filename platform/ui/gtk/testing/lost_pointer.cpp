// Asks the toolkit where the pointer is after the display went away, as the
// toolkit itself does while it handles the events of a dying connection:
// the queries must answer (nothing) instead of crashing on what the stack
// held. Usage: krt_lost_pointer SERVER_PID MODULE_PATH. The program opens the
// display through the window toolkit's backend, kills the display server,
// waits until the backend has seen the connection break, then queries the
// pointer with the toolkit's functions from the loaded module.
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
    std::fprintf(stderr, "usage: krt_lost_pointer SERVER_PID MODULE_PATH\n");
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
  return 0;
}
