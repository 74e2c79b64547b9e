/*
 * Keeps each stamp of a user and printer as one registry value that holds the raw bytes of a
 * StampEntry. The calls that need the store go through StampRegOpenKey, which opens the per-user
 * key and, when it is absent, fills a new one from the machine-wide key or from the built-in
 * definitions. Reading and listing can still answer from the definitions when no key opens, while
 * adding, counting and comparing return a code. Entries from callers and from the registry both
 * pass through Terminated, so bounded texts are compared and copied.
 */
#include "driver/settings/store/StampReg.h"

#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/Res.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/store/UsrReg.h"
#include "platform/text/wide_string.h"

// Each row follows the field order of StampBuiltin and ends with the id of the face name. Equal
// first ids, as in 1762, make the name serve as the text too; 1760 and 1761 differ. The row order
// is also the order of StampRegListBuiltinNames.
const StampBuiltin kStampBuiltins[kStampBuiltinCount] = {
    {1760, 1761, 0x0033FF, 1, 1, 2, 0x0202, 0, 200, 0, 0, 1769},
    {1762, 1762, 0x0033FF, 1, 0, 1, 0x0301, 0, 54, 0, 700, 1768},
    {1763, 1763, 0x0033FF, 1, 0, 1, 0x0301, 0, 54, 0, 700, 1768},
    {1764, 1764, 0x0033FF, 1, 0, 1, 0x0301, 0, 54, -450, 700, 1768},
    {1765, 1765, 0x0033FF, 1, 1, 0, 0x0202, 0, 114, 450, 0, 1768},
    {1766, 1766, 0x0033FF, 1, 1, 0, 0x0202, 0, 88, 450, 0, 1768},
};
// Used by StampRegReadStamp when no name is given, or when only built-ins are wanted and the name
// is not one of them. It stays out of the table, so it is neither seeded into the store nor
// matched by FindBuiltin.
const StampBuiltin kStampDefault = {1767, 1767, 0x0033FF, 1, 1, 0, 0x0202, 0, 72, 0, 700, 436};

namespace {

constexpr WCHAR kVersionName[] = u"Stamp Version";
constexpr char16_t kVersion[] = u"0.01";

// A registry key, closed at the end of the scope.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  // A copy would close the same handle a second time.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Gives a registry call the slot to fill. It does not close a key already held, so use it once
  // per object.
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// The names of the stored stamps (REG_BINARY values), at most 32; false on
// an enumeration error.
bool StoredNames(HKEY key, std::vector<std::u16string>* names) {
  names->clear();
  for (DWORD i = 0;; ++i) {
    WCHAR name[kStampNameChars];
    // The size is input and output of the call, so it is set again each round; otherwise a short
    // name would shrink the limit for the next one.
    DWORD nameSize = kStampNameChars, type = 0;
    const LSTATUS rc = RegEnumValueW(key, i, name, &nameSize, nullptr, &type, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) return true;
    // A value name longer than 65 characters does not fit with its terminator and fails the whole
    // listing here.
    if (rc != ERROR_SUCCESS) return false;
    // Values of other types are skipped but still use up an index. From the 33rd stamp on names
    // are dropped, so callers see a size of at most 32.
    if (type == REG_BINARY && names->size() < kStampMaxStored) names->emplace_back(name, nameSize);
  }
}

// The entry with its texts terminated within their fields.
StampEntry Terminated(const StampEntry& entry) {
  StampEntry e = entry;
  e.name[32] = 0;
  e.text[64] = 0;
  e.font.lfFaceName[LF_FACESIZE - 1] = 0;
  return e;
}

// Reads the stamp of a name; false when it is not stored.
bool ReadStored(HKEY key, const WCHAR* name, StampEntry* entry) {
  // Zeroed first because a value shorter than the entry is accepted, and the fields it lacks then
  // read as zero. A longer value fails the query, and the caller's entry is written only on
  // success.
  StampEntry read{};
  DWORD type = 0, size = sizeof read;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) !=
          ERROR_SUCCESS ||
      type != REG_BINARY || size == 0)
    return false;
  // Texts stay within their fields whatever was stored.
  *entry = Terminated(read);
  return true;
}

// Asks without a buffer, so only presence and type decide, not the size or content of the value.
bool IsStored(HKEY key, const WCHAR* name) {
  DWORD type = 0, size = 0;
  return RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
         type == REG_BINARY;
}

const StampBuiltin* FindBuiltin(const WCHAR* name) {
  for (const StampBuiltin& b : kStampBuiltins) {
    WCHAR builtin[33] = {};
    ResLoadString(LibGetResourceModule(), b.nameId, builtin, 32);
    // A text that stays empty is passed over; otherwise an empty name would match it.
    if (builtin[0] != 0 && lstrcmpW(builtin, name) == 0) return &b;
  }
  return nullptr;
}

// The entry's own name is the value name, so writing a name that is already stored replaces that
// stamp.
bool WriteEntry(HKEY key, const StampEntry* entry) {
  return RegSetValueExW(key, entry->name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(entry),
                        sizeof *entry) == ERROR_SUCCESS;
}

}  // namespace

void StampRegLoadBuiltin(StampEntry* entry, const StampBuiltin* definition) {
  if (entry == nullptr || definition == nullptr) return;
  // Clears the unused word and the font fields that are not set below as well. StampRegIsUnchanged
  // compares raw bytes, so leftovers would show up as differences.
  std::memset(entry, 0, sizeof *entry);
  ResModule* module = LibGetResourceModule();
  ResLoadString(module, definition->nameId, entry->name, 32);
  ResLoadString(module, definition->textId, entry->text, 64);
  ResLoadString(module, definition->faceId, entry->font.lfFaceName, 32);
  entry->colour = definition->colour;
  entry->word200 = definition->word200;
  entry->flag204 = definition->flag204;
  entry->word208 = definition->word208;
  entry->position = definition->position;
  entry->flag212 = definition->flag212;
  entry->font.lfHeight = definition->height;
  // Both angles are in tenths of a degree, so 450 turns the line and its characters by 45 degrees.
  entry->font.lfEscapement = definition->escapement;
  entry->font.lfOrientation = definition->escapement;
  entry->font.lfWeight = definition->weight;
  entry->font.lfCharSet = 128;
  entry->font.lfQuality = 2;
}

int StampRegIsBuiltinName(const WCHAR* name) {
  return name != nullptr && name[0] != 0 && FindBuiltin(name) != nullptr ? 1 : 0;
}

int StampRegMakeMachineKeyPath(int which, DddInstance* dataFile, WCHAR* path) {
  if (path == nullptr || dataFile == nullptr || (which != 0 && which != 1)) return kStampMissing;
  DddWideText text{};
  if (DAccessGetRegistryKey(dataFile->model, 0, &text) != kDddOk || text.text == nullptr) {
    DddFreeText(&text);
    return kStampMissing;
  }
  std::u16string full(text.text);
  DddFreeText(&text);
  if (full.empty()) return kStampMissing;
  if (full.back() != u'\\') full += u'\\';
  full += which == 0 ? u"Stamps" : u"Stamps\\Others";
  // size() leaves out the terminator, so an equal length is already too long for the copy below.
  if (full.size() >= static_cast<std::size_t>(kUsrRegPathChars)) return kStampMissing;
  std::memcpy(path, full.c_str(), (full.size() + 1) * sizeof(WCHAR));
  return kStampOk;
}

// On success the caller owns the key. After a failed write both keys are deleted again, so that
// the next StampRegOpenKey does not take a partly filled store for a finished one.
int StampRegCreateUserStamps(HKEY* key, HANDLE printer) {
  if (key == nullptr) return kStampMissing;
  *key = nullptr;
  WCHAR stamps[kUsrRegPathChars], others[kUsrRegPathChars];
  if (!UsrRegMakeStampsKeyPath(printer, stamps, kUsrRegPathChars, 0) ||
      !UsrRegMakeStampsKeyPath(printer, others, kUsrRegPathChars, 1))
    return kStampMissing;
  // A raw handle, not a Key, because it passes to the caller on success; each failing path below
  // has to close it.
  HKEY stampsKey = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, stamps, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &stampsKey, nullptr) != ERROR_SUCCESS)
    return kStampMissing;
  Key othersKey;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, others, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, othersKey.out(), nullptr) != ERROR_SUCCESS) {
    RegCloseKey(stampsKey);
    return kStampMissing;
  }
  // The version is written as its four characters, without a terminator.
  bool ok = RegSetValueExW(othersKey.get(), kVersionName, 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(kVersion), 8) == ERROR_SUCCESS;
  for (int i = 0; ok && i < kStampBuiltinCount; ++i) {
    StampEntry entry;
    StampRegLoadBuiltin(&entry, &kStampBuiltins[i]);
    // An entry without a name counts as a failure, since it would be written as the key's unnamed
    // default value.
    ok = entry.name[0] != 0 && WriteEntry(stampsKey, &entry);
  }
  if (!ok) {
    RegCloseKey(stampsKey);
    // The sub key goes first because RegDeleteKeyW does not delete a key that still has sub keys.
    RegDeleteKeyW(HKEY_CURRENT_USER, others);
    RegDeleteKeyW(HKEY_CURRENT_USER, stamps);
    return kStampWriteFailed;
  }
  *key = stampsKey;
  return kStampOk;
}

// On kStampOk the caller owns the key and must close it; on other codes it is null. kStampMissing
// means that a path could not be made, for example without a printer id, and kStampNoKey that the
// store could not be created.
int StampRegOpenKey(HKEY* key, HANDLE printer, DddInstance* dataFile) {
  if (key == nullptr) return kStampMissing;
  *key = nullptr;
  WCHAR path[kUsrRegPathChars];
  if (!UsrRegMakeStampsKeyPath(printer, path, kUsrRegPathChars, 0)) return kStampMissing;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, key) == ERROR_SUCCESS)
    return kStampOk;
  *key = nullptr;
  WCHAR machinePath[kUsrRegPathChars];
  // The data file is needed only from here on, so an existing store opens without one.
  if (StampRegMakeMachineKeyPath(0, dataFile, machinePath) != kStampOk) return kStampMissing;
  Key machine;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, machinePath, 0, KEY_READ, machine.out()) ==
      ERROR_SUCCESS) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, key, nullptr) != ERROR_SUCCESS) {
      *key = nullptr;
      return kStampNoKey;
    }
    // Sub keys are copied too. The built-in stamps are not added on this path, so a machine-wide
    // key with one stamp gives a list of one.
    UsrRegCopyKeyTree(*key, machine.get());
    return kStampOk;
  }
  return StampRegCreateUserStamps(key, printer) == kStampOk ? kStampOk : kStampNoKey;
}

int StampRegListBuiltinNames(WCHAR* buffer, DWORD* count, DWORD* size) {
  if (size == nullptr) return kStampMissing;
  std::u16string all;
  for (const StampBuiltin& b : kStampBuiltins) {
    WCHAR name[33] = {};
    ResLoadString(LibGetResourceModule(), b.nameId, name, 32);
    all += name;
    all += u'\0';
  }
  // This is the empty text that ends the list. Six names of 39 characters in all need 39 + 6 + 1 =
  // 46 characters, or 92 bytes.
  all += u'\0';
  const DWORD needed = static_cast<DWORD>(all.size() * sizeof(WCHAR));
  // Only with both pointers null is the size query a success; a null buffer with a count gives
  // kStampBufferTooSmall, though the size is set as well.
  if (buffer == nullptr && count == nullptr) {
    *size = needed;
    return kStampOk;
  }
  if (buffer == nullptr || *size < needed) {
    *size = needed;
    return kStampBufferTooSmall;
  }
  std::memcpy(buffer, all.data(), needed);
  if (count != nullptr) *count = kStampBuiltinCount;
  return kStampOk;
}

int StampRegListNames(HANDLE printer, WCHAR* buffer, DWORD* count, DWORD* size,
                      DddInstance* dataFile) {
  if (size == nullptr) return kStampMissing;
  Key key;
  if (StampRegOpenKey(key.out(), printer, dataFile) != kStampOk)
    return StampRegListBuiltinNames(buffer, count, size);
  std::vector<std::u16string> names;
  if (!StoredNames(key.get(), &names)) return kStampReadFailed;
  std::u16string all;
  for (const auto& n : names) {
    all += n;
    all += u'\0';
  }
  all += u'\0';
  const DWORD needed = static_cast<DWORD>(all.size() * sizeof(WCHAR));
  // Once the store is open, a null buffer is reported as too small even without a count, unlike in
  // StampRegListBuiltinNames.
  if (buffer == nullptr || *size < needed) {
    *size = needed;
    return kStampBufferTooSmall;
  }
  std::memcpy(buffer, all.data(), needed);
  if (count != nullptr) *count = static_cast<DWORD>(names.size());
  return kStampOk;
}

int StampRegCount(HANDLE printer, DWORD* count, DddInstance* dataFile) {
  if (count == nullptr) return kStampMissing;
  Key key;
  const int opened = StampRegOpenKey(key.out(), printer, dataFile);
  if (opened != kStampOk) return opened;
  std::vector<std::u16string> names;
  if (!StoredNames(key.get(), &names)) return kStampReadFailed;
  *count = static_cast<DWORD>(names.size());
  return kStampOk;
}

int StampRegReadStamp(HANDLE printer, const WCHAR* name, StampEntry* entry, BOOL builtinOnly,
                      DddInstance* dataFile) {
  if (entry == nullptr) return kStampMissing;
  if (name == nullptr) {
    StampRegLoadBuiltin(entry, &kStampDefault);
    return kStampOk;
  }
  const StampBuiltin* builtin = FindBuiltin(name);
  if (builtinOnly) {
    StampRegLoadBuiltin(entry, builtin ? builtin : &kStampDefault);
    return kStampOk;
  }
  Key key;
  // An open store has the last word: a stamp changed under a built-in name is read as changed, and
  // a built-in name that is not stored gives kStampReadFailed. The definitions help only when no
  // store opens.
  if (StampRegOpenKey(key.out(), printer, dataFile) == kStampOk)
    return ReadStored(key.get(), name, entry) ? kStampOk : kStampReadFailed;
  if (builtin == nullptr) return kStampNoKey;
  StampRegLoadBuiltin(entry, builtin);
  return kStampOk;
}

// A built-in name is answered before the store is opened, whether or not it is stored.
// kStampReadFailed here means that the name is not stored.
int StampRegExists(HANDLE printer, const WCHAR* name, DddInstance* dataFile) {
  if (name == nullptr) return kStampMissing;
  if (StampRegIsBuiltinName(name)) return kStampBuiltinName;
  Key key;
  if (StampRegOpenKey(key.out(), printer, dataFile) != kStampOk) return kStampNoKey;
  return IsStored(key.get(), name) ? kStampOk : kStampReadFailed;
}

int StampRegCheckName(HANDLE printer, const WCHAR* name, DddInstance* dataFile) {
  if (name == nullptr) return kStampOk;
  if (StampRegIsBuiltinName(name)) return kStampNameUsed;
  Key key;
  if (StampRegOpenKey(key.out(), printer, dataFile) != kStampOk) return kStampNoKey;
  // Looked up before the limit, so a stored name in a full store gives kStampNameUsed and not
  // kStampListFull.
  if (IsStored(key.get(), name)) return kStampNameUsed;
  std::vector<std::u16string> names;
  if (!StoredNames(key.get(), &names)) return kStampReadFailed;
  return names.size() < kStampMaxStored ? kStampOk : kStampListFull;
}

int StampRegAddStamp(HANDLE printer, const StampEntry* entry, DddInstance* dataFile) {
  if (entry == nullptr) return kStampMissing;
  Key key;
  if (StampRegOpenKey(key.out(), printer, dataFile) != kStampOk) return kStampNoKey;
  const StampEntry stored = Terminated(*entry);
  if (stored.name[0] == 0) return kStampMissing;
  std::vector<std::u16string> names;
  if (!StoredNames(key.get(), &names)) return kStampReadFailed;
  // Replacing does not raise the count, so it works in a full store; only a new name needs a free
  // place. Built-in names are accepted here, and a caller that wants them refused asks
  // StampRegCheckName first.
  if (!IsStored(key.get(), stored.name) && names.size() >= kStampMaxStored) return kStampListFull;
  return WriteEntry(key.get(), &stored) ? kStampOk : kStampWriteFailed;
}

int StampRegIsUnchanged(HANDLE printer, const StampEntry* entry, DddInstance* dataFile) {
  if (entry == nullptr) return kStampMissing;
  Key key;
  if (StampRegOpenKey(key.out(), printer, dataFile) != kStampOk) return kStampNoKey;
  StampEntry mine = Terminated(*entry);
  StampEntry stored;
  if (!ReadStored(key.get(), mine.name, &stored)) return kStampNotStored;
  // Taking over the stored quality makes that field equal. Characters behind a terminator still
  // count in the comparison, so entries have to be cleared before they are filled.
  mine.font.lfQuality = stored.font.lfQuality;  // not compared
  return std::memcmp(&mine, &stored, sizeof mine) == 0 ? kStampOk : kStampDiffers;
}
