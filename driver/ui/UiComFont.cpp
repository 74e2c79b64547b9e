/*
 * Gathers the screen's TrueType faces and the driver data's device font names into one list, and
 * picks the screen font that shows a font setting. UiComBuildFontList makes the list and
 * UiComSetFontEntries copies its faces into a sheet's entries; the list can then be freed, since
 * the entries own their copy. UiComFindFontForItem searches those entries, so they must be filled
 * before it is called. It tries the item's own face first, then the screen face of a device font
 * of that name, then the default face.
 */
#include "driver/ui/UiComFont.h"

#include <cstring>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/ui/UiCom.h"
#include "platform/gdi/device_context.h"
#include "platform/modules/resource_file.h"
#include "platform/text/wide_string.h"
#include "platform/ui/window.h"

namespace {

// Attribute bytes of a device font record.
constexpr std::size_t kFontCharSetByte = 25;
constexpr std::size_t kFontPitchByte = 30;
// A record with this value in byte 25, or with a block too short to hold that byte, is reported as
// character set 0.
constexpr BYTE kDefaultCharSet = 200;

// Travels through the LPARAM of the enumeration. `failed` records a failed allocation in the
// callback; the faces chained up to then stay in `list` for the builder to free.
struct EnumState {
  UiComFontList* list;
  bool failed;
};

// Case counts, and "Courier" differs from "Courier New" at the terminator. Texts that agree over
// `limit` characters are equal even without a terminator, so a full fixed-size field is not read
// past its end.
bool SameText(const WCHAR* a, const WCHAR* b, std::size_t limit) {
  for (std::size_t i = 0; i < limit; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

// Cuts the text to chars - 1 characters and terminates it; a null text gives an empty one. `chars`
// must be at least 1, as the terminator is written in any case.
void CopyText(WCHAR* out, const WCHAR* text, std::size_t chars) {
  std::size_t n = 0;
  for (; text != nullptr && n + 1 < chars && text[n] != 0; ++n) out[n] = text[n];
  out[n] = 0;
}

// Reads the device font records in ordinal order and hands each to `take`;
// false when a read fails.
template <typename Take>
bool ForEachDeviceFont(DddInstance* instance, Take take) {
  if (instance == nullptr) return false;
  // Ordinals start at 1. The WORD wraps to 0 after 65535, which ends a walk that kDddNotFound has
  // not ended.
  for (WORD n = 1; n != 0; ++n) {
    DddRecord* record = nullptr;
    const int code =
        DAccessReadRecordByOrdinal(TRUE, instance->model, instance->common, kDddFont, n, &record);
    if (code == kDddNotFound) return true;
    if (code != kDddOk || record == nullptr) return false;
    // The record is freed right after `take` returns, so `take` must copy what it wants to keep,
    // names included. Its false answer ends the walk early but still counts as success.
    const bool more = take(record);
    void* block = record;
    DAccessFreeRecord(&block, kDddFont);
    if (!more) return true;
  }
  return true;
}

// A record without a name gives an empty text rather than null, so callers can compare and copy it
// without a test.
const WCHAR* RecordName(const DddRecord* record) {
  const DddWideText* name = DAccessRecordName(record);
  return name != nullptr && name->text != nullptr ? name->text : u"";
}

// The face name of a font item of the working settings: a text item, or the
// face of a LOGFONTW item.
bool ReadFaceOfItem(HWND page, WORD itemId, WCHAR face[LF_FACESIZE]) {
  void* settings = nullptr;
  void* device = nullptr;
  if (!UiGetWorkingSettings(page, &settings, &device) || settings == nullptr) return false;
  WORD type = 0;
  DWORD size = 0;
  ULONGLONG slot = 0;
  if (ItemGetValue(itemId, settings, device, &type, &size, &slot) != 0) return false;
  // For the two types accepted below the slot holds an address, not the value itself.
  const void* pointer = reinterpret_cast<const void*>(static_cast<ULONG_PTR>(slot));
  if (pointer == nullptr) return false;
  if (type == kItemTypeText) {
    CopyText(face, static_cast<const WCHAR*>(pointer), LF_FACESIZE);
  } else if (type == kItemTypeStruct) {
    CopyText(face, static_cast<const LOGFONTW*>(pointer)->lfFaceName, LF_FACESIZE);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int UiComFontEnumProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM data) {
  auto* state = reinterpret_cast<EnumState*>(data);
  if (state == nullptr || font == nullptr) return 0;
  // Returning 0 would end the enumeration and make EnumFontFamiliesW return 0, which the builder
  // takes as failure. A face that is passed over therefore returns 1.
  if (fontType != TRUETYPE_FONTTYPE) return 1;
  auto* face = static_cast<UiComFontFace*>(PSMEM_ALLOC(sizeof(UiComFontFace)));
  if (face == nullptr) {
    state->failed = true;
    return 0;
  }
  CopyText(face->face, font->lfFaceName, LF_FACESIZE);
  face->font = *font;
  // With width 0 GDI chooses the width that suits the height, so the enumerated width does not
  // distort the face at other sizes.
  face->font.lfWidth = 0;
  UiComFontList* list = state->list;
  // The first face becomes the head of the chain. `next` is not set here, so the end of the chain
  // relies on PSMEM_ALLOC giving zeroed memory.
  if (list->last != nullptr) {
    list->last->next = face;
  } else {
    list->faces = face;
  }
  list->last = face;
  ++list->faceCount;
  ++list->count;
  return 1;
}

UiComFontList* UiComBuildFontList(DddInstance* instance) {
  if (instance == nullptr) return nullptr;
  auto* list = static_cast<UiComFontList*>(PSMEM_ALLOC(sizeof(UiComFontList)));
  if (list == nullptr) return nullptr;
  EnumState state{list, false};
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  if (dc == nullptr) {
    UiComFreeFontList(list);
    return nullptr;
  }
  const int answer =
      EnumFontFamiliesW(dc, nullptr, UiComFontEnumProc, reinterpret_cast<LPARAM>(&state));
  // Released before the answer is looked at, so that the failure path does not keep the device
  // context.
  ReleaseDC(desktop, dc);
  if (answer == 0 || state.failed) {
    UiComFreeFontList(list);
    return nullptr;
  }
  // Count the distinct names first, then keep them.
  LONG names = 0;
  // Starts empty, so a leading record without a name counts as a repeat and is not listed.
  WCHAR previous[kUiDeviceFontChars] = {};
  // Compares with the record just before and changes `previous` as it goes, so it must see the
  // records in order, once per pass. The names A, A, B, A give three entries: A, B, A.
  const auto distinct = [&previous](const DddRecord* record) {
    WCHAR name[kUiDeviceFontChars];
    CopyText(name, RecordName(record), kUiDeviceFontChars);
    if (SameText(name, previous, kUiDeviceFontChars)) return false;
    CopyText(previous, name, kUiDeviceFontChars);
    return true;
  };
  bool ok = ForEachDeviceFont(instance, [&](const DddRecord* record) {
    names += distinct(record) ? 1 : 0;
    return true;
  });
  if (ok && names > 0) {
    list->deviceNames = static_cast<WCHAR(*)[kUiDeviceFontChars]>(
        PSMEM_ALLOC(static_cast<std::size_t>(names) * sizeof(WCHAR[kUiDeviceFontChars])));
    ok = list->deviceNames != nullptr;
    // The second pass must start like the first to find the same names. With "Line A" left over
    // from the count, a sole font "Line A" would be taken for a repeat and dropped.
    previous[0] = 0;
    if (ok) {
      ok = ForEachDeviceFont(instance, [&](const DddRecord* record) {
        // `distinct` stands first because it must run for each record; it has also put the cut
        // name into `previous`, which is copied below. The count test keeps the writes inside the
        // array.
        if (distinct(record) && list->deviceCount < names) {
          CopyText(list->deviceNames[list->deviceCount++], previous, kUiDeviceFontChars);
          ++list->count;
        }
        return true;
      });
    }
  }
  if (!ok) {
    UiComFreeFontList(list);
    return nullptr;
  }
  return list;
}

void UiComFreeFontList(UiComFontList* list) {
  if (list == nullptr) return;
  // `next` is read before its face is freed. A half-built list is accepted too, which the failure
  // paths of the builder need.
  for (UiComFontFace* face = list->faces; face != nullptr;) {
    UiComFontFace* next = face->next;
    PSMEM_FREE(face);
    face = next;
  }
  if (list->deviceNames != nullptr) PSMEM_FREE(list->deviceNames);
  PSMEM_FREE(list);
}

int UiComSetFontEntries(UiFontList* entries, const UiComFontList* list) {
  if (entries == nullptr) return 0;
  // Frees what the entries hold, so a UiFontList must be zeroed before its first use here.
  UiComClearFontEntries(entries);
  if (list == nullptr) return 0;
  // A screen without TrueType faces is no failure: the entries stay empty and the answer is 1.
  if (list->faceCount <= 0) return 1;
  auto* fonts = static_cast<LOGFONTW*>(
      PSMEM_ALLOC(static_cast<std::size_t>(list->faceCount) * sizeof(LOGFONTW)));
  if (fonts == nullptr) return 0;
  LONG n = 0;
  for (const UiComFontFace* face = list->faces; face != nullptr && n < list->faceCount;
       face = face->next)
    fonts[n++] = face->font;
  entries->entries = fonts;
  entries->count = n;
  return 1;
}

void UiComClearFontEntries(UiFontList* entries) {
  if (entries == nullptr) return;
  if (entries->entries != nullptr) PSMEM_FREE(entries->entries);
  entries->entries = nullptr;
  entries->count = 0;
}

// The result points into the entries' array and is valid until they are cleared or set again.
const LOGFONTW* UiComFindFontEntry(const UiFontList* entries, const WCHAR* face, int* status) {
  int ignored = 0;
  if (status == nullptr) status = &ignored;
  if (entries == nullptr || face == nullptr) {
    *status = kUiFontBadArguments;
    return nullptr;
  }
  if (entries->count <= 0 || entries->entries == nullptr) {
    *status = kUiFontNoEntries;
    return nullptr;
  }
  for (LONG i = 0; i < entries->count; ++i) {
    if (SameText(entries->entries[i].lfFaceName, face, LF_FACESIZE)) {
      *status = kUiFontFound;
      return &entries->entries[i];
    }
  }
  *status = kUiFontNotFound;
  return nullptr;
}

int UiComScreenFaceForDeviceFont(HINSTANCE module, WCHAR face[LF_FACESIZE], const WCHAR* deviceFont,
                                 const WCHAR* substitute) {
  if (face == nullptr) return 0;
  face[0] = 0;
  if (substitute != nullptr && substitute[0] != 0) {
    CopyText(face, substitute, LF_FACESIZE);
    return 1;
  }
  UINT faceString = kUiStringDefaultFace;
  WCHAR name[LF_FACESIZE] = {};
  // When string 733 cannot be loaded the test fails and the default face is used.
  if (deviceFont != nullptr &&
      LoadStringW(module, kUiStringSecondDeviceFont, name, LF_FACESIZE) > 0 &&
      SameText(name, deviceFont, LF_FACESIZE))
    faceString = kUiStringSecondScreenFace;
  return LoadStringW(module, faceString, face, LF_FACESIZE) > 0 ? 1 : 0;
}

const LOGFONTW* UiComFindFontForItem(HWND page, const UiDocument* document, WORD itemId, int* kind,
                                     BYTE* charSet, BYTE* pitchAndFamily) {
  int ignoredKind = 0;
  if (kind == nullptr) kind = &ignoredKind;
  *kind = kUiFontNone;
  // Each null return from here on leaves kind 0 and does not touch the character set or the pitch.
  if (document == nullptr) return nullptr;
  WCHAR face[LF_FACESIZE] = {};
  if (!ReadFaceOfItem(page, itemId, face)) return nullptr;
  int status = 0;
  const LOGFONTW* entry = UiComFindFontEntry(&document->fonts, face, &status);
  const auto report = [&](const LOGFONTW* font, int k) {
    *kind = k;
    if (charSet != nullptr) *charSet = font->lfCharSet;
    if (pitchAndFamily != nullptr) *pitchAndFamily = font->lfPitchAndFamily;
    return font;
  };
  if (entry != nullptr) return report(entry, kUiFontScreenFace);

  HINSTANCE module = UiGetResourceModule();
  // A device font of that name is shown by its screen face.
  bool device = false;
  BYTE deviceCharSet = 0;
  BYTE devicePitch = 0;
  WCHAR screenFace[LF_FACESIZE] = {};
  // The first record of that name decides. The walk's own answer is not used: without a match or
  // an instance `device` stays false and the default face is taken.
  ForEachDeviceFont(document->instance, [&](const DddRecord* record) {
    if (!SameText(RecordName(record), face, LF_FACESIZE)) return true;
    const WCHAR* substitute = nullptr;
    DAccessFontGetSubstName(record, 1, &substitute);
    DWORD bytes = 0;
    const BYTE* info = DAccessFontGetInfo(record, &bytes);
    const BYTE charset =
        info != nullptr && bytes > kFontCharSetByte ? info[kFontCharSetByte] : kDefaultCharSet;
    const BYTE flags = info != nullptr && bytes > kFontPitchByte ? info[kFontPitchByte] : 0;
    deviceCharSet = charset == kDefaultCharSet ? 0 : charset;
    // Keeps the family in the high four bits and turns bit 0 into GDI's pitch value: 0 gives 1
    // (fixed), 1 gives 2 (variable). So 0x31 becomes 0x32, and 0x06 becomes 0x01, as bits 1 to 3
    // are dropped.
    devicePitch = static_cast<BYTE>(((flags & 0xF0) | (flags & 1)) + 1);
    device = UiComScreenFaceForDeviceFont(module, screenFace, face, substitute) == 1;
    return false;
  });
  int found = kUiFontDeviceFace;
  if (!device) {
    found = kUiFontDefaultFace;
    if (LoadStringW(module, kUiStringDefaultFace, screenFace, LF_FACESIZE) <= 0) return nullptr;
  }
  entry = UiComFindFontEntry(&document->fonts, screenFace, &status);
  if (entry != nullptr) {
    report(entry, found);
    if (found == kUiFontDeviceFace) {
      // The screen face only stands in for the device font, so the record's values replace those
      // `report` took from the entry.
      if (charSet != nullptr) *charSet = deviceCharSet;
      if (pitchAndFamily != nullptr) *pitchAndFamily = devicePitch;
    }
    return entry;
  }
  // Reached when the chosen face is not among the entries, such as a substitute that is not
  // installed. The default face then reports its own character set and pitch, not those of the
  // device font.
  if (LoadStringW(module, kUiStringDefaultFace, screenFace, LF_FACESIZE) <= 0) return nullptr;
  entry = UiComFindFontEntry(&document->fonts, screenFace, &status);
  return entry != nullptr ? report(entry, kUiFontFallbackFace) : nullptr;
}
