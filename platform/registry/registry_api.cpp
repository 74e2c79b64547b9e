/*
 * Implements the Reg* calls on two stored key trees, one for the machine and one for the user. A
 * key handle holds a hive, a path of names and access bits, but no pointer into the tree. Calls
 * turn the handle into a Target with target_of, extend its path where a subkey is named, and walk
 * that path inside a read or modify callback of the HiveStore. A key deleted after it was opened
 * is therefore noticed at the next use and reported as ERROR_KEY_DELETED. Callbacks that modify
 * must say through *changed whether they altered the tree.
 */
#include "platform/registry/registry_api.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/kernel_object.h"
#include "platform/registry/registry_hive.h"
#include "platform/system/system_info.h"
#include "platform/system/system_root.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"

namespace {

using platform::RegKey;
using platform::RegValue;

enum class Hive { kMachine, kUser };

// Asking for a single one of these bits is enough to count as wanting to write.
constexpr REGSAM kWriteAccess = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | 0x000D0000;
// In bytes: 16777216 is still accepted, and one more is refused.
constexpr std::size_t kMaxValueSize = std::size_t{16} << 20;
// Counted in UTF-16 units for each name of a path, not for the path as a whole.
constexpr std::size_t kMaxKeyName = 255;
constexpr std::size_t kMaxValueName = 16383;

// The path is worked out anew on each call, so a change of the system root counts from the next
// call on.
platform::HiveStore store_of(Hive h) {
  return platform::HiveStore(platform::system_root() +
                             (h == Hive::kMachine ? "/registry/HKLM.hive" : "/registry/HKCU.hive"));
}

// What an opened key's handle refers to. The path starts at the root of the hive, whichever key it
// was opened from, so later calls need no parent handle.
class KeyObject : public platform::KernelObject {
 public:
  KeyObject(Hive hive, std::vector<std::u16string> path, REGSAM access)
      : hive(hive), path(std::move(path)), access(access) {}
  Hive hive;
  std::vector<std::u16string> path;
  REGSAM access;
};

// A copy of what a handle stands for, so that predefined and opened keys are treated alike from
// here on.
struct Target {
  Hive hive;
  std::vector<std::u16string> path;
  REGSAM access;
};

// Asked at the time of the write as well as on opening. A machine key opened with write access is
// refused later if the process no longer counts as administrator.
bool may_write(Hive h) { return h == Hive::kUser || platform::is_administrator(); }

// The predefined keys have no KeyObject; they get an empty path, which is the hive's root, and
// access according to the caller's rights. *t is left unset when the handle is invalid.
LSTATUS target_of(HKEY key, Target* t) {
  if (key == HKEY_LOCAL_MACHINE) {
    *t = {Hive::kMachine, {}, platform::is_administrator() ? KEY_ALL_ACCESS : KEY_READ};
    return ERROR_SUCCESS;
  }
  if (key == HKEY_CURRENT_USER) {
    *t = {Hive::kUser, {}, KEY_ALL_ACCESS};
    return ERROR_SUCCESS;
  }
  auto* k = platform::find_handle_as<KeyObject>(reinterpret_cast<HANDLE>(key));
  if (k == nullptr) return ERROR_INVALID_HANDLE;
  *t = {k->hive, k->path, k->access};
  return ERROR_SUCCESS;
}

// The target's path extended by a subkey path; false when a name is too long.
bool extend(const Target& t, LPCWSTR sub_key, std::vector<std::u16string>* path) {
  *path = t.path;
  // On a name that is too long *path already holds the names before it, so callers must drop it
  // when this fails.
  for (std::u16string& name : platform::split_key_path(platform::view(sub_key))) {
    if (name.size() > kMaxKeyName) return false;
    path->push_back(std::move(name));
  }
  return true;
}

HKEY new_key(Hive hive, std::vector<std::u16string> path, REGSAM access) {
  // The two view bits choose nothing here, as there is one tree for both, so they are not kept
  // with the handle.
  access &= ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
  return reinterpret_cast<HKEY>(
      platform::add_handle(std::make_unique<KeyObject>(hive, std::move(path), access)));
}

// Runs `f` on the key of a target as stored now.
template <typename F>
LSTATUS with_key(const Target& t, F f) {
  // The callback works in DWORD and the result is cast outside. `f` runs inside the read, and its
  // RegKey must not be kept after that.
  return static_cast<LSTATUS>(store_of(t.hive).read([&](const RegKey& root) -> DWORD {
    RegKey* k = root.walk(t.path);
    return k == nullptr ? ERROR_KEY_DELETED : f(*k);
  }));
}

// Changes the key of a target; `f` answers an error and sets *changed.
template <typename F>
LSTATUS change_key(const Target& t, REGSAM needed, F f) {
  // Two separate conditions: the caller may write to the hive, and the handle was opened with all
  // bits in `needed`.
  if (!may_write(t.hive) || (t.access & needed) != needed) return ERROR_ACCESS_DENIED;
  return static_cast<LSTATUS>(store_of(t.hive).modify([&](RegKey& root, bool* changed) -> DWORD {
    RegKey* k = root.walk(t.path);
    return k == nullptr ? ERROR_KEY_DELETED : f(*k, changed);
  }));
}

// Answers a value's type and bytes with the size-query rules.
LSTATUS answer_value(const RegValue& v, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  // The type is written before the size is looked at, so a caller learns it even from a size query
  // or a buffer that is too small.
  if (type != nullptr) *type = v.type;
  if (size == nullptr) return ERROR_SUCCESS;
  DWORD need = static_cast<DWORD>(v.data.size());
  if (data == nullptr) {
    *size = need;
    return ERROR_SUCCESS;
  }
  // For a 6-byte value and a 4-byte buffer, *size becomes 6, the buffer stays as it is and the
  // answer is ERROR_MORE_DATA. The caller can then retry with the right size.
  if (*size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, v.data.data(), need);
  *size = need;
  return ERROR_SUCCESS;
}

// Copies a name into a buffer of *size characters (with its terminator).
LSTATUS answer_name(const std::u16string& name, LPWSTR buffer, LPDWORD size) {
  if (buffer == nullptr || size == nullptr) return ERROR_INVALID_PARAMETER;
  // The terminator must fit but is not counted in the answer: "abc" needs *size of at least 4 and
  // leaves 3 there. On ERROR_MORE_DATA *size is not changed, so it does not tell the length
  // needed.
  if (*size <= name.size()) return ERROR_MORE_DATA;
  name.copy(buffer, name.size());
  buffer[name.size()] = 0;
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// The types whose bytes hold UTF-16 and which the narrow query converts; others pass through byte
// for byte.
bool is_text(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

}  // namespace

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD, REGSAM access, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Target t;
  if (LSTATUS e = target_of(key, &t); e != ERROR_SUCCESS) return e;
  // Comes before the lookup, so a caller without rights gets ERROR_ACCESS_DENIED whether or not
  // the key exists.
  if ((access & kWriteAccess) != 0 && !may_write(t.hive)) return ERROR_ACCESS_DENIED;
  std::vector<std::u16string> path;
  if (!extend(t, sub_key, &path)) return ERROR_INVALID_PARAMETER;
  // The lookup proves only that the key exists now; the handle made below keeps the path and walks
  // it again on use.
  LSTATUS e = static_cast<LSTATUS>(store_of(t.hive).read([&](const RegKey& root) -> DWORD {
    return root.walk(path) == nullptr ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
  }));
  if (e == ERROR_SUCCESS) *result = new_key(t.hive, std::move(path), access);
  return e;
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM access, PHKEY result) {
  platform::WideArg w(sub_key);
  return RegOpenKeyExW(key, w.get(), options, access, result);
}

LSTATUS RegOpenKeyW(HKEY key, LPCWSTR sub_key, PHKEY result) {
  // Full access includes the write bits, so this form fails on the machine hive for a caller who
  // is not an administrator, even if the key is only to be read.
  return RegOpenKeyExW(key, sub_key, 0, KEY_ALL_ACCESS, result);
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD, LPWSTR, DWORD, REGSAM access,
                        SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) {
  if (result == nullptr || sub_key == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Target t;
  if (LSTATUS e = target_of(key, &t); e != ERROR_SUCCESS) return e;
  std::vector<std::u16string> path;
  if (!extend(t, sub_key, &path)) return ERROR_INVALID_PARAMETER;
  if (!may_write(t.hive)) {
    // Only an existing key, asked for reading, may be had without rights.
    if ((access & kWriteAccess) != 0) return ERROR_ACCESS_DENIED;
    LSTATUS e = RegOpenKeyExW(key, sub_key, 0, access, result);
    if (e == ERROR_SUCCESS && disposition != nullptr) *disposition = REG_OPENED_EXISTING_KEY;
    // A missing key would have to be created, which this caller may not do, so "not found" turns
    // into "access denied".
    return e == ERROR_FILE_NOT_FOUND ? ERROR_ACCESS_DENIED : e;
  }
  bool made_any = false;
  LSTATUS e =
      static_cast<LSTATUS>(store_of(t.hive).modify([&](RegKey& root, bool* changed) -> DWORD {
        // The starting key must still exist and is not made again; only the names of the subkey
        // path may be added.
        RegKey* k = root.walk(t.path);
        if (k == nullptr) return ERROR_KEY_DELETED;
        // Begins behind the names the handle already has. A handle on A with subkey path B, C has
        // t.path.size() 1, so the steps are 1 for B and 2 for C. An empty subkey path takes no
        // step and opens the same key once more.
        for (std::size_t i = t.path.size(); i < path.size(); ++i) {
          bool made = false;
          k = k->find_or_add(path[i], &made);
          // One new name anywhere on the way is enough to store the hive and to report
          // REG_CREATED_NEW_KEY.
          made_any = made_any || made;
        }
        *changed = made_any;
        return ERROR_SUCCESS;
      }));
  if (e != ERROR_SUCCESS) return e;
  if (disposition != nullptr)
    *disposition = made_any ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = new_key(t.hive, std::move(path), access);
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyW(HKEY key, LPCWSTR sub_key, PHKEY result) {
  return RegCreateKeyExW(key, sub_key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

LSTATUS RegCloseKey(HKEY key) {
  // Predefined keys hold nothing to release, so closing them succeeds and they stay usable.
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
  // CloseHandle takes handles of other kinds too, so this first makes sure that the handle is a
  // registry key.
  if (platform::find_handle_as<KeyObject>(reinterpret_cast<HANDLE>(key)) == nullptr)
    return ERROR_INVALID_HANDLE;
  CloseHandle(reinterpret_cast<HANDLE>(key));
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  Target t;
  if (LSTATUS e = target_of(key, &t); e != ERROR_SUCCESS) return e;
  if ((t.access & KEY_QUERY_VALUE) == 0) return ERROR_ACCESS_DENIED;
  return with_key(t, [&](const RegKey& k) -> DWORD {
    const RegValue* v = k.value(platform::view(name));
    return v == nullptr ? ERROR_FILE_NOT_FOUND : answer_value(*v, type, data, size);
  });
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size) {
  platform::WideArg w(name);
  DWORD t = 0, n = 0;
  // The first query gets the size, the second the bytes. These are two separate reads of the hive,
  // so the value may change in between; if it grew, the second one answers ERROR_MORE_DATA.
  LSTATUS e = RegQueryValueExW(key, w.get(), reserved, &t, nullptr, &n);
  if (e != ERROR_SUCCESS) return e;
  std::string raw(n, '\0');
  e = RegQueryValueExW(key, w.get(), reserved, &t, reinterpret_cast<LPBYTE>(raw.data()), &n);
  if (e != ERROR_SUCCESS) return e;
  // The second read sets n to the size it really copied, which is smaller if the value shrank
  // meanwhile.
  raw.resize(n);
  RegValue v{u"", t, raw};
  if (is_text(t)) {
    // Six stored bytes make three UTF-16 units; an odd last byte is dropped. The size rules are
    // applied after the conversion, so the caller sees the size of the narrow text.
    std::u16string text(raw.size() / 2, u'\0');
    std::memcpy(text.data(), raw.data(), text.size() * 2);
    v.data = platform::to_multibyte(text);
  }
  return answer_value(v, type, data, size);
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  // A null pointer with size 0 is allowed and stores an empty value.
  if ((data == nullptr && size > 0) || size > kMaxValueSize ||
      platform::view(name).size() > kMaxValueName)
    return ERROR_INVALID_PARAMETER;
  Target t;
  if (LSTATUS e = target_of(key, &t); e != ERROR_SUCCESS) return e;
  std::string bytes(reinterpret_cast<const char*>(data), data == nullptr ? 0 : size);
  return change_key(t, KEY_SET_VALUE, [&](RegKey& k, bool* changed) -> DWORD {
    // Setting a value to what it holds leaves the stored file as it is.
    const RegValue* now = k.value(platform::view(name));
    *changed = now == nullptr || now->type != type || now->data != bytes;
    // The bytes are moved away here, so the comparison above has to come first.
    if (*changed) k.set_value(platform::view(name), type, std::move(bytes));
    return ERROR_SUCCESS;
  });
}

LSTATUS RegSetValueW(HKEY key, LPCWSTR sub_key, DWORD type, LPCWSTR data, DWORD) {
  // The size argument is ignored: the length is found from the text's own terminator.
  if (type != REG_SZ || data == nullptr) return ERROR_INVALID_PARAMETER;
  Target t;
  if (LSTATUS e = target_of(key, &t); e != ERROR_SUCCESS) return e;
  std::vector<std::u16string> path;
  if (!extend(t, sub_key, &path)) return ERROR_INVALID_PARAMETER;
  // A subkey is made (or opened) for setting, as RegCreateKeyExW would;
  // without one the key's own access counts.
  const bool opened = sub_key != nullptr && sub_key[0] != 0;
  if (!may_write(t.hive) || (!opened && (t.access & KEY_SET_VALUE) == 0))
    return ERROR_ACCESS_DENIED;
  const std::u16string_view text = platform::view(data);
  // The stored form includes the terminator, hence the + 1. "Hi" takes (2 + 1) * 2 = 6 bytes.
  if ((text.size() + 1) * sizeof(WCHAR) > kMaxValueSize) return ERROR_INVALID_PARAMETER;
  std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(WCHAR));
  bytes.append(sizeof(WCHAR), '\0');
  // The subkey and its value in one change of the stored hive: every change
  // rewrites the hive under its lock, which jobs on other threads and in
  // other processes wait for.
  return static_cast<LSTATUS>(store_of(t.hive).modify([&](RegKey& root, bool* changed) -> DWORD {
    RegKey* k = root.walk(t.path);
    if (k == nullptr) return ERROR_KEY_DELETED;
    bool made_any = false;
    // Goes through the new names only, as in RegCreateKeyExW. With no subkey named, k stays the
    // handle's own key.
    for (std::size_t i = t.path.size(); i < path.size(); ++i) {
      bool made = false;
      k = k->find_or_add(path[i], &made);
      made_any = made_any || made;
    }
    // The empty name stands for the key's default value.
    const RegValue* now = k->value(std::u16string_view());
    const bool differs = now == nullptr || now->type != REG_SZ || now->data != bytes;
    if (differs) k->set_value(std::u16string_view(), REG_SZ, std::move(bytes));
    *changed = made_any || differs;
    return ERROR_SUCCESS;
  }));
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name) {
  Target t;
  if (LSTATUS e = target_of(key, &t); e != ERROR_SUCCESS) return e;
  return change_key(t, KEY_SET_VALUE, [&](RegKey& k, bool* changed) -> DWORD {
    *changed = k.remove_value(platform::view(name));
    // The flag also tells whether the value was there, so a missing one leaves the hive unchanged.
    return *changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR sub_key) {
  Target t;
  if (LSTATUS e = target_of(key, &t); e != ERROR_SUCCESS) return e;
  std::vector<std::u16string> path;
  // Equal lengths mean that the subkey path adds no name. A key cannot be deleted through its own
  // handle, and this also keeps path.back() and path.end() - 1 valid below.
  if (!extend(t, sub_key, &path) || path.size() == t.path.size()) return ERROR_INVALID_PARAMETER;
  if (!may_write(t.hive)) return ERROR_ACCESS_DENIED;
  return static_cast<LSTATUS>(store_of(t.hive).modify([&](RegKey& root, bool* changed) -> DWORD {
    // Tells a handle whose own key is gone from a subkey that was not found.
    if (root.walk(t.path) == nullptr) return ERROR_KEY_DELETED;
    // Walks to all names but the last, because a key is removed through its parent.
    RegKey* parent = root.walk({path.begin(), path.end() - 1});
    RegKey* child = parent == nullptr ? nullptr : parent->find(path.back());
    if (child == nullptr) return ERROR_FILE_NOT_FOUND;
    // A key that still has subkeys is refused, so a tree must be deleted from its leaves upwards.
    // Values do not stand in the way.
    if (!child->subkeys.empty()) return ERROR_ACCESS_DENIED;
    *changed = parent->remove(path.back());
    return ERROR_SUCCESS;
  }));
}

LSTATUS RegFlushKey(HKEY key) {
  Target t;
  if (LSTATUS e = target_of(key, &t); e != ERROR_SUCCESS) return e;
  // Works on the whole hive of the key, not on that key alone.
  return static_cast<LSTATUS>(store_of(t.hive).flush());
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_size, LPDWORD,
                      LPWSTR key_class, LPDWORD class_size, FILETIME* last_write) {
  Target t;
  if (LSTATUS e = target_of(key, &t); e != ERROR_SUCCESS) return e;
  if ((t.access & KEY_ENUMERATE_SUB_KEYS) == 0) return ERROR_ACCESS_DENIED;
  return with_key(t, [&](const RegKey& k) -> DWORD {
    // The index is a position in the list as stored at this call. If keys are deleted between
    // calls, later ones can move down and a rising index can miss them.
    if (index >= k.subkeys.size()) return ERROR_NO_MORE_ITEMS;
    LSTATUS e = answer_name(k.subkeys[index]->name, name, name_size);
    if (e == ERROR_SUCCESS) {
      // Keys have no class and no write time here, so these answers are empty or zero. They are
      // written only once the name has fitted.
      if (key_class != nullptr && class_size != nullptr && *class_size > 0) key_class[0] = 0;
      if (class_size != nullptr) *class_size = 0;
      if (last_write != nullptr) *last_write = FILETIME{0, 0};
    }
    return static_cast<DWORD>(e);
  });
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_size, LPDWORD, LPDWORD type,
                      LPBYTE data, LPDWORD data_size) {
  Target t;
  if (LSTATUS e = target_of(key, &t); e != ERROR_SUCCESS) return e;
  if ((t.access & KEY_QUERY_VALUE) == 0) return ERROR_ACCESS_DENIED;
  return with_key(t, [&](const RegKey& k) -> DWORD {
    if (index >= k.values.size()) return ERROR_NO_MORE_ITEMS;
    const RegValue& v = k.values[index];
    // The name is answered before the data. If the data then does not fit, *name_size already
    // holds the name's length: for "Port" it is 4, but a retry needs 5, so the caller must set it
    // again.
    LSTATUS e = answer_name(v.name, name, name_size);
    if (e != ERROR_SUCCESS) return static_cast<DWORD>(e);
    return static_cast<DWORD>(answer_value(v, type, data, data_size));
  });
}

LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR key_class, LPDWORD class_size, LPDWORD, LPDWORD sub_keys,
                         LPDWORD max_sub_key_length, LPDWORD max_class_length, LPDWORD values,
                         LPDWORD max_value_name_length, LPDWORD max_value_length,
                         LPDWORD security_size, FILETIME* last_write) {
  Target t;
  if (LSTATUS e = target_of(key, &t); e != ERROR_SUCCESS) return e;
  return with_key(t, [&](const RegKey& k) -> DWORD {
    // Name lengths are in characters without the terminator, value lengths in bytes. For subkeys
    // "A" and "Long" the answer is 4, and a buffer for RegEnumKeyExW needs 5. A key without
    // entries gives zeros.
    DWORD longest_key = 0, longest_name = 0, longest_value = 0;
    for (const auto& s : k.subkeys)
      longest_key = std::max<DWORD>(longest_key, static_cast<DWORD>(s->name.size()));
    for (const RegValue& v : k.values) {
      longest_name = std::max<DWORD>(longest_name, static_cast<DWORD>(v.name.size()));
      longest_value = std::max<DWORD>(longest_value, static_cast<DWORD>(v.data.size()));
    }
    if (key_class != nullptr && class_size != nullptr && *class_size > 0) key_class[0] = 0;
    if (class_size != nullptr) *class_size = 0;
    if (sub_keys != nullptr) *sub_keys = static_cast<DWORD>(k.subkeys.size());
    if (max_sub_key_length != nullptr) *max_sub_key_length = longest_key;
    if (max_class_length != nullptr) *max_class_length = 0;
    if (values != nullptr) *values = static_cast<DWORD>(k.values.size());
    if (max_value_name_length != nullptr) *max_value_name_length = longest_name;
    if (max_value_length != nullptr) *max_value_length = longest_value;
    if (security_size != nullptr) *security_size = 0;
    if (last_write != nullptr) *last_write = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}
