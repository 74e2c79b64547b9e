/*
 * Keeps a per-user registry list of temporary files, each entry tying a path to a window and its
 * module instance. Registering a file first sweeps the list, then finds the topmost window and
 * adds an entry for it. The sweep drops entries whose file or owner is gone and deletes leftover
 * job files, so cleaning up waits for the next registration or sweep.
 */
#include "driver/settings/store/RegFile.h"

#include <cstring>

#include "driver/settings/store/NonDev.h"
#include "platform/files/files.h"
#include "platform/registry/registry_api.h"
#include "platform/text/wide_string.h"
#include "platform/text/wsprintf.h"
#include "platform/ui/window.h"

namespace {

constexpr WCHAR kEntryPrefix[] = u"VorlInfo_";
constexpr DWORD kNameChars = 260;
// Bounds the path field of an entry: at most 263 units and a terminator.
constexpr DWORD kPathChars = 264;

// Reads an entry; its path is kept terminated within its field.
bool ReadEntry(HKEY key, const WCHAR* name, TempFileEntry* entry) {
  DWORD type = 0, size = sizeof *entry;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(entry), &size) !=
          ERROR_SUCCESS ||
      size != sizeof *entry)
    return false;
  // Registry data may lack a terminator, and the path is later used as a text.
  entry->path[kPathChars - 1] = 0;
  return true;
}

bool FileExists(const WCHAR* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// Window handles can be reused, so a live window counts as the owner only if its module instance
// matches too.
bool OwnerLives(const TempFileEntry& entry) {
  HWND window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(entry.window));
  return IsWindow(window) &&
         static_cast<ULONGLONG>(GetWindowLongPtrW(window, GWLP_HINSTANCE)) == entry.instance;
}

}  // namespace

bool RegFileIsEntryName(const WCHAR* name) {
  if (name == nullptr) return false;
  // A shorter name differs at its terminator at the latest, so nothing behind its end is read.
  for (std::size_t i = 0; kEntryPrefix[i] != 0; ++i)
    if (name[i] != kEntryPrefix[i]) return false;
  return true;
}

LONG RegFileAddEntry(const WCHAR* path, HWND window, HINSTANCE instance) {
  if (path == nullptr || lstrlenW(path) >= static_cast<int>(kPathChars)) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, kRegFileKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  TempFileEntry wanted{};
  lstrcpynW(wanted.path, path, kPathChars);
  wanted.window = reinterpret_cast<ULONG_PTR>(window);
  wanted.instance = reinterpret_cast<ULONG_PTR>(instance);
  for (DWORD i = 0;; ++i) {
    WCHAR name[kNameChars];
    DWORD nameSize = kNameChars;
    const LONG e = RegEnumValueW(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
    if (e == ERROR_MORE_DATA) continue;
    if (e != ERROR_SUCCESS) break;
    TempFileEntry entry;
    if (!RegFileIsEntryName(name) || !ReadEntry(key, name, &entry)) continue;
    // The same path under another window or instance is a separate entry, since each owner keeps
    // the file alive by itself.
    if (platform::equal_no_case(platform::view(entry.path), platform::view(wanted.path)) &&
        entry.window == wanted.window && entry.instance == wanted.instance)
      return RegCloseKey(key);  // registered already
  }
  // Takes the lowest free number: with VorlInfo_1 and VorlInfo_3 present, the new entry becomes
  // VorlInfo_2.
  for (unsigned n = 1;; ++n) {
    WCHAR name[32];
    wnsprintfW(name, 32, u"%s%u", kEntryPrefix, n);
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) continue;
    rc = RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&wanted),
                        sizeof wanted);
    RegCloseKey(key);
    return rc;
  }
}

LONG RegFileRemoveStale() {
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, kRegFileKey, 0, KEY_ALL_ACCESS, &key);
  if (opened != ERROR_SUCCESS) return opened;
  for (DWORD i = 0;;) {
    WCHAR name[kNameChars];
    DWORD nameSize = kNameChars;
    const LONG e = RegEnumValueW(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
    if (e == ERROR_MORE_DATA) {
      ++i;
      continue;
    }
    if (e != ERROR_SUCCESS) break;
    TempFileEntry entry;
    if (!RegFileIsEntryName(name) || !ReadEntry(key, name, &entry)) {
      ++i;
      continue;
    }
    const bool exists = FileExists(entry.path);
    if (exists && OwnerLives(entry)) {
      ++i;
      continue;
    }
    if (RegDeleteValueW(key, name) == ERROR_SUCCESS) {
      // Deleting shifts the later values down, so going on at i + 1 would skip one; the
      // enumeration starts over. After a failed deletion it must move on instead, or it would meet
      // the same value forever.
      i = 0;
    } else {
      ++i;
    }
    // Only the driver's own job files are deleted, whatever the entry names.
    if (exists && NonDevIsJobFile(entry.path)) DeleteFileW(entry.path);
  }
  return RegCloseKey(key);
}

LONG RegFileRegisterTempFile(HWND window, const WCHAR* path) {
  // The result is ignored: before the first registration the key does not exist, and
  // RegFileAddEntry creates it.
  RegFileRemoveStale();
  HWND top = window;
  // Climbs to the topmost window, so the entry outlives a child dialog that closes earlier.
  for (HWND parent = GetParent(top); parent != nullptr; parent = GetParent(top)) top = parent;
  // Read from the same window and in the same way as in OwnerLives, so the two values match while
  // that window lives.
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(top, GWLP_HINSTANCE));
  return RegFileAddEntry(path, top, instance);
}
