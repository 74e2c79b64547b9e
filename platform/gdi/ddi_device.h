// DDI drivers and their devices. DdiDriver loads a driver library by path and
// enables it (DrvEnableDriver), keeping its hook table by function index.
// DdiDevice is one enabled PDEV of a driver: it has an HDEV the driver is
// given and hands back (EngAssociateSurface), keeps the GDIINFO and DEVINFO
// the driver filled, its surface and that surface's hooks, and calls the
// driver back through its table. Devices are found by HDEV under one lock;
// an unknown or disabled HDEV is refused.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>

#include "platform/gdi/ddi_types.h"

namespace platform::gdi {

class DdiDriver {
 public:
  ~DdiDriver();
  DdiDriver(const DdiDriver&) = delete;
  DdiDriver& operator=(const DdiDriver&) = delete;

  // Loads the library at `path` (UTF-8) and enables it; null when the file
  // does not load, has no DrvEnableDriver, or the driver refuses.
  static std::shared_ptr<DdiDriver> load(const std::string& path);
  // A driver whose entry is already in this process (a driver built into a
  // program or a test).
  static std::shared_ptr<DdiDriver> from_entry(PFN_DrvEnableDriver enable);

  // The function of a hook index, or null when the driver has none.
  PFN function(ULONG index) const { return index < table_.size() ? table_[index] : nullptr; }
  template <typename F>
  F function_as(ULONG index) const {
    return reinterpret_cast<F>(function(index));
  }
  ULONG version() const { return version_; }

 private:
  DdiDriver() = default;
  bool enable(PFN_DrvEnableDriver enable);

  HMODULE module_ = nullptr;
  PFN_DrvDisableDriver disable_ = nullptr;
  ULONG version_ = 0;
  std::array<PFN, INDEX_LAST + 1> table_{};
};

class DdiDevice {
 public:
  ~DdiDevice();
  DdiDevice(const DdiDevice&) = delete;
  DdiDevice& operator=(const DdiDevice&) = delete;

  // Enables a PDEV (DrvEnablePDEV, then DrvCompletePDEV) for a devmode, a
  // device name and a printer handle; null when the driver fails.
  static std::shared_ptr<DdiDevice> enable(std::shared_ptr<DdiDriver> driver, DEVMODEW* devmode,
                                           const std::u16string& device_name, HANDLE printer);

  HDEV hdev() const { return hdev_; }
  DHPDEV dhpdev() const { return dhpdev_; }
  const GDIINFO& gdi_info() const { return gdi_info_; }
  const DEVINFO& dev_info() const { return dev_info_; }
  const DdiDriver& driver() const { return *driver_; }

  // DrvEnableSurface; the surface handle, or null.
  HSURF enable_surface();
  HSURF surface() const;
  FLONG hooks() const;
  // Recorded by EngAssociateSurface, forgotten by EngDeleteSurface.
  void set_surface_hooks(HSURF surface, FLONG hooks);
  void surface_deleted(HSURF surface);
  // DrvDisableSurface then DrvDisablePDEV; the HDEV is refused afterwards.
  // Also done by the destructor.
  void disable();

 private:
  DdiDevice() = default;

  std::shared_ptr<DdiDriver> driver_;
  HDEV hdev_ = nullptr;
  DHPDEV dhpdev_ = nullptr;
  GDIINFO gdi_info_{};
  DEVINFO dev_info_{};
  mutable std::mutex mutex_;
  HSURF surface_ = nullptr;
  FLONG hooks_ = 0;
  bool surface_enabled_ = false;
  bool enabled_ = false;
};

// The device of an HDEV while it is enabled, or null.
std::shared_ptr<DdiDevice> find_device(HDEV hdev);

}  // namespace platform::gdi
