/*
 * Builds mappings on mmap. CreateFileMappingW checks the request and stores a duplicated
 * descriptor with a fixed size in a handle object; MapViewOfFile looks that object up, checks the
 * range against the size and maps it. The length of each view goes into a mutex-guarded table
 * shared by the process, where UnmapViewOfFile finds it again by address.
 */
#include "platform/files/file_mapping.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/files/path_map.h"

namespace {

// Owns fd_ and closes it on destruction, so it must be given a descriptor that nobody else closes.
class MappingObject : public platform::KernelObject {
 public:
  MappingObject(int fd, ULONGLONG size) : fd_(fd), size_(size) {}
  ~MappingObject() override { ::close(fd_); }
  int fd() const { return fd_; }
  ULONGLONG size() const { return size_; }

 private:
  int fd_;
  ULONGLONG size_;
};

// Lengths by view start address: munmap needs a length, but UnmapViewOfFile is given only the
// address.
struct Views {
  std::mutex mutex;
  std::map<const void*, std::size_t> lengths;
};

Views& views() {
  static Views v;
  return v;
}

}  // namespace

HANDLE CreateFileMappingW(HANDLE file, SECURITY_ATTRIBUTES*, DWORD protect, DWORD size_high,
                          DWORD size_low, LPCWSTR name) {
  int fd = platform::file_descriptor(file);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (protect != PAGE_READONLY || name != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    SetLastError(platform::error_from_errno(errno));
    return nullptr;
  }
  // The halves form one 64-bit size: high 1 and low 0 ask for 4294967296 bytes. Zero in both takes
  // the file's current size, and a size beyond the end of the file is refused.
  ULONGLONG wanted = (static_cast<ULONGLONG>(size_high) << 32) | size_low;
  ULONGLONG size = wanted != 0 ? wanted : static_cast<ULONGLONG>(st.st_size);
  if (size == 0 || size > static_cast<ULONGLONG>(st.st_size)) {
    SetLastError(size == 0 ? ERROR_FILE_INVALID : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  int copy = ::dup(fd);
  if (copy < 0) {
    SetLastError(platform::error_from_errno(errno));
    return nullptr;
  }
  return platform::add_handle(std::make_unique<MappingObject>(copy, size));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low,
                     std::size_t size) {
  auto* m = platform::find_handle_as<MappingObject>(mapping);
  if (m == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ULONGLONG offset = (static_cast<ULONGLONG>(offset_high) << 32) | offset_low;
  // The offset is tested against the size first, so the subtraction after it cannot wrap below
  // zero.
  if (access != FILE_MAP_READ || offset % 65536 != 0 || offset >= m->size() ||
      size > m->size() - offset) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::size_t length = size != 0 ? size : static_cast<std::size_t>(m->size() - offset);
  void* p = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, m->fd(), static_cast<off_t>(offset));
  if (p == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(views().mutex);
  views().lengths[p] = length;
  return p;
}

BOOL UnmapViewOfFile(LPCVOID view) {
  std::size_t length = 0;
  {
    std::lock_guard<std::mutex> lock(views().mutex);
    auto it = views().lengths.find(view);
    if (it == views().lengths.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = it->second;
    // The entry goes before the munmap: once unmapped, the address may be handed to another
    // thread's new view, whose entry a later erase would remove.
    views().lengths.erase(it);
  }
  ::munmap(const_cast<void*>(view), length);
  return TRUE;
}
