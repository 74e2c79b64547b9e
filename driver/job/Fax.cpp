/*
 * Keeps the helper library loaded while it has users and looks after a PDEV's fax block pointer.
 * The count has no lock, so loads and frees must not overlap.
 */
#include "driver/job/Fax.h"

#include "driver/common/RmPdev.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "platform/modules/module_loader.h"
#include "platform/text/wide_string.h"

namespace {

// The module is set exactly while the count is above 0.
struct FaxLibrary {
  WORD users = 0;
  HMODULE module = nullptr;
};

FaxLibrary& Library() {
  static FaxLibrary library;
  return library;
}

HMODULE LoadFromModuleFolder() {
  WCHAR path[MAX_PATH + 1] = {};
  if (!LibGetModuleFolder(path, sizeof path)) return nullptr;
  const WCHAR* name = LibOwnString(kLibStringFaxLibrary);
  // Folder and name are joined as they are, so the folder must end in a separator; MAX_PATH
  // characters and the terminator just fit.
  if (name == nullptr || lstrlenW(path) + lstrlenW(name) > static_cast<int>(MAX_PATH))
    return nullptr;
  lstrcatW(path, name);
  return LoadLibraryW(path);
}

}  // namespace

int FaxLoadHelperLibrary(HINSTANCE module) {
  FaxLibrary& f = Library();
  // One more user would wrap the WORD count to 0.
  if (module == nullptr || f.users == 0xFFFF) return 0;
  if (f.users > 0) {
    ++f.users;
    return 1;
  }
  f.module = LoadFromModuleFolder();
  if (f.module == nullptr) return 0;
  f.users = 1;
  return 1;
}

void FaxFreeHelperLibrary() {
  FaxLibrary& f = Library();
  // A call without a matching load changes nothing.
  if (f.users == 0 || --f.users > 0) return;
  if (f.module != nullptr) FreeLibrary(f.module);
  f.module = nullptr;
}

HMODULE FaxGetHelperLibrary() { return Library().module; }

int FaxClearBlock(RmPdev* pdev) {
  if (pdev == nullptr) return -1;
  pdev->job.fax.faxBlock = nullptr;
  return 0;
}

int FaxFreeBlock(RmPdev* pdev) {
  if (pdev == nullptr) return -1;
  if (pdev->job.fax.faxBlock != nullptr) PSMEM_FREE(pdev->job.fax.faxBlock);
  pdev->job.fax.faxBlock = nullptr;
  return 0;
}
