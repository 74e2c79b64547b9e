// The three stored settings records of the driver, byte by byte. They are a
// file format (devmodes stored by applications and the spooler, printer data,
// per-job files), so their sizes are fixed; their fields are reached through
// the setting items (ItemGetValue / ItemSetValue), never member by member.
#pragma once

#include <cstddef>

#include "platform/win/win_records.h"
#include "platform/win/win_types.h"

inline constexpr WORD kDriverDevmodeVersion = 6152;  // dmDriverVersion of this driver
inline constexpr std::size_t kDevmodePublicSize = 220;
inline constexpr std::size_t kDevmodePrivateSize = 2664;
inline constexpr std::size_t kDriverDevmodeSize = 2884;
inline constexpr std::size_t kNonDeviceBlockSize = 2072;
inline constexpr std::size_t kSettingsBufferSize = 4956;
inline constexpr std::size_t kDeviceSettingsBlockSize = 3504;

// The public devmode followed by the driver's private bytes (area 0).
struct DriverDevmode {
  DEVMODEW dmPublic;
  BYTE dmPrivate[kDevmodePrivateSize];
};

// Settings that do not depend on the device (area 1).
struct NonDeviceBlock {
  BYTE bytes[kNonDeviceBlockSize];
};

// The settings a job carries: the devmode, then the non-device block.
struct SettingsBuffer {
  DriverDevmode devmode;
  NonDeviceBlock nonDevice;
};

// The device settings kept in printer data (area 2).
struct DeviceSettingsBlock {
  BYTE bytes[kDeviceSettingsBlockSize];
};

static_assert(sizeof(DEVMODEW) == kDevmodePublicSize);
static_assert(sizeof(DriverDevmode) == kDriverDevmodeSize);
static_assert(offsetof(DriverDevmode, dmPrivate) == kDevmodePublicSize);
static_assert(kDevmodePublicSize + kDevmodePrivateSize == kDriverDevmodeSize);
static_assert(sizeof(NonDeviceBlock) == kNonDeviceBlockSize);
static_assert(sizeof(SettingsBuffer) == kSettingsBufferSize);
static_assert(offsetof(SettingsBuffer, nonDevice) == kDriverDevmodeSize);
static_assert(sizeof(DeviceSettingsBlock) == kDeviceSettingsBlockSize);
