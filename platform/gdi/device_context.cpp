#include "platform/gdi/device_context.h"

#include <mutex>
#include <unordered_set>

namespace {

struct DcTable {
  std::mutex mutex;
  std::unordered_set<UINT_PTR> live;
  UINT_PTR next = 0x50000;
};

DcTable& table() {
  static DcTable t;
  return t;
}

}  // namespace

HDC GetDC(HWND) {
  try {
    DcTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    do {
      t.next = t.next >= 0x7FFFFFF0 ? 0x50000 : t.next + 4;
    } while (t.live.count(t.next) != 0);
    t.live.insert(t.next);
    return reinterpret_cast<HDC>(t.next);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

int ReleaseDC(HWND, HDC dc) {
  DcTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.live.erase(reinterpret_cast<UINT_PTR>(dc)) != 0 ? 1 : 0;
}

namespace platform {

bool is_screen_dc(HDC dc) {
  DcTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.live.count(reinterpret_cast<UINT_PTR>(dc)) != 0;
}

}  // namespace platform
