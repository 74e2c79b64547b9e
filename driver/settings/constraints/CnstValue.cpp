/*
 * Reads, compares and writes typed item values for the constraint engine. A value travels as raw
 * bytes with a type number beside it; the readers put it into a zeroed 8-byte slot, which for
 * texts (type 6) holds the pointer. CnstReadCurrent prefers the proposed value to the one from
 * CnstReadStored, and CnstReadWord narrows what it delivers. CnstCompareValues picks the C++ type
 * from the type number before it applies the operator, so signs are respected.
 */
#include "driver/settings/constraints/CnstValue.h"

#include <cstring>

#include "driver/settings/ddd/DddRecord.h"
#include "driver/settings/items/Item.h"

namespace {

// Copies the bytes out, so `p` need not be aligned for T and may point into a slot.
template <typename T>
T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Operators 7, 8 and 10 to 12 count as plain equality here; 9 is left out and ends as
// kCnstCompareOperator.
bool IsEqualOperator(BYTE op) {
  return op == 0 || op == 1 || op == 7 || op == 8 || op == 10 || op == 11 || op == 12;
}

WORD Verdict(bool holds) { return holds ? kCnstHolds : kCnstDoesNotHold; }

// The setting stands on the left: operator 3 with s = -2 and r = 1 asks -2 < 1 and holds.
template <typename T>
WORD CompareNumbers(BYTE op, T s, T r) {
  if (IsEqualOperator(op)) return Verdict(s == r);
  switch (op) {
    case 2:
      return Verdict(s != r);
    case 3:
      return Verdict(s < r);
    case 4:
      return Verdict(s <= r);
    case 5:
      return Verdict(s > r);
    case 6:
      return Verdict(s >= r);
    default:
      return kCnstCompareOperator;
  }
}

// Two null texts are equal, but null differs from an empty text. The last comparison also tells a
// prefix from a longer text: "ab" against "abc" ends at 0 against 'c'.
bool SameText(const WCHAR* a, const WCHAR* b) {
  if (a == nullptr || b == nullptr) return a == b;
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// For type 6 `value` points to a slot with the text pointer, and the size includes the terminator:
// "abc" gives (3 + 1) * 2 = 8. A size of 0 makes CnstSetItem fail.
DWORD DeclaredSize(WORD type, const void* value) {
  switch (type) {
    case 1:
    case 4:
    case 5:
    case 10:
      return 4;
    case 2:
    case 3:
      return 2;
    case 8:
      return 1;
    case 6: {
      const WCHAR* text = Load<const WCHAR*>(value);
      if (text == nullptr) return 0;
      DWORD chars = 0;
      while (text[chars] != 0) ++chars;
      return (chars + 1) * 2;
    }
    default:
      return 0;
  }
}

}  // namespace

WORD CnstReadStored(const CnstContext* ctx, WORD id, ULONGLONG* slot, WORD* type) {
  *slot = 0;
  *type = 0;
  if (ctx == nullptr) return kItemFailed;
  DWORD size = 0;
  return ItemGetValue(id, ctx->settings, ctx->device, type, &size, slot);
}

WORD CnstReadCurrent(const CnstContext* ctx, const CnstItemValue* itemValue, WORD id,
                     ULONGLONG* slot, WORD* type) {
  if (itemValue != nullptr && itemValue->id == id && itemValue->value != nullptr) {
    CnstCopyToSlot(itemValue->type, itemValue->value, slot);
    *type = itemValue->type;
    return kItemOk;
  }
  return CnstReadStored(ctx, id, slot, type);
}

// Keeps the low 16 bits, so 70000 becomes 4464. A type without a number, such as a text, gives 0
// and still answers true; `value` is untouched when the read fails.
bool CnstReadWord(const CnstContext* ctx, const CnstItemValue* itemValue, WORD id, WORD* value) {
  ULONGLONG slot = 0;
  WORD type = 0;
  if (CnstReadCurrent(ctx, itemValue, id, &slot, &type) != kItemOk) return false;
  *value = static_cast<WORD>(CnstNumber(type, &slot));
  return true;
}

LONGLONG CnstNumber(WORD type, const void* value) {
  if (value == nullptr) return 0;
  switch (type) {
    case 2:
      return Load<std::int16_t>(value);
    case 4:
    case 10:
      return Load<std::int32_t>(value);
    case 1:
    case 5:
      return Load<std::uint32_t>(value);
    case 3:
      return Load<std::uint16_t>(value);
    case 8:
      return Load<std::uint8_t>(value);
    default:
      return 0;
  }
}

void CnstCopyToSlot(WORD type, const void* value, ULONGLONG* slot) {
  *slot = 0;
  if (value == nullptr) return;
  std::size_t bytes = 0;
  switch (type) {
    case 6:
    case 9:
      // Only the pointer is copied, so what it points to must live as long as the slot is used.
      bytes = sizeof(void*);
      break;
    default:
      bytes = ItemTypeValueSize(type);
      break;
  }
  std::memcpy(slot, value, bytes);
}

const void* CnstValueAt(const DddValue* value, WORD i) {
  if (value == nullptr || value->data == nullptr || i >= value->count) return nullptr;
  // The answer is the address of the data member itself, so `value` must outlive it.
  if (value->type == 6) return &value->data;
  return static_cast<const BYTE*>(value->data) + std::size_t{i} * value->heldSize;
}

WORD CnstCompareValues(BYTE op, WORD typeR, const void* r, WORD typeS, const void* s) {
  if (r == nullptr || s == nullptr) return kCnstCompareNull;
  if (typeR != typeS) return kCnstCompareTypes;
  switch (typeR) {
    case 2:
      return CompareNumbers(op, Load<std::int16_t>(s), Load<std::int16_t>(r));
    case 4:
    case 10:
      return CompareNumbers(op, Load<std::int32_t>(s), Load<std::int32_t>(r));
    case 3:
      return CompareNumbers(op, Load<std::uint16_t>(s), Load<std::uint16_t>(r));
    case 5:
      return CompareNumbers(op, Load<std::uint32_t>(s), Load<std::uint32_t>(r));
    case 8:
      return CompareNumbers(op, Load<std::uint8_t>(s), Load<std::uint8_t>(r));
    case 1:
    case 6: {
      // Flags and texts have no order, so only equality and operator 2 are accepted.
      if (!IsEqualOperator(op) && op != 2) return kCnstCompareOperator;
      const bool equal = typeR == 1 ? Load<std::uint32_t>(s) == Load<std::uint32_t>(r)
                                    : SameText(Load<const WCHAR*>(s), Load<const WCHAR*>(r));
      return Verdict(op == 2 ? !equal : equal);
    }
    default:
      return kCnstCompareUnsupported;
  }
}

WORD CnstSetItem(const CnstContext* ctx, const CnstItemValue* itemValue) {
  if (ctx == nullptr || itemValue == nullptr || itemValue->value == nullptr) return kCnstFailed;
  const DWORD size = DeclaredSize(itemValue->type, itemValue->value);
  if (size == 0) return kCnstFailed;
  // Texts go over as the slot that holds the text pointer, as ItemSetValue
  // takes them.
  const WORD code = ItemSetValue(itemValue->id, ctx->settings, ctx->device, itemValue->type, size,
                                 itemValue->value);
  return code == kItemOk ? kCnstOk : kCnstFailed;
}

WORD CnstValueEqualsStored(const CnstContext* ctx, const CnstItemValue* itemValue) {
  if (ctx == nullptr || itemValue == nullptr) return kCnstFailed;
  ULONGLONG stored = 0;
  WORD type = 0;
  if (CnstReadStored(ctx, itemValue->id, &stored, &type) != kItemOk) return kCnstFailed;
  const WORD code = CnstCompareValues(1, type, &stored, itemValue->type, itemValue->value);
  // A different type or a null proposed value also ends as kCnstDoesNotHold, not as an error.
  return code == kCnstHolds ? kCnstHolds : kCnstDoesNotHold;
}
