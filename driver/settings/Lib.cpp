/*
 * Keeps one process-wide record of the module: its user count, folder and resource file. The first
 * LibInitModule fills in the paths, LibGetResourceModule loads the file on demand, and the release
 * by the last user frees it.
 */
#include "driver/settings/Lib.h"

#include <cstring>
#include <string>

#include "driver/settings/Res.h"

namespace {

struct ModuleState {
  int users = 0;
  HINSTANCE module = nullptr;
  std::u16string path;
  std::u16string folder;
  std::u16string resourcePath;  // empty when it did not fit
  ResModule* resource = nullptr;
};

ModuleState& State() {
  static ModuleState state;
  return state;
}

void BuildResourcePath(ModuleState& s) {
  const std::u16string name = LibOwnString(kLibStringResourceFile);
  // The sum uses the whole module path, not just its folder. A path of 252 characters and the 9 of
  // the name make 261, so resourcePath stays empty and no load is tried.
  if (name.size() + s.path.size() <= MAX_PATH) s.resourcePath = s.folder + name;
}

}  // namespace

const WCHAR* LibOwnString(UINT id) {
  switch (id) {
    case kLibStringFaxLibrary:
      return u"Hesket.dll";
    case kLibStringResourceFile:
      return u"Ivrel.krs";
    default:
      return nullptr;
  }
}

void LibInitModule(HINSTANCE module, const WCHAR* path) {
  ModuleState& s = State();
  if (s.users++ > 0) return;
  s.module = module;
  s.path = path != nullptr ? path : u"";
  const std::size_t cut = s.path.find_last_of(u"\\/");
  // The separator is kept so that names can be appended directly: "C:\drv\a.dll" gives "C:\drv\".
  // A path without a separator leaves the folder empty.
  s.folder = cut == std::u16string::npos ? std::u16string() : s.path.substr(0, cut + 1);
  s.resourcePath.clear();
  if (!s.folder.empty()) BuildResourcePath(s);
}

int LibReleaseModule() {
  ModuleState& s = State();
  if (s.users <= 0) return 0;
  if (s.users == 1) {
    ResFreeModule(s.resource);
    s.resource = nullptr;
  }
  return --s.users;
}

void LibResetModule() {
  ModuleState& s = State();
  if (s.users > 0) {
    // Dropping to one user makes a single release free the resource file, however many users were
    // left.
    s.users = 1;
    LibReleaseModule();
  }
}

int LibGetModuleFolder(WCHAR* buffer, DWORD bytes) {
  const ModuleState& s = State();
  if (buffer == nullptr || bytes < 520 || s.folder.empty()) return 0;
  // 520 bytes hold 259 characters and the terminator; a longer folder is cut to fit.
  const std::size_t room = bytes / 2 - 1;
  const std::size_t length = s.folder.size() < room ? s.folder.size() : room;
  std::memcpy(buffer, s.folder.data(), length * sizeof(WCHAR));
  buffer[length] = 0;
  return 1;
}

ResModule* LibGetResourceModule() {
  ModuleState& s = State();
  if (s.resource == nullptr && !s.resourcePath.empty()) {
    s.resource = ResLoadModule(s.resourcePath.c_str());
  }
  return s.resource;
}
