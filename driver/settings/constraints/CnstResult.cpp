/*
 * Manages the memory behind an evaluation's answer, and ranks handling modes so that the stronger
 * one wins. Id lists start in room inside their owner and move to a heap block once they outgrow
 * it. Where a list lives is not stored but derived from its count, so pointer and count must
 * change together, and a list needs the same inline capacity in each call; otherwise inline room
 * could be freed or a block lost. A record has to be initialised before its lists are used.
 */
#include "driver/settings/constraints/CnstResult.h"

#include <cstring>

#include "driver/settings/base/PsMem.h"

namespace {

// A count equal to the capacity still fits inline: eight fired rules stay in the record, and the
// ninth moves them out.
bool OnHeap(WORD inlineCapacity, WORD count) { return count > inlineCapacity; }

void PointAtInline(ConstraintResult* r) {
  r->firstList = r->firstInline;
  r->secondList = r->secondInline;
  r->involvedList = r->involvedInline;
}

void FreeHeapLists(ConstraintResult* r) {
  // The counts decide what is freed, so they are zeroed only afterwards. A second call then finds
  // nothing on the heap.
  if (OnHeap(kCnstFiredInline, r->firstCount)) PSMEM_FREE(r->firstList);
  if (OnHeap(kCnstFiredInline, r->secondCount)) PSMEM_FREE(r->secondList);
  if (OnHeap(kCnstInvolvedInline, r->involvedCount)) PSMEM_FREE(r->involvedList);
  PointAtInline(r);
  r->firstCount = r->secondCount = r->involvedCount = 0;
}

// Copies one list into dst's room: its inline room when it fits, else a new
// heap block of the capacity the count implies.
bool CopyList(WORD inlineCapacity, const WORD* src, WORD count, WORD* room, WORD** list,
              WORD* dstCount) {
  *list = room;
  *dstCount = 0;
  // An empty list succeeds even with a null source, while a count without a source fails. Each
  // failure exit leaves the target at its inline room with count 0, so a later reset frees nothing
  // by mistake.
  if (count == 0) return true;
  if (src == nullptr) return false;
  if (OnHeap(inlineCapacity, count)) {
    const WORD capacity = CnstListCapacity(inlineCapacity, count);
    auto* block = static_cast<WORD*>(PSMEM_ALLOC(sizeof(WORD) * capacity));
    if (block == nullptr) return false;
    *list = block;
  }
  std::memcpy(*list, src, sizeof(WORD) * count);
  *dstCount = count;
  return true;
}

}  // namespace

ConstraintResult* CnstAllocResult() {
  auto* r = static_cast<ConstraintResult*>(PSMEM_ALLOC(sizeof(ConstraintResult)));
  if (r == nullptr) return nullptr;
  CnstResultInit(r);
  return r;
}

int CnstFreeResult(ConstraintResult* result) {
  if (result == nullptr) return 0;
  FreeHeapLists(result);
  PSMEM_FREE(result);
  return 1;
}

WORD CnstResultReset(ConstraintResult* result) {
  if (result == nullptr) return kCnstFailed;
  FreeHeapLists(result);
  CnstResultInit(result);
  return kCnstOk;
}

void CnstResultInit(ConstraintResult* result) {
  // Overwrites the list pointers without freeing, so a record that may own heap blocks must go
  // through CnstResultReset instead.
  std::memset(result, 0, sizeof *result);
  PointAtInline(result);
}

WORD CnstResultCopy(ConstraintResult* dst, const ConstraintResult* src) {
  if (dst == nullptr || src == nullptr) return kCnstFailed;
  dst->mode = src->mode;
  dst->bits = src->bits;
  std::memcpy(dst->firstInline, src->firstInline, sizeof dst->firstInline);
  std::memcpy(dst->secondInline, src->secondInline, sizeof dst->secondInline);
  std::memcpy(dst->involvedInline, src->involvedInline, sizeof dst->involvedInline);
  // The source's pointers may address the source's own room, so the copy starts from its own room
  // and never takes them over.
  PointAtInline(dst);
  dst->firstCount = dst->secondCount = dst->involvedCount = 0;
  if (!CopyList(kCnstFiredInline, src->firstList, src->firstCount, dst->firstInline,
                &dst->firstList, &dst->firstCount) ||
      !CopyList(kCnstFiredInline, src->secondList, src->secondCount, dst->secondInline,
                &dst->secondList, &dst->secondCount) ||
      !CopyList(kCnstInvolvedInline, src->involvedList, src->involvedCount, dst->involvedInline,
                &dst->involvedList, &dst->involvedCount)) {
    // Lists copied before the failure keep their blocks and counts, which lets a reset of dst free
    // them.
    return kCnstNoMemory;
  }
  return kCnstOk;
}

WORD CnstListCapacity(WORD inlineCapacity, WORD count) {
  if (count <= inlineCapacity) return inlineCapacity;
  // Rounds up to whole steps: with inline room for 8, counts 9 to 13 give a capacity of 13, and 14
  // gives 18.
  const unsigned steps = (count - inlineCapacity - 1u) / kCnstListStep + 1u;
  const unsigned capacity = inlineCapacity + kCnstListStep * steps;
  return capacity > 0xFFFF ? 0xFFFF : static_cast<WORD>(capacity);
}

bool CnstListContains(const WORD* list, WORD count, WORD id) {
  if (list == nullptr) return false;
  for (WORD i = 0; i < count; ++i) {
    if (list[i] == id) return true;
  }
  return false;
}

WORD CnstListAppend(WORD id, WORD inlineCapacity, WORD** list, WORD* count) {
  if (list == nullptr || count == nullptr || *list == nullptr) return kCnstFailed;
  // Checked before the capacity, so a repeated id in a full list allocates nothing.
  if (CnstListContains(*list, *count, id)) return kCnstOk;
  const WORD capacity = CnstListCapacity(inlineCapacity, *count);
  if (*count < capacity) {
    (*list)[(*count)++] = id;
    return kCnstOk;
  }
  // Full: a block of five more entries takes the list over.
  const bool wasHeap = OnHeap(inlineCapacity, *count);
  // Growing further would exceed what a 16-bit count can express, so this is treated like a lack
  // of memory.
  if (capacity > 0xFFFF - kCnstListStep) {
    if (wasHeap) PSMEM_FREE(*list);
    *list = nullptr;
    *count = 0;
    return kCnstNoMemory;
  }
  auto* block = static_cast<WORD*>(PSMEM_ALLOC(sizeof(WORD) * (capacity + kCnstListStep)));
  if (block == nullptr) {
    // An inline list stays intact with its entries; only a heap list is given up.
    if (wasHeap) {
      PSMEM_FREE(*list);
      *list = nullptr;
      *count = 0;
    }
    return kCnstNoMemory;
  }
  std::memcpy(block, *list, sizeof(WORD) * *count);
  // The old block goes only after its entries are copied. Inline room is never freed, as it
  // belongs to the record.
  if (wasHeap) PSMEM_FREE(*list);
  *list = block;
  (*list)[(*count)++] = id;
  return kCnstOk;
}

WORD CnstListAppendAll(WORD inlineCapacity, WORD** list, WORD* count, const WORD* ids, WORD n) {
  if (list == nullptr || count == nullptr) return kCnstFailed;
  for (WORD i = 0; i < n; ++i) {
    const WORD code = CnstListAppend(ids[i], inlineCapacity, list, count);
    // Ids added before the failure remain if the list is still inline, but are gone if a heap list
    // was dropped.
    if (code != kCnstOk) return code;
  }
  return kCnstOk;
}

void CnstListRelease(WORD inlineCapacity, WORD** list, WORD* count) {
  if (list == nullptr || count == nullptr) return;
  if (*list != nullptr && OnHeap(inlineCapacity, *count)) PSMEM_FREE(*list);
  *list = nullptr;
  *count = 0;
}

CnstIdList::CnstIdList(WORD inlineCapacity)
    : inline_(inlineCapacity <= kMaxInline ? inlineCapacity : kMaxInline), list_(room_) {}

CnstIdList::~CnstIdList() { CnstListRelease(inline_, &list_, &count_); }

void CnstIdList::clear() {
  CnstListRelease(inline_, &list_, &count_);
  // The release leaves a null pointer, and appending to a null list fails, so the list must return
  // to its room.
  list_ = room_;
}

WORD* CnstIdList::release_terminated() const {
  // The sum is unsigned int, so a full count of 65535 does not wrap to 0. The object keeps its own
  // list, and the caller owns the copy.
  auto* out = static_cast<WORD*>(PSMEM_ALLOC(sizeof(WORD) * (count_ + 1u)));
  if (out == nullptr) return nullptr;
  if (count_ > 0) std::memcpy(out, list_, sizeof(WORD) * count_);
  out[count_] = 0;
  return out;
}

WORD CnstModePriority(WORD mode) {
  struct Row {
    WORD mode, priority;
  };
  // Mode 0 has a priority of its own, 100, so that 0 can stand for a mode the table lacks.
  static constexpr Row kRows[] = {{6, 900}, {7, 800}, {8, 700}, {1, 600}, {10, 550}, {11, 540},
                                  {2, 500}, {5, 400}, {3, 300}, {9, 270}, {4, 200},  {0, 100}};
  for (const Row& row : kRows) {
    if (row.mode == mode) return row.priority;
  }
  return 0;
}

void CnstMergeMode(WORD* mode, WORD newMode) {
  if (mode == nullptr || newMode == 0) return;
  const WORD wanted = CnstModePriority(newMode);
  if (wanted == 0) return;
  // The comparison is strict: mode 9 (270) does not displace mode 5 (400), but mode 2 (500) does.
  // A current mode outside the table ranks 0 and yields to a listed nonzero one.
  if (CnstModePriority(*mode) < wanted) *mode = newMode;
}
