/*
 * Reads resources straight out of the bytes of a module that was loaded as data. Calls that take a
 * module go through module_file, which fetches the bytes and checks the whole table before an
 * offset is used. FindResourceW gives out the address of a table entry as its handle, and
 * LoadResource and SizeofResource check that address against the module before they read the
 * entry. LoadStringW and module_resource need no handle and go from type and id to the bytes.
 * Apart from text copied into LoadStringW's buffer, results point into the module's own bytes.
 */
#include "platform/modules/resource_file.h"

#include <cstring>

#include "platform/modules/module_loader.h"

namespace {

// Puts the value together byte by byte, so it is the same on any host and the address need not be
// aligned. The bytes 34 12 give 0x1234.
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A resource handle is the address of its entry in the module's bytes.
struct Located {
  const std::uint8_t* entry = nullptr;
  const std::uint8_t* file = nullptr;
};

// Sets the last error itself, so callers can just return on failure. A module without data and a
// malformed file give the same error.
bool module_file(HMODULE module, const std::uint8_t** bytes, std::uint32_t* count) {
  const BYTE* data = nullptr;
  std::size_t size = 0;
  if (!platform::module_data(module, &data, &size) ||
      !platform::check_resource_file(data, size, count)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  *bytes = data;
  return true;
}

// The entry a handle names, checked against the module's own entries.
const std::uint8_t* entry_of(HMODULE module, HRSRC resource, const std::uint8_t** file) {
  std::uint32_t count = 0;
  if (!module_file(module, file, &count)) return nullptr;
  const auto* entry = reinterpret_cast<const std::uint8_t*>(resource);
  const std::uint8_t* first = *file + platform::kResHeaderSize;
  // The handle must sit exactly on an entry. With two entries, file + 12 and file + 28 are
  // accepted; file + 44 is past the table, and file + 20 fails the remainder test.
  if (entry < first || entry >= first + std::uint64_t{count} * platform::kResEntrySize ||
      (entry - first) % platform::kResEntrySize != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return entry;
}

}  // namespace

namespace platform {

bool check_resource_file(const std::uint8_t* b, std::size_t size, std::uint32_t* count) {
  if (b == nullptr || size < kResHeaderSize || size > kResMaxFileSize ||
      std::memcmp(b, kResMagic, 4) != 0 || get16(b + 4) != 1)
    return false;
  const std::uint64_t n = get32(b + 8);
  // The count comes from the file and may be close to 2^32, so the sum is made in 64 bits, where
  // it cannot wrap. Two entries need 12 + 32 = 44 bytes.
  if (kResHeaderSize + n * kResEntrySize > size) return false;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint8_t* e = b + kResHeaderSize + i * kResEntrySize;
    const std::uint64_t offset = get32(e + 8);
    const std::uint64_t length = get32(e + 12);
    if (offset + length > size) return false;
  }
  *count = static_cast<std::uint32_t>(n);
  return true;
}

// Needs bytes that passed check_resource_file, since offsets are used here without a further test.
// When nothing matches, *data and *size stay untouched.
bool find_resource(const std::uint8_t* bytes, std::uint32_t count, std::uint16_t type,
                   std::uint32_t id, const std::uint8_t** data, std::size_t* size) {
  if (bytes == nullptr) return false;
  // Entries are sorted by type and id: binary search.
  std::uint32_t low = 0, high = count;
  // With the type above the id, one number sorts like the pair: type 6, id 7 becomes 0x600000007,
  // which is above any id of type 5.
  const std::uint64_t wanted = static_cast<std::uint64_t>(type) << 32 | id;
  while (low < high) {
    const std::uint32_t mid = low + (high - low) / 2;
    const std::uint8_t* e = bytes + kResHeaderSize + std::uint64_t{mid} * kResEntrySize;
    const std::uint64_t have = static_cast<std::uint64_t>(get16(e)) << 32 | get32(e + 4);
    if (have == wanted) {
      if (data != nullptr) *data = bytes + get32(e + 8);
      if (size != nullptr) *size = get32(e + 12);
      return true;
    }
    if (have < wanted) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return false;
}

bool module_resource(HMODULE module, std::uint16_t type, std::uint32_t id,
                     const std::uint8_t** data, std::size_t* size) {
  const std::uint8_t* file = nullptr;
  std::uint32_t count = 0;
  return module_file(module, &file, &count) && find_resource(file, count, type, id, data, size);
}

}  // namespace platform

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  const std::uint8_t* file = nullptr;
  std::uint32_t count = 0;
  if (!module_file(module, &file, &count)) return nullptr;
  if (!IS_INTRESOURCE(name) || !IS_INTRESOURCE(type)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const auto wanted_type = static_cast<std::uint16_t>(reinterpret_cast<ULONG_PTR>(type));
  const auto wanted_id = static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(name));
  const std::uint8_t* data = nullptr;
  if (!platform::find_resource(file, count, wanted_type, wanted_id, &data, nullptr)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Find the entry again to hand out its address.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* e =
        file + platform::kResHeaderSize + std::uint64_t{i} * platform::kResEntrySize;
    if (get16(e) == wanted_type && get32(e + 4) == wanted_id)
      return reinterpret_cast<HRSRC>(const_cast<std::uint8_t*>(e));
  }
  return nullptr;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  const std::uint8_t* file = nullptr;
  const std::uint8_t* entry = entry_of(module, resource, &file);
  if (entry == nullptr) return nullptr;
  return const_cast<std::uint8_t*>(file + get32(entry + 8));
}

// LoadResource already answers the address of the bytes, so the same pointer can be handed back.
LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  const std::uint8_t* file = nullptr;
  const std::uint8_t* entry = entry_of(module, resource, &file);
  return entry == nullptr ? 0 : get32(entry + 12);
}

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  // Emptied before the lookup, so that a missing string leaves a terminated empty text.
  buffer[0] = 0;
  if (id > 0xFFFF || !platform::module_resource(module, kResTypeString, id, &bytes, &size)) {
    if (GetLastError() != ERROR_RESOURCE_DATA_NOT_FOUND)
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // The entry's size is in bytes. "Hi!" takes 6, so length is 3; a capacity of 3 cuts it to 2 and
  // the terminator goes to buffer[2].
  std::size_t length = size / 2;
  if (length > static_cast<std::size_t>(capacity) - 1)
    length = static_cast<std::size_t>(capacity) - 1;
  for (std::size_t i = 0; i < length; ++i) buffer[i] = get16(bytes + 2 * i);
  buffer[length] = 0;
  return static_cast<int>(length);
}
