// The driver's resource file ("Ivrel.krs"), read by the settings core. The
// container and its checks belong to the platform layer
// (platform/modules/resource_file.h), which also serves it to LoadStringW and
// FindResourceW when the file is loaded as a data module; these calls forward
// to it. The resource compiler (tools/rescomp) writes it from text sources.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/modules/resource_file.h"
#include "platform/win/win_types.h"

struct ResModule;

inline constexpr std::uint16_t kResString = kResTypeString;  // UTF-16 without terminator
inline constexpr std::uint16_t kResBitmap = kResTypeBitmap;
inline constexpr std::uint16_t kResIcon = kResTypeIcon;
inline constexpr std::uint16_t kResDialog = kResTypeDialog;

using platform::kResEntrySize;
using platform::kResHeaderSize;
using platform::kResMagic;
using platform::kResMaxFileSize;

// Loads a resource file; null when it is missing or malformed.
ResModule* ResLoadModule(const WCHAR* path);
ResModule* ResLoadModuleBytes(const void* bytes, std::size_t size);
// A module over bytes that stay the caller's (a resource file loaded as a
// data module); they must outlive it. Null when they are malformed.
ResModule* ResViewModuleBytes(const void* bytes, std::size_t size);
void ResFreeModule(ResModule* module);

// Copies string `id` into `buffer` (at most capacity - 1 characters, always
// terminated) and answers the characters copied; 0 with an empty buffer when
// the string is missing.
int ResLoadString(const ResModule* module, UINT id, WCHAR* buffer, int capacity);

// The bytes of a resource, owned by the module; false when missing.
bool ResFind(const ResModule* module, std::uint16_t type, std::uint32_t id,
             const std::uint8_t** bytes, std::size_t* size);
