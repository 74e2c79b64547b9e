// A temporary file of a page export: a new, empty, uniquely named file in the
// work folder, made by the platform's temporary-name service (at most three
// characters of the prefix are used). The file is deleted when the object
// goes, unless it was renamed over its target or kept by the caller, so an
// export that fails part-way leaves no temporary file behind.
#pragma once

#include <string>

class PageTempFile {
 public:
  PageTempFile() = default;
  ~PageTempFile();
  PageTempFile(const PageTempFile&) = delete;
  PageTempFile& operator=(const PageTempFile&) = delete;

  // Makes the file in `folder` (any file made before by this object is
  // deleted first). False when no name could be made: the folder is missing,
  // not writable or outside the driver's folders, or the name is too long.
  bool make(const char* folder, const char* prefix);

  // The full path, empty when the object holds no file.
  const std::string& path() const { return path_; }
  bool held() const { return !path_.empty(); }

  // Renames the file over `target` in one step, so `target` names either the
  // old file or the new one, never a half-written one. On success the object
  // no longer holds the file; on failure it still does (and deletes it when
  // it goes) and `target` is untouched.
  bool replace(const char* target);

  // The caller takes the file over under its name; the object lets go.
  std::string keep();

  // Deletes the file now.
  void remove();

 private:
  std::string path_;
};

// Replaces `target` through a temporary file: a name is made with `prefix`
// in `folder`, `write` (called with the temporary path, returning bool)
// writes the new image there, and only when it succeeds is the file renamed
// over `target` in one step. False when no name could be made, the writing
// failed or the rename did: `target` is then untouched and the temporary
// file is gone (also when `write` throws).
template <class Write>
bool replace_through_temp(const char* folder, const char* prefix, const char* target,
                          Write&& write) {
  PageTempFile temp;
  return temp.make(folder, prefix) && write(temp.path().c_str()) && temp.replace(target);
}
