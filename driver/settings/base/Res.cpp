/*
 * Opens resource files as modules and looks up their strings and other entries. A module gets its
 * bytes in one of three ways: a mapping of the file, a copy of its own, or a view of the caller's
 * memory. Each way ends in CheckModule, which has the container checked and the entry count filled
 * in for later lookups. A module must be released through ResFreeModule, which also ends a mapping
 * or a copy.
 */
#include "driver/settings/base/Res.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <vector>

#include "driver/settings/base/LibPath.h"

struct ResModule {
  std::vector<std::uint8_t> bytes;  // empty for a view of another owner's bytes
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::uint32_t count = 0;
  void* mapped = nullptr;  // the file's mapping, when the bytes are that
  // Unmapping needs the length that was mapped, so `size` must not change while `mapped` is set;
  // copied bytes are released by the vector.
  ~ResModule() {
    if (mapped != nullptr) ::munmap(mapped, size);
  }
};

namespace {

// The resource file mapped read-only, as the libraries beside it are: a
// module is opened for a few strings, and only their pages are read. Null
// when the file cannot be mapped (the caller reads it instead).
ResModule* MapModule(const WCHAR* path) {
  if (path == nullptr || path[0] == 0) return nullptr;
  const int fd = ::open(LibNativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Starting from MAP_FAILED lets a file refused by the checks below leave by the same exit as a
  // failed mmap.
  void* mapped = MAP_FAILED;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<std::uint64_t>(st.st_size) <= kResMaxFileSize) {
    mapped = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  }
  ::close(fd);
  if (mapped == MAP_FAILED) return nullptr;
  auto* module = new (std::nothrow) ResModule;
  if (module == nullptr) {
    ::munmap(mapped, static_cast<std::size_t>(st.st_size));
    return nullptr;
  }
  module->mapped = mapped;
  module->data = static_cast<const std::uint8_t*>(mapped);
  module->size = static_cast<std::size_t>(st.st_size);
  return module;
}

// Takes over the module: a failed check deletes it, which also undoes a mapping, so the caller
// must not touch it after a null answer.
ResModule* CheckModule(ResModule* module) {
  if (!platform::check_resource_file(module->data, module->size, &module->count)) {
    delete module;
    return nullptr;
  }
  return module;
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
  module->data = module->bytes.data();
  module->size = module->bytes.size();
  return CheckModule(module);
}

ResModule* ResViewModuleBytes(const void* bytes, std::size_t size) {
  if (bytes == nullptr || size > kResMaxFileSize) return nullptr;
  auto* module = new (std::nothrow) ResModule;
  if (module == nullptr) return nullptr;
  module->data = static_cast<const std::uint8_t*>(bytes);
  module->size = size;
  return CheckModule(module);
}

ResModule* ResLoadModule(const WCHAR* path) {
  // Only a file that could not be mapped is read instead; one that was mapped but fails the check
  // gives null at once.
  if (ResModule* mapped = MapModule(path)) return CheckModule(mapped);
  std::vector<std::uint8_t> bytes;
  if (!LibReadWholeFile(path, kResMaxFileSize, &bytes)) return nullptr;
  return ResLoadModuleBytes(bytes.data(), bytes.size());
}

void ResFreeModule(ResModule* module) { delete module; }

bool ResFind(const ResModule* module, std::uint16_t type, std::uint32_t id,
             const std::uint8_t** bytes, std::size_t* size) {
  if (module == nullptr) return false;
  return platform::find_resource(module->data, module->count, type, id, bytes, size);
}

int ResLoadString(const ResModule* module, UINT id, WCHAR* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return 0;
  buffer[0] = 0;
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  if (!ResFind(module, kResString, id, &bytes, &size)) return 0;
  // Two bytes make a character, and an odd last byte is dropped: 7 bytes give 3 characters.
  std::size_t length = size / 2;
  // One place is kept for the terminator, so capacity 4 cuts a string of 10 to 3 characters, and
  // capacity 1 leaves just the terminator.
  if (length > static_cast<std::size_t>(capacity) - 1)
    length = static_cast<std::size_t>(capacity) - 1;
  // The low byte comes first, so the bytes 41 00 give 0x0041; joining single bytes means the data
  // need not be aligned.
  for (std::size_t i = 0; i < length; ++i)
    buffer[i] = static_cast<WCHAR>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  buffer[length] = 0;
  return static_cast<int>(length);
}
