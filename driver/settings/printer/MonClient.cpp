#include "driver/settings/printer/MonClient.h"

#include <cstring>

#include "platform/files/legacy_file.h"
#include "platform/registry/registry_api.h"
#include "platform/system/system_info.h"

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

// Loads the client and finds its functions; the status says why not.
bool Load(ClientState& s, const char* path, int* status) {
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
