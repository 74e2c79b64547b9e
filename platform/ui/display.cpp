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

// The folder of the platform library itself: the backend module sits beside it.
std::string own_folder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&display_wanted), &info) == 0 || info.dli_fname == nullptr)
    return {};
  std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

DisplayBackend* load_backend() {
  if (!display_wanted(std::getenv("DISPLAY"), std::getenv("KRT_UI_HEADLESS"))) return nullptr;
  const std::string path = own_folder() + "libkrtuigtk.so";
  // The module stays loaded for the life of the process: the toolkit it
  // links cannot be unloaded safely.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (module == nullptr) {
    std::fprintf(stderr, "[display] %s; the windows stay headless\n", dlerror());
    return nullptr;
  }
  using Open = DisplayBackend* (*)();
  auto open = reinterpret_cast<Open>(dlsym(module, kDisplayBackendEntry));
  DisplayBackend* backend = open == nullptr ? nullptr : open();
  if (backend == nullptr)
    std::fprintf(stderr, "[display] the display cannot be opened; the windows stay headless\n");
  return backend;
}

}  // namespace

bool display_wanted(const char* display, const char* headless) {
  return display != nullptr && display[0] != '\0' && (headless == nullptr || headless[0] == '\0');
}

DisplayBackend* display_backend() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_ui_thread = std::this_thread::get_id();
    g_backend.store(load_backend());
  });
  return loaded_display_backend();
}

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

}  // namespace platform
