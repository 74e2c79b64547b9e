// The user interface's singly linked lists: each node holds a 64-bit key, a
// 64-bit value and a data pointer. New nodes go to the front. The lists
// never own their data, except the fax job record's list of destinations,
// whose tracked data blocks UiComListFree frees with it (the user
// interface's other lists are destroyed with UiComListDestroy, which frees
// nodes only). Also the fax job record of the user interface.
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"

struct UiComListNode {
  UiComListNode* next;
  ULONGLONG key;
  ULONGLONG value;
  void* data;
};

struct UiComList {
  UiComListNode* head;
  LONG count;
};

// A new empty list (tracked); null when memory is short.
UiComList* UiComListCreate();
// Frees the nodes, their tracked data blocks and the list (the fax job
// record's destinations). A null list is left alone.
void UiComListFree(UiComList* list);

// The number of nodes; -1 for a null list.
LONG UiComListCount(const UiComList* list);
// The data of the first node and, in `next`, the node after it; null (and a
// null `next`) for a null or empty list. `next` may be null.
void* UiComListFirst(const UiComList* list, UiComListNode** next);
// The data of `node` and, in `next`, the node after it; null (and a null
// `next`) for a null node. `next` may be null.
void* UiComListNext(const UiComListNode* node, UiComListNode** next);
// Puts a node holding key, value and `data` at the front and counts it; the
// block is not copied (a list freed with UiComListFree takes it over). 1 done; 0 for a null list or
// data, or when no node can be allocated (the block then stays the caller's).
int UiComListPush(UiComList* list, ULONGLONG key, ULONGLONG value, void* data);

// The fax job record of the user interface: two UTF-16 texts (the first of 82
// bytes with its terminator, the second up to offset 1424) and the list of its
// 742-byte destination records.
struct UiFaxJobRecord {
  WCHAR firstText[41];
  WCHAR secondText[671];
  UiComList* destinations;
};
static_assert(offsetof(UiFaxJobRecord, secondText) == 82);
static_assert(offsetof(UiFaxJobRecord, destinations) == 1424);
