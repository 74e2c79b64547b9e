// The routines and constants of the setting descriptors.
#include "driver/settings/DdmRoutines.h"

#include <cstring>
#include <initializer_list>

#include "driver/settings/DdmValue.h"
#include "driver/settings/PsMem.h"
#include "driver/settings/SettingItemCatalogue.h"
#include "driver/settings/SettingRecords.h"
#include "platform/win/win_records.h"

namespace {

// The type an item's value is handed out as.
WORD ValueType(WORD item) {
  // An item with no catalogue row gives type 0. A non-zero presentedType wins over the stored
  // type, so constants and current values meet in the same form when they are compared.
  const SettingItemDef* row = ItemFindRow(item);
  if (row == nullptr) return 0;
  return row->presentedType != 0 ? row->presentedType : row->type;
}

ULONGLONG Slot(WORD type, LONG_PTR value) {
  // The slot starts at zero so that its bytes are defined even when the type fills only part of
  // it.
  ULONGLONG slot = 0;
  DdmIntToValue(type, &slot, value);
  return slot;
}

// The current value of a check record, compared as the item's type.
const void* Current(void* record) {
  return record ? static_cast<const SettingCheckRecord*>(record)->value : nullptr;
}

// Each accepted constant is turned into the item's own type before the comparison, so the lists
// can be written as plain integers whatever width the item has. One match is enough; an empty list
// accepts nothing.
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
  // The bound is the first operand and the value the second, so "second larger" means the value
  // lies above the bound. With bounds 1 and 3, the value 2 gives second larger against 1 and
  // second smaller against 3 and passes; the value 4 gives second larger against 3 and fails. A
  // comparison result other than the listed ones rejects the value.
  const SHORT fromLow = DdmCompareValues(type, &low, value);
  const SHORT fromHigh = DdmCompareValues(type, &high, value);
  return (fromLow == kDdmEqual || fromLow == kDdmSecondLarger) &&
         (fromHigh == kDdmEqual || fromHigh == kDdmSecondSmaller);
}

// Zero itself fails, because an equal comparison is not kDdmSecondLarger.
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
  // One character is kept back for the terminator: 64 bytes give 64 / 2 - 1 = 31 characters. The
  // size must be at least 2 bytes, or the unsigned subtraction wraps to a huge room.
  const std::size_t room = bytes / sizeof(WCHAR) - 1;
  if (maxChars > room) maxChars = room;
  // The loop writes no terminator and relies on the buffer being zeroed. A null text therefore
  // leaves an empty string.
  for (std::size_t i = 0; text != nullptr && i < maxChars && text[i] != 0; ++i) buffer[i] = text[i];
  r->type = kItemTypeText;
  r->size = bytes;
  r->value = 0;
  // The record carries the buffer's address from here on. Nothing in this routine frees it after
  // success, so the receiver of the default has to.
  DdmIntToValue(kItemTypeText, &r->value, reinterpret_cast<LONG_PTR>(buffer));
  return 1;
}

// The face name of the default header font: the Shift-JIS bytes of a
// Japanese Gothic face name, each byte widened as a Windows-1252 character.
constexpr WCHAR kHeaderFaceName[] = {0x201A, 0x006C, 0x201A, 0x0072, 0x0020, 0x0192, 0x0053,
                                     0x0192, 0x0056, 0x0192, 0x0062, 0x0192, 0x004E, 0};

// The name comes in through the same record that takes the default out, so it is read before
// TextDefault fills in the type, size and value. A name longer than 31 characters is cut.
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
  // Lenient mode answers 0 here, unlike in Orientation, TTOption and Collate, which run their test
  // in both modes.
  if (mode != kDdmModeCheck || record == nullptr) return 0;
  return Equals(item, record, {Accepted...}) ? 1 : 0;
}

// Check and lenient modes apply the same test; default mode answers 0, and the descriptor has no
// constant either.
int Orientation(DddInstance*, WORD item, WORD mode, void* record) {
  if ((mode != kDdmModeCheck && mode != kDdmModeLenient) || record == nullptr) return 0;
  return Equals(item, record, {1, 2}) ? 1 : 0;
}

// Used for the scale: the sign is tested but there is no upper limit.
int PositiveBoth(DddInstance*, WORD item, WORD mode, void* record) {
  if ((mode != kDdmModeCheck && mode != kDdmModeLenient) || record == nullptr) return 0;
  return Positive(item, record) ? 1 : 0;
}

// Check mode answers 0 without looking at the value; only a lenient request reaches the test.
int PositiveLenient(DddInstance*, WORD item, WORD mode, void* record) {
  if (mode != kDdmModeLenient || record == nullptr) return 0;
  return Positive(item, record) ? 1 : 0;
}

// Like PositiveLenient this answers only lenient requests, here for the whole range 1 to 3 with
// both ends included.
int DuplexLenient(DddInstance*, WORD item, WORD mode, void* record) {
  if (mode != kDdmModeLenient || record == nullptr) return 0;
  return Within(item, record, 1, 3) ? 1 : 0;
}

// Both ends are included, so 1 and 4 pass while 0 and 5 fail.
int TTOption(DddInstance*, WORD item, WORD mode, void* record) {
  if ((mode != kDdmModeCheck && mode != kDdmModeLenient) || record == nullptr) return 0;
  return Within(item, record, 1, 4) ? 1 : 0;
}

// Zero is a valid value here, which is why the values are listed instead of using Positive.
int Collate(DddInstance*, WORD item, WORD mode, void* record) {
  if ((mode != kDdmModeCheck && mode != kDdmModeLenient) || record == nullptr) return 0;
  return Equals(item, record, {0, 1}) ? 1 : 0;
}

// The record is not looked at, so even a null one passes in lenient mode.
int AlwaysValid(DddInstance*, WORD, WORD mode, void*) { return mode == kDdmModeLenient ? 1 : 0; }

// The null text makes an empty string in a 66-byte buffer, which has room for 32 characters and
// the terminator.
int StampName(DddInstance*, WORD, WORD mode, void* record) {
  if (mode != kDdmModeDefault || record == nullptr) return 0;
  return TextDefault(record, 66, nullptr, 0);
}

// Also an empty default, but in 64 bytes, so the room is 31 characters.
int CallerText(DddInstance*, WORD, WORD mode, void* record) {
  if (mode != kDdmModeDefault || record == nullptr) return 0;
  return TextDefault(record, 64, nullptr, 0);
}

// The default is a whole LOGFONTW in its own buffer, and the record gets its address. The fields
// not set here rely on the buffer coming back zeroed.
int HeaderFont(DddInstance*, WORD, WORD mode, void* record) {
  if (mode != kDdmModeDefault || record == nullptr) return 0;
  auto* font = static_cast<LOGFONTW*>(PSMEM_ALLOC(sizeof(LOGFONTW)));
  if (font == nullptr) return 0;
  font->lfHeight = 9;
  font->lfWeight = 400;
  font->lfCharSet = 128;
  font->lfQuality = 2;
  static_assert(sizeof kHeaderFaceName <= sizeof font->lfFaceName);
  // The name is 13 characters and a terminator, 28 bytes, and the copy includes the terminator.
  // The assertion above stops the build if a longer name would run past lfFaceName.
  std::memcpy(font->lfFaceName, kHeaderFaceName, sizeof kHeaderFaceName);
  auto* r = static_cast<SettingDefaultRecord*>(record);
  r->type = kItemTypeStruct;
  r->size = sizeof(LOGFONTW);
  r->value = 0;
  // The pointer's bytes are copied into the wider integer value. Clearing the value first keeps
  // the remaining bytes zero where a pointer is shorter than 8 bytes.
  std::memcpy(&r->value, &font, sizeof font);
  return 1;
}

// The same face name as in HeaderFont, handed out as plain text; the two defaults stay in step
// because both read kHeaderFaceName.
int HeaderFace(DddInstance*, WORD, WORD mode, void* record) {
  if (mode != kDdmModeDefault || record == nullptr) return 0;
  return TextDefault(record, 64, kHeaderFaceName, 31);
}

constexpr WORD kAll = 0x1F;

// The descriptors below keep the addresses of these constants, so they need static storage. Each
// one that is paired with a ConstantCheck must also be in its accepted list, or the default would
// fail its own check.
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

const SettingDescriptorOps kDdmOpsDeviceName{nullptr, DeviceName, kAll};
const SettingDescriptorOps kDdmOpsSpecVersion{&kSpecVersion, ConstantCheck<DM_SPECVERSION>, kAll};
const SettingDescriptorOps kDdmOpsDriverVersion{&kDriverVersion,
                                                ConstantCheck<kDriverDevmodeVersion>, kAll};
// Two sizes pass the check, the public part alone and the whole driver devmode, but the default is
// the public size.
const SettingDescriptorOps kDdmOpsDevmodeSize{
    &kDevmodeSize, ConstantCheck<kDevmodePublicSize, kDriverDevmodeSize>, kAll};
const SettingDescriptorOps kDdmOpsDriverExtra{&kDriverExtra, ConstantCheck<kDevmodePrivateSize>,
                                              kAll};
// The mask 0x12 goes with routines that answer check and lenient modes alike, and 0x10 with the
// two that answer lenient mode only.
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
// With neither a constant nor a routine, this descriptor supplies no default and no check of its
// own.
const SettingDescriptorOps kDdmOpsDataFileOnly{nullptr, nullptr, 0};
// The constant gives a default, but without a routine there is no check against it here.
const SettingDescriptorOps kDdmOpsBlockSize{&kBlockSize, nullptr, kAll};
const SettingDescriptorOps kDdmOpsBlankName{&kBlankName, nullptr, kDdmOpsDefault};
