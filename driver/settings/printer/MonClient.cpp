#include "driver/settings/printer/MonClient.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files/legacy_file.h"
#include "platform/registry/registry_api.h"
#include "platform/system/system_info.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"

namespace {

constexpr const char* kNames[kMonClientFunctionCount] = {
    "PwqSetGroupStyle",
    "PwqCreateJobId",
    "PwqSetJobId",
    "PwqUnInitializePellwatch",
    "PwqInitializePellwatch",
    "PwqSetDestinationCount",
    "PwqSetPortName",
    "PwqSetFriendlyName",
    "PwqSetParamStyle",
    "PwqCreateClientId",
    "PwqExecPellwatch",
    "PwqExecPellwatchPreferences",
    "PwqSetJobDestinations",
    "PwqSetPwqData",
    "PwqExecPellwatchWithStatus",
    "PwqExecPellwatchPreferencesWithStatus",
    "PwqSetPwqDataEx",
};

using InitializeFn = HANDLE (*)(DWORD);
using UninitializeFn = int (*)(HANDLE);

struct ClientState {
  HMODULE module = nullptr;
  int users = 0;
  MonClientEntryPoints entries{};
};

ClientState& State() {
  static ClientState state;
  return state;
}

void Unload(ClientState& s) {
  if (s.module != nullptr) FreeLibrary(s.module);
  s.module = nullptr;
  s.users = 0;
  s.entries = MonClientEntryPoints{};
}

// A text value of the client's key, in the ANSI code page, of at most
// `capacity` bytes with its terminator.
bool ReadText(HKEY key, const char* name, char* text, DWORD capacity) {
  DWORD type = 0, size = capacity;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ || size == 0)
    return false;
  text[capacity - 1] = 0;
  return text[0] != 0;
}

// The client library's path when the client is installed.
bool InstalledClient(char* path, DWORD capacity) {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(&version) || (version.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS &&
                                   version.dwPlatformId != VER_PLATFORM_WIN32_NT))
    return false;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMonClientKey, 0, KEY_READ | KEY_WOW64_32KEY, &key) !=
      ERROR_SUCCESS)
    return false;
  char marker[260] = {};
  bool installed = ReadText(key, "", marker, sizeof marker);
  if (installed) {
    OFSTRUCT record{};
    installed = OpenFile(marker, &record, OF_EXIST) != HFILE_ERROR;
  }
  installed = installed && ReadText(key, "PwqApi", path, capacity);
  RegCloseKey(key);
  return installed;
}

// An owner that may control the code this process runs: root, or the
// identity the platform treats as its administrator.
bool TrustedOwner(uid_t owner) {
  return owner == 0 || (platform::is_administrator() && owner == geteuid());
}

// A folder or file that nobody but a trusted owner can change. A folder
// writable by others passes only with the sticky bit (as /tmp): there, the
// trusted entry below it cannot be renamed or removed by anyone else.
bool TrustedEntry(const struct stat& entry, bool folder) {
  if (!TrustedOwner(entry.st_uid)) return false;
  if ((entry.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
  return folder && (entry.st_mode & S_ISVTX) != 0;
}

// The registry's library path is outside input: the client is loaded only
// from an absolute path without links or dot folders, naming a regular file,
// where neither the file nor any folder above it can be changed by anyone
// but a trusted owner. Anything else counts as no client, so that no user
// can make the driver load code of their own.
bool TrustedLibraryPath(const char* ansiPath) {
  const std::string path = platform::utf16_to_utf8(platform::WideArg(ansiPath).get());
  if (path.empty() || path.front() != '/') return false;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr || path != resolved) return false;
  struct stat entry {};
  if (lstat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode) || !TrustedEntry(entry, false))
    return false;
  std::string folder = path;
  while (folder.size() > 1) {
    const std::size_t slash = folder.rfind('/');
    folder.resize(slash == 0 ? 1 : slash);
    if (lstat(folder.c_str(), &entry) != 0 || !S_ISDIR(entry.st_mode) || !TrustedEntry(entry, true))
      return false;
  }
  return true;
}

// Loads the client and finds its functions; the status says why not.
bool Load(ClientState& s, const char* path, int* status) {
  if (!TrustedLibraryPath(path)) {
    *status = 0;
    return false;
  }
  s.module = LoadLibraryA(path);
  if (s.module == nullptr) {
    *status = 0;
    return false;
  }
  for (std::size_t i = 0; i < kMonClientFunctionCount; ++i) {
    s.entries.function[i] = GetProcAddress(s.module, kNames[i]);
    if (s.entries.function[i] == nullptr && i < kMonClientRequired) {
      Unload(s);
      *status = kMonClientIncomplete;
      return false;
    }
  }
  s.entries.extendedData = s.entries.function[kPwqSetPwqDataEx] != nullptr;
  return true;
}

}  // namespace

const MonClientEntryPoints& MonClientGetEntryPoints() { return State().entries; }

HANDLE MonClientAddRef(DWORD flag, int* status) {
  int ignored = 0;
  if (status == nullptr) status = &ignored;
  *status = 0;
  ClientState& s = State();
  char path[128] = {};
  if (!InstalledClient(path, sizeof path)) return nullptr;
  if (s.users == 0 && !Load(s, path, status)) return nullptr;
  ++s.users;
  const auto initialize =
      reinterpret_cast<InitializeFn>(s.entries.function[kPwqInitializePellwatch]);
  HANDLE handle = initialize(flag);
  if (handle == nullptr && --s.users == 0) Unload(s);
  return handle;
}

HANDLE MonClientInitialize(DWORD flag) { return MonClientAddRef(flag, nullptr); }

int MonClientUninitialize(HANDLE handle) {
  ClientState& s = State();
  // A null handle stands for no user: dropping a count for it would unload
  // the client under another user's feet.
  if (s.users == 0 || handle == nullptr) return 0;
  const auto uninitialize =
      reinterpret_cast<UninitializeFn>(s.entries.function[kPwqUnInitializePellwatch]);
  const int answer = uninitialize(handle);
  if (--s.users == 0) Unload(s);
  return answer;
}
