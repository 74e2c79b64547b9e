#include "platform/system/kernel_object.h"

#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<UINT_PTR, std::unique_ptr<KernelObject>> objects;
  UINT_PTR next = 0x100;
};

HandleTable& table() {
  static HandleTable t;
  return t;
}

}  // namespace

HANDLE add_handle(std::unique_ptr<KernelObject> object) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  // Numbers stay below 2^31 so that the 16-bit file calls can carry them.
  do {
    t.next = t.next >= 0x7FFFFFF0 ? 0x100 : t.next + 4;
  } while (t.objects.count(t.next) != 0);
  t.objects.emplace(t.next, std::move(object));
  return reinterpret_cast<HANDLE>(t.next);
}

KernelObject* find_handle(HANDLE h) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<UINT_PTR>(h));
  return it == t.objects.end() ? nullptr : it->second.get();
}

}  // namespace platform

BOOL CloseHandle(HANDLE h) {
  std::unique_ptr<platform::KernelObject> object;
  {
    platform::HandleTable& t = platform::table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<UINT_PTR>(h));
    if (it != t.objects.end()) {
      object = std::move(it->second);
      t.objects.erase(it);
    }
  }
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return object->close() ? TRUE : FALSE;
}
