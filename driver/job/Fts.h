// The device-memory region allocator: a model of the printer's own memory
// that decides where a downloaded object would lie. It hands out regions in
// units of 64 bytes over the range 0 to the total size and, when no region is
// large enough, gives up the regions placed longest ago, merging neighbours
// in memory. It only computes offsets; no device memory is touched.
//
// FtsCreate, FtsDestroy and FtsAlloc are declared for the rendering side in
// driver/common/JobServices.h; this header adds the records and the two
// steps behind FtsAlloc for the job side and its tests.
#pragma once

#include "driver/common/JobServices.h"
#include "platform/win/win_types.h"

// Result codes (16-bit).
inline constexpr int kFtsOk = 0;
inline constexpr int kFtsNoMemory = 2;
inline constexpr int kFtsFailed =
    4;  // null handle, a size of 0, a size not below the total, no room

inline constexpr DWORD kFtsGranule = 64;

// One region. The nodes cover the whole range without overlap; the list runs
// from the head (free regions and the regions placed longest ago) to the
// tail (the region placed last). A free region has all tags 0.
//
// Beside the list, every node sits in two search trees (treaps) so that a
// placement costs time logarithmic in the number of nodes: one in list
// order, keyed by `order` (lower towards the head) and keeping the largest
// size of each subtree, which finds the first node from the head of a given
// size; and one keyed by start, which finds a region's neighbours in memory.
struct FtsNode {
  ULONGLONG start;
  DWORD size;  // a multiple of 64
  WORD tagB;
  WORD tagA;
  ULONGLONG tagC;  // one byte used
  FtsNode* prev;
  FtsNode* next;
  LONGLONG order;    // the place in the list: smaller nearer the head
  DWORD largest;     // the largest size in this node's subtree in list order
  DWORD priority;    // the treap's heap priority, fixed at creation
  FtsNode* orderLeft;
  FtsNode* orderRight;
  FtsNode* startLeft;
  FtsNode* startRight;
};

// What an allocator handle points to.
struct FtsAllocator {
  DWORD total;  // the requested size rounded down to a multiple of 64
  FtsNode* tail;
  FtsNode* head;
  FtsNode* byOrder;     // root of the tree in list order
  FtsNode* byStart;     // root of the tree by start
  LONGLONG headOrder;   // the order key of the last node put at the head
  LONGLONG tailOrder;   // the order key of the last node put at the tail
  ULONGLONG nodesMade;  // seeds each new node's priority
};

// Places a region of `size` bytes (rounded up to 64) and tags it; its start
// in `start`. 0, 2 when a node cannot be had (the list is then unchanged),
// or 4.
int FtsPlace(FtsAllocator* allocator, WORD tagA, WORD tagB, BYTE tagC, DWORD size,
             ULONGLONG* start);
// Where FtsPlace would put a region of `size` bytes, without changing
// anything; 0 or 4.
int FtsQuery(const FtsAllocator* allocator, DWORD size, ULONGLONG* start);
