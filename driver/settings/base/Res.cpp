#include "driver/settings/base/Res.h"

#include <cstring>
#include <new>
#include <vector>

#include "driver/settings/base/LibPath.h"

struct ResModule {
  std::vector<std::uint8_t> bytes;
  std::uint32_t count = 0;
};

namespace {

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Checks the header and that every entry's bytes lie in the file.
bool Valid(const std::vector<std::uint8_t>& b, std::uint32_t* count) {
  if (b.size() < kResHeaderSize || std::memcmp(b.data(), kResMagic, 4) != 0) return false;
  if (Get16(b.data() + 4) != 1) return false;
  const std::uint64_t n = Get32(b.data() + 8);
  if (kResHeaderSize + n * kResEntrySize > b.size()) return false;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint8_t* e = b.data() + kResHeaderSize + i * kResEntrySize;
    const std::uint64_t offset = Get32(e + 8);
    const std::uint64_t size = Get32(e + 12);
    if (offset + size > b.size()) return false;
  }
  *count = static_cast<std::uint32_t>(n);
  return true;
}

}  // namespace

ResModule* ResLoadModuleBytes(const void* bytes, std::size_t size) {
  if (bytes == nullptr || size > kResMaxFileSize) return nullptr;
  auto* module = new (std::nothrow) ResModule;
  if (module == nullptr) return nullptr;
  try {
    module->bytes.assign(static_cast<const std::uint8_t*>(bytes),
                         static_cast<const std::uint8_t*>(bytes) + size);
  } catch (const std::bad_alloc&) {
    delete module;
    return nullptr;
  }
  if (!Valid(module->bytes, &module->count)) {
    delete module;
    return nullptr;
  }
  return module;
}

ResModule* ResLoadModule(const WCHAR* path) {
  std::vector<std::uint8_t> bytes;
  if (!LibReadWholeFile(path, kResMaxFileSize, &bytes)) return nullptr;
  return ResLoadModuleBytes(bytes.data(), bytes.size());
}

void ResFreeModule(ResModule* module) { delete module; }

bool ResFind(const ResModule* module, std::uint16_t type, std::uint32_t id,
             const std::uint8_t** bytes, std::size_t* size) {
  if (module == nullptr) return false;
  // Entries are sorted by type and id: binary search.
  std::uint32_t low = 0, high = module->count;
  const std::uint64_t wanted = static_cast<std::uint64_t>(type) << 32 | id;
  while (low < high) {
    const std::uint32_t mid = low + (high - low) / 2;
    const std::uint8_t* e = module->bytes.data() + kResHeaderSize + mid * kResEntrySize;
    const std::uint64_t have = static_cast<std::uint64_t>(Get16(e)) << 32 | Get32(e + 4);
    if (have == wanted) {
      if (bytes != nullptr) *bytes = module->bytes.data() + Get32(e + 8);
      if (size != nullptr) *size = Get32(e + 12);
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

int ResLoadString(const ResModule* module, UINT id, WCHAR* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return 0;
  buffer[0] = 0;
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  if (!ResFind(module, kResString, id, &bytes, &size)) return 0;
  std::size_t length = size / 2;
  if (length > static_cast<std::size_t>(capacity) - 1)
    length = static_cast<std::size_t>(capacity) - 1;
  for (std::size_t i = 0; i < length; ++i) buffer[i] = Get16(bytes + 2 * i);
  buffer[length] = 0;
  return static_cast<int>(length);
}
