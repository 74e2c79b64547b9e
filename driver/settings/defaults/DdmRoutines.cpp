// The routines and constants of the setting descriptors.
#include "driver/settings/defaults/DdmRoutines.h"

#include <cstring>
#include <initializer_list>

#include "driver/settings/base/DdmText.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/defaults/DdmListRecords.h"
#include "driver/settings/items/DdmSync.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/settings/items/SettingRecords.h"
#include "platform/win/win_records.h"

namespace {

// The type an item's value is handed out as.
WORD ValueType(WORD item) {
  // The presented type wins over the stored one when the row has it. An item without a catalogue
  // row gives type 0, which the comparisons below then receive as it is.
  const SettingItemDef* row = ItemFindRow(item);
  if (row == nullptr) return 0;
  return row->presentedType != 0 ? row->presentedType : row->type;
}

// Turns a plain number into a value slot of the given type, so that it can be passed to
// DdmCompareValues next to an item's value. The slot starts at zero, which leaves no stray bytes
// beside a type narrower than eight bytes.
ULONGLONG Slot(WORD type, LONG_PTR value) {
  ULONGLONG slot = 0;
  DdmIntToValue(type, &slot, value);
  return slot;
}

// The current value of a check record, compared as the item's type.
const void* Current(void* record) {
  // A missing record yields a null value pointer, which the callers pass on to the comparison or
  // conversion as it is.
  return record ? static_cast<const SettingCheckRecord*>(record)->value : nullptr;
}

// Each accepted number is converted to the item's own type before it is compared, and the first
// match ends the search. An empty list accepts nothing.
bool Equals(WORD item, void* record, std::initializer_list<LONG_PTR> accepted) {
  const WORD type = ValueType(item);
  const void* value = Current(record);
  for (LONG_PTR v : accepted) {
    const ULONGLONG slot = Slot(type, v);
    if (DdmCompareValues(type, &slot, value) == kDdmEqual) return true;
  }
  return false;
}

// lo <= value <= hi in the item's type.
bool Within(WORD item, void* record, LONG_PTR lo, LONG_PTR hi) {
  const WORD type = ValueType(item);
  const void* value = Current(record);
  const ULONGLONG low = Slot(type, lo);
  const ULONGLONG high = Slot(type, hi);
  // The bound is the first operand, so the results read from the value's side: kDdmSecondLarger
  // means the value lies above the bound. With bounds 1 and 3, a value of 2 gives "second larger"
  // and then "second smaller" and passes; 4 is "second larger" against both and fails.
  const SHORT fromLow = DdmCompareValues(type, &low, value);
  const SHORT fromHigh = DdmCompareValues(type, &high, value);
  // Only the named outcomes pass, so any other result of the comparison counts as out of range.
  return (fromLow == kDdmEqual || fromLow == kDdmSecondLarger) &&
         (fromHigh == kDdmEqual || fromHigh == kDdmSecondSmaller);
}

// Zero is the first operand, so only a value above it gives kDdmSecondLarger. Zero itself compares
// equal and is refused.
bool Positive(WORD item, void* record) {
  const WORD type = ValueType(item);
  const ULONGLONG zero = Slot(type, 0);
  return DdmCompareValues(type, &zero, Current(record)) == kDdmSecondLarger;
}

// A new zeroed text buffer of `bytes` holding at most `maxChars` characters
// of `text`, handed out as a mode-1 default.
int TextDefault(void* record, DWORD bytes, const WCHAR* text, std::size_t maxChars) {
  auto* r = static_cast<SettingDefaultRecord*>(record);
  auto* buffer = static_cast<WCHAR*>(PSMEM_ALLOC(bytes));
  if (buffer == nullptr) return 0;
  // One character is kept back for the terminator: 64 bytes leave room for 31 characters, 66 for
  // 32 and 30 for 14. `bytes` must cover at least one character, or the subtraction wraps.
  const std::size_t room = bytes / sizeof(WCHAR) - 1;
  if (maxChars > room) maxChars = room;
  // The loop writes no terminator. It relies on the buffer being zeroed and on `maxChars` stopping
  // short of the last character. A null text leaves the buffer as an empty text.
  for (std::size_t i = 0; text != nullptr && i < maxChars && text[i] != 0; ++i) buffer[i] = text[i];
  r->type = kItemTypeText;
  // The size reported is that of the whole buffer, not of the text in it, so a short name still
  // announces its full field.
  r->size = bytes;
  r->value = 0;
  DdmIntToValue(kItemTypeText, &r->value, reinterpret_cast<LONG_PTR>(buffer));
  return 1;
}

// The face name of the default header font: the Shift-JIS bytes of a
// Japanese Gothic face name, each byte widened as a Windows-1252 character.
constexpr WCHAR kHeaderFaceName[] = {0x201A, 0x006C, 0x201A, 0x0072, 0x0020, 0x0192, 0x0053,
                                     0x0192, 0x0056, 0x0192, 0x0062, 0x0192, 0x004E, 0};

// Takes the name the caller put in the record and cuts it to 31 characters plus terminator. No
// name means no default, and every other mode answers 0.
int DeviceName(DddInstance*, WORD, WORD mode, void* record) {
  if (mode != kDdmModeDefault || record == nullptr) return 0;
  const WCHAR* name = static_cast<SettingDefaultRecord*>(record)->name;
  if (name == nullptr) return 0;
  return TextDefault(record, 64, name, 31);
}

// Items whose default is the constant and whose check accepts exactly the
// listed values.
template <LONG_PTR... Accepted>
int ConstantCheck(DddInstance*, WORD item, WORD mode, void* record) {
  // The default does not come from here: it stands in the constant placed beside this routine in
  // the operations record. The template arguments must therefore include that constant, or the
  // item's own default would fail its check.
  if (mode != kDdmModeCheck || record == nullptr) return 0;
  return Equals(item, record, {Accepted...}) ? 1 : 0;
}

// Accepts 1 and 2, under the same rule for the strict and the lenient check.
int Orientation(DddInstance*, WORD item, WORD mode, void* record) {
  if ((mode != kDdmModeCheck && mode != kDdmModeLenient) || record == nullptr) return 0;
  return Equals(item, record, {1, 2}) ? 1 : 0;
}

// Accepts any value above zero in both checks; no upper limit is applied.
int PositiveBoth(DddInstance*, WORD item, WORD mode, void* record) {
  if ((mode != kDdmModeCheck && mode != kDdmModeLenient) || record == nullptr) return 0;
  return Positive(item, record) ? 1 : 0;
}

// The same test as PositiveBoth, but answered for the lenient check alone. A strict check gets 0
// here.
int PositiveLenient(DddInstance*, WORD item, WORD mode, void* record) {
  if (mode != kDdmModeLenient || record == nullptr) return 0;
  return Positive(item, record) ? 1 : 0;
}

// Accepts 1 to 3 inclusive, and only for the lenient check.
int DuplexLenient(DddInstance*, WORD item, WORD mode, void* record) {
  if (mode != kDdmModeLenient || record == nullptr) return 0;
  return Within(item, record, 1, 3) ? 1 : 0;
}

// Accepts 1 to 4 inclusive in both checks.
int TTOption(DddInstance*, WORD item, WORD mode, void* record) {
  if ((mode != kDdmModeCheck && mode != kDdmModeLenient) || record == nullptr) return 0;
  return Within(item, record, 1, 4) ? 1 : 0;
}

// Accepts 0 and 1 in both checks. Zero is a valid choice here, so Positive would not do.
int Collate(DddInstance*, WORD item, WORD mode, void* record) {
  if ((mode != kDdmModeCheck && mode != kDdmModeLenient) || record == nullptr) return 0;
  return Equals(item, record, {0, 1}) ? 1 : 0;
}

// Looks at neither the item nor the record, so a null record is accepted too.
int AlwaysValid(DddInstance*, WORD, WORD mode, void*) { return mode == kDdmModeLenient ? 1 : 0; }

// Mode 4: the kind and entry count of a routine-built list.
int ListHeader(void* record, WORD kind, LONG count) {
  // The callers have already refused a null record; only the list inside it is tested here.
  auto* list = static_cast<SettingListHeaderRecord*>(record)->list;
  if (list == nullptr) return 0;
  list->kind = kind;
  list->count = count;
  return 1;
}

// The name a model's driver data gives the item, as the name of a list the
// routine builds (none when the model does not name the item).
int NameFromDataFile(DddInstance* instance, WORD item, void* record) {
  // The list is used without a null test, so ListHeader has to succeed on the same record first,
  // as it does in Copies.
  auto* list = static_cast<SettingListHeaderRecord*>(record)->list;
  WORD type = 0, error = 0;
  DWORD entries = 0;
  const WCHAR* name = nullptr;
  DddRecord* data = nullptr;
  // An item the model does not describe is no failure: the list just keeps the name it had.
  if (!CdddGetItemInfo(instance, item, &type, &entries, &name, &data, &error)) return 1;
  // The name is copied before the record is freed, so the list's text does not depend on that
  // record. A null name passes; only a failed copy makes the result 0, and the record is freed
  // either way.
  const bool ok = name == nullptr || (list->name = DdmCopyText(name)) != nullptr;
  CdddFreeRecord(data);
  return ok ? 1 : 0;
}

// The string resource shown for entry 0 of the stamp list.
constexpr UINT kStringNoStamp = 426;
// Static storage matters: a pointer to this text goes out as the entry's value and must outlive
// the call.
constexpr WCHAR kEmptyText[] = {0};

// Item 298: "no stamp" (an empty text) first, then the stored stamp names.
int StampName(DddInstance*, WORD, WORD mode, void* record) {
  if (record == nullptr) return 0;
  // The default is an empty text, in a buffer with room for 32 characters and the terminator.
  if (mode == kDdmModeDefault) return TextDefault(record, 66, nullptr, 0);
  if (mode == kDdmModeListHeader) {
    const StampNameSet* stamps = static_cast<SettingListHeaderRecord*>(record)->stamps;
    if (stamps == nullptr) return 0;
    // One more than the stored names, for the "no stamp" entry in front: three names give four
    // entries, with indexes 0 to 3.
    return ListHeader(record, kItemListEnumeration, LONG{stamps->count} + 1);
  }
  if (mode != kDdmModeListEntries) return 0;
  auto* r = static_cast<SettingListEntryRecord*>(record);
  // Answered before the names are looked at, so this entry does not need a stamp set.
  if (r->index == 0)
    return DdmSetListEntryText(kStringNoStamp, nullptr, reinterpret_cast<LONG_PTR>(kEmptyText),
                               kItemTypeText, r);
  // Stored names have the indexes 1 to count, since 0 is taken. An index equal to the count is
  // therefore the last name and still valid.
  if (r->stamps == nullptr || r->index < 0 || r->index > r->stamps->count) return 0;
  const WCHAR* name = r->stamps->names;
  // Steps over index - 1 names, each with its terminator. For the names A, BC and D, index 3
  // passes A and BC and stops at D. The walk relies on the set really holding as many texts as its
  // count says.
  for (LONG i = 1; i < r->index; ++i) {
    while (*name != 0) ++name;
    ++name;
  }
  // Display name and value both point into the caller's stamp set, so that set must stay alive
  // while the entry is in use.
  return DdmSetListEntryText(0, name, reinterpret_cast<LONG_PTR>(name), kItemTypeText, r);
}

// Items 305 and 358: the caller's texts, as name and value.
int CallerTextList(WORD mode, void* record) {
  // The callers pass only the two list modes and a record that is not null, so anything but the
  // header mode is handled as an entry request.
  if (mode == kDdmModeListHeader) {
    const WORD count = static_cast<SettingListHeaderRecord*>(record)->count;
    // Without texts there is no list at all, rather than an empty one.
    if (count == 0) return 0;
    return ListHeader(record, kItemListEnumeration, count);
  }
  auto* r = static_cast<SettingListEntryRecord*>(record);
  // The index is not compared with a count here, so the caller's array has to reach at least as
  // far as the index it asks for. A null text at that place refuses the entry.
  if (r->texts == nullptr || r->index < 0 || r->texts[r->index] == nullptr) return 0;
  const WCHAR* text = r->texts[r->index];
  return DdmSetListEntryText(0, text, reinterpret_cast<LONG_PTR>(text), kItemTypeText, r);
}

// Starts out as an empty text in a 64-byte buffer; the choices come wholly from the caller's
// texts.
int CallerText(DddInstance*, WORD, WORD mode, void* record) {
  if (record == nullptr) return 0;
  if (mode == kDdmModeDefault) return TextDefault(record, 64, nullptr, 0);
  if (mode == kDdmModeListHeader || mode == kDdmModeListEntries)
    return CallerTextList(mode, record);
  return 0;
}

// Builds the font in a new block and hands out a pointer to it. On success the block is not freed
// here: it belongs to whoever receives the default.
int HeaderFont(DddInstance*, WORD, WORD mode, void* record) {
  if (mode != kDdmModeDefault || record == nullptr) return 0;
  auto* font = static_cast<LOGFONTW*>(PSMEM_ALLOC(sizeof(LOGFONTW)));
  if (font == nullptr) return 0;
  font->lfHeight = 9;
  font->lfWeight = 400;
  font->lfCharSet = 128;
  font->lfQuality = 2;
  // The copy below has a fixed length and includes the terminator. The assertion stops the build
  // if a longer face name would run past the field.
  static_assert(sizeof kHeaderFaceName <= sizeof font->lfFaceName);
  std::memcpy(font->lfFaceName, kHeaderFaceName, sizeof kHeaderFaceName);
  auto* r = static_cast<SettingDefaultRecord*>(record);
  r->type = kItemTypeStruct;
  r->size = sizeof(LOGFONTW);
  r->value = 0;
  // The slot receives the pointer, not the font, while the size above is that of the font it
  // points to. Clearing the slot first keeps its upper half zero where pointers have four bytes.
  std::memcpy(&r->value, &font, sizeof font);
  return 1;
}

int HeaderFace(DddInstance*, WORD, WORD mode, void* record) {
  if (record == nullptr) return 0;
  // Uses the same face name as HeaderFont, so the two defaults agree. The limit of 31 is above the
  // name's 13 characters, so nothing is cut.
  if (mode == kDdmModeDefault) return TextDefault(record, 64, kHeaderFaceName, 31);
  if (mode == kDdmModeListHeader || mode == kDdmModeListEntries)
    return CallerTextList(mode, record);
  return 0;
}

// A number handed out as a mode-1 default.
int NumberDefault(void* record, WORD type, LONG_PTR value) {
  auto* r = static_cast<SettingDefaultRecord*>(record);
  r->value = 0;
  DdmIntToValue(type, &r->value, value);
  r->type = type;
  // The size is worked out from the filled slot, so the value has to be stored before this.
  r->size = DdmValueSize(&r->value, type, -1);
  return 1;
}

// A new text handed out as a mode-1 default, taking ownership of `text`.
int OwnedTextDefault(void* record, WCHAR* text) {
  // The null test lets callers pass the result of a lookup straight in: a failed lookup becomes
  // "no default".
  if (text == nullptr) return 0;
  auto* r = static_cast<SettingDefaultRecord*>(record);
  r->value = 0;
  DdmIntToValue(kItemTypeText, &r->value, reinterpret_cast<LONG_PTR>(text));
  r->type = kItemTypeText;
  // Measured from the text itself, unlike TextDefault, which reports a fixed buffer size. The
  // pointer must already be in the slot.
  r->size = DdmValueSize(&r->value, kItemTypeText, -1);
  return 1;
}

// The item whose model data supplies the default paper, its name and the paper sizes used below.
constexpr WORD kPaperSizeItem = 8;
constexpr WORD kColorModeItem = 345;
constexpr WORD kA4PaperId = 9;

// The default is the mask of fields supported by this model, asked for at run time because it
// cannot be a constant.
int Fields(DddInstance* instance, WORD, WORD mode, void* record) {
  if (mode != kDdmModeDefault || record == nullptr) return 0;
  DWORD mask = 0;
  if (!DdmGetSupportedFields(instance, &mask, kDdmFieldDefault)) return 0;
  return NumberDefault(record, kItemTypeU32, static_cast<LONG_PTR>(mask));
}

// Items 9 and 10: the default paper's second and first size value.
template <bool kLength>
int PaperSize(DddInstance* instance, WORD, WORD mode, void* record) {
  // True selects the height, for item 9, and false the width, for item 10.
  if (mode != kDdmModeDefault || record == nullptr) return 0;
  WORD width = 0, height = 0, error = 0;
  if (!CdddGetDefaultPaperSize(instance, kPaperSizeItem, &width, &height, &error)) return 0;
  return NumberDefault(record, kItemTypeI16, kLength ? height : width);
}

// The one routine here that answers all five modes. The strict check and the list use the model's
// maximum, while the lenient check only asks for a value above zero.
int Copies(DddInstance* instance, WORD item, WORD mode, void* record) {
  if (record == nullptr) return 0;
  switch (mode) {
    case kDdmModeDefault:
      return NumberDefault(record, kItemTypeI16, 1);
    case kDdmModeCheck: {
      // 1 up to the model's maximum, compared unsigned.
      const UINT copies = DdmValueToUInt(kItemTypeU16, Current(record));
      // Zero fails the first test. A stored -1 reads as 65535 and fails the second unless the
      // maximum reaches that far.
      return copies >= 1 && copies <= CdddGetMaxCopies(instance) ? 1 : 0;
    }
    case kDdmModeLenient:
      return Positive(item, record) ? 1 : 0;
    case kDdmModeListHeader:
      // The order matters: ListHeader refuses a null list, and && then keeps NameFromDataFile from
      // using it.
      return ListHeader(record, kItemListRange, 3) && NameFromDataFile(instance, item, record);
    case kDdmModeListEntries: {
      // A range: 1, the model's maximum, step 1.
      auto* r = static_cast<SettingListEntryRecord*>(record);
      // Only index 1 asks the model. With a maximum of 99 the entries 0, 1 and 2 are 1, 99 and 1:
      // lower end, upper end and step.
      const LONG_PTR value = r->index == 1 ? CdddGetMaxCopies(instance) : 1;
      return DdmSetListEntryText(0, nullptr, value, kItemTypeI16, r);
    }
    default:
      return 0;
  }
}

// Accepts 1 or 2 in both checks. The default follows item 345: 1 when that item's default is 1,
// and 2 for any other value or when it has no default.
int Color(DddInstance* instance, WORD item, WORD mode, void* record) {
  if (record == nullptr) return 0;
  if (mode == kDdmModeCheck || mode == kDdmModeLenient) return Equals(item, record, {1, 2}) ? 1 : 0;
  if (mode != kDdmModeDefault) return 0;
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  bool colour = false;
  if (DdmGetItemDefault(instance, kColorModeItem, &type, &size, &value) == 1) {
    // The value is read before DdmFreeItemDefault releases it; only the resulting flag is used
    // afterwards.
    colour = DdmValueToInt(type, &value) == 1;
    DdmFreeItemDefault(kColorModeItem, &value, type);
  }
  return NumberDefault(record, kItemTypeI16, colour ? 1 : 2);
}

// The text returned by the lookup passes to the record without a copy, so it must not be freed
// here.
int FormName(DddInstance* instance, WORD, WORD mode, void* record) {
  if (mode != kDdmModeDefault || record == nullptr) return 0;
  WORD error = 0;
  return OwnedTextDefault(record, CdddGetDefaultValueName(instance, kPaperSizeItem, &error));
}

// ICM method and intent: anything on the systems without colour management,
// else 1 to 4.
bool IcmAccepted(WORD item, void* record) {
  const WORD osClass = DdmPlatformClass();
  // Decided before the value is read, so on these two system classes even 0 or a missing value is
  // accepted.
  if (osClass == kOsClassWin95 || osClass == kOsClassNt4) return true;
  const UINT value = DdmValueToUInt(ValueType(item), Current(record));
  return value >= 1 && value <= 4;
}

int IcmMethod(DddInstance*, WORD item, WORD mode, void* record) {
  if (record == nullptr) return 0;
  if (mode == kDdmModeDefault) return NumberDefault(record, kItemTypeU32, 1);
  if (mode == kDdmModeLenient) return IcmAccepted(item, record) ? 1 : 0;
  if (mode == kDdmModeCheck) {
    // The check brings the method in line with the colour handling (item 293).
    const auto* r = static_cast<const SettingCheckRecord*>(record);
    // The outcome is that of the sync, not of IcmAccepted. This check works on the settings
    // themselves, so callers must not take it for a plain read.
    return DdmSyncIcmMethod(r->settings, r->deviceBlock);
  }
  return 0;
}

// Has no default of its own; both checks share the rule used for the method's lenient check.
int IcmIntent(DddInstance*, WORD item, WORD mode, void* record) {
  if (record == nullptr) return 0;
  if (mode == kDdmModeCheck || mode == kDdmModeLenient) return IcmAccepted(item, record) ? 1 : 0;
  return 0;
}

// As a default the model name is handed over for good; for a check it is only borrowed for the
// comparison and freed again.
int ModelName(DddInstance* instance, WORD item, WORD mode, void* record) {
  if (record == nullptr) return 0;
  WORD error = 0;
  if (mode == kDdmModeDefault) return OwnedTextDefault(record, CdddGetModelName(instance, &error));
  if (mode != kDdmModeCheck) return 0;
  WCHAR* name = CdddGetModelName(instance, &error);
  if (name == nullptr) return 0;
  ULONGLONG slot = 0;
  DdmIntToValue(kItemTypeText, &slot, reinterpret_cast<LONG_PTR>(name));
  // The slot holds just the pointer, so the comparison has to be finished before the name is
  // freed.
  const bool same = DdmCompareValues(ValueType(item), &slot, Current(record)) == kDdmEqual;
  PSMEM_FREE(name);
  return same ? 1 : 0;
}

// Items 5407-5426: the A4 paper's first (width) or second (length) size.
template <bool kLength>
int CustomSize(DddInstance* instance, WORD, WORD mode, void* record) {
  if (mode != kDdmModeDefault || record == nullptr) return 0;
  WORD width = 0, height = 0, error = 0;
  ULONGLONG a4 = 0;
  // The paper id is wrapped in a typed slot because the lookup takes a value of the paper item,
  // not a plain number.
  DdmIntToValue(kItemTypeI16, &a4, kA4PaperId);
  if (!CdddGetPaperSizes(instance, kPaperSizeItem, &a4, &width, &height, nullptr, nullptr, &error))
    return 0;
  // Every custom slot starts with the same size, since the item number plays no part in the
  // result.
  return NumberDefault(record, kItemTypeU16, kLength ? height : width);
}

// Items 5427-5436: the slot's display name (the resource file's name for
// custom sizes, else "Custom Size") and the slot counted from 1, cut to 14
// characters in a 30-byte buffer.
int CustomName(DddInstance*, WORD item, WORD mode, void* record) {
  if (mode != kDdmModeDefault || record == nullptr) return 0;
  WCHAR name[48] = {};
  // Items 5427 to 5436 become the slots 0 to 9, so this routine must only be attached to that
  // range. The full name is loaded first; TextDefault does the cutting.
  if (!LibLoadCustomPaperName(item - 5427, name, 48)) return 0;
  return TextDefault(record, 30, name, 14);
}

// The five low bits. The smaller masks below are parts of it: 0x12 goes with routines that answer
// the strict and lenient checks, 0x10 with those that answer the lenient check alone.
constexpr WORD kAll = 0x1F;

constexpr SettingDescriptorConstant kSpecVersion{kDdmConstantIsDefault, kItemTypeU16, -1,
                                                 DM_SPECVERSION};
constexpr SettingDescriptorConstant kDriverVersion{kDdmConstantIsDefault, kItemTypeU16, -1,
                                                   kDriverDevmodeVersion};
constexpr SettingDescriptorConstant kDevmodeSize{kDdmConstantIsDefault, kItemTypeU16, -1,
                                                 kDevmodePublicSize};
constexpr SettingDescriptorConstant kDriverExtra{kDdmConstantIsDefault, kItemTypeU16, -1,
                                                 kDevmodePrivateSize};
constexpr SettingDescriptorConstant kFormatVersion{kDdmConstantIsDefault, kItemTypeU16, -1,
                                                   kSettingsFormatVersion};
constexpr SettingDescriptorConstant kBlockSize{kDdmConstantIsDefault, kItemTypeU16, -1,
                                               kDeviceSettingsBlockSize};
constexpr SettingDescriptorConstant kBlankName{kDdmConstantIsDefault, kItemTypeText, 32, 0};

}  // namespace

// Each record holds a constant or none, a routine or none, and a mask. Namespace-level const
// objects are local to their source file by default; these are visible elsewhere only because the
// header with their extern declarations is included above.
const SettingDescriptorOps kDdmOpsDeviceName{nullptr, DeviceName, kAll};
const SettingDescriptorOps kDdmOpsSpecVersion{&kSpecVersion, ConstantCheck<DM_SPECVERSION>, kAll};
const SettingDescriptorOps kDdmOpsDriverVersion{&kDriverVersion,
                                                ConstantCheck<kDriverDevmodeVersion>, kAll};
// The default is the public size alone, but the check also accepts the whole driver size.
const SettingDescriptorOps kDdmOpsDevmodeSize{
    &kDevmodeSize, ConstantCheck<kDevmodePublicSize, kDriverDevmodeSize>, kAll};
const SettingDescriptorOps kDdmOpsDriverExtra{&kDriverExtra, ConstantCheck<kDevmodePrivateSize>,
                                              kAll};
const SettingDescriptorOps kDdmOpsOrientation{nullptr, Orientation, 0x12};
const SettingDescriptorOps kDdmOpsScale{nullptr, PositiveBoth, 0x12};
const SettingDescriptorOps kDdmOpsDefaultSource{nullptr, PositiveLenient, 0x10};
const SettingDescriptorOps kDdmOpsDuplex{nullptr, DuplexLenient, 0x10};
const SettingDescriptorOps kDdmOpsTTOption{nullptr, TTOption, 0x12};
const SettingDescriptorOps kDdmOpsCollate{nullptr, Collate, 0x12};
const SettingDescriptorOps kDdmOpsAlwaysValid{nullptr, AlwaysValid, 0};
const SettingDescriptorOps kDdmOpsFormatVersion{&kFormatVersion,
                                                ConstantCheck<kSettingsFormatVersion>, kAll};
const SettingDescriptorOps kDdmOpsStampName{nullptr, StampName, kAll};
const SettingDescriptorOps kDdmOpsCallerText{nullptr, CallerText, kAll};
const SettingDescriptorOps kDdmOpsHeaderFont{nullptr, HeaderFont, kAll};
const SettingDescriptorOps kDdmOpsHeaderFace{nullptr, HeaderFace, kAll};
const SettingDescriptorOps kDdmOpsDataFileOnly{nullptr, nullptr, 0};
// Supplies its default from the constant and has no routine, so there is no check behind it.
const SettingDescriptorOps kDdmOpsBlockSize{&kBlockSize, nullptr, kAll};
const SettingDescriptorOps kDdmOpsBlankName{&kBlankName, nullptr, kDdmOpsDefault};
const SettingDescriptorOps kDdmOpsFields{nullptr, Fields, kAll};
const SettingDescriptorOps kDdmOpsPaperLength{nullptr, PaperSize<true>, kAll};
const SettingDescriptorOps kDdmOpsPaperWidth{nullptr, PaperSize<false>, kAll};
const SettingDescriptorOps kDdmOpsCopies{nullptr, Copies, kAll};
const SettingDescriptorOps kDdmOpsColor{nullptr, Color, kAll};
const SettingDescriptorOps kDdmOpsFormName{nullptr, FormName, kAll};
const SettingDescriptorOps kDdmOpsIcmMethod{nullptr, IcmMethod, kAll};
const SettingDescriptorOps kDdmOpsIcmIntent{nullptr, IcmIntent, 0x12};
const SettingDescriptorOps kDdmOpsModelName{nullptr, ModelName, kAll};
const SettingDescriptorOps kDdmOpsCustomWidth{nullptr, CustomSize<false>, kAll};
const SettingDescriptorOps kDdmOpsCustomLength{nullptr, CustomSize<true>, kAll};
const SettingDescriptorOps kDdmOpsCustomName{nullptr, CustomName, kAll};
