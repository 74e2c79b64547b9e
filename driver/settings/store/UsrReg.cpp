/*
 * Finds and maintains a printer's settings under HKEY_CURRENT_USER, in a key named by the
 * printer's 16-byte id below a base text from the driver data. The id is kept in the spooler's
 * printer data; UsrRegSetValue makes one when it is absent, while reading and path making fail
 * without it. UsrRegSetValue also marks the printer's key with the printer's attributes in the
 * default value. UsrRegDeletePrinterKeys relies on that mark and removes only keys that carry the
 * local attribute.
 */
#include "driver/settings/store/UsrReg.h"

#include <cstring>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/store/LibMd5.h"
#include "driver/settings/store/Regdat.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system.h"
#include "platform/text/wide_string.h"

namespace {

constexpr WCHAR kPrnIdValue[] = u"PRNID";

// The driver data of a printer, closed at the end of the scope.
class DataFile {
 public:
  // A null printer or a failed opening leaves a null instance, so users have to test get().
  explicit DataFile(HANDLE printer) : instance_(printer ? CdddOpen(printer) : nullptr) {}
  ~DataFile() {
    if (instance_ != nullptr) CdddClose(instance_);
  }
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  DddInstance* get() const { return instance_; }

 private:
  DddInstance* instance_;
};

// A registry key, closed at the end of the scope.
class Key {
 public:
  Key() = default;
  ~Key() { reset(); }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Closes a key already held, so the same object can be filled again without losing a handle.
  HKEY* out() {
    reset();
    return &key_;
  }
  HKEY get() const { return key_; }
  void reset() {
    if (key_ != nullptr) RegCloseKey(key_);
    key_ = nullptr;
  }

 private:
  HKEY key_ = nullptr;
};

// The printer's key path (with the sub key when given) from its driver data:
// -1 without driver data or base key text, 1 without PRNID, 0 with the path.
int PrinterKeyPath(HANDLE printer, DddInstance* dataFile, const WCHAR* subKey, WCHAR* path) {
  WCHAR base[kUsrRegPathChars];
  if (dataFile == nullptr || !UsrRegGetBaseKey(dataFile, base, kUsrRegPathChars)) return -1;
  BYTE id[kUsrRegPrnIdSize];
  if (!UsrRegReadPrnId(printer, id)) return 1;
  return UsrRegMakeKeyPath(base, id, subKey, path, kUsrRegPathChars) ? 0 : 1;
}

// Opens the driver data just for this call, so the path functions built on it need only the
// printer handle.
int MakeSubKeyPath(HANDLE printer, const WCHAR* subKey, WCHAR* path, int capacity) {
  if (path == nullptr || capacity <= 0) return 0;
  BYTE id[kUsrRegPrnIdSize];
  if (!UsrRegReadPrnId(printer, id)) return 0;
  DataFile data(printer);
  WCHAR base[kUsrRegPathChars];
  if (data.get() == nullptr || !UsrRegGetBaseKey(data.get(), base, kUsrRegPathChars)) return 0;
  return UsrRegMakeKeyPath(base, id, subKey, path, capacity);
}

}  // namespace

// ------------------------------------------------------------ printer id

int UsrRegMakePrnId(HANDLE printer, BYTE id[kUsrRegPrnIdSize]) {
  if (id == nullptr) return 0;
  auto* info = static_cast<PRINTER_INFO_1W*>(RegdatGetPrinterInfo(printer, 1));
  if (info == nullptr) return 0;
  const __time64_t now = _time64(nullptr);
  BYTE time[8];
  // Lowest byte first, whatever the byte order of the machine: 0x0102 becomes 02 01 and six zero
  // bytes.
  for (int i = 0; i < 8; ++i) time[i] = static_cast<BYTE>(static_cast<ULONGLONG>(now) >> (8 * i));
  LibMd5Context md5;
  LibMd5Init(&md5);
  LibMd5Update(&md5, time, sizeof time);
  if (info->pName != nullptr) {
    const std::u16string_view name = platform::view(info->pName);
    // Two bytes per character, low byte first, so the letter A goes into the digest as 41 00.
    std::vector<BYTE> units(name.size() * 2);
    for (std::size_t i = 0; i < name.size(); ++i) {
      units[2 * i] = static_cast<BYTE>(name[i]);
      units[2 * i + 1] = static_cast<BYTE>(name[i] >> 8);
    }
    LibMd5Update(&md5, units.data(), units.size());
  }
  LibMd5Final(&md5, id);
  PSMEM_FREE(info);
  return 1;
}

int UsrRegReadPrnId(HANDLE printer, BYTE id[kUsrRegPrnIdSize]) {
  if (printer == nullptr || id == nullptr) return 0;
  DWORD type = 0, needed = 0;
  // A buffer of its own keeps the caller's id unchanged on failure. A stored value that is not
  // exactly 16 bytes long counts as no id.
  BYTE stored[kUsrRegPrnIdSize];
  if (GetPrinterDataW(printer, kPrnIdValue, &type, stored, sizeof stored, &needed) !=
          ERROR_SUCCESS ||
      needed != kUsrRegPrnIdSize)
    return 0;
  std::memcpy(id, stored, kUsrRegPrnIdSize);
  return 1;
}

int UsrRegWritePrnId(HANDLE printer, const BYTE id[kUsrRegPrnIdSize]) {
  if (printer == nullptr || id == nullptr) return 0;
  DWORD type = 0, needed = 0;
  // Without a buffer, ERROR_MORE_DATA means that a value is there. The answer is then 1 although
  // the given id was not stored, so callers must read the id back to know which one holds.
  if (GetPrinterDataW(printer, kPrnIdValue, &type, nullptr, 0, &needed) == ERROR_MORE_DATA)
    return 1;  // made once, never changed
  return SetPrinterDataW(printer, kPrnIdValue, REG_BINARY, id, kUsrRegPrnIdSize) == ERROR_SUCCESS;
}

// Shortens the text instead of failing: a capacity of 5 gives four digits and the terminator. The
// whole id takes 33 characters.
int UsrRegPrnIdToText(const BYTE id[kUsrRegPrnIdSize], WCHAR* text, int capacity) {
  if (text == nullptr || capacity <= 0 || id == nullptr) return 0;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  int at = 0;
  for (DWORD i = 0; i < kUsrRegPrnIdSize * 2 && at < capacity - 1; ++i, ++at) {
    const BYTE b = id[i / 2];
    // Even positions take the high half of a byte and odd ones the low half, so 0x9A becomes 9 and
    // then A.
    text[at] = static_cast<WCHAR>(kDigits[i % 2 == 0 ? b >> 4 : b & 15]);
  }
  text[at] = 0;
  return 1;
}

int UsrRegMakeKeyPath(const WCHAR* base, const BYTE id[kUsrRegPrnIdSize], const WCHAR* subKey,
                      WCHAR* path, int capacity) {
  if (base == nullptr || id == nullptr || path == nullptr || capacity <= 0) return 0;
  const long baseLength = lstrlenW(base);
  const bool separator = baseLength > 0 && base[baseLength - 1] != u'\\';
  // The position of the first id digit: the base plus a separator, if it does not end in one
  // already.
  const long head = baseLength + (separator ? 1 : 0);
  if (head + 33 >= capacity) return 0;
  const long subLength = subKey ? lstrlenW(subKey) : 0;
  // With a head of 20, the sub key "Stamps" takes 20 + 32 + 1 + 6 characters and a terminator, so
  // 60 is the smallest capacity accepted. Both checks come before the first write, so a refused
  // path leaves the buffer unchanged.
  if (subKey != nullptr && head + 32 + 1 + subLength >= capacity) return 0;
  std::memcpy(path, base, static_cast<std::size_t>(baseLength) * sizeof(WCHAR));
  if (separator) path[baseLength] = u'\\';
  UsrRegPrnIdToText(id, path + head, 33);
  if (subKey != nullptr) {
    // Overwrites the terminator that UsrRegPrnIdToText put behind the 32 digits; the copy below
    // brings the final one.
    path[head + 32] = u'\\';
    std::memcpy(path + head + 33, subKey, static_cast<std::size_t>(subLength + 1) * sizeof(WCHAR));
  }
  return 1;
}

int UsrRegGetBaseKey(DddInstance* dataFile, WCHAR* base, int capacity) {
  if (dataFile == nullptr || base == nullptr || capacity <= 0) return 0;
  DddWideText text{};
  if (DAccessGetRegistryKey(dataFile->model, 1, &text) != kDddOk || text.text == nullptr) {
    DddFreeText(&text);
    return 0;
  }
  const int length = lstrlenW(text.text);
  // An empty text is refused, since printer keys would otherwise be made and deleted directly
  // under the root key.
  const int ok = length > 0 && length < capacity;
  if (ok) std::memcpy(base, text.text, static_cast<std::size_t>(length + 1) * sizeof(WCHAR));
  DddFreeText(&text);
  return ok;
}

int UsrRegMakeStampsKeyPath(HANDLE printer, WCHAR* path, int capacity, int which) {
  if (which != 0 && which != 1) return 0;
  return MakeSubKeyPath(printer, which == 0 ? u"Stamps" : u"Stamps\\Others", path, capacity);
}

int UsrRegMakePaperMarginKeyPath(HANDLE printer, WCHAR* path, int capacity) {
  return MakeSubKeyPath(printer, u"Paper Margin", path, capacity);
}

// ---------------------------------------------------------------- values

int UsrRegQueryValue(HANDLE printer, void* buffer, DWORD bufferSize, DWORD valueType,
                     const WCHAR* subKey, const WCHAR* valueName, DWORD* read) {
  if (read != nullptr) *read = 0;
  DataFile data(printer);
  WCHAR path[kUsrRegPathChars];
  const int where = PrinterKeyPath(printer, data.get(), subKey, path);
  if (where != 0) return where;
  Key key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, key.out()) != ERROR_SUCCESS) return 1;
  DWORD type = 0, size = bufferSize;
  // The type is compared after the query, so the buffer may already be overwritten when a value of
  // another type gives 1.
  if (RegQueryValueExW(key.get(), valueName, nullptr, &type, static_cast<BYTE*>(buffer), &size) !=
          ERROR_SUCCESS ||
      type != valueType)
    return 1;
  if (read != nullptr) *read = size;
  return 0;
}

int UsrRegMarkPrinterKey(HANDLE printer, HKEY key) {
  DWORD type = 0, size = 0;
  // An existing default value is kept, so the mark shows the attributes as they were when it was
  // first written.
  if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) return 1;
  DWORD attributes = 0;
  // Levels 4 and 5 both carry the attributes; the second is asked only when the first gives
  // nothing.
  if (auto* info4 = static_cast<PRINTER_INFO_4W*>(RegdatGetPrinterInfo(printer, 4))) {
    attributes = info4->Attributes;
    PSMEM_FREE(info4);
  } else if (auto* info5 = static_cast<PRINTER_INFO_5W*>(RegdatGetPrinterInfo(printer, 5))) {
    attributes = info5->Attributes;
    PSMEM_FREE(info5);
  } else {
    return 0;
  }
  return RegSetValueExW(key, nullptr, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&attributes),
                        sizeof attributes) == ERROR_SUCCESS;
}

int UsrRegSetValue(HANDLE printer, const void* data, DWORD size, DWORD valueType,
                   const WCHAR* subKey, const WCHAR* valueName) {
  DataFile dataFile(printer);
  if (dataFile.get() == nullptr) return 0;
  BYTE id[kUsrRegPrnIdSize];
  // The first write for a printer makes its id. PrinterKeyPath below reads the id from the printer
  // again, so the stored one decides the path even if another was made here.
  if (!UsrRegReadPrnId(printer, id) &&
      (!UsrRegMakePrnId(printer, id) || !UsrRegWritePrnId(printer, id)))
    return 0;
  WCHAR path[kUsrRegPathChars];
  if (PrinterKeyPath(printer, dataFile.get(), subKey, path) != 0) return 0;
  Key key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, key.out()) != ERROR_SUCCESS) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, key.out(), nullptr) != ERROR_SUCCESS)
      return 0;
    // Runs only when the key had to be created, so keys of printers that are gone are cleared then
    // and not on each write.
    UsrRegDeletePrinterKeys(nullptr, dataFile.get());
  }
  if (RegSetValueExW(key.get(), valueName, 0, valueType, static_cast<const BYTE*>(data), size) !=
      ERROR_SUCCESS)
    return 0;
  if (subKey == nullptr) return UsrRegMarkPrinterKey(printer, key.get());
  // The mark belongs on the printer's own key, where UsrRegDeleteKeyIfLocal looks for it, so the
  // path is made again without the sub key. The value is already written by now, and a 0 from here
  // on means that only the mark failed.
  if (PrinterKeyPath(printer, dataFile.get(), nullptr, path) != 0) return 0;
  Key printerKey;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, printerKey.out()) !=
      ERROR_SUCCESS)
    return 0;
  return UsrRegMarkPrinterKey(printer, printerKey.get());
}

// -------------------------------------------------------------- key trees

int UsrRegCopyKeyTree(HKEY target, HKEY source) {
  // Merges the source into the target: values of the same name are replaced and others in the
  // target stay. A failure returns 0 and leaves what has been copied so far.
  if (target == nullptr || source == nullptr) return 0;
  for (DWORD i = 0;; ++i) {
    WCHAR name[kUsrRegPathChars];
    // The name size is changed by the call and has to be set again for each value.
    DWORD nameSize = kUsrRegPathChars, type = 0, size = 0;
    const LSTATUS rc =
        RegEnumValueW(source, i, name, &nameSize, nullptr, &type, nullptr, &size);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) return 0;
    // At least one byte, so that data() is a usable pointer for an empty value too.
    std::vector<BYTE> data(size ? size : 1);
    DWORD got = size;
    if (RegQueryValueExW(source, name, nullptr, &type, data.data(), &got) != ERROR_SUCCESS)
      return 0;
    RegSetValueExW(target, name, 0, type, data.data(), got);  // a failed write is passed over
  }
  for (DWORD i = 0;; ++i) {
    WCHAR name[kUsrRegPathChars];
    DWORD nameSize = kUsrRegPathChars;
    const LSTATUS rc =
        RegEnumKeyExW(source, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) return 0;
    Key to, from;
    // Unlike a failed value write, a sub key that cannot be created, opened or copied ends the
    // whole copy.
    if (RegCreateKeyExW(target, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        to.out(), nullptr) != ERROR_SUCCESS ||
        RegOpenKeyExW(source, name, 0, KEY_READ, from.out()) != ERROR_SUCCESS ||
        !UsrRegCopyKeyTree(to.get(), from.get()))
      return 0;
  }
  return 1;
}

// Deletes the sub keys first, depth first, because RegDeleteKeyW does not delete a key that still
// has some.
int UsrRegDeleteKeyTree(HKEY parent, const WCHAR* subKey) {
  if (parent == nullptr || subKey == nullptr) return 0;
  {
    // The inner block closes this handle before the key itself is deleted below.
    Key key;
    if (RegOpenKeyExW(parent, subKey, 0, KEY_ALL_ACCESS, key.out()) != ERROR_SUCCESS) return 0;
    for (;;) {
      WCHAR name[kUsrRegPathChars];
      DWORD nameSize = kUsrRegPathChars;
      // Index 0 each time, because after a deletion the next sub key moves up to it; a rising
      // index would skip keys.
      const LSTATUS rc =
          RegEnumKeyExW(key.get(), 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      // Has to return when a sub key cannot be deleted, as the loop would otherwise find the same
      // one forever.
      if (rc != ERROR_SUCCESS || !UsrRegDeleteKeyTree(key.get(), name)) return 0;
    }
  }
  return RegDeleteKeyW(parent, subKey) == ERROR_SUCCESS;
}

int UsrRegDeleteKeyIfLocal(const WCHAR* prnIdText, const WCHAR* baseText, DWORD attributeMask) {
  // An empty id text would open the base key itself, and the contents of all printers' keys would
  // be deleted.
  if (prnIdText == nullptr || baseText == nullptr || prnIdText[0] == 0) return 0;
  Key base;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, baseText, 0, KEY_ALL_ACCESS, base.out()) != ERROR_SUCCESS)
    return 0;
  // With a mask, a key without a readable mark of the right size is kept, as is one whose mark
  // shares no bit with the mask. A mask of 0 deletes without looking at the mark.
  if (attributeMask != 0) {
    Key printerKey;
    DWORD type = 0, attributes = 0, size = sizeof attributes;
    if (RegOpenKeyExW(base.get(), prnIdText, 0, KEY_READ, printerKey.out()) != ERROR_SUCCESS ||
        RegQueryValueExW(printerKey.get(), nullptr, nullptr, &type,
                         reinterpret_cast<BYTE*>(&attributes), &size) != ERROR_SUCCESS ||
        size != sizeof attributes || (attributes & attributeMask) == 0)
      return 0;
  }
  return UsrRegDeleteKeyTree(base.get(), prnIdText);
}

int UsrRegListOrphanKeys(HKEY base, const WCHAR* const* known, DWORD knownCount,
                         WCHAR (*list)[kUsrRegKeyNameChars], DWORD* count) {
  if (count == nullptr) return 0;
  // `count` is the room in `list` on entry and the number of names found on return. Without a list
  // the names are only counted.
  const DWORD capacity = list ? *count : 0;
  DWORD found = 0;
  for (DWORD i = 0;; ++i) {
    WCHAR name[kUsrRegKeyNameChars];
    DWORD nameSize = kUsrRegKeyNameChars;
    const LSTATUS rc = RegEnumKeyExW(base, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc == ERROR_MORE_DATA) continue;  // longer than any printer id
    // Other errors end the listing early, but the names found so far are still reported with 1.
    if (rc != ERROR_SUCCESS) break;
    bool isKnown = false;
    for (DWORD k = 0; k < knownCount && !isKnown; ++k)
      isKnown = known[k] != nullptr && lstrcmpW(known[k], name) == 0;
    if (isKnown) continue;
    if (list != nullptr) {
      if (found >= capacity) break;
      // The returned size leaves out the terminator, hence the one character more.
      std::memcpy(list[found], name, (nameSize + 1) * sizeof(WCHAR));
    }
    ++found;
  }
  *count = found;
  return 1;
}

int UsrRegDeleteOrphanKeys(const WCHAR* baseText) {
  if (baseText == nullptr) return 0;
  DWORD needed = 0, returned = 0;
  // This call is expected to fail and only report the size. If it succeeds or needs nothing, there
  // are no printers to compare with and nothing is deleted.
  if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned) ||
      needed == 0)
    return 0;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &returned))
    return 0;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  std::vector<std::u16string> knownTexts;
  for (DWORD i = 0; i < returned; ++i) {
    HANDLE printer = nullptr;
    if (printers[i].pPrinterName == nullptr ||
        !OpenPrinterW(printers[i].pPrinterName, &printer, nullptr))
      continue;
    BYTE id[kUsrRegPrnIdSize];
    if (UsrRegReadPrnId(printer, id)) {
      WCHAR text[kUsrRegPrnIdTextChars];
      UsrRegPrnIdToText(id, text, kUsrRegPrnIdTextChars);
      knownTexts.emplace_back(text);
    }
    ClosePrinter(printer);
  }
  // The pointers are taken only now that knownTexts is complete, since adding a text could move
  // the earlier ones.
  std::vector<const WCHAR*> known;
  for (const auto& t : knownTexts) known.push_back(t.c_str());

  std::vector<WCHAR> names;  // kUsrRegKeyNameChars characters a name
  DWORD count = 0;
  {
    Key base;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, baseText, 0, KEY_READ, base.out()) != ERROR_SUCCESS)
      return 0;
    // The first pass counts and the second fills the list. The names are collected before any
    // deletion, because deleting during the enumeration would shift the indexes.
    UsrRegListOrphanKeys(base.get(), known.data(), static_cast<DWORD>(known.size()), nullptr,
                         &count);
    // The extra character keeps data() a usable pointer when no key was found; a null list would
    // mean counting only.
    names.assign(static_cast<std::size_t>(count) * kUsrRegKeyNameChars + 1, 0);
    UsrRegListOrphanKeys(base.get(), known.data(), static_cast<DWORD>(known.size()),
                         reinterpret_cast<WCHAR(*)[kUsrRegKeyNameChars]>(names.data()), &count);
  }
  int deleted = 0;
  // Keys without the local mark are left in place and do not add to the result.
  for (DWORD i = 0; i < count; ++i)
    deleted += UsrRegDeleteKeyIfLocal(names.data() + std::size_t{i} * kUsrRegKeyNameChars, baseText,
                                      PRINTER_ATTRIBUTE_LOCAL);
  return deleted;
}

int UsrRegDeletePrinterKeys(HANDLE printer, DddInstance* dataFile) {
  WCHAR base[kUsrRegPathChars];
  if (!UsrRegGetBaseKey(dataFile, base, kUsrRegPathChars)) return 0;
  // No printer means the cleaning up of keys that belong to no known printer, and the answer is
  // then 1 however many were deleted. With a printer, the answer tells whether its own key was
  // deleted.
  if (printer == nullptr) {
    UsrRegDeleteOrphanKeys(base);
    return 1;
  }
  BYTE id[kUsrRegPrnIdSize];
  if (!UsrRegReadPrnId(printer, id)) return 0;
  WCHAR text[kUsrRegPrnIdTextChars];
  UsrRegPrnIdToText(id, text, kUsrRegPrnIdTextChars);
  return UsrRegDeleteKeyIfLocal(text, base, PRINTER_ATTRIBUTE_LOCAL);
}
