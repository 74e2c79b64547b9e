// Transforms as the engine hands them to drivers (the font transform, the
// world-to-device transform of a stroke): XFORMOBJ_iGetXform gives the
// matrix and its kind, XFORMOBJ_bApplyXform maps points or their inverse,
// between whole and 28.4 coordinates, rounding to the nearest.
#pragma once

#include <memory>

#include "platform/gdi/ddi_types.h"

extern "C" {
ULONG XFORMOBJ_iGetXform(XFORMOBJ* xform, XFORML* out);
// FALSE for an unknown mode, a singular matrix asked to invert, or a result
// outside 32 bits.
BOOL XFORMOBJ_bApplyXform(XFORMOBJ* xform, ULONG mode, ULONG count, PVOID in, PVOID out);
}

namespace platform::gdi {

class EngXform : public XFORMOBJ {
 public:
  ~EngXform();
  EngXform(const EngXform&) = delete;
  EngXform& operator=(const EngXform&) = delete;

  static std::unique_ptr<EngXform> create(const XFORML& m);
  const XFORML& matrix() const { return m_; }
  ULONG kind() const;
  bool apply(ULONG mode, ULONG count, const void* in, void* out) const;

  static EngXform* from(XFORMOBJ* xform);

 private:
  EngXform();
  XFORML m_{1, 0, 0, 1, 0, 0};
};

}  // namespace platform::gdi
