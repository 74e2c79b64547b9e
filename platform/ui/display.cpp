#include "platform/ui/display.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace platform {
namespace {

std::atomic<DisplayBackend*> g_backend{nullptr};
// The toolkit serves the thread that loaded it only.
std::thread::id g_ui_thread;

// Why the display `display` asked for is not there.
std::string not_opened(const char* display) { return std::string("no connection to ") + display; }

// The folder of the platform library itself: the backend module sits beside it.
std::string own_folder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&display_wanted), &info) == 0 || info.dli_fname == nullptr)
    return {};
  std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Loads the backend when the environment asks for a display; null headless,
// with the reason in `failure` when a display was asked for but did not open.
DisplayBackend* load_backend(std::string* failure) {
  const char* display = std::getenv("DISPLAY");
  if (!display_wanted(display, std::getenv("KRT_UI_HEADLESS"))) return nullptr;
  const std::string path = own_folder() + "libkrtuigtk.so";
  // The module stays loaded for the life of the process: the toolkit it
  // links cannot be unloaded safely.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (module == nullptr) {
    const char* why = dlerror();
    *failure = why != nullptr ? why : "cannot load " + path;
    return nullptr;
  }
  using Open = DisplayBackend* (*)();
  auto open = reinterpret_cast<Open>(dlsym(module, kDisplayBackendEntry));
  DisplayBackend* backend = open == nullptr ? nullptr : open();
  if (backend == nullptr) *failure = not_opened(display);
  return backend;
}

std::once_flag g_loaded;
// Why the display asked for did not open (written once, under g_loaded).
std::string g_failure;

// The backend, loaded at the first call; `tell` writes why a display asked
// for did not open, when this call loads it.
DisplayBackend* open_backend(bool tell) {
  std::call_once(g_loaded, [tell] {
    g_ui_thread = std::this_thread::get_id();
    g_backend.store(load_backend(&g_failure));
    if (tell && !g_failure.empty())
      std::fprintf(stderr, "[display] %s; the windows stay headless\n", g_failure.c_str());
  });
  return loaded_display_backend();
}

}  // namespace

bool display_wanted(const char* display, const char* headless) {
  return display != nullptr && display[0] != '\0' && (headless == nullptr || headless[0] == '\0');
}

DisplayBackend* display_backend() { return open_backend(true); }

DisplayBackend* loaded_display_backend() {
  DisplayBackend* backend = g_backend.load();
  return backend != nullptr && backend->alive() && std::this_thread::get_id() == g_ui_thread
             ? backend
             : nullptr;
}

void wake_display() {
  DisplayBackend* backend = g_backend.load();
  if (backend != nullptr && backend->alive()) backend->wake();
}

int scroll_bar_size() {
  constexpr int kModelScrollBar = 17;
  const DisplayBackend* backend = loaded_display_backend();
  const int size = backend != nullptr ? backend->scroll_bar_size() : 0;
  return size > 0 ? size : kModelScrollBar;
}

bool display_or_headless(const char* program) {
  const char* headless = std::getenv("KRT_UI_HEADLESS");
  if (headless != nullptr && headless[0] != '\0') return true;
  if (open_backend(false) != nullptr) return true;
  const char* display = std::getenv("DISPLAY");
  const std::string why = display == nullptr || display[0] == '\0' ? "DISPLAY is not set"
                          : g_failure.empty()                      ? not_opened(display)
                                                                   : g_failure;
  std::fprintf(stderr,
               "%s: no display could be opened (%s); its windows need one, so nothing was "
               "done. To run it without a display, give the user's steps with --script FILE\n",
               program, why.c_str());
  return false;
}

}  // namespace platform
