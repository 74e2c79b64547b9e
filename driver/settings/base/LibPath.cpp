#include "driver/settings/base/LibPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/text/wide_string.h"

std::string LibNativePath(const WCHAR* path) {
  if (path == nullptr) return {};
  std::string native = platform::utf16_to_utf8(path);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

bool LibReadWholeFile(const WCHAR* path, std::size_t maxSize, std::vector<std::uint8_t>* bytes) {
  if (path == nullptr || bytes == nullptr || path[0] == 0) return false;
  const std::string native = LibNativePath(path);
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
            static_cast<std::uint64_t>(st.st_size) <= maxSize;
  if (ok) {
    try {
      bytes->resize(static_cast<std::size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  std::size_t done = 0;
  while (ok && done < bytes->size()) {
    const ssize_t got = ::read(fd, bytes->data() + done, bytes->size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return ok;
}
