// The driver's resource file ("Ivrel.krs"): a container of resources only,
// loaded as data and never run. It holds strings by id (UTF-16) and, for the
// user interface, bitmaps and dialog templates. The layout:
//   "KRES", u16 format 1, u16 0, u32 count,
//   count x {u16 type; u16 0; u32 id; u32 offset; u32 size}, sorted by type and id,
//   then the resource bytes. Numbers are little-endian.
// The resource compiler (tools/rescomp) writes it from text sources.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/win_types.h"

struct ResModule;

inline constexpr std::uint16_t kResString = 6;  // a UTF-16 text without terminator
inline constexpr std::uint16_t kResBitmap = 2;
inline constexpr std::uint16_t kResDialog = 5;

inline constexpr char kResMagic[4] = {'K', 'R', 'E', 'S'};
inline constexpr std::size_t kResHeaderSize = 12;
inline constexpr std::size_t kResEntrySize = 16;
inline constexpr std::size_t kResMaxFileSize = 64u << 20;

// Loads a resource file; null when it is missing or malformed.
ResModule* ResLoadModule(const WCHAR* path);
ResModule* ResLoadModuleBytes(const void* bytes, std::size_t size);
void ResFreeModule(ResModule* module);

// Copies string `id` into `buffer` (at most capacity - 1 characters, always
// terminated) and answers the characters copied; 0 with an empty buffer when
// the string is missing.
int ResLoadString(const ResModule* module, UINT id, WCHAR* buffer, int capacity);

// The bytes of a resource, owned by the module; false when missing.
bool ResFind(const ResModule* module, std::uint16_t type, std::uint32_t id,
             const std::uint8_t** bytes, std::size_t* size);
