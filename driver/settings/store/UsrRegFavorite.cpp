// Saved settings ("favourites") under the printer's per-user key, sub key
// "Favorite": each saved setting n has a settings buffer, a name, a comment
// and flags; "UserIndex" lists them in the user's order.
#include <cstring>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/defaults/DmSettings.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/store/UsrReg.h"
#include "platform/text/wide_string.h"
#include "platform/text/wsprintf.h"

namespace {

// Moves a saved setting between caller buffers and four registry values, each built and checked by
// small helpers so that writer and reader agree on names, types and sizes. Seeding is the longest
// path: it builds the defaults once, lays one preset at a time over a copy of them, stores each
// result through UsrRegWriteFavorite with flag 0, and writes the index last. Reading compares the
// stored model name with the current one and turns back to seeding when they differ and the flag
// is 0. The functions return 1 or 0, and values written before a failure stay in the registry.
constexpr WCHAR kFavorite[] = u"Favorite";
constexpr WORD kFavoritesItem = 0x9018;
constexpr WORD kPresetKind = 21;

// "User%2d<what>": numbers below 10 get one blank before the digit.
void ValueName(int n, const WCHAR* what, WCHAR* out, int capacity) {
  // With n = 3 and "SelName" this gives "User 3SelName", with n = 12 "User12SelName". Writers and
  // readers both come through here, so a change of the format would make settings already stored
  // unreachable.
  wnsprintfW(out, capacity, u"User%2d%s", n, what);
}

DWORD TextBytes(const WCHAR* text) {
  // The terminator is counted, since ReadText refuses a text stored without one: "abc" gives (3 +
  // 1) * 2 = 8 bytes.
  return static_cast<DWORD>(lstrlenW(text) + 1) * sizeof(WCHAR);
}

int WriteText(HANDLE printer, int n, const WCHAR* what, const WCHAR* text) {
  WCHAR name[32];
  ValueName(n, what, name, 32);
  return UsrRegSetValue(printer, text, TextBytes(text), REG_SZ, kFavorite, name);
}

int WriteDword(HANDLE printer, int n, const WCHAR* what, DWORD value) {
  WCHAR name[32];
  ValueName(n, what, name, 32);
  return UsrRegSetValue(printer, &value, sizeof value, REG_DWORD, kFavorite, name);
}

// Reads a text into a buffer of kUsrRegFavoriteTextChars characters; the
// stored text must be terminated within it.
int ReadText(HANDLE printer, int n, const WCHAR* what, WCHAR* out) {
  WCHAR name[32];
  ValueName(n, what, name, 32);
  constexpr DWORD kBytes = kUsrRegFavoriteTextChars * sizeof(WCHAR);
  DWORD read = 0;
  if (UsrRegQueryValue(printer, out, kBytes, REG_SZ, kFavorite, name, &read) != 0) return 0;
  // The last whole character read must be the terminator: 8 bytes read means out[3] must be 0. The
  // size test comes first, because with fewer than 2 bytes the index would fall below zero. A text
  // that fails is emptied, so the caller is not left with an unterminated buffer.
  if (read < sizeof(WCHAR) || out[read / sizeof(WCHAR) - 1] != 0) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

int ReadDword(HANDLE printer, int n, const WCHAR* what, DWORD* value) {
  WCHAR name[32];
  ValueName(n, what, name, 32);
  DWORD read = 0;
  // The size is compared as well as the result, so a shorter stored value does not pass as a full
  // number.
  return UsrRegQueryValue(printer, value, sizeof *value, REG_DWORD, kFavorite, name, &read) == 0 &&
         read == sizeof *value;
}

// The model name (item 259) of a settings buffer, or null.
const WCHAR* ModelName(void* settings) {
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  if (ItemGetValue(259, settings, nullptr, &type, &size, &value) != kItemOk) return nullptr;
  const WCHAR* text = nullptr;
  // A text item's value is an address delivered in the 64-bit slot; only as many bytes as a
  // pointer has are taken from it.
  std::memcpy(&text, &value, sizeof text);
  return text;
}

// Applies the settings of preset record `key` to `settings`.
int ApplyPreset(DddInstance* dataFile, WORD key, void* settings) {
  DddRecord* preset = nullptr;
  if (DAccessReadRecord(TRUE, dataFile->model, dataFile->common, kPresetKind, key, 0, &preset) !=
          kDddOk ||
      preset == nullptr)
    return 0;
  int ok = 1;
  WORD count = 0;
  if (DAccessPresetGetCount(preset, &count) != kDddOk) ok = 0;
  // Settings are numbered from 1. The first one that fails ends the loop, and those applied before
  // it stay in the buffer, so the caller must discard the buffer on 0.
  for (WORD k = 1; ok && k <= count; ++k) {
    WORD id = 0, size = 0, type = 0;
    const void* data = nullptr;
    if (DAccessPresetGetSetting(preset, k, &id, &size, &type, &data) != kDddOk || data == nullptr) {
      ok = 0;
      break;
    }
    WORD code;
    // Texts and structures are handed over as the address of the data pointer, numbers as the
    // address of a 64-bit value. The number is zeroed first and at most 8 bytes are copied, so a
    // 2-byte setting leaves the other 6 bytes zero.
    if (type == kItemTypeText || type == kItemTypeStruct) {
      code = ItemSetValue(id, settings, nullptr, type, size, &data);
    } else {
      ULONGLONG value = 0;
      std::memcpy(&value, data, size < sizeof value ? size : sizeof value);
      code = ItemSetValue(id, settings, nullptr, type, size, &value);
    }
    ok = code == kItemOk;
  }
  // Reached from each way out of the loop, which is why failures inside it set ok and break
  // instead of returning.
  DAccessFreeRecord(reinterpret_cast<void**>(&preset), kPresetKind);
  return ok;
}

// A settings buffer from the tracked allocator, freed at the end of the scope.
class Settings {
 public:
  Settings() : buffer_(DmAllocSettings(kDmKindSettings)) {}
  ~Settings() { DmFreeSettings(buffer_); }
  // Copying is forbidden because two owners would free the same buffer. get() can be null when the
  // allocation failed, so test it before use.
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;
  void* get() const { return buffer_; }

 private:
  void* buffer_;
};

}  // namespace

int UsrRegSplitFavoriteText(const WCHAR* text, WCHAR* name, WCHAR* comment, int capacity) {
  if (text == nullptr || name == nullptr || comment == nullptr || capacity <= 0) return 0;
  const std::u16string_view all = platform::view(text);
  // The last line feed divides the text: "A\nB\nC" gives the name "A\nB" and the comment "C".
  const std::size_t feed = all.rfind(u'\n');
  const std::u16string_view head = feed == std::u16string_view::npos ? all : all.substr(0, feed);
  const std::u16string_view tail =
      feed == std::u16string_view::npos ? std::u16string_view() : all.substr(feed + 1);
  const auto copy = [capacity](std::u16string_view from, WCHAR* to) {
    // One place is kept for the terminator: a capacity of 260 takes at most 259 characters, and a
    // capacity of 1 gives an empty text.
    const std::size_t n = from.size() < static_cast<std::size_t>(capacity - 1)
                              ? from.size()
                              : static_cast<std::size_t>(capacity - 1);
    if (n > 0) std::memcpy(to, from.data(), n * sizeof(WCHAR));
    to[n] = 0;
  };
  copy(head, name);
  copy(tail, comment);
  return 1;
}

int UsrRegWriteFavorite(HANDLE printer, int n, const void* settings, const WCHAR* name,
                        const WCHAR* comment, const DWORD* flags) {
  // A null argument leaves the value already stored as it is, so one part of a saved setting can
  // be changed alone.
  if (settings != nullptr) {
    WCHAR value[32];
    ValueName(n, u"DEVMODE", value, 32);
    if (!UsrRegSetValue(printer, settings, kSettingsBufferSize, REG_BINARY, kFavorite, value))
      return 0;
  }
  if (name != nullptr && !WriteText(printer, n, u"SelName", name)) return 0;
  if (comment != nullptr && !WriteText(printer, n, u"SelComment", comment)) return 0;
  if (flags != nullptr && !WriteDword(printer, n, u"SelFlag", *flags)) return 0;
  return 1;
}

int UsrRegReadFavorite(HANDLE printer, void* currentSettings, void* deviceBlock, int n,
                       void* settings, WCHAR* name, WCHAR* comment, DWORD* flags) {
  (void)deviceBlock;  // saved settings carry no device items
  if (settings != nullptr) {
    WCHAR value[32];
    ValueName(n, u"DEVMODE", value, 32);
    DWORD read = 0;
    // Only a value of exactly kSettingsBufferSize bytes is accepted; a shorter one would leave the
    // rest of the buffer unset.
    if (UsrRegQueryValue(printer, settings, kSettingsBufferSize, REG_BINARY, kFavorite, value,
                         &read) != 0 ||
        read != kSettingsBufferSize)
      return 0;
    const WCHAR* current = currentSettings ? ModelName(currentSettings) : nullptr;
    const WCHAR* saved = ModelName(settings);
    // A model name that can't be read on either side counts as a mismatch.
    if (current == nullptr || saved == nullptr || lstrcmpW(current, saved) != 0) {
      // Settings of another model: only those seeded from the driver data
      // are made again for this model.
      DWORD flag = 1;
      // UsrRegSeedFavorites stores flag 0, so a missing or other flag means the setting can't be
      // made again from the driver data and is refused.
      if (!ReadDword(printer, n, u"SelFlag", &flag) || flag != 0 || current == nullptr) return 0;
      DddInstance* data = CdddOpen(printer);
      if (data == nullptr) return 0;
      // Seeding stores the index and position in the registry itself; these locals only satisfy
      // its parameters.
      WORD index[kUsrRegFavoriteIndexCount];
      WORD position = 0;
      std::u16string model(current);
      const int seeded = UsrRegSeedFavorites(printer, data, model.c_str(), index, &position);
      CdddClose(data);
      if (!seeded) return 0;
    }
  }
  if (name != nullptr && !ReadText(printer, n, u"SelName", name)) return 0;
  if (comment != nullptr && !ReadText(printer, n, u"SelComment", comment)) return 0;
  if (flags != nullptr && !ReadDword(printer, n, u"SelFlag", flags)) return 0;
  return 1;
}

int UsrRegWriteFavoriteIndex(HANDLE printer, const WORD* index, const DWORD* position) {
  // The index is stored whole, 28 words or 56 bytes, as UsrRegReadFavoriteIndex accepts no other
  // size.
  if (index != nullptr &&
      !UsrRegSetValue(printer, index, kUsrRegFavoriteIndexCount * sizeof(WORD), REG_BINARY,
                      kFavorite, u"UserIndex"))
    return 0;
  if (position != nullptr &&
      !UsrRegSetValue(printer, position, sizeof *position, REG_DWORD, kFavorite,
                      u"UserSelPosition"))
    return 0;
  return 1;
}

int UsrRegReadFavoriteIndex(HANDLE printer, WORD* index, WORD* position) {
  DWORD read = 0;
  if (index != nullptr &&
      (UsrRegQueryValue(printer, index, kUsrRegFavoriteIndexCount * sizeof(WORD), REG_BINARY,
                        kFavorite, u"UserIndex", &read) != 0 ||
       read != kUsrRegFavoriteIndexCount * sizeof(WORD)))
    return 0;
  if (position != nullptr) {
    // The position is stored as a DWORD but handed out as a WORD, so it is read into a local of
    // the stored size and only its low 16 bits are returned.
    DWORD stored = 0;
    if (UsrRegQueryValue(printer, &stored, sizeof stored, REG_DWORD, kFavorite,
                         u"UserSelPosition", &read) != 0 ||
        read != sizeof stored)
      return 0;
    *position = static_cast<WORD>(stored);
  }
  return 1;
}

int UsrRegSeedFavorites(HANDLE printer, DddInstance* dataFile, const WCHAR* name,
                        WORD index[kUsrRegFavoriteIndexCount], WORD* position) {
  if (dataFile == nullptr || index == nullptr || position == nullptr) return 0;
  Settings defaults, copy;
  // Both buffers are checked before the defaults are built; the Settings destructors release them
  // on every return below.
  if (defaults.get() == nullptr || copy.get() == nullptr ||
      !DdmBuildDefaults(dataFile, defaults.get(), nullptr, name))
    return 0;
  WORD type = 0, error = 0;
  DWORD count = 0;
  DddRecord* record = nullptr;
  if (!CdddGetItemInfo(dataFile, kFavoritesItem, &type, &count, nullptr, &record, &error))
    return 0;
  // Only the count was wanted, so the record is released at once.
  CdddFreeRecord(record);
  // The index holds 27 numbers and its end; further entries have no place.
  if (count > kUsrRegFavoriteIndexCount) count = kUsrRegFavoriteIndexCount;
  std::memset(index, 0, kUsrRegFavoriteIndexCount * sizeof(WORD));
  // Entry 0 is skipped. With a count of 4 the loop stores settings 1 to 3 and the index becomes
  // {1, 2, 3, 0, ...}; a count of 40 is cut to 28 and gives settings 1 to 27.
  for (DWORD i = 1; i < count; ++i) {
    DddEntryCopy* entry = nullptr;
    if (!CdddGetItemEntry(dataFile, kFavoritesItem, static_cast<WORD>(i), &entry, &error))
      return 0;
    // A missing value, or one shorter than 2 bytes, leaves the key at 0, and ApplyPreset looks
    // that up as it stands.
    WORD key = 0;
    if (entry->value.data != nullptr && entry->value.heldSize >= sizeof key)
      std::memcpy(&key, entry->value.data, sizeof key);
    WCHAR favName[kUsrRegFavoriteTextChars], favComment[kUsrRegFavoriteTextChars];
    UsrRegSplitFavoriteText(entry->name.text ? entry->name.text : u"", favName, favComment,
                            kUsrRegFavoriteTextChars);
    // The key and both texts have been copied out by now, so nothing below may use the entry.
    CdddFreeRecord(entry);
    // Each entry starts from the untouched defaults again, otherwise the settings of one preset
    // would carry over into the next.
    std::memcpy(copy.get(), defaults.get(), kSettingsBufferSize);
    const DWORD seeded = 0;
    if (!ApplyPreset(dataFile, key, copy.get()) ||
        !UsrRegWriteFavorite(printer, static_cast<int>(i), copy.get(), favName, favComment,
                             &seeded))
      return 0;
    index[i - 1] = static_cast<WORD>(i);
  }
  // The test keeps count - 1 from wrapping round when the item has no entries.
  if (count > 0) index[count - 1] = 0;
  *position = 0;
  // The index is written only after every entry has been stored, so a failure in the loop leaves
  // the earlier index in place.
  const DWORD stored = 0;
  return UsrRegWriteFavoriteIndex(printer, index, &stored);
}
