/*
 * Implements the Windows file calls on POSIX descriptors. Names are first resolved to a local
 * path, and failures go to the last error. An open file is a FileObject behind a handle; it is
 * also entered, by device and inode, in a share table for this process, which later opens, deletes
 * and moves consult and which closing clears. Copies, and moves across file systems, build a
 * partial file beside the target and then rename it. Temporary files and their later moves or
 * deletes are reported to the work-file list, and writes pass through a hook that can imitate a
 * full disk.
 */
#include "platform/files/file_api.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/files/atomic_file.h"
#include "platform/files/partial_files.h"
#include "platform/files/path_map.h"
#include "platform/files/work_files.h"
#include "platform/system/system_root.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"

namespace {

constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_DIRECTORY = 267;

// The three rights that the sharing rules weigh. Opens that ask for none of them conflict with
// nothing.
struct Access {
  bool read = false;
  bool write = false;
  bool del = false;
};

Access access_of(DWORD access) {
  Access a;
  a.read = (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0;
  a.write = (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
  a.del = (access & (DELETE | GENERIC_ALL)) != 0;
  return a;
}

// Opens of this process by file identity, for the sharing rules.
struct ShareEntry {
  Access access;
  DWORD share;
  // Compared as an address to find the entry again at close; it is not followed. It stays null in
  // an entry that merely asks a question.
  const void* owner = nullptr;
};
using FileKey = std::pair<dev_t, ino_t>;

struct ShareTable {
  std::mutex mutex;
  // A multimap, because several compatible opens of one file each keep their own entry.
  std::multimap<FileKey, ShareEntry> entries;
};

ShareTable& shares() {
  static ShareTable t;
  return t;
}

// Sharing must hold in both directions: the rights of each open must be allowed by the other's
// share mode. A reader that shares only reading conflicts with an existing writer, even when that
// writer shares reading.
bool conflicts(const ShareEntry& a, const ShareEntry& b) {
  return (a.access.read && !(b.share & FILE_SHARE_READ)) ||
         (a.access.write && !(b.share & FILE_SHARE_WRITE)) ||
         (a.access.del && !(b.share & FILE_SHARE_DELETE)) ||
         (b.access.read && !(a.share & FILE_SHARE_READ)) ||
         (b.access.write && !(a.share & FILE_SHARE_WRITE)) ||
         (b.access.del && !(a.share & FILE_SHARE_DELETE));
}

// Caller holds the share table's lock.
bool conflicts_with_open(const FileKey& key, const ShareEntry& wanted) {
  auto range = shares().entries.equal_range(key);
  for (auto it = range.first; it != range.second; ++it)
    if (conflicts(wanted, it->second)) return true;
  return false;
}

// Deleting or renaming a file that this process holds open without
// FILE_SHARE_DELETE is a sharing violation.
bool held_without_delete_share(const std::string& path) {
  // A file that cannot be examined counts as not held, which leaves it to the caller's own unlink
  // or rename to report the error.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  std::lock_guard<std::mutex> lock(shares().mutex);
  // The question asks for delete access alone and shares everything (7 is read, write and delete),
  // so the one thing that can conflict is an open without FILE_SHARE_DELETE.
  return conflicts_with_open({st.st_dev, st.st_ino},
                             ShareEntry{Access{false, false, true}, 7, nullptr});
}

class FileObject : public platform::KernelObject {
 public:
  // Takes over `fd`, which is closed by close() or the destructor. The share entry is not made
  // here: CreateFileW adds it, with this object as its owner.
  FileObject(int fd, std::string path, Access access, FileKey key, bool delete_on_close)
      : fd_(fd),
        path_(std::move(path)),
        access_(access),
        key_(key),
        delete_on_close_(delete_on_close) {}
  ~FileObject() override {
    // Covers an object dropped without an explicit close; after close() the descriptor is -1 and
    // nothing is done twice.
    if (fd_ >= 0) close();
  }
  bool close() override {
    {
      // The entry goes while the descriptor still keeps the inode in use. Were the descriptor
      // closed first, a deleted file's inode number could pass to a new file, which would then
      // meet this stale entry.
      std::lock_guard<std::mutex> lock(shares().mutex);
      auto range = shares().entries.equal_range(key_);
      for (auto it = range.first; it != range.second; ++it) {
        if (it->second.owner == this) {
          shares().entries.erase(it);
          break;
        }
      }
    }
    if (delete_on_close_) ::unlink(path_.c_str());
    int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0) SetLastError(platform::error_from_errno(errno));
    return rc == 0;
  }
  int fd() const { return fd_; }
  const Access& access() const { return access_; }
  // An open that fails after the file was opened leaves the file as it is.
  void keep_file() { delete_on_close_ = false; }

 private:
  int fd_;
  // Needed for the unlink of a delete-on-close file; reads and writes go through the descriptor.
  std::string path_;
  Access access_;
  FileKey key_;
  bool delete_on_close_;
};

FileObject* file_of(HANDLE h) {
  FileObject* f = platform::find_handle_as<FileObject>(h);
  if (f == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

bool is_directory(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The error for a path that does not exist: file or folder missing.
DWORD missing(const std::string& path) {
  // Tells the two cases apart by the parent: for "/a/b.txt" the answer is a missing file when "/a"
  // is a folder, else a missing path.
  std::size_t slash = path.find_last_of('/');
  std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  return is_directory(parent) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

DWORD fail_errno(const std::string& path) {
  // Saved first, since the stat inside missing() may overwrite errno.
  int e = errno;
  return e == ENOENT ? missing(path) : platform::error_from_errno(e);
}

// Resolves a path; on failure sets the last error and answers false.
bool resolve(LPCWSTR name, std::string* out) {
  DWORD e = platform::resolve_path(name, out);
  if (e != ERROR_SUCCESS) SetLastError(e);
  return e == ERROR_SUCCESS;
}

// Copies a text with its terminator when it fits; answers its length, or
// the size needed with the terminator.
template <typename Ch>
DWORD copy_out(const std::basic_string<Ch>& s, Ch* buffer, DWORD size) {
  // For "abc", a buffer of 4 is filled and the answer is 3; a buffer of 3, or a null one, is left
  // untouched and the answer is 4. A caller thus sees a failure as an answer larger than the
  // length it could have received.
  if (buffer == nullptr || size <= s.size()) return static_cast<DWORD>(s.size() + 1);
  s.copy(buffer, s.size());
  buffer[s.size()] = 0;
  return static_cast<DWORD>(s.size());
}

// Copies `from` into a new partial file beside `to` (partial_files.h: a
// signal, or a later copy into the folder once this process is gone,
// removes it until it is named or removed); answers its name or "" (errno
// set).
std::string copy_beside(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return "";
  struct stat st;
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    int e = S_ISDIR(st.st_mode) ? EACCES : errno;
    ::close(in);
    errno = e;
    return "";
  }
  int e = 0;
  std::string tmp = platform::make_partial_file_beside(to, &e);
  if (tmp.empty()) {
    ::close(in);
    errno = e;
    return "";
  }
  int out = ::open(tmp.c_str(), O_WRONLY | O_CLOEXEC);
  // The source's permission bits are put on last, once the contents are in, so a read-only source
  // does not hinder the copying.
  bool ok =
      out >= 0 && platform::copy_descriptor(in, out) && ::fchmod(out, st.st_mode & 07777) == 0;
  // Kept before the closes and the removal below, which may change errno.
  e = errno;
  if (out >= 0) ok = (::close(out) == 0) && ok;
  ::close(in);
  if (!ok) {
    platform::remove_partial_file(tmp);
    errno = e;
    return "";
  }
  return tmp;
}

// Gives the copy `tmp` (copy_beside) the name `to`, replacing a file there
// when `replace`; 0, or the errno of the failure, the copy then removed.
int name_copy(const std::string& tmp, const std::string& to, bool replace) {
  // Without `replace`, the kernel checks for an existing target and renames in one step, so a file
  // that appears at the last moment is not overwritten.
  const int rc = replace
                     ? ::rename(tmp.c_str(), to.c_str())
                     : ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  const int e = rc == 0 ? 0 : errno;
  // Once renamed, the copy must leave the partial-file list, or a later cleanup would still look
  // for it under its old name.
  if (e == 0)
    platform::untrack_partial_file(tmp);
  else
    platform::remove_partial_file(tmp);
  return e;
}

std::atomic<unsigned>& temp_counter() {
  // The start mixes the process id with the clock so that processes sharing a folder seldom try
  // the same names. The counter is atomic because threads share it.
  static std::atomic<unsigned> counter{static_cast<unsigned>(
      ::getpid() * 7919u +
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()))};
  return counter;
}

std::u16string hex(unsigned v) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  std::u16string s;
  // Digits are put in front from the low end: 42 gives "A", then "2A". The loop runs at least
  // once, so 0 gives "0" and not an empty text.
  do {
    s.insert(s.begin(), digits[v & 15]);
    v >>= 4;
  } while (v != 0);
  return s;
}

// The disk-full test hook: bytes still writable, and the failing writes left.
struct DiskFull {
  std::mutex mutex;
  bool armed = false;
  ULONGLONG room = 0;
  unsigned failures = 0;
};

DiskFull& disk_full() {
  static DiskFull state;
  return state;
}

// Cuts a write to the room the hook leaves; true when the write must then
// fail as on a full disk.
bool disk_full_limit(DWORD* size) {
  // With room for 10 bytes, a write of 4 passes and leaves 6; a write of 8 is then cut to 6 and
  // must fail. Later writes of one byte or more fail too, until the failures are used up and the
  // hook turns itself off.
  DiskFull& d = disk_full();
  std::lock_guard<std::mutex> lock(d.mutex);
  if (!d.armed) return false;
  // A write that fits exactly still succeeds; the next one with any bytes in it fails.
  if (*size <= d.room) {
    d.room -= *size;
    return false;
  }
  *size = static_cast<DWORD>(d.room);
  d.room = 0;
  if (--d.failures == 0) d.armed = false;
  return true;
}

// Files and folders made within the system root are the user's alone;
// elsewhere (an output the user named) they follow the user's umask.
mode_t new_file_mode(const std::string& path) {
  // These are the bits asked for at creation; the umask can still take some away.
  return platform::within_system_root(path) ? 0600 : 0666;
}

mode_t new_folder_mode(const std::string& path) {
  return platform::within_system_root(path) ? 0700 : 0777;
}

std::u16string folder_under_root(const char* name) {
  std::string dir = platform::system_root() + "/" + name;
  // The folder is made on demand, so callers get the name of a folder under the current system
  // root without setting it up first.
  platform::make_directories(dir);
  return platform::utf8_to_utf16(dir);
}

}  // namespace

// Opens in this order: flags, descriptor, share check and table entry, emptying, handle. A failure
// after the descriptor is open must undo it through the FileObject, which owns it from then on.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES*, DWORD disposition,
                   DWORD flags, HANDLE) {
  std::string path;
  if (!resolve(name, &path)) return INVALID_HANDLE_VALUE;
  Access a = access_of(access);
  int oflags = O_CLOEXEC;
  if (a.read && a.write)
    oflags |= O_RDWR;
  else if (a.write)
    oflags |= O_WRONLY;
  else
    oflags |= O_RDONLY;
  // Appending is forced only when it is the sole kind of writing asked for. With GENERIC_WRITE as
  // well, writes go to the current file position.
  if ((access & FILE_APPEND_DATA) && !(access & (GENERIC_WRITE | FILE_WRITE_DATA | GENERIC_ALL)))
    oflags |= O_APPEND;
  // The file is opened without O_TRUNC and emptied only once its open is
  // in the share table: the table's lock then covers the check and the
  // entry alone, not the open, while an open that conflicts with one already
  // registered still fails before it has changed the file.
  bool truncate = false;
  bool may_create = false;
  switch (disposition) {
    case CREATE_NEW:
      // O_EXCL makes the open fail when the name exists, which is reported below as
      // ERROR_FILE_EXISTS.
      oflags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      may_create = true;
      truncate = true;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      may_create = true;
      break;
    case TRUNCATE_EXISTING:
      // Emptying an existing file needs write access here, whereas CREATE_ALWAYS is let through
      // without it.
      if (!a.write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      truncate = true;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  // A read-only open() of a folder would succeed on POSIX, so folders are refused beforehand.
  if (is_directory(path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // A handle without write access cannot empty the file after the open; that
  // rare case keeps O_TRUNC and so the lock across the open.
  const bool truncate_in_open = truncate && !a.write;
  if (truncate_in_open) oflags |= O_TRUNC;
  ShareEntry wanted{a, share & 7};
  std::unique_lock<std::mutex> held;
  bool existed = disposition != CREATE_NEW;
  // O_TRUNC empties the file inside the open itself, so the sharing check has to come first, and
  // the lock is kept until the new entry is in the table.
  if (truncate_in_open) {
    held = std::unique_lock<std::mutex>(shares().mutex);
    struct stat before;
    existed = ::stat(path.c_str(), &before) == 0;
    if (existed && conflicts_with_open({before.st_dev, before.st_ino}, wanted)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return INVALID_HANDLE_VALUE;
    }
  }
  int fd = -1;
  if (may_create) {
    // Whether the file was there decides ERROR_ALREADY_EXISTS: O_EXCL tells
    // it without a separate look that another open could overtake.
    const mode_t mode = new_file_mode(path);
    fd = ::open(path.c_str(), oflags | O_CREAT | O_EXCL, mode);
    existed = fd < 0 && errno == EEXIST;
    // O_CREAT stays in this second open, so a file deleted between the two opens is made anew
    // rather than reported missing.
    if (existed) fd = ::open(path.c_str(), oflags | O_CREAT, mode);
  } else {
    fd = ::open(path.c_str(), oflags, new_file_mode(path));
  }
  if (fd < 0) {
    SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : fail_errno(path));
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  // The identity comes from the descriptor and not from the path, so it is that of the file really
  // opened, even if the name has since been given to another.
  FileKey key{st.st_dev, st.st_ino};
  auto object =
      std::make_unique<FileObject>(fd, path, a, key, (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0);
  wanted.owner = object.get();
  {
    // In the O_TRUNC case the lock is already held, and taking this mutex twice in one thread
    // would hang.
    if (!held.owns_lock()) held = std::unique_lock<std::mutex>(shares().mutex);
    if (conflicts_with_open(key, wanted)) {
      // Must come before the reset: the object's close() takes the same mutex.
      held.unlock();
      // Otherwise a refused open with FILE_FLAG_DELETE_ON_CLOSE would delete a file that another
      // handle is using.
      object->keep_file();
      object.reset();
      SetLastError(ERROR_SHARING_VIOLATION);
      return INVALID_HANDLE_VALUE;
    }
    shares().entries.emplace(key, wanted);
    held.unlock();
  }
  // An empty file is left as it is: on ext4 a truncation marks the file to
  // be written back when it is closed, so a work file made empty by
  // GetTempFileNameW and deleted soon after would get disk blocks, and its
  // delete would wait on that write and on the freeing of the blocks.
  if (truncate && !truncate_in_open && existed && st.st_size > 0 && ::ftruncate(fd, 0) != 0) {
    const DWORD error = platform::error_from_errno(errno);
    // The entry is already in the table here; the reset closes the object, which removes it again.
    object->keep_file();
    object.reset();
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = platform::add_handle(std::move(object));
  // The last error is set on success too: callers tell an existing file from a new one by
  // ERROR_ALREADY_EXISTS although the handle is valid.
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return h;
}

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                   DWORD disposition, DWORD flags, HANDLE template_file) {
  platform::WideArg w(name);
  return CreateFileW(w.get(), access, share, security, disposition, flags, template_file);
}

BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD size, LPDWORD read, OVERLAPPED* overlapped) {
  if (read != nullptr) *read = 0;
  FileObject* f = file_of(h);
  if (f == nullptr) return FALSE;
  // Overlapped calls are refused, so reads and writes use the descriptor's current position. A
  // null buffer is accepted only with size 0.
  if (overlapped != nullptr || (buffer == nullptr && size > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!f->access().read) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD done = 0;
  // Reads on until the buffer is full or the file ends. At the end of the file the call still
  // succeeds, with a count below `size`, or 0.
  while (done < size) {
    ssize_t n = ::read(f->fd(), static_cast<char*>(buffer) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(ERROR_READ_FAULT);
      // Bytes read before the fault are in the buffer, and the position has moved past them, so
      // the count is still given.
      if (read != nullptr) *read = done;
      return FALSE;
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (read != nullptr) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD size, LPDWORD written, OVERLAPPED* overlapped) {
  if (written != nullptr) *written = 0;
  FileObject* f = file_of(h);
  if (f == nullptr) return FALSE;
  if (overlapped != nullptr || (buffer == nullptr && size > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!f->access().write) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD allowed = size;
  // The hook may lower `allowed`; the part that still fits is really written before the call
  // reports a full disk, as a disk filling up midway would do.
  const bool full = disk_full_limit(&allowed);
  DWORD done = 0;
  while (done < allowed) {
    ssize_t n = ::write(f->fd(), static_cast<const char*>(buffer) + done, allowed - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      SetLastError(n == 0 ? ERROR_DISK_FULL : platform::error_from_errno(errno));
      if (written != nullptr) *written = done;
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written != nullptr) *written = done;
  if (full) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return TRUE;
}

BOOL SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, LARGE_INTEGER* new_position, DWORD method) {
  FileObject* f = file_of(h);
  if (f == nullptr) return FALSE;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  // Methods above FILE_END fell through to SEEK_END in the choice above, so they are turned away
  // before the seek.
  if (method > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  off_t pos = ::lseek(f->fd(), static_cast<off_t>(distance.QuadPart), whence);
  if (pos < 0) {
    // lseek answers EINVAL for a position before the start of the file, which has its own Windows
    // code.
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : platform::error_from_errno(errno));
    return FALSE;
  }
  if (new_position != nullptr) new_position->QuadPart = pos;
  return TRUE;
}

DWORD SetFilePointer(HANDLE h, LONG distance, LONG* distance_high, DWORD method) {
  LARGE_INTEGER d;
  // With a high part, the two halves form one signed 64-bit distance: high -1 and low -10 give
  // -10, and high 1 with low 0 gives 4 GiB. Without it, the low part alone is signed.
  d.QuadPart = distance_high != nullptr
                   ? static_cast<LONGLONG>(
                         (static_cast<ULONGLONG>(static_cast<DWORD>(*distance_high)) << 32) |
                         static_cast<DWORD>(distance))
                   : static_cast<LONGLONG>(distance);
  LARGE_INTEGER pos;
  if (!SetFilePointerEx(h, d, &pos, method)) return INVALID_SET_FILE_POINTER;
  if (distance_high != nullptr) *distance_high = pos.u.HighPart;
  // INVALID_SET_FILE_POINTER can also be the low half of a real position, so a caller needs the
  // cleared last error to tell success from failure.
  SetLastError(ERROR_SUCCESS);
  return pos.u.LowPart;
}

BOOL GetFileSizeEx(HANDLE h, LARGE_INTEGER* size) {
  FileObject* f = file_of(h);
  if (f == nullptr) return FALSE;
  struct stat st;
  if (size == nullptr || ::fstat(f->fd(), &st) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size->QuadPart = st.st_size;
  return TRUE;
}

DWORD GetFileSize(HANDLE h, LPDWORD size_high) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) return INVALID_FILE_SIZE;
  if (size_high != nullptr) *size_high = static_cast<DWORD>(size.u.HighPart);
  // Cleared for the same reason as in SetFilePointer: a real size may have a low half equal to
  // INVALID_FILE_SIZE.
  SetLastError(ERROR_SUCCESS);
  return size.u.LowPart;
}

BOOL SetEndOfFile(HANDLE h) {
  FileObject* f = file_of(h);
  if (f == nullptr) return FALSE;
  // The current position becomes the size. A position past the end lengthens the file, and the
  // added part reads as zeros.
  off_t pos = ::lseek(f->fd(), 0, SEEK_CUR);
  if (!f->access().write || pos < 0 || ::ftruncate(f->fd(), pos) != 0) {
    SetLastError(f->access().write ? platform::error_from_errno(errno) : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE h) {
  FileObject* f = file_of(h);
  if (f == nullptr) return FALSE;
  // fsync answers EINVAL for descriptors that cannot be synced, such as a pipe; that counts as
  // done.
  if (::fsync(f->fd()) != 0 && errno != EINVAL) {
    SetLastError(platform::error_from_errno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR name) {
  std::string path;
  if (!resolve(name, &path)) return FALSE;
  if (is_directory(path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // POSIX would unlink an open file without complaint, so the Windows rule has to be checked by
  // hand, for opens of this process.
  if (held_without_delete_share(path)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  // Off the work-file list first: a process killed in between leaves the
  // file behind rather than having another's file of that name deleted.
  platform::note_work_file_gone(path);
  if (::unlink(path.c_str()) != 0) {
    SetLastError(fail_errno(path));
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileA(LPCSTR name) {
  platform::WideArg w(name);
  return DeleteFileW(w.get());
}

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL fail_if_exists) {
  std::string src, dst;
  if (!resolve(from, &src) || !resolve(to, &dst)) return FALSE;
  struct stat st;
  // An early look that saves copying in vain; the binding check is the no-replace rename in
  // name_copy.
  if (fail_if_exists && ::stat(dst.c_str(), &st) == 0) {
    SetLastError(ERROR_FILE_EXISTS);
    return FALSE;
  }
  std::string tmp = copy_beside(src, dst);
  if (tmp.empty()) {
    // ENOENT may concern either side. If the source can still be found, it is the target's folder
    // that is missing.
    SetLastError(errno == ENOENT && ::stat(src.c_str(), &st) == 0 ? missing(dst) : fail_errno(src));
    return FALSE;
  }
  if (const int e = name_copy(tmp, dst, !fail_if_exists); e != 0) {
    SetLastError(e == EEXIST ? ERROR_FILE_EXISTS : platform::error_from_errno(e));
    return FALSE;
  }
  return TRUE;
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  std::string src, dst;
  if (!resolve(from, &src) || !resolve(to, &dst)) return FALSE;
  struct stat st;
  // lstat looks at a link itself, as rename moves the link and not its target. It also keeps links
  // out of the copying fallback below, which takes regular files only.
  if (::lstat(src.c_str(), &st) != 0) {
    SetLastError(fail_errno(src));
    return FALSE;
  }
  if (held_without_delete_share(src)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  if (replace && is_directory(dst)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  int rc = replace ? ::rename(src.c_str(), dst.c_str())
                   : ::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
  if (rc == 0) {
    platform::note_work_file_moved(src, dst);
    return TRUE;
  }
  int e = errno;
  // A rename cannot cross file systems. With the caller's leave, the file is copied beside the
  // target, named there under the same replace rule, and then removed at the source.
  if (e == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && S_ISREG(st.st_mode)) {
    std::string tmp = copy_beside(src, dst);
    if (!tmp.empty()) {
      e = name_copy(tmp, dst, replace);
      // The source is deleted only after the copy bears its final name, so a failure up to that
      // point leaves the source in place.
      if (e == 0) {
        ::unlink(src.c_str());
        platform::note_work_file_moved(src, dst);
        return TRUE;
      }
    } else {
      // copy_beside leaves its own errno, which replaces EXDEV as the reported reason.
      e = errno;
    }
  }
  // The source was found at the start, so ENOENT is taken to mean the target's folder.
  SetLastError(e == EEXIST   ? ERROR_ALREADY_EXISTS
               : e == ENOENT ? missing(dst)
                             : platform::error_from_errno(e));
  return FALSE;
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) { return MoveFileExW(from, to, MOVEFILE_COPY_ALLOWED); }

BOOL MoveFileA(LPCSTR from, LPCSTR to) {
  platform::WideArg wf(from), wt(to);
  return MoveFileW(wf.get(), wt.get());
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  platform::WideArg wf(from), wt(to);
  return MoveFileExW(wf.get(), wt.get(), flags);
}

BOOL CreateDirectoryW(LPCWSTR name, SECURITY_ATTRIBUTES*) {
  std::string path;
  if (!resolve(name, &path)) return FALSE;
  if (::mkdir(path.c_str(), new_folder_mode(path)) != 0) {
    int e = errno;
    SetLastError(e == EEXIST   ? ERROR_ALREADY_EXISTS
                 : e == ENOENT ? ERROR_PATH_NOT_FOUND
                               : platform::error_from_errno(e));
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR name, SECURITY_ATTRIBUTES* security) {
  platform::WideArg w(name);
  return CreateDirectoryW(w.get(), security);
}

BOOL RemoveDirectoryW(LPCWSTR name) {
  std::string path;
  if (!resolve(name, &path)) return FALSE;
  if (::rmdir(path.c_str()) != 0) {
    // rmdir's ENOTDIR means that the name is not a folder. A folder with entries in it is not
    // removed either and gets the code for its errno.
    SetLastError(errno == ENOTDIR ? ERROR_DIRECTORY : fail_errno(path));
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR name) {
  std::string path;
  if (!resolve(name, &path)) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    SetLastError(fail_errno(path));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attrs = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
  // Read-only means that nobody has a write bit: mode 0444 qualifies, 0644 does not. It does not
  // tell whether this process may write.
  if ((st.st_mode & 0222) == 0) attrs |= FILE_ATTRIBUTE_READONLY;
  // FILE_ATTRIBUTE_NORMAL stands alone by definition, so it is given only when no other attribute
  // applies.
  return attrs == 0 ? FILE_ATTRIBUTE_NORMAL : attrs;
}

DWORD GetFileAttributesA(LPCSTR name) {
  platform::WideArg w(name);
  return GetFileAttributesW(w.get());
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
  return copy_out(folder_under_root("tmp") + u"/", buffer, size);
}

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  return copy_out(platform::to_multibyte(folder_under_root("tmp") + u"/"), buffer, size);
}

// With `unique` 0 a new empty file is created and its number returned; otherwise a name is merely
// composed. 0 is the failure answer in both cases. The buffer must hold MAX_PATH characters.
UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR buffer) {
  std::string folder;
  if (buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!resolve(path, &folder)) return 0;
  if (!is_directory(folder)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  std::u16string pre(platform::view(prefix).substr(0, 3));
  std::u16string dir = platform::name_to_utf16(folder) + u"/";
  auto name_of = [&](unsigned n) { return dir + pre + hex(n) + u".tmp"; };
  const mode_t mode = new_file_mode(folder + "/");
  // Tested with four hex digits, the longest number used, so that the copies below fit whatever
  // number is chosen.
  if (name_of(0xFFFF).size() + 1 > MAX_PATH) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  if (unique != 0) {
    // Only the low 16 bits count: 0x12345 becomes 0x2345. 0x10000 would become 0, the failure
    // answer, and so turns into 1.
    unique &= 0xFFFF;
    if (unique == 0) unique = 1;
    copy_out(name_of(unique), buffer, MAX_PATH);
    return unique;
  }
  for (unsigned attempt = 0; attempt < 0xFFFF; ++attempt) {
    // Maps the counter to 1 through 0xFFFF, never 0: 65534 gives 65535 and 65535 gives 1.
    unsigned n = temp_counter().fetch_add(1) % 0xFFFF + 1;
    std::u16string name = name_of(n);
    // O_EXCL both tests the name and claims it, so two processes or threads cannot get the same
    // file. A taken name leads to the next number; another error ends the search.
    int fd = ::open(platform::name_to_utf8(name).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC,
                    mode);
    if (fd >= 0) {
      ::close(fd);
      platform::note_work_file_made(platform::name_to_utf8(name));
      copy_out(name, buffer, MAX_PATH);
      return n;
    }
    if (errno != EEXIST) {
      SetLastError(fail_errno(folder));
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR buffer) {
  if (buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  platform::WideArg wp(path), wpre(prefix);
  WCHAR wide[MAX_PATH];
  UINT n = GetTempFileNameW(wp.get(), wpre.get(), unique, wide);
  if (n == 0) return 0;
  std::string narrow = platform::to_multibyte(wide);
  // Checked again because one wide character may take several bytes, so a name that fitted as wide
  // text may be too long here.
  if (narrow.size() + 1 > MAX_PATH) {
    // A file exists to be removed only when the call picked the number itself. The last error is
    // set afterwards, since the delete may change it.
    if (unique == 0) DeleteFileW(wide);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  copy_out(narrow, buffer, MAX_PATH);
  return n;
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
  return copy_out(folder_under_root("windows"), buffer, size);
}

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
  return copy_out(folder_under_root("windows/system32"), buffer, size);
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) {
    SetLastError(platform::error_from_errno(errno));
    return 0;
  }
  return copy_out(platform::name_to_utf16(cwd), buffer, size);
}

namespace platform {

// Answers -1 when the handle is not a file. The descriptor still belongs to the handle, so the
// caller must not close it.
int file_descriptor(HANDLE h) {
  FileObject* f = find_handle_as<FileObject>(h);
  return f == nullptr ? -1 : f->fd();
}

// With (100, 2), 100 more bytes are written, the write that goes beyond them and the next
// non-empty one fail, and then writing works again. The state is shared by all handles of the
// process; 0 failures turns the hook off.
void set_disk_full_after(ULONGLONG bytes, unsigned failures) {
  DiskFull& d = disk_full();
  std::lock_guard<std::mutex> lock(d.mutex);
  d.armed = failures > 0;
  d.room = bytes;
  d.failures = failures;
}

void clear_disk_full() { set_disk_full_after(0, 0); }

}  // namespace platform
