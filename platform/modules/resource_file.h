// Resource files: a container of resources only, loaded as data
// (LoadLibraryExW with LOAD_LIBRARY_AS_DATAFILE or DONT_RESOLVE_DLL_REFERENCES)
// and never run. It holds strings by id (UTF-16), bitmaps (a BMP file without
// its 14-byte file header), icons (a whole ICO file) and dialog templates
// (platform/ui/dialog_template.h). The layout, numbers little-endian:
//   "KRES", u16 format 1, u16 0, u32 count,
//   count x {u16 type; u16 0; u32 id; u32 offset; u32 size}, sorted by type and id,
//   then the resource bytes.
// tools/rescomp writes it from text sources. FindResourceW, LoadResource,
// LockResource, SizeofResource and LoadStringW reach it through the module.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/win.h"

inline constexpr std::uint16_t kResTypeBitmap = 2;
inline constexpr std::uint16_t kResTypeIcon = 3;
inline constexpr std::uint16_t kResTypeDialog = 5;
inline constexpr std::uint16_t kResTypeString = 6;

inline LPWSTR MAKEINTRESOURCEW(WORD id) {
  return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(id));
}
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0; }
inline const LPCWSTR RT_BITMAP = MAKEINTRESOURCEW(kResTypeBitmap);
inline const LPCWSTR RT_ICON = MAKEINTRESOURCEW(kResTypeIcon);
inline const LPCWSTR RT_DIALOG = MAKEINTRESOURCEW(kResTypeDialog);
inline const LPCWSTR RT_STRING = MAKEINTRESOURCEW(kResTypeString);

inline constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
inline constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// Resources are named by number only (MAKEINTRESOURCEW); a module that is no
// resource file, or a missing resource, answers null with
// ERROR_RESOURCE_DATA_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// Copies string `id` (at most capacity - 1 characters, always terminated) and
// answers the characters copied; 0 with an empty buffer when it is missing.
// The read-only form (capacity 0) is not offered: it answers 0 with
// ERROR_INVALID_PARAMETER.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int capacity);

namespace platform {

inline constexpr char kResMagic[4] = {'K', 'R', 'E', 'S'};
inline constexpr std::size_t kResHeaderSize = 12;
inline constexpr std::size_t kResEntrySize = 16;
inline constexpr std::size_t kResMaxFileSize = 64u << 20;

// Checks the header and that every entry's bytes lie in the file; gives the
// entry count.
bool check_resource_file(const std::uint8_t* bytes, std::size_t size, std::uint32_t* count);
// The entry of (type, id) in a checked file: its bytes and size.
bool find_resource(const std::uint8_t* bytes, std::uint32_t count, std::uint16_t type,
                   std::uint32_t id, const std::uint8_t** data, std::size_t* size);
// The bytes of a resource of a module loaded as data; false when missing.
bool module_resource(HMODULE module, std::uint16_t type, std::uint32_t id,
                     const std::uint8_t** data, std::size_t* size);

}  // namespace platform
