/*
 * Ownership of the temporary file rests on path_ alone: while it is non-empty the destructor
 * deletes the file, so replace() and keep() let go by emptying it.
 */
#include "tiffops/common/PageTempFile.h"

#include "platform/files/file_api.h"

PageTempFile::~PageTempFile() { remove(); }

bool PageTempFile::make(const char* folder, const char* prefix) {
  remove();
  if (folder == nullptr || prefix == nullptr) return false;
  char name[MAX_PATH] = {};
  // With 0 as the unique number, the call creates the file as well as naming it.
  if (GetTempFileNameA(folder, prefix, 0, name) == 0) return false;
  path_ = name;
  return true;
}

bool PageTempFile::replace(const char* target) {
  if (!held() || target == nullptr || target[0] == '\0') return false;
  if (!MoveFileExA(path_.c_str(), target, MOVEFILE_REPLACE_EXISTING)) return false;
  path_.clear();
  return true;
}

std::string PageTempFile::keep() {
  std::string kept;
  kept.swap(path_);
  return kept;
}

void PageTempFile::remove() {
  if (!held()) return;
  DeleteFileA(path_.c_str());
  path_.clear();
}
