// A key tree stored in one file: the hives of the registry and the settings
// of each printer. Keys and values compare without case and keep the case
// they were made with. The file is a small binary form (below) read whole,
// checked field by field, and replaced atomically under a lock on every
// change, so that several processes can share it and never see a torn
// file. Replacements are not forced to the disk one by one: a store reaches
// it with the page cache, at flush(), when the process ends normally and
// at a change some seconds after the first one not forced. Until then the
// last file known to be on the disk is kept beside it ("….~disk") and read
// in its place when the file is damaged, as a crash of the machine may
// leave it.
//
// File form (little-endian): "KRTHIVE1", then the root key. A key is
// u32 name length (UTF-16 units), the name, u32 value count, the values,
// u32 subkey count, the subkeys. A value is u32 name length, the name,
// u32 type, u32 data length, the data bytes.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/win.h"

namespace platform {

struct RegValue {
  std::u16string name;
  DWORD type = 0;
  std::string data;
};

class RegKey {
 public:
  std::u16string name;
  std::vector<RegValue> values;                  // in the order they were made
  std::vector<std::unique_ptr<RegKey>> subkeys;  // sorted by name without case

  RegKey* find(std::u16string_view child) const;
  // The child, made when missing; *made tells which.
  RegKey* find_or_add(std::u16string_view child, bool* made);
  bool remove(std::u16string_view child);
  const RegValue* value(std::u16string_view value_name) const;
  void set_value(std::u16string_view value_name, DWORD type, std::string data);
  bool remove_value(std::u16string_view value_name);
  // The key at a path of names below this one, or null.
  RegKey* walk(const std::vector<std::u16string>& path) const;
};

// Parsing answers null for anything that does not fit the form: short data,
// counts beyond the bytes, nesting deeper than 512 keys, names over 32767
// units, or bytes left over.
std::unique_ptr<RegKey> parse_hive(std::string_view bytes);
std::string serialize_hive(const RegKey& root);

// Splits "A\B\\C" into names; empty names are dropped.
std::vector<std::u16string> split_key_path(std::u16string_view path);

// One stored tree. Reads take the file as it stands; changes lock, take the
// latest file (read again only when it changed since this process last
// read or wrote it), apply the change and replace the file.
class HiveStore {
 public:
  explicit HiveStore(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  // Runs `f` on the current tree (an empty tree when no file exists);
  // ERROR_FILE_INVALID when the file is damaged.
  DWORD read(const std::function<DWORD(const RegKey&)>& f) const;
  // Runs `f` on the current tree and stores the result when `f` answers
  // ERROR_SUCCESS and set *changed.
  DWORD modify(const std::function<DWORD(RegKey&, bool* changed)>& f) const;
  // Forces the stored file to the disk; ERROR_SUCCESS when there is none.
  DWORD flush() const;

 private:
  std::string path_;
};

}  // namespace platform
