/*
 * Provides helpers that pages share: writing a chosen font into the settings, building control
 * labels, showing or hiding a note row, and passing the messages of two pages on to UiMsgPageProc.
 * The font path looks up a face for the page's document, writes the LOGFONTW fields item by item
 * and returns the ids it wrote. Labels from a string or an item name all end in UiDspComMakeLabel,
 * which adds the mnemonic and suffix, while UiDspComJoinStrings only joins texts. Label output
 * buffers must hold kUiFullLabelChars characters, and longer text is cut.
 */
#include "driver/ui/UiDspCom.h"

#include <cstring>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/ddd/DddRecord.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiComFont.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMessages.h"
#include "driver/ui/UiMsg.h"
#include "platform/modules/resource_file.h"
#include "platform/ui/dialog.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/window.h"

namespace {

// One font set: the item of each LOGFONTW field, in table order.
struct FontSet {
  // The rows of kFontSets are filled by position, so a change of order here must be made there
  // too.
  WORD face, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily,
      width;
};
// Indexed by set - 1: the underline item, for example, is 312 for set 1 and 365 for set 2.
constexpr FontSet kFontSets[2] = {
    {305, 312, 313, 314, 315, 316, 317, 318, 319},
    {358, 365, 366, 367, 368, 369, 370, 371, 372},
};
// The 32 two-byte characters of lfFaceName.
constexpr int kFaceBytes = 64;

constexpr WORD kItemNoteSwitch = 332;
constexpr WORD kItemNoteMode = 333;
constexpr WORD kItemOutput = 388;
constexpr WORD kItemDuplex = 16;

int Length(const WCHAR* text) {
  int n = 0;
  while (text != nullptr && text[n] != 0) ++n;
  return n;
}

// Appends `text` to `out` (capacity characters with the terminator), cut
// to what fits.
void Append(WCHAR* out, int capacity, const WCHAR* text) {
  // Room is counted from the text already in `out`, which must be terminated. With capacity 8 and
  // 5 characters present, "xyz" adds x and y, and the 0 lands at index 7.
  int n = Length(out);
  for (; text != nullptr && *text != 0 && n < capacity - 1; ++text) out[n++] = *text;
  out[n] = 0;
}

// String `id` into `out` (capacity characters); empty for -3 or a string
// that does not load. False when it does not load.
bool Load(HINSTANCE module, LONG id, WCHAR* out, int capacity) {
  out[0] = 0;
  // Tested before the range check, because -3 would fail id <= 0 and count as a string that does
  // not load.
  if (id == kUiGivenText) return true;
  if (module == nullptr || id <= 0 ||
      LoadStringW(module, static_cast<UINT>(id), out, capacity) <= 0) {
    out[0] = 0;
    return false;
  }
  return true;
}

// Folds A to Z alone; other letters match only in the same case.
WCHAR Lower(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; }

// The position of `needle` in `text`; -1 when not in it.
int Find(const WCHAR* text, const WCHAR* needle) {
  const int a = Length(text), b = Length(needle);
  // An empty needle never enters the loop and so counts as not found.
  for (int i = 0; b > 0 && i + b <= a; ++i) {
    if (std::memcmp(text + i, needle, sizeof(WCHAR) * static_cast<std::size_t>(b)) == 0) return i;
  }
  return -1;
}

bool Write(void* settings, void* device, WORD item, WORD type, DWORD size, ULONGLONG value) {
  return ItemSetValue(item, settings, device, type, size, &value) == kItemOk;
}

// Keeps the low 16 bits as a signed number: 0xFFFF reads as -1 and 0x10004 as 4. A failed read
// leaves `value` untouched.
bool ReadNumber(const UiCtrlContext* context, WORD item, LONG* value) {
  ULONGLONG slot = 0;
  if (!UiComGetItemValue(context, item, &slot)) return false;
  *value = static_cast<LONG>(static_cast<std::int16_t>(slot & 0xFFFF));
  return true;
}

}  // namespace

// ------------------------------------------------------------------ fonts

int UiDspComApplyFontItems(UiCtrlContext* context, WORD** ids, LONG* count, void* settings,
                           void* device, int set) {
  // Cleared before any check, so every early return leaves null and 0 behind, including the 1 for
  // an empty font list.
  if (ids != nullptr) *ids = nullptr;
  if (count != nullptr) *count = 0;
  if (context == nullptr || ids == nullptr || count == nullptr || settings == nullptr ||
      device == nullptr || (set != kUiFontSetHeaderFooter && set != kUiFontSetJobStamp))
    return 0;
  const FontSet& items = kFontSets[set - 1];
  HWND page = UiCtxGetWindow(context);
  const UiDocument* document = UiGetPageData(page);
  if (document == nullptr) return 0;
  int kind = kUiFontNone;
  BYTE charSet = 0, pitchAndFamily = 0;
  const LOGFONTW* found =
      UiComFindFontForItem(page, document, items.face, &kind, &charSet, &pitchAndFamily);
  if (found == nullptr) {
    // The list's first screen face; an empty list writes nothing.
    if (document->fonts.count <= 0 || document->fonts.entries == nullptr) return 1;
    found = &document->fonts.entries[0];
    kind = kUiFontScreenFace;
  }
  // A copy, because the found entry may belong to the document's font list, which the character
  // set and pitch set below must not change.
  LOGFONTW font = *found;
  const bool deviceFont = kind == kUiFontDeviceFace || kind == kUiFontFallbackFace;
  if (deviceFont) {
    font.lfCharSet = charSet;
    font.lfPitchAndFamily = pitchAndFamily;
  }
  auto* list = static_cast<WORD*>(PSMEM_ALLOC(sizeof(WORD) * kUiFontSetItems));
  if (list == nullptr) return 0;
  LONG n = 0;
  // Records an id only after its item was written. A screen face gives nine ids and a device or
  // fallback face eight, as its face item is left alone, so the list needs room for nine.
  auto write = [&](WORD item, WORD type, DWORD size, ULONGLONG value) {
    if (!Write(settings, device, item, type, size, value)) return false;
    list[n++] = item;
    return true;
  };
  const WCHAR* face = font.lfFaceName;
  bool ok = true;
  if (!deviceFont) {
    // A text item is handed over as the address of a pointer to the characters, hence the local
    // `face`; the numbers go by the address of the value itself.
    ok = ItemSetValue(items.face, settings, device, kItemTypeText, kFaceBytes, &face) == kItemOk;
    if (ok) list[n++] = items.face;
  }
  // The chain stops at the first failed write. The width goes through DWORD so that a negative one
  // is not sign-extended into the upper half of the 64-bit value: -1 becomes 0xFFFFFFFF.
  ok = ok && write(items.underline, kItemTypeByte, 1, font.lfUnderline) &&
       write(items.strikeOut, kItemTypeByte, 1, font.lfStrikeOut) &&
       write(items.charSet, kItemTypeByte, 1, font.lfCharSet) &&
       write(items.outPrecision, kItemTypeByte, 1, font.lfOutPrecision) &&
       write(items.clipPrecision, kItemTypeByte, 1, font.lfClipPrecision) &&
       write(items.quality, kItemTypeByte, 1, font.lfQuality) &&
       write(items.pitchAndFamily, kItemTypeByte, 1, font.lfPitchAndFamily) &&
       write(items.width, kItemTypeMember, 4, static_cast<DWORD>(font.lfWidth));
  if (!ok) {
    PSMEM_FREE(list);
    return 0;
  }
  *ids = list;
  *count = n;
  // The caller now owns the list, a PsMem block. Its length is given by `count`, as no ending 0 is
  // written here.
  return 1;
}

// ----------------------------------------------------------------- labels

int UiDspComJoinStrings(HINSTANCE module, WCHAR* out, LONG first, LONG second, LONG third) {
  if (out == nullptr) return 0;
  out[0] = 0;
  WCHAR a[kUiLabelChars] = {}, b[kUiLabelPartChars] = {}, c[kUiLabelChars] = {};
  // Only the first string is required; the others leave their zeroed buffers empty when they do
  // not load, and then add nothing.
  if (!Load(module, first, a, kUiLabelChars)) return 0;
  Load(module, second, b, kUiLabelPartChars);
  Load(module, third, c, kUiLabelChars);
  Append(out, kUiFullLabelChars, a);
  Append(out, kUiFullLabelChars, b);
  Append(out, kUiFullLabelChars, c);
  return 1;
}

// Takes the letter that follows `marker` in `mnemonic` and puts & before its first match in
// `label`, ignoring case. With marker "&", mnemonic "(&P)" and label "Copies" the letter is P and
// the result "Co&pies". `out` is emptied first, so it must not be the same buffer as `label`.
int UiDspComPlaceMnemonic(WCHAR* out, const WCHAR* label, const WCHAR* mnemonic,
                          const WCHAR* marker) {
  if (out == nullptr) return 0;
  out[0] = 0;
  const int at = Length(marker) > 0 ? Find(mnemonic, marker) : -1;
  const WCHAR letter = at >= 0 ? mnemonic[at + Length(marker)] : 0;
  int place = -1;
  for (int i = 0; letter != 0 && label != nullptr && label[i] != 0; ++i) {
    if (Lower(label[i]) == Lower(letter)) {
      place = i;
      break;
    }
  }
  int n = 0;
  // One pass can write two characters, & and the letter, and the ending 0 needs a place too, hence
  // the limit of two below the capacity.
  for (int i = 0; label != nullptr && label[i] != 0 && n < kUiFullLabelChars - 2; ++i) {
    if (i == place) out[n++] = u'&';
    out[n++] = label[i];
  }
  out[n] = 0;
  return place >= 0 ? 1 : 0;
}

// When the label lacks the letter, the whole mnemonic text follows it: "Size" with "(&P)" becomes
// "Size(&P)", with `extra` between the two. Strings that do not load add nothing, and the answer
// is still 1.
int UiDspComMakeLabel(HINSTANCE module, WCHAR* out, const WCHAR* label, LONG mnemonicId,
                      LONG suffixId, const WCHAR* extra) {
  if (out == nullptr || label == nullptr) return 0;
  WCHAR mnemonic[kUiLabelPartChars] = {}, suffix[kUiLabelPartChars] = {},
        marker[kUiLabelPartChars] = {};
  Load(module, mnemonicId, mnemonic, kUiLabelPartChars);
  Load(module, suffixId, suffix, kUiLabelPartChars);
  Load(module, static_cast<LONG>(kUiStringMnemonicMarker), marker, kUiLabelPartChars);
  const int placed = UiDspComPlaceMnemonic(out, label, mnemonic, marker);
  Append(out, kUiFullLabelChars, extra);
  if (!placed) Append(out, kUiFullLabelChars, mnemonic);
  Append(out, kUiFullLabelChars, suffix);
  return 1;
}

int UiDspComMakeLabelFromString(HINSTANCE module, WCHAR* out, LONG labelId, LONG mnemonicId,
                                LONG suffixId, const WCHAR* extra) {
  WCHAR label[kUiLabelChars] = {};
  // Load accepts kUiGivenText and leaves the text empty, so that id is refused here by its own
  // test.
  if (out == nullptr || !Load(module, labelId, label, kUiLabelChars) || labelId == kUiGivenText)
    return 0;
  return UiDspComMakeLabel(module, out, label, mnemonicId, suffixId, extra);
}

int UiDspComItemLabel(HWND page, WCHAR* out, WORD itemId, LONG mnemonicId, LONG suffixId,
                      const WCHAR* extra) {
  DddInstance* instance = UiDataGetDdd(page);
  if (out == nullptr || instance == nullptr) return 0;
  const WCHAR* name = nullptr;
  DddRecord* record = nullptr;
  WORD error = 0;
  if (!CdddGetItemInfo(instance, itemId, nullptr, nullptr, &name, &record, &error)) return 0;
  WCHAR label[kUiLabelChars] = {};
  // The name is copied before the record is freed, so the label does not depend on the record's
  // lifetime, and the empty-name return below has nothing left to release.
  Append(label, kUiLabelChars, name);
  CdddFreeRecord(record);
  if (label[0] == 0) return 0;
  return UiDspComMakeLabel(UiGetResourceModule(), out, label, mnemonicId, suffixId, extra);
}

// -------------------------------------------------------------- note row

LONG_PTR UiDspComNoteVisibilityHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                       LPARAM lParam, const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr) return 0;
  const UiCtrlHandler type = UiCtxGetHandler(context);
  // The row type's own handler runs first for every message, and its answer is returned whatever
  // happens to the visibility.
  const LONG_PTR answer = type != nullptr ? type(context, message, wParam, lParam, row, extra) : 0;
  if (message != UIM_REFRESH && !UiIsNotification(message, lParam, PSN_SETACTIVE)) return answer;
  LONG note = 0, mode = 0, output = 0, duplex = 0;
  // If one of the four items can't be read, both controls stay as they are.
  if (!ReadNumber(context, kItemNoteSwitch, &note) || !ReadNumber(context, kItemNoteMode, &mode) ||
      !ReadNumber(context, kItemOutput, &output) || !ReadNumber(context, kItemDuplex, &duplex))
    return answer;
  // Output values 4, 5, 10 and 11 hide the note even when the other three conditions hold.
  const bool output_has_note =
      (output >= 1 && output <= 3) || (output >= 6 && output <= 9) || output == 12;
  const int show = note == 1 && mode == 4 && duplex != 1 && output_has_note ? SW_SHOW : SW_HIDE;
  HWND page = UiCtxGetWindow(context);
  ShowWindow(GetDlgItem(page, static_cast<int>(row->controlId)), show);
  ShowWindow(GetDlgItem(page, kUiNoteCompanion), show);
  return answer;
}

// -------------------------------------------------------- page procedures

INT_PTR TrayOutputSubDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The 21 here and the 9 below are what tell UiMsgPageProc the two pages apart, together with the
  // page kind.
  return UiMsgPageProc(window, message, wParam, lParam, 21, kUiPageSubSheet);
}

INT_PTR ReplacementPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return UiMsgPageProc(window, message, wParam, lParam, 9, kUiPageProperty);
}
