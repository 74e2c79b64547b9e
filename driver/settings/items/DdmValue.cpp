/*
 * Sizes, compares, converts and formats values held in 8-byte slots, and passes slots on to the
 * item engine. The type code decides how many of the slot's bytes count and whether they are
 * signed, so a slot must be read with the type it was filled with. Slots are accessed with memcpy;
 * a text slot holds a pointer that is followed but not owned. DdmStoreValue joins the parts by
 * sizing a value and handing it to ItemSetValue.
 */
#include "driver/settings/items/DdmValue.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "platform/win/win_records.h"

namespace {

// The copy needs no alignment of the slot. It takes the first bytes, which are the low ones on a
// little-endian machine.
template <typename T>
T Load(const void* slot) {
  T v;
  std::memcpy(&v, slot, sizeof v);
  return v;
}

// A missing slot and a slot holding a null pointer both come out as null, so callers need one
// test.
const WCHAR* SlotText(const void* slot) { return slot ? Load<const WCHAR*>(slot) : nullptr; }

// The answer describes the second value as seen from the first: 5 and 3 give kDdmSecondSmaller. T
// must carry the right signedness, as the comparison relies on it.
template <typename T>
SHORT Order(T first, T second) {
  if (first == second) return kDdmEqual;
  return second < first ? kDdmSecondSmaller : kDdmSecondLarger;
}

// A shorter text loses through its terminator: "abc" against "ab" compares 'c' with 0. Both texts
// must be terminated, because there is no length limit.
SHORT CompareTexts(const WCHAR* a, const WCHAR* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return Order<std::uint16_t>(*a, *b);
    if (*a == 0) return kDdmEqual;
  }
}

}  // namespace

DWORD DdmValueSize(const void* slot, WORD type, int givenSize) {
  // Structures have one fixed size here, whatever size the caller gives.
  if (type == kItemTypeStruct) return sizeof(LOGFONTW);
  if (type != kItemTypeText) return ItemTypeValueSize(type);
  if (givenSize != -1) return static_cast<DWORD>(givenSize);
  const WCHAR* text = SlotText(slot);
  if (text == nullptr) return 0;
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  // The terminator counts, so "abc" takes 8 bytes.
  return static_cast<DWORD>((n + 1) * sizeof(WCHAR));
}

SHORT DdmCompareValues(WORD type, const void* first, const void* second) {
  if (first == nullptr || second == nullptr) return kDdmNotComparable;
  switch (type) {
    case kItemTypeFlag:
    case kItemTypeI32:
    case kItemTypeMember:
      return Order(Load<std::int32_t>(first), Load<std::int32_t>(second));
    case kItemTypeU32:
      return Order(Load<std::uint32_t>(first), Load<std::uint32_t>(second));
    case kItemTypeI16:
      return Order(Load<std::int16_t>(first), Load<std::int16_t>(second));
    case kItemTypeU16:
      return Order(Load<std::uint16_t>(first), Load<std::uint16_t>(second));
    case kItemTypeByte:
      return Order(Load<std::uint8_t>(first), Load<std::uint8_t>(second));
    case kItemTypeText: {
      const WCHAR* a = SlotText(first);
      const WCHAR* b = SlotText(second);
      if (a == nullptr || b == nullptr) return kDdmNotComparable;
      return CompareTexts(a, b);
    }
    default:
      return kDdmNotComparable;
  }
}

int DdmValueToInt(WORD type, const void* value) {
  if (value == nullptr) return 0;
  switch (type) {
    case kItemTypeFlag:
    case kItemTypeI32:
    case kItemTypeU32:
    case kItemTypeMember:
      // A type 5 value above the signed range comes out negative, 0x80000000 as INT32_MIN;
      // DdmValueToUInt casts it back to the same bits.
      return Load<std::int32_t>(value);
    case kItemTypeI16:
      return Load<std::int16_t>(value);
    case kItemTypeU16:
      return Load<std::uint16_t>(value);
    case kItemTypeByte:
      return Load<std::uint8_t>(value);
    default:
      return 0;
  }
}

UINT DdmValueToUInt(WORD type, const void* value) {
  return static_cast<UINT>(DdmValueToInt(type, value));
}

int DdmIntToValue(WORD type, void* slot, LONG_PTR value) {
  if (slot == nullptr) return 0;
  if (type == kItemTypeText) {
    const auto text = reinterpret_cast<const WCHAR*>(value);
    // The pointer alone is stored, so the text must outlive the use of the slot.
    std::memcpy(slot, &text, sizeof text);
    return 1;
  }
  if (type == kItemTypeStruct) return 0;
  const DWORD width = ItemTypeValueSize(type);
  if (width == 0) return 0;
  // The low 32 bits are cleared, then the value's low `width` bytes stored.
  const std::uint32_t clear = 0;
  // Clearing first lets a narrow value be read as 32 bits without stale bytes: 0x1FF stored as
  // type 8 leaves 0x000000FF. The slot's upper four bytes stay as they were.
  std::memcpy(slot, &clear, sizeof clear);
  const auto v = static_cast<std::uint32_t>(value);
  std::memcpy(slot, &v, width);
  return 1;
}

WCHAR* DdmFormatValue(WORD type, const void* value, WCHAR* out, std::size_t outChars) {
  if (value == nullptr || out == nullptr || outChars == 0) return nullptr;
  if (type == kItemTypeText) {
    const WCHAR* text = SlotText(value);
    if (text == nullptr) return nullptr;
    std::size_t n = 0;
    // One place is held back for the terminator, so with room for 4 characters "Letter" becomes
    // "Let".
    for (; n + 1 < outChars && text[n] != 0; ++n) out[n] = text[n];
    out[n] = 0;
    return out;
  }
  long number = 0;
  switch (type) {
    case kItemTypeFlag:
    case kItemTypeMember:
    case kItemTypeI16:
    case kItemTypeU16:
    case kItemTypeByte:
    case kItemTypeI32:
    case kItemTypeU32:
      number = DdmValueToInt(type, value);
      break;
    default:
      return nullptr;
  }
  char digits[24];
  const int n = std::snprintf(digits, sizeof digits, "%ld", number);
  // Numbers are refused rather than cut: -70000 needs 7 places with its terminator and does not go
  // into 4.
  if (n < 0 || static_cast<std::size_t>(n) >= outChars) return nullptr;
  // Running up to and including n copies the terminator as well.
  for (int i = 0; i <= n; ++i) out[i] = static_cast<WCHAR>(digits[i]);
  return out;
}

int DdmStoreValue(WORD item, void* settings, void* deviceBlock, int size, WORD type,
                  const void* slot) {
  if (slot == nullptr) return 0;
  const DWORD bytes = size == -1 ? DdmValueSize(slot, type, -1) : static_cast<DWORD>(size);
  return ItemSetValue(item, settings, deviceBlock, type, bytes, slot) == kItemOk ? 1 : 0;
}
