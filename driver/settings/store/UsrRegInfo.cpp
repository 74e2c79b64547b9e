// The user-detail record UserSettingInfo: made from a device-settings block,
// from the driver data or from the built-in defaults, converted from older
// versions, read and saved under the printer's per-user key.
#include <cstring>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/LibCode.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/Res.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/store/UsrReg.h"
#include "platform/text/wide_string.h"

namespace {

// The one value under the printer's key that holds the whole record; has, read and save must use
// the same name to find each other's data.
constexpr WCHAR kValueName[] = u"UserSettingInfo";

// How a row lies in the record: kText as UTF-16 filling its field, kByte, kWord and kFlag as
// little-endian numbers of 1, 2 and 4 bytes.
enum class Field { kText, kByte, kFlag, kWord };

// The thirteen user-detail items of part 2, in the order every copy between
// record, device-settings block and driver data follows.
struct Part2Row {
  WORD item;
  std::size_t offset;
  Field field;
  DWORD bytes;  // text capacity, or the number's width
};
// Each offset follows from the row before, as in 396 + 66 = 462, except that byte 655 stays unused
// so that the flags start at 656, a multiple of four. Moving a row would misread records already
// saved.
constexpr Part2Row kPart2[] = {
    {4638, 396, Field::kText, 66}, {4650, 462, Field::kText, 66}, {4636, 528, Field::kText, 26},
    {4653, 554, Field::kText, 34}, {4655, 588, Field::kText, 66}, {4657, 654, Field::kByte, 1},
    {4659, 656, Field::kFlag, 4},  {4661, 660, Field::kFlag, 4},  {4663, 664, Field::kFlag, 4},
    {4648, 668, Field::kWord, 2},  {4664, 670, Field::kText, 66}, {4665, 736, Field::kText, 34},
    {4666, 770, Field::kText, 66},
};
// The last row ends at 770 + 66 = 836, the size of the record. The check looks at row 12 alone, so
// a row added after it needs the index raised here.
static_assert(kPart2[12].offset + kPart2[12].bytes == kUserSettingInfoSize);

WORD ItemType(Field field) {
  switch (field) {
    case Field::kText:
      return kItemTypeText;
    case Field::kByte:
      return kItemTypeByte;
    case Field::kFlag:
      return kItemTypeFlag;
    case Field::kWord:
      break;
  }
  return kItemTypeU16;
}

// Going through memcpy means the offset need not be aligned for a WORD.
void PutWord(UserSettingInfo* r, std::size_t at, WORD v) { std::memcpy(r->bytes + at, &v, 2); }
WORD GetWord(const UserSettingInfo* r, std::size_t at) {
  WORD v;
  std::memcpy(&v, r->bytes + at, 2);
  return v;
}

// Copies a text into a field of `bytes` bytes, cut and always terminated.
void PutText(UserSettingInfo* r, std::size_t at, DWORD bytes, const WCHAR* text) {
  // The widest row has 66 bytes, or 33 characters, so 40 suffice; a wider field needs a larger
  // buffer here and in UsrRegApplyUserSettingInfo. lstrcpynW counts the terminator: 26 bytes make
  // 13 characters, 12 of them text.
  const int chars = static_cast<int>(bytes / sizeof(WCHAR));
  WCHAR field[40] = {};
  if (text != nullptr) lstrcpynW(field, text, chars);
  // The zeroed buffer is copied at the field's full width, so no tail of a longer earlier text
  // survives, and a null text empties the field.
  std::memcpy(r->bytes + at, field, static_cast<std::size_t>(chars) * sizeof(WCHAR));
}

// A text field of the record, terminated within its bytes.
void GetText(const UserSettingInfo* r, std::size_t at, DWORD bytes, WCHAR* out) {
  const std::size_t chars = bytes / sizeof(WCHAR);
  std::memcpy(out, r->bytes + at, chars * sizeof(WCHAR));
  out[chars - 1] = 0;
}

// Stores a value of the row's field from a 64-bit value slot.
void PutNumber(UserSettingInfo* r, const Part2Row& row, ULONGLONG value) {
  std::memcpy(r->bytes + row.offset, &value, row.bytes);  // little-endian low bytes
}

// Both words claim a full part, so a save in mode 1 or 2 with this record can keep the whole
// stored part.
void SetPart2Lengths(UserSettingInfo* r) {
  PutWord(r, kUsiPart1Length, kUsiPart1Size);
  PutWord(r, kUsiPart2Length, kUsiPart2Size);
}

}  // namespace

// Fills the record from the block, then adds the model name from the driver data. An item that
// can't be read leaves its field zero and turns the answer to 0, but the remaining items are still
// copied, so a caller may get a partly filled record with a 0.
int UsrRegBuildUserSettingInfo(HANDLE printer, const void* deviceBlock, UserSettingInfo* record) {
  if (deviceBlock == nullptr || record == nullptr) return 0;
  std::memset(record, 0, sizeof *record);
  PutWord(record, kUsiVersion, kUserSettingInfoVersion);
  void* block = const_cast<void*>(deviceBlock);  // items are only read
  int ok = 1;
  const auto number = [&](WORD item, std::size_t at) {
    ULONGLONG value = 0;
    WORD type = 0;
    DWORD size = 0;
    if (ItemGetValue(item, nullptr, block, &type, &size, &value) != kItemOk) return 0;
    PutWord(record, at, static_cast<WORD>(value));
    return 1;
  };
  ok &= number(5394, kUsiBlockVersion);
  ok &= number(5403, kUsiBlockSignature);
  ok &= number(4625, kUsiModelCode);
  for (const Part2Row& row : kPart2) {
    ULONGLONG value = 0;
    WORD type = 0;
    DWORD size = 0;
    if (ItemGetValue(row.item, nullptr, block, &type, &size, &value) != kItemOk) {
      ok = 0;
      continue;
    }
    if (row.field == Field::kText) {
      const WCHAR* text = nullptr;
      // For a text item the 64-bit slot holds a pointer, not characters; PutText then copies the
      // text itself into the record.
      std::memcpy(&text, &value, sizeof text);
      PutText(record, row.offset, row.bytes, text);
    } else {
      PutNumber(record, row, value);
    }
  }
  // A null printer or a failed open ends the call with 0, though everything except the model name
  // is in the record by now.
  DddInstance* data = printer ? CdddOpen(printer) : nullptr;
  if (data == nullptr) return 0;
  WORD error = 0;
  WCHAR* model = CdddGetModelName(data, &error);
  if (model != nullptr) {
    PutText(record, kUsiModelName, 64, model);
    PSMEM_FREE(model);
  } else {
    ok = 0;
  }
  CdddClose(data);
  return ok;
}

// Writes the thirteen items into the block and stops at the first one refused; items written
// before that keep their new values, so a 0 can mean a partly changed block.
int UsrRegApplyUserSettingInfo(void* deviceBlock, const UserSettingInfo* record) {
  if (deviceBlock == nullptr || record == nullptr) return 0;
  for (const Part2Row& row : kPart2) {
    WORD code;
    if (row.field == Field::kText) {
      // The stored text is terminated within its field before it is written.
      WCHAR text[40];
      GetText(record, row.offset, row.bytes, text);
      const WCHAR* pointer = text;
      // A text is passed as the address of its pointer, with the field's capacity as size rather
      // than the length of the text.
      code = ItemSetValue(row.item, nullptr, deviceBlock, kItemTypeText, row.bytes, &pointer);
    } else {
      // Zeroed first because a row fills only its low 1, 2 or 4 bytes.
      ULONGLONG value = 0;
      std::memcpy(&value, record->bytes + row.offset, row.bytes);
      code = ItemSetValue(row.item, nullptr, deviceBlock, ItemType(row.field), row.bytes, &value);
    }
    if (code != kItemOk) return 0;
  }
  return 1;
}

// Overlays the driver data's defaults on a record the caller has already filled: an item the data
// doesn't have keeps its present value. Any other error ends with 0 and leaves the rows done so
// far changed.
int UsrRegUserSettingInfoFromData(DddInstance* dataFile, UserSettingInfo* record) {
  if (dataFile == nullptr || record == nullptr) return 0;
  SetPart2Lengths(record);
  for (const Part2Row& row : kPart2) {
    ULONGLONG value = 0;
    WORD type = 0, error = 0;
    if (!CdddGetItemDefault(dataFile, row.item, &value, &type, &error)) {
      if (error == kCdddNotFound) continue;
      return 0;
    }
    if (row.field == Field::kText) {
      // Checked before the slot is read as a pointer, since a number there would be taken for an
      // address. The value is freed on this path too.
      if (type != kItemTypeText) {
        CdddFreeItemValue(&value, type);
        return 0;
      }
      const WCHAR* text = nullptr;
      std::memcpy(&text, &value, sizeof text);
      PutText(record, row.offset, row.bytes, text);
    } else {
      PutNumber(record, row, value);
    }
    CdddFreeItemValue(&value, type);
  }
  return 1;
}

int UsrRegUserSettingInfoFromDdd(HANDLE printer, UserSettingInfo* record) {
  DddInstance* data = printer ? CdddOpen(printer) : nullptr;
  if (data == nullptr) return 0;
  const int ok = UsrRegUserSettingInfoFromData(data, record);
  CdddClose(data);
  return ok;
}

// Sets the length words and the part 2 fields only, so the caller must clear the rest first, as
// UsrRegReadUserSettingInfo does. Flags start at 1, other numbers at 0, and texts empty except
// item 4638, which takes a resource string.
int UsrRegDefaultUserSettingInfo(UserSettingInfo* record) {
  if (record == nullptr) return 0;
  SetPart2Lengths(record);
  WCHAR name[33] = {};
  ResLoadString(LibGetResourceModule(), 5052, name, 33);
  for (const Part2Row& row : kPart2) {
    switch (row.field) {
      case Field::kText:
        PutText(record, row.offset, row.bytes, row.item == 4638 ? name : u"");
        break;
      case Field::kFlag:
        PutNumber(record, row, 1);
        break;
      default:
        PutNumber(record, row, 0);
        break;
    }
  }
  return 1;
}

// Refuses versions other than 1 and the current one before touching the output. The two records
// must be separate objects, since memcpy may not overlap.
int UsrRegConvertUserSettingInfo(const UserSettingInfo* stored, UserSettingInfo* out) {
  if (stored == nullptr || out == nullptr) return 0;
  const WORD version = GetWord(stored, kUsiVersion);
  if (version != 1 && version != kUserSettingInfoVersion) return 0;
  std::memcpy(out, stored, sizeof *out);
  if (version == 1) {
    // Older records kept this text plain; it is stored coded now.
    WCHAR plain[17];
    // The field's 34 bytes are 17 characters, exactly the size of the buffer, with the last one
    // forced to zero.
    GetText(stored, kUsiCodedText, 34, plain);
    WCHAR* coded = nullptr;
    if (LibCodeStoredString(1, plain, &coded) && coded != nullptr) PutText(out, kUsiCodedText, 34, coded);
    if (coded != nullptr) PSMEM_FREE(coded);
  }
  return 1;
}

// Tells only that a binary value no longer than a record is stored; a short record or one of
// unknown version also counts, though reading it gives defaults.
int UsrRegHasUserSettingInfo(HANDLE printer) {
  UserSettingInfo stored;
  return UsrRegQueryValue(printer, &stored, sizeof stored, REG_BINARY, nullptr, kValueName) == 0;
}

// Answers 0 only for a null record or a query result of -1. A missing, wrongly sized or unknown
// record still gives 1, with the defaults filled in.
int UsrRegReadUserSettingInfo(HANDLE printer, UserSettingInfo* record) {
  if (record == nullptr) return 0;
  UserSettingInfo stored;
  DWORD read = 0;
  const int query =
      UsrRegQueryValue(printer, &stored, sizeof stored, REG_BINARY, nullptr, kValueName, &read);
  if (query == -1) return 0;
  std::memset(record, 0, sizeof *record);
  UsrRegDefaultUserSettingInfo(record);
  // A record of another length is not one of ours.
  if (query == 0 && read == sizeof stored) {
    UserSettingInfo converted = *record;
    if (UsrRegConvertUserSettingInfo(&stored, &converted)) *record = converted;
  }
  return 1;
}

// Mode 1 keeps the stored part 1 and mode 2 the stored part 2, by copying them over a local copy
// of the new record; any other mode writes the record as given. The caller's record is never
// changed.
int UsrRegSaveUserSettingInfo(HANDLE printer, const UserSettingInfo* record, int mode) {
  if (record == nullptr) return 0;
  UserSettingInfo next = *record;
  if (mode == 1 || mode == 2) {
    UserSettingInfo stored;
    DWORD read = 0;
    const int query =
        UsrRegQueryValue(printer, &stored, sizeof stored, REG_BINARY, nullptr, kValueName, &read);
    if (query == 0 && read == sizeof stored && GetWord(&stored, kUsiVersion) == kUserSettingInfoVersion) {
      // The length word of the new record says how much of the stored part
      // is kept; it never reaches past the part.
      const std::size_t at = mode == 1 ? kUsiPart1 : kUsiPart2;
      const std::size_t limit = mode == 1 ? kUsiPart1Size : kUsiPart2Size;
      std::size_t length = GetWord(&next, mode == 1 ? kUsiPart1Length : kUsiPart2Length);
      // For part 2, whose size is 440, a word of 600 is cut to 440, while 0 keeps nothing of the
      // stored part.
      if (length > limit) length = limit;
      std::memcpy(next.bytes + at, stored.bytes + at, length);
    } else if (query == 0) {
      UserSettingInfo fromData = next;
      if (!UsrRegUserSettingInfoFromDdd(printer, &fromData)) return 0;
    } else if (query == -1) {
      return 0;
    }
  }
  return UsrRegSetValue(printer, &next, sizeof next, REG_BINARY, nullptr, kValueName);
}
