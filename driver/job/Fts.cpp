#include "driver/job/Fts.h"

#include <utility>

#include "driver/settings/base/PsMem.h"

namespace {

FtsAllocator* Of(HANDLE handle) { return reinterpret_cast<FtsAllocator*>(handle); }

// The request rounded up to whole granules, in 64 bits so that a size near
// 2^32 cannot wrap to a small one; 0 for a request of 0 bytes.
ULONGLONG Rounded(DWORD size) {
  return (ULONGLONG{size} + (kFtsGranule - 1)) / kFtsGranule * kFtsGranule;
}

bool Fits(const FtsAllocator* a, ULONGLONG n) { return n != 0 && n < a->total; }

void ClearTags(FtsNode* node) {
  node->tagA = 0;
  node->tagB = 0;
  node->tagC = 0;
}

void Unlink(FtsAllocator* a, FtsNode* node) {
  if (node->prev != nullptr)
    node->prev->next = node->next;
  else
    a->head = node->next;
  if (node->next != nullptr)
    node->next->prev = node->prev;
  else
    a->tail = node->prev;
  node->prev = nullptr;
  node->next = nullptr;
}

void PushHead(FtsAllocator* a, FtsNode* node) {
  node->prev = nullptr;
  node->next = a->head;
  if (a->head != nullptr)
    a->head->prev = node;
  else
    a->tail = node;
  a->head = node;
}

void PushTail(FtsAllocator* a, FtsNode* node) {
  node->next = nullptr;
  node->prev = a->tail;
  if (a->tail != nullptr)
    a->tail->next = node;
  else
    a->head = node;
  a->tail = node;
}

void MoveToHead(FtsAllocator* a, FtsNode* node) {
  Unlink(a, node);
  PushHead(a, node);
}

void MoveToTail(FtsAllocator* a, FtsNode* node) {
  Unlink(a, node);
  PushTail(a, node);
}

ULONGLONG EndOf(const FtsNode* node) { return node->start + node->size; }

// The first node from the head that adjoins [low, high) in memory, above or
// below; null when none does.
const FtsNode* FindAdjoining(const FtsAllocator* a, ULONGLONG low, ULONGLONG high,
                             const FtsNode* skip) {
  for (const FtsNode* n = a->head; n != nullptr; n = n->next) {
    if (n == skip) continue;
    if (n->start == high || EndOf(n) == low) return n;
  }
  return nullptr;
}

// Merges the head with its neighbours in memory until it spans `n` bytes,
// and moves the n bytes at its low end to the tail. Merging only frees
// nodes, so it cannot fail for want of memory.
int MergeFromHead(FtsAllocator* a, ULONGLONG n) {
  for (;;) {
    FtsNode* head = a->head;
    auto* neighbour = const_cast<FtsNode*>(FindAdjoining(a, head->start, EndOf(head), head));
    if (neighbour == nullptr) return kFtsFailed;
    if (EndOf(neighbour) == head->start) {
      // The head takes the lower part.
      std::swap(head->start, neighbour->start);
      std::swap(head->size, neighbour->size);
    }
    const ULONGLONG merged = ULONGLONG{head->size} + neighbour->size;
    if (merged > n) {
      neighbour->start = head->start + n;
      neighbour->size = static_cast<DWORD>(merged - n);
      ClearTags(neighbour);
      MoveToHead(a, neighbour);
      head->size = static_cast<DWORD>(n);
      MoveToTail(a, head);
      return kFtsOk;
    }
    Unlink(a, neighbour);
    PSMEM_FREE(neighbour);
    head->size = static_cast<DWORD>(merged);
    if (merged == n) {
      MoveToTail(a, head);
      return kFtsOk;
    }
    ClearTags(head);
  }
}

}  // namespace

int FtsCreate(HANDLE* handle, DWORD size) {
  if (handle == nullptr) return kFtsFailed;
  *handle = nullptr;
  auto* a = static_cast<FtsAllocator*>(PSMEM_ALLOC(sizeof(FtsAllocator)));
  if (a == nullptr) return kFtsNoMemory;
  auto* node = static_cast<FtsNode*>(PSMEM_ALLOC(sizeof(FtsNode)));
  if (node == nullptr) {
    PSMEM_FREE(a);
    return kFtsNoMemory;
  }
  a->total = size / kFtsGranule * kFtsGranule;
  node->size = a->total;  // start 0, free: PsMemAlloc zero-fills
  PushHead(a, node);
  *handle = reinterpret_cast<HANDLE>(a);
  return kFtsOk;
}

int FtsDestroy(HANDLE handle) {
  FtsAllocator* a = Of(handle);
  if (a == nullptr) return kFtsFailed;
  for (FtsNode* node = a->tail; node != nullptr;) {
    FtsNode* prev = node->prev;
    PSMEM_FREE(node);
    node = prev;
  }
  PSMEM_FREE(a);
  return kFtsOk;
}

int FtsPlace(FtsAllocator* a, WORD tagA, WORD tagB, BYTE tagC, DWORD size, ULONGLONG* start) {
  if (a == nullptr || start == nullptr) return kFtsFailed;
  const ULONGLONG n = Rounded(size);
  if (!Fits(a, n)) return kFtsFailed;
  FtsNode* found = a->head;
  while (found != nullptr && found->size < n) found = found->next;
  if (found != nullptr && found->size > n) {
    // The top n bytes become a new region at the tail; the rest is free
    // again and goes to the head.
    auto* top = static_cast<FtsNode*>(PSMEM_ALLOC(sizeof(FtsNode)));
    if (top == nullptr) return kFtsNoMemory;
    found->size -= static_cast<DWORD>(n);
    top->start = found->start + found->size;
    top->size = static_cast<DWORD>(n);
    PushTail(a, top);
    ClearTags(found);
    MoveToHead(a, found);
  } else if (found != nullptr) {
    MoveToTail(a, found);
  } else {
    const int merged = MergeFromHead(a, n);
    if (merged != kFtsOk) return merged;
  }
  FtsNode* placed = a->tail;
  placed->tagA = tagA;
  placed->tagB = tagB;
  placed->tagC = tagC;
  *start = placed->start;
  return kFtsOk;
}

int FtsQuery(const FtsAllocator* a, DWORD size, ULONGLONG* start) {
  if (a == nullptr || start == nullptr) return kFtsFailed;
  const ULONGLONG n = Rounded(size);
  if (!Fits(a, n)) return kFtsFailed;
  for (const FtsNode* node = a->head; node != nullptr; node = node->next) {
    if (node->size >= n) {
      *start = node->start + node->size - n;
      return kFtsOk;
    }
  }
  ULONGLONG low = a->head->start;
  ULONGLONG high = EndOf(a->head);
  while (high - low < n) {
    const FtsNode* next = FindAdjoining(a, low, high, nullptr);
    if (next == nullptr) return kFtsFailed;
    if (next->start == high)
      high = EndOf(next);
    else
      low = next->start;
  }
  *start = low;
  return kFtsOk;
}

int FtsAlloc(HANDLE handle, DWORD tagA, DWORD tagB, DWORD tagC, DWORD* start, DWORD* second,
             DWORD size, int place) {
  FtsAllocator* a = Of(handle);
  if (a == nullptr) return kFtsFailed;
  ULONGLONG at = 0;
  int code;
  if (place != 0) {
    code = FtsPlace(a, static_cast<WORD>(tagA), static_cast<WORD>(tagB), static_cast<BYTE>(tagC),
                    size, &at);
  } else {
    code = FtsQuery(a, size, &at);
    if (second != nullptr) *second = 0;
  }
  // Offsets lie below the total size, a 32-bit value.
  if (code == kFtsOk && start != nullptr) *start = static_cast<DWORD>(at);
  return code;
}
