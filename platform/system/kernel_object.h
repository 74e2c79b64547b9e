// Handles of the platform layer: small numbers (multiples of 4, as the
// system's are) naming live objects, so that a stale or forged handle is
// answered with ERROR_INVALID_HANDLE instead of a crash. CloseHandle ends any
// kind of object.
#pragma once

#include <memory>

#include "platform/win/win.h"

namespace platform {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Called by CloseHandle; false reports a failed close (the object is gone
  // either way).
  virtual bool close() { return true; }
};

HANDLE add_handle(std::unique_ptr<KernelObject> object);
// The object of a handle while it is open, or null. The pointer stays valid
// until the handle is closed; callers do not close a handle they are using.
KernelObject* find_handle(HANDLE h);
template <typename T>
T* find_handle_as(HANDLE h) {
  return dynamic_cast<T*>(find_handle(h));
}

}  // namespace platform

BOOL CloseHandle(HANDLE h);
