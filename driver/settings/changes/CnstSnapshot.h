// A copy of a settings buffer and a device block taken before a change, so
// that a change and its follow-on writes stand together or not at all.
#pragma once

#include <cstring>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/items/SettingRecords.h"

// A copy of the settings and the device block, put back unless the change
// is kept.
class CnstSnapshot {
 public:
  CnstSnapshot(void* settings, void* device)
      : settings_(settings),
        device_(device),
        savedSettings_(PSMEM_ALLOC(kSettingsBufferSize)),
        savedDevice_(PSMEM_ALLOC(kDeviceSettingsBlockSize)) {
    if (ok()) {
      std::memcpy(savedSettings_, settings_, kSettingsBufferSize);
      std::memcpy(savedDevice_, device_, kDeviceSettingsBlockSize);
    }
  }
  ~CnstSnapshot() {
    if (savedSettings_ != nullptr) PSMEM_FREE(savedSettings_);
    if (savedDevice_ != nullptr) PSMEM_FREE(savedDevice_);
  }
  CnstSnapshot(const CnstSnapshot&) = delete;
  CnstSnapshot& operator=(const CnstSnapshot&) = delete;

  bool ok() const { return savedSettings_ != nullptr && savedDevice_ != nullptr; }
  void restore() {
    std::memcpy(settings_, savedSettings_, kSettingsBufferSize);
    std::memcpy(device_, savedDevice_, kDeviceSettingsBlockSize);
  }

 private:
  void* settings_;
  void* device_;
  void* savedSettings_;
  void* savedDevice_;
};

