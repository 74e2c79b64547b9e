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

ULONGLONG EndOf(const FtsNode* node) { return node->start + node->size; }

// The two search trees share one treap: a binary search tree on the key that
// is a heap on the priority, the priorities drawn at random (a fixed mix of
// a counter), so that its depth stays logarithmic whatever order the keys
// come in. Keys in a tree are unique: list places are handed out once, and
// regions do not overlap.
struct ListOrder {
  static FtsNode*& Left(FtsNode* n) { return n->orderLeft; }
  static FtsNode*& Right(FtsNode* n) { return n->orderRight; }
  static LONGLONG Key(const FtsNode* n) { return n->order; }
  static void Update(FtsNode* n) {
    DWORD largest = n->size;
    if (n->orderLeft != nullptr && n->orderLeft->largest > largest) largest = n->orderLeft->largest;
    if (n->orderRight != nullptr && n->orderRight->largest > largest)
      largest = n->orderRight->largest;
    n->largest = largest;
  }
};

struct StartOrder {
  static FtsNode*& Left(FtsNode* n) { return n->startLeft; }
  static FtsNode*& Right(FtsNode* n) { return n->startRight; }
  static ULONGLONG Key(const FtsNode* n) { return n->start; }
  static void Update(FtsNode*) {}
};

template <class Tree>
struct Treap {
  // Joins two trees, every key of `low` below every key of `high`.
  static FtsNode* Join(FtsNode* low, FtsNode* high) {
    if (low == nullptr) return high;
    if (high == nullptr) return low;
    if (low->priority > high->priority) {
      Tree::Right(low) = Join(Tree::Right(low), high);
      Tree::Update(low);
      return low;
    }
    Tree::Left(high) = Join(low, Tree::Left(high));
    Tree::Update(high);
    return high;
  }

  // Splits `root` into the keys below `key` and the rest.
  template <class Key>
  static void Split(FtsNode* root, Key key, FtsNode** low, FtsNode** high) {
    if (root == nullptr) {
      *low = nullptr;
      *high = nullptr;
    } else if (Tree::Key(root) < key) {
      Split(Tree::Right(root), key, &Tree::Right(root), high);
      Tree::Update(root);
      *low = root;
    } else {
      Split(Tree::Left(root), key, low, &Tree::Left(root));
      Tree::Update(root);
      *high = root;
    }
  }

  static FtsNode* Insert(FtsNode* root, FtsNode* node) {
    if (root == nullptr || node->priority > root->priority) {
      Split(root, Tree::Key(node), &Tree::Left(node), &Tree::Right(node));
      Tree::Update(node);
      return node;
    }
    if (Tree::Key(node) < Tree::Key(root))
      Tree::Left(root) = Insert(Tree::Left(root), node);
    else
      Tree::Right(root) = Insert(Tree::Right(root), node);
    Tree::Update(root);
    return root;
  }

  // Takes `node` (which must be in the tree) out of it.
  static FtsNode* Erase(FtsNode* root, FtsNode* node) {
    if (root == node) {
      FtsNode* joined = Join(Tree::Left(node), Tree::Right(node));
      Tree::Left(node) = nullptr;
      Tree::Right(node) = nullptr;
      return joined;
    }
    if (Tree::Key(node) < Tree::Key(root))
      Tree::Left(root) = Erase(Tree::Left(root), node);
    else
      Tree::Right(root) = Erase(Tree::Right(root), node);
    Tree::Update(root);
    return root;
  }
};

using OrderTree = Treap<ListOrder>;
using StartTree = Treap<StartOrder>;

// A fresh node's priority: the counter through a 64-bit mixing function, so
// that priorities look random but every run builds the same trees.
DWORD NextPriority(FtsAllocator* a) {
  ULONGLONG x = ++a->nodesMade * 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return static_cast<DWORD>(x ^ (x >> 31));
}

// The list primitives keep the tree in list order with them; a node's size
// changes only while it is out of the list.
void Unlink(FtsAllocator* a, FtsNode* node) {
  a->byOrder = OrderTree::Erase(a->byOrder, node);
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
  node->order = --a->headOrder;
  a->byOrder = OrderTree::Insert(a->byOrder, node);
}

void PushTail(FtsAllocator* a, FtsNode* node) {
  node->next = nullptr;
  node->prev = a->tail;
  if (a->tail != nullptr)
    a->tail->next = node;
  else
    a->head = node;
  a->tail = node;
  node->order = ++a->tailOrder;
  a->byOrder = OrderTree::Insert(a->byOrder, node);
}

void MoveToHead(FtsAllocator* a, FtsNode* node) {
  Unlink(a, node);
  PushHead(a, node);
}

void MoveToTail(FtsAllocator* a, FtsNode* node) {
  Unlink(a, node);
  PushTail(a, node);
}

// The start changes only while the node is out of the tree by start.
void IndexStart(FtsAllocator* a, FtsNode* node) {
  a->byStart = StartTree::Insert(a->byStart, node);
}

void UnindexStart(FtsAllocator* a, FtsNode* node) {
  a->byStart = StartTree::Erase(a->byStart, node);
}

// The first node from the head of at least `n` bytes; null when none is.
FtsNode* FirstOfAtLeast(const FtsAllocator* a, ULONGLONG n) {
  FtsNode* node = a->byOrder;
  if (node == nullptr || node->largest < n) return nullptr;
  for (;;) {
    if (node->orderLeft != nullptr && node->orderLeft->largest >= n)
      node = node->orderLeft;
    else if (node->size >= n)
      return node;
    else
      node = node->orderRight;  // its subtree holds one, by the largest sizes
  }
}

// The node starting at `at`, or the last node starting below `at` when
// `below` is set; null when there is none.
FtsNode* ByStart(const FtsAllocator* a, ULONGLONG at, bool below) {
  FtsNode* found = nullptr;
  for (FtsNode* node = a->byStart; node != nullptr;) {
    if (node->start < at) {
      if (below) found = node;
      node = node->startRight;
    } else if (node->start > at || below) {
      node = node->startLeft;
    } else {
      return node;
    }
  }
  return found;
}

// The first node from the head that adjoins [low, high) in memory, above or
// below; null when none does. The nodes cover the range, so the candidates
// are the node starting at `high` and the one ending at `low`; of the two,
// the one nearer the head.
FtsNode* FindAdjoining(const FtsAllocator* a, ULONGLONG low, ULONGLONG high) {
  FtsNode* above = ByStart(a, high, false);
  FtsNode* under = ByStart(a, low, true);
  if (under != nullptr && EndOf(under) != low) under = nullptr;
  if (above == nullptr) return under;
  if (under == nullptr) return above;
  return under->order < above->order ? under : above;
}

// Merges the head with its neighbours in memory until it spans `n` bytes,
// and moves the n bytes at its low end to the tail. Merging only frees
// nodes, so it cannot fail for want of memory.
int MergeFromHead(FtsAllocator* a, ULONGLONG n) {
  for (;;) {
    FtsNode* head = a->head;
    FtsNode* neighbour = FindAdjoining(a, head->start, EndOf(head));
    if (neighbour == nullptr) return kFtsFailed;
    const ULONGLONG merged = ULONGLONG{head->size} + neighbour->size;
    UnindexStart(a, head);
    UnindexStart(a, neighbour);
    Unlink(a, head);  // back at the head below, unless it is placed
    if (EndOf(neighbour) == head->start) {
      // The head takes the lower part.
      std::swap(head->start, neighbour->start);
      std::swap(head->size, neighbour->size);
    }
    if (merged > n) {
      neighbour->start = head->start + n;
      neighbour->size = static_cast<DWORD>(merged - n);
      ClearTags(neighbour);
      head->size = static_cast<DWORD>(n);
      IndexStart(a, head);
      IndexStart(a, neighbour);
      MoveToHead(a, neighbour);
      PushTail(a, head);
      return kFtsOk;
    }
    Unlink(a, neighbour);
    PSMEM_FREE(neighbour);
    head->size = static_cast<DWORD>(merged);
    IndexStart(a, head);
    if (merged == n) {
      PushTail(a, head);
      return kFtsOk;
    }
    ClearTags(head);
    PushHead(a, head);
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
  node->priority = NextPriority(a);
  PushHead(a, node);
  IndexStart(a, node);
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
  FtsNode* found = FirstOfAtLeast(a, n);
  if (found != nullptr && found->size > n) {
    // The top n bytes become a new region at the tail; the rest is free
    // again and goes to the head.
    auto* top = static_cast<FtsNode*>(PSMEM_ALLOC(sizeof(FtsNode)));
    if (top == nullptr) return kFtsNoMemory;
    Unlink(a, found);
    found->size -= static_cast<DWORD>(n);
    top->start = found->start + found->size;
    top->size = static_cast<DWORD>(n);
    top->priority = NextPriority(a);
    IndexStart(a, top);
    PushTail(a, top);
    ClearTags(found);
    PushHead(a, found);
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
  if (const FtsNode* node = FirstOfAtLeast(a, n)) {
    *start = node->start + node->size - n;
    return kFtsOk;
  }
  ULONGLONG low = a->head->start;
  ULONGLONG high = EndOf(a->head);
  while (high - low < n) {
    const FtsNode* next = FindAdjoining(a, low, high);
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
