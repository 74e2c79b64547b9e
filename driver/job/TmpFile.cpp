#include "driver/job/TmpFile.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "driver/job/DrvIo.h"
#include "driver/settings/base/Res.h"
#include "platform/files/files.h"
#include "platform/registry/registry_api.h"
#include "platform/system/system_info.h"
#include "platform/text/wide_string.h"
#include "platform/text/wsprintf.h"
#include "platform/ui/message_box.h"

namespace {

constexpr DWORD kMaxTransfer = 0x7FFFFFFF;  // counts are answered as int
constexpr int kBoxTextChars = 512;
constexpr WCHAR kNoMessage[] = u"not use message";
// Key names read back from the registry: a path of MAX_PATH characters and
// the room to notice a longer one.
constexpr DWORD kKeyNameChars = 2 * MAX_PATH;

bool IsOpen(const TmpFile* file) {
  return file != nullptr && file->file != INVALID_HANDLE_VALUE && file->file != nullptr;
}
bool IsOpenWritable(const TmpFile* file) { return IsOpen(file) && file->writable; }

void Reset(TmpFile* file) {
  file->file = INVALID_HANDLE_VALUE;
  file->path[0] = 0;
  file->writtenSize = 0;
  file->position = 0;
  file->writable = FALSE;
}

// The registry key of a path: the TempFile key and the path with slashes.
std::u16string KeyOf(const WCHAR* path) {
  std::u16string key = kTmpFileKey;
  for (const WCHAR* c = path; *c != 0; ++c) key += *c == u'\\' ? u'/' : *c;
  return key;
}

// Loads string `id` of the owner module, or the stand-in text.
void LoadText(const ResModule* owner, UINT id, WCHAR* text) {
  if (owner == nullptr || ResLoadString(owner, id, text, kBoxTextChars) == 0)
    lstrcpynW(text, kNoMessage, kBoxTextChars);
}

// Asks the user to free space on the file's drive; true for a retry.
bool AskRetryOnDiskFull(const TmpFile* file) {
  WCHAR drive = u' ';
  if (file->path[0] != 0 && file->path[1] == u':')
    drive = file->path[0] >= u'a' && file->path[0] <= u'z' ? file->path[0] - u'a' + u'A'
                                                           : file->path[0];
  WCHAR format[kBoxTextChars], caption[kBoxTextChars], text[kBoxTextChars];
  LoadText(file->owner, kTmpFileDiskFullText, format);
  LoadText(file->owner, kTmpFileDiskFullCaption, caption);
  // The text's one placeholder takes the letter; nothing else in a text
  // from the resource file is read as a format.
  int out = 0;
  bool placed = false;
  for (const WCHAR* at = format; *at != 0 && out < kBoxTextChars - 1; ++at) {
    if (at[0] == u'%' && at[1] == u'%') {
      text[out++] = u'%';
      ++at;
    } else if (at[0] == u'%' && at[1] == u's' && !placed) {
      text[out++] = drive;
      placed = true;
      ++at;
    } else {
      text[out++] = *at;
    }
  }
  text[out] = 0;
  return MessageBoxW(nullptr, text, caption, MB_ICONINFORMATION | MB_OKCANCEL | MB_SETFOREGROUND) ==
         IDOK;
}

bool SetPosition(TmpFile* file, DWORD position) {
  return DrvIoSeekFile(file->file, position) == static_cast<LONGLONG>(position);
}

// The folder the name lies in and the name, after resolving.
bool Resolve(const WCHAR* path, std::string* folder, std::u16string* name) {
  std::string resolved;
  if (platform::resolve_path(path, &resolved) != ERROR_SUCCESS) return false;
  // Links in the folders are followed as far as they exist.
  std::error_code error;
  const std::filesystem::path real = std::filesystem::weakly_canonical(resolved, error);
  if (error) return false;
  *folder = real.parent_path().string();
  *name = platform::utf8_to_utf16(real.filename().string());
  return true;
}

}  // namespace

bool TmpFileIsWorkFile(const WCHAR* path) {
  if (path == nullptr || path[0] == 0) return false;
  WCHAR temp[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) return false;
  std::string folder, tempFolder, workFolder;
  std::u16string name, unused;
  // The temporary folder and its work folder are compared through the same
  // resolution (which takes the work folder's existing spelling).
  std::u16string work = std::u16string(temp) + u"MARLET\\x";
  lstrcatW(temp, u"x");
  if (!Resolve(path, &folder, &name) || !Resolve(temp, &tempFolder, &unused) ||
      !Resolve(work.c_str(), &workFolder, &unused))
    return false;
  if (folder != tempFolder && folder != workFolder) return false;
  const std::u16string_view n(name);
  return n.size() > 7 && platform::equal_no_case(n.substr(0, 3), u"ZNP") &&
         platform::equal_no_case(n.substr(n.size() - 4), u".tmp");
}

int TmpFileInit(TmpFile* file, BOOL clean, const ResModule* owner) {
  if (file == nullptr) return -1;
  if (clean) TmpFileCleanStale();
  Reset(file);
  file->owner = owner;
  return 0;
}

int TmpFileCreate(TmpFile* file) {
  if (file == nullptr) return -1;
  if (IsOpen(file) || file->path[0] != 0) TmpFileDelete(file);
  if (!DrvIoMakeTempFile(file->path)) {
    file->path[0] = 0;
    return -1;
  }
  file->file = CreateFileW(file->path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file->file == INVALID_HANDLE_VALUE) {
    DeleteFileW(file->path);  // the empty file the name was made with
    Reset(file);
    return -1;
  }
  TmpFileRegister(file->path);
  file->writtenSize = 0;
  file->position = 0;
  file->writable = TRUE;
  return 0;
}

int TmpFileDelete(TmpFile* file) {
  if (file == nullptr) return -1;
  int result = 0;
  const bool had = IsOpen(file) || file->path[0] != 0;
  if (IsOpen(file) && !CloseHandle(file->file)) result = -1;
  file->file = INVALID_HANDLE_VALUE;
  if (file->path[0] != 0) {
    // Between the close and the delete the file is registered but held by
    // nobody: the stale clean-up of a job starting at that moment, on
    // another thread or in another process, may probe it (letting the
    // delete through) or delete it first. A file that is gone is deleted
    // all the same.
    if (DeleteFileW(file->path) || GetLastError() == ERROR_FILE_NOT_FOUND)
      TmpFileUnregister(file->path);
    else
      result = -1;
  }
  Reset(file);
  return had ? result : 0;
}

int TmpFileState(const TmpFile* file) { return IsOpenWritable(file) ? 1 : -1; }

int TmpFileWrite(TmpFile* file, const void* bytes, DWORD n) {
  if (!IsOpenWritable(file) || (bytes == nullptr && n > 0) || n > kMaxTransfer) return -1;
  if (n == 0) return 0;
  // Positions are 32-bit: a write that would pass 4 GiB - 1 is refused whole.
  if (static_cast<ULONGLONG>(file->position) + n > 0xFFFFFFFFull) return -1;
  const auto* at = static_cast<const BYTE*>(bytes);
  DWORD total = 0;
  for (;;) {
    DWORD written = 0;
    const BOOL ok = WriteFile(file->file, at + total, n - total, &written, nullptr);
    total += written;
    file->position += written;
    if (file->position > file->writtenSize) file->writtenSize = file->position;
    if (ok) return static_cast<int>(total);
    if (!AskRetryOnDiskFull(file)) {
      file->writable = FALSE;
      return -1;
    }
    if (!SetPosition(file, file->position)) return -1;
  }
}

int TmpFileRead(TmpFile* file, void* buffer, DWORD n) {
  if (!IsOpenWritable(file) || (buffer == nullptr && n > 0) || n > kMaxTransfer) return -1;
  if (static_cast<ULONGLONG>(file->position) + n > file->writtenSize) return -1;
  if (n == 0) return 0;
  DWORD read = 0;
  if (!ReadFile(file->file, buffer, n, &read, nullptr)) return -1;
  file->position += read;
  return static_cast<int>(read);
}

LONGLONG TmpFileSeek(TmpFile* file, LONGLONG position) {
  if (!IsOpenWritable(file) || position < 0 || position > file->writtenSize) return -1;
  if (!SetPosition(file, static_cast<DWORD>(position))) return -1;
  file->position = static_cast<DWORD>(position);
  return position;
}

LONGLONG TmpFileSeekEnd(TmpFile* file) {
  if (!IsOpenWritable(file)) return -1;
  const LONGLONG end = DrvIoSeekFileEnd(file->file, 0);
  if (end < 0 || end > 0xFFFFFFFFll) return -1;
  file->position = static_cast<DWORD>(end);
  return end;
}

LONGLONG TmpFileSize(const TmpFile* file) {
  return IsOpenWritable(file) ? static_cast<LONGLONG>(file->writtenSize) : -1;
}

int TmpFileRegister(const WCHAR* path) {
  if (path == nullptr || path[0] == 0) return -1;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  WCHAR stamp[64];
  wnsprintfW(stamp, 64, u"[%04d,%02d/%02d,%02d:%02d:%02d]", now.wYear, now.wMonth, now.wDay,
             now.wHour, now.wMinute, now.wSecond);
  // The key and its value in one change of the machine's hive.
  const LSTATUS set = RegSetValueW(HKEY_LOCAL_MACHINE, KeyOf(path).c_str(), REG_SZ, stamp,
                                   static_cast<DWORD>(lstrlenW(stamp) + 1) * sizeof(WCHAR));
  return set == ERROR_SUCCESS ? 0 : -1;
}

int TmpFileUnregister(const WCHAR* path) {
  if (path == nullptr || path[0] == 0) return -1;
  return RegDeleteKeyW(HKEY_LOCAL_MACHINE, KeyOf(path).c_str()) == ERROR_SUCCESS ? 0 : -1;
}

int TmpFileCleanStale() {
  std::u16string folderKey = kTmpFileKey;
  folderKey.pop_back();
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, folderKey.c_str(), 0, KEY_ALL_ACCESS, &key) !=
      ERROR_SUCCESS)
    return -1;
  int result = 0;
  for (DWORD index = 0;;) {
    WCHAR name[kKeyNameChars];
    DWORD chars = kKeyNameChars;
    const LSTATUS e = RegEnumKeyExW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (e == ERROR_NO_MORE_ITEMS) break;
    if (e != ERROR_SUCCESS || chars >= MAX_PATH) {
      // A name too long to be a path the driver made: not one of ours.
      if (e == ERROR_MORE_DATA || (e == ERROR_SUCCESS && chars >= MAX_PATH)) {
        ++index;
        continue;
      }
      result = -1;
      break;
    }
    WCHAR path[MAX_PATH];
    for (DWORD i = 0; i <= chars; ++i) path[i] = name[i] == u'/' ? u'\\' : name[i];
    bool remove = true;
    // Only the driver's own work files are ever deleted; any other path only
    // loses its entry.
    if (TmpFileIsWorkFile(path)) {
      // The probe lets a delete through: the file's owner, on another thread
      // or in another process, may be deleting it at this moment.
      HANDLE held = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (held != INVALID_HANDLE_VALUE) {
        CloseHandle(held);
        remove = DeleteFileW(path) != FALSE || GetLastError() == ERROR_FILE_NOT_FOUND;
      }
    }
    if (!remove) {
      ++index;
      continue;
    }
    if (TmpFileUnregister(path) != 0) {
      result = -1;
      break;
    }
    index = 0;
  }
  RegCloseKey(key);
  return result;
}

long ReadFully(int fd, void* buffer, unsigned long size) {
  if (buffer == nullptr && size > 0) return -1;
  unsigned long done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return static_cast<long>(n);
    if (n == 0) break;
    done += static_cast<unsigned long>(n);
  }
  return static_cast<long>(done);
}
