/*
 * Turns one variadic argument into the form ItemSetValue takes: numbers are cut to their type's
 * width in a zeroed 64-bit slot whose address is passed on, while texts and structures pass the
 * address of a pointer variable.
 */
#include "driver/job/Item.h"

#include <cstdarg>

#include "driver/settings/items/Item.h"
#include "platform/text/wide_string.h"
#include "platform/win/win_records.h"

WORD ItemSetVarArg(void* settings, void* deviceBlock, WORD id, UINT type, ...) {
  va_list args;
  va_start(args, type);
  const auto item_type = static_cast<WORD>(type);
  ULONGLONG value = 0;
  const void* pointer = nullptr;
  DWORD size = 0;
  switch (item_type) {
    case kItemTypeFlag:
    case kItemTypeI16:
    case kItemTypeU16:
      // The argument list promotes small types to int, so an int is read and then cut: 0x12345
      // becomes 0x2345.
      value = static_cast<WORD>(va_arg(args, int));
      size = ItemTypeValueSize(item_type);
      break;
    case kItemTypeI32:
    case kItemTypeU32:
    case kItemTypeMember:
      value = static_cast<DWORD>(va_arg(args, int));
      size = 4;
      break;
    case kItemTypeByte:
      value = static_cast<BYTE>(va_arg(args, int));
      size = 1;
      break;
    case kItemTypeText: {
      // A text travels as a pointer: cutting it to 32 bits would lose it.
      const auto* text = va_arg(args, const WCHAR*);
      pointer = text;
      // Bytes with the terminator: "Hello" gives (5 + 1) * 2 = 12, a null text 0.
      size = text != nullptr ? static_cast<DWORD>(lstrlenW(text) + 1) * sizeof(WCHAR) : 0;
      break;
    }
    case kItemTypeStruct:
      pointer = va_arg(args, const void*);
      size = sizeof(LOGFONTW);
      break;
    default:
      break;
  }
  va_end(args);
  if (item_type == kItemTypeText || item_type == kItemTypeStruct)
    return ItemSetValue(id, settings, deviceBlock, item_type, size, &pointer);
  return ItemSetValue(id, settings, deviceBlock, item_type, size, &value);
}
