/*
 * Brings printer graphics drivers and their devices up and down, and maps the HDEV numbers given
 * to a driver back to live objects. The driver's entry call fills a hook table, and device code
 * looks entry points up there by index before calling them. A process-wide table holds weak
 * references, so a lookup entry does not keep a device alive, while a device holds its driver
 * strongly, so the library stays loaded until its last device is gone. One lock guards that table
 * and another guards each device's surface state.
 */
#include "platform/gdi/ddi_device.h"

#include <unordered_map>

#include "platform/modules/module_loader.h"
#include "platform/text/wide_string.h"

namespace platform::gdi {
namespace {

struct DeviceTable {
  std::mutex mutex;
  std::unordered_map<UINT_PTR, std::weak_ptr<DdiDevice>> devices;
  // The last value tried, not the next free one: it is advanced before use, so the first HDEV is
  // 0x40004.
  UINT_PTR next = 0x40000;
};

DeviceTable& table() {
  static DeviceTable t;
  return t;
}

}  // namespace

// The driver's disable function lives in the module, so it must run before the library is freed.
// Drivers made by from_entry have no module to free.
DdiDriver::~DdiDriver() {
  if (disable_ != nullptr) disable_();
  if (module_ != nullptr) FreeLibrary(module_);
}

bool DdiDriver::enable(PFN_DrvEnableDriver enable) {
  DRVENABLEDATA ded{};
  if (enable == nullptr || !enable(DDI_DRIVER_VERSION_NT4, sizeof ded, &ded)) return false;
  // A null table is accepted only with a count of zero, which leaves the driver with no hooks.
  if (ded.pdrvfn == nullptr && ded.c != 0) return false;
  for (ULONG i = 0; i < ded.c; ++i) {
    const DRVFN& fn = ded.pdrvfn[i];
    // Indexes above INDEX_LAST are dropped, and a repeated index keeps its last function.
    if (fn.iFunc < table_.size()) table_[fn.iFunc] = fn.pfn;
  }
  version_ = ded.iDriverVersion;
  disable_ = reinterpret_cast<PFN_DrvDisableDriver>(table_[INDEX_DrvDisableDriver]);
  return true;
}

std::shared_ptr<DdiDriver> DdiDriver::load(const std::string& path) {
  try {
    std::u16string wide = platform::utf8_to_utf16(path);
    HMODULE module = LoadLibraryW(wide.c_str());
    if (module == nullptr) return nullptr;
    std::shared_ptr<DdiDriver> d(new DdiDriver);
    d->module_ = module;  // freed by the destructor from here on
    auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(module, "DrvEnableDriver"));
    if (enable == nullptr) return nullptr;
    if (!d->enable(enable)) return nullptr;
    // The hook table's entry wins; the library's export is only a fallback.
    if (d->disable_ == nullptr) {
      d->disable_ =
          reinterpret_cast<PFN_DrvDisableDriver>(GetProcAddress(module, "DrvDisableDriver"));
    }
    return d;
  } catch (...) {
    return nullptr;
  }
}

std::shared_ptr<DdiDriver> DdiDriver::from_entry(PFN_DrvEnableDriver enable) {
  try {
    std::shared_ptr<DdiDriver> d(new DdiDriver);
    if (!d->enable(enable)) return nullptr;
    return d;
  } catch (...) {
    return nullptr;
  }
}

std::shared_ptr<DdiDevice> DdiDevice::enable(std::shared_ptr<DdiDriver> driver, DEVMODEW* devmode,
                                             const std::u16string& device_name, HANDLE printer) {
  try {
    if (!driver) return nullptr;
    auto enable_pdev = driver->function_as<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
    auto complete = driver->function_as<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV);
    if (enable_pdev == nullptr) return nullptr;
    std::shared_ptr<DdiDevice> d(new DdiDevice);
    d->driver_ = std::move(driver);
    {
      // The device is registered before DrvEnablePDEV runs, so calls the driver makes back with
      // its HDEV can already be resolved by find_device.
      DeviceTable& t = table();
      std::lock_guard<std::mutex> lock(t.mutex);
      do {
        // Values go up by 4 and restart at 0x40000; the loop skips numbers still registered.
        t.next = t.next >= 0x7FFFFFF0 ? 0x40000 : t.next + 4;
      } while (t.devices.count(t.next) != 0);
      d->hdev_ = reinterpret_cast<HDEV>(t.next);
      t.devices.emplace(t.next, d);
    }
    // The driver's parameter is a non-const pointer, so it gets a private copy that lives through
    // the call.
    std::u16string name = device_name;
    HSURF patterns[HS_DDI_MAX] = {};
    d->dhpdev_ = enable_pdev(devmode, nullptr, HS_DDI_MAX, patterns, sizeof d->gdi_info_,
                             reinterpret_cast<ULONG*>(&d->gdi_info_), sizeof d->dev_info_,
                             &d->dev_info_, d->hdev_, name.data(), printer);
    if (d->dhpdev_ == nullptr) return nullptr;  // the destructor drops the HDEV
    d->enabled_ = true;
    if (complete != nullptr) complete(d->dhpdev_, d->hdev_);
    return d;
  } catch (...) {
    return nullptr;
  }
}

DdiDevice::~DdiDevice() {
  disable();
  DeviceTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.devices.erase(reinterpret_cast<UINT_PTR>(hdev_));
}

HSURF DdiDevice::enable_surface() {
  if (!enabled_) return nullptr;
  auto fn = driver_->function_as<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
  if (fn == nullptr) return nullptr;
  // Called without mutex_, which is not recursive and which set_surface_hooks takes.
  HSURF s = fn(dhpdev_);
  std::lock_guard<std::mutex> lock(mutex_);
  surface_enabled_ = s != nullptr;
  if (s != nullptr) surface_ = s;
  return s;
}

HSURF DdiDevice::surface() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return surface_;
}

FLONG DdiDevice::hooks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hooks_;
}

void DdiDevice::set_surface_hooks(HSURF surface, FLONG hooks) {
  std::lock_guard<std::mutex> lock(mutex_);
  surface_ = surface;
  hooks_ = hooks;
}

void DdiDevice::surface_deleted(HSURF surface) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Deleting some other surface must not clear the current one's hooks.
  if (surface != surface_) return;
  surface_ = nullptr;
  hooks_ = 0;
}

void DdiDevice::disable() {
  if (!enabled_) return;
  bool had_surface;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    had_surface = surface_enabled_;
    // Cleared under the lock so that the surface is disabled once; the driver is then called with
    // the lock released.
    surface_enabled_ = false;
  }
  if (had_surface) {
    if (auto fn = driver_->function_as<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)) {
      fn(dhpdev_);
    }
  }
  if (auto fn = driver_->function_as<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)) fn(dhpdev_);
  enabled_ = false;
  DeviceTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.devices.erase(reinterpret_cast<UINT_PTR>(hdev_));
}

std::shared_ptr<DdiDevice> find_device(HDEV hdev) {
  DeviceTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.devices.find(reinterpret_cast<UINT_PTR>(hdev));
  // Gives the caller a strong reference, or null when the last owner has already gone.
  return it == t.devices.end() ? nullptr : it->second.lock();
}

}  // namespace platform::gdi
