/*
 * Keeps equal-sized elements in one contiguous block and lets that block grow by a fixed step.
 * VarArrayInit sets up the record, VarArraySet, VarArrayGet and VarArrayFill reach an element
 * through the one bounds check in Slot, and VarArrayFree gives the block back and clears the
 * record. The count reported is the capacity; how many slots have been written is not tracked.
 */
#include "driver/render/VarArray.h"

#include <cstdint>
#include <cstring>

#include "driver/settings/base/PsMem.h"

namespace {

constexpr std::uint32_t kMaxCapacity = 0xFFFF;  // the capacity field is 16 bits

// The slot of `index` (taken as 16-bit), or null when it is not below the
// capacity or the array has no storage.
BYTE* Slot(const VarArray* array, DWORD index) {
  if (array == nullptr || array->storage == nullptr) return nullptr;
  // The cut to 16 bits comes before the bounds check, so 0x10001 becomes 1 and passes whenever the
  // capacity is above 1.
  const WORD i = static_cast<WORD>(index);
  if (i >= array->capacity) return nullptr;
  return array->storage + std::size_t{i} * array->elementSize;
}

}  // namespace

int VarArrayInit(VarArray* array, WORD elementSize, WORD count) {
  if (array == nullptr) return -1;
  *array = VarArray{};
  // The record is already cleared here, so a refused call leaves an empty array; one that still
  // has storage must be freed before it is initialised again.
  if (elementSize == 0 || count == 0) return -1;
  void* storage = PSMEM_ALLOC(std::size_t{count} * elementSize);
  if (storage == nullptr) return -1;
  array->capacity = count;
  array->elementSize = elementSize;
  // The first count is also the growth step: 3 slots become 6, then 9.
  array->step = count;
  array->storage = static_cast<BYTE*>(storage);
  return 0;
}

int VarArrayGrow(VarArray* array) {
  if (array == nullptr || array->storage == nullptr || array->step == 0) return -1;
  // Added in 32 bits, so 0x8000 + 0x8000 gives 0x10000 and is refused instead of wrapping to 0.
  const std::uint32_t capacity = std::uint32_t{array->capacity} + array->step;
  if (capacity > kMaxCapacity) return -1;
  const std::size_t oldBytes = std::size_t{array->capacity} * array->elementSize;
  const std::size_t newBytes = std::size_t{capacity} * array->elementSize;
  void* storage = PSMEM_REALLOC(array->storage, oldBytes, newBytes);
  // Storage and capacity change only after this check, so a refused growth leaves the record as it
  // was.
  if (storage == nullptr) return -1;
  array->storage = static_cast<BYTE*>(storage);
  array->capacity = static_cast<WORD>(capacity);
  return 0;
}

WORD VarArrayCount(const VarArray* array) { return array != nullptr ? array->capacity : 0; }

WORD VarArrayElementSize(const VarArray* array) {
  return array != nullptr ? array->elementSize : 0;
}

int VarArraySet(VarArray* array, DWORD index, const void* source) {
  BYTE* slot = Slot(array, index);
  if (slot == nullptr || source == nullptr) return -1;
  // The caller's buffer must hold at least elementSize bytes; its length is not known here.
  std::memcpy(slot, source, array->elementSize);
  return 0;
}

int VarArrayGet(const VarArray* array, DWORD index, void* destination) {
  const BYTE* slot = Slot(array, index);
  if (slot == nullptr || destination == nullptr) return -1;
  std::memcpy(destination, slot, array->elementSize);
  return 0;
}

int VarArrayFill(VarArray* array, DWORD index, BYTE value) {
  BYTE* slot = Slot(array, index);
  if (slot == nullptr) return -1;
  std::memset(slot, value, array->elementSize);
  return 0;
}

int VarArrayFree(VarArray* array) {
  if (array == nullptr) return -1;
  // A record without storage is accepted, so a second call after the clearing below also returns
  // 0.
  if (array->storage != nullptr) PSMEM_FREE(array->storage);
  *array = VarArray{};
  return 0;
}
